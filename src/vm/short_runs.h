// Short runs: code of a few steps that only add and subtract its arguments
// and constants and returns the value ("function (a, b) { return a - b; }",
// a sort's commonest comparator), worked out without a frame when every
// argument it reads is a real. A call site plans it once (VM_PlanShortRun)
// and tries it before each run it would lay a frame for (Call_Site).
//
// What must stay true: a short run gives the value the frame's run gives,
// bit for bit, and leaves everything else as that run leaves it. The frame's
// run of such code on reals writes nothing but its own stack, and its
// bookkeeping (the running frame, the argument globals, the collector's
// context) is undone at its end, so only its value shows. The run is all or
// nothing: every check is made before the value is stored, and a run that
// does not fit (an argument of another kind or missing, a pending throw, a
// debugger's server, trace, profile or a branch budget, which ask for the
// loops' own bookkeeping) stores nothing and answers false, for the caller
// to lay the frame as before. tests/vm/objects/array_methods_test.cpp
// (ScriptCallbackTest.ShortRuns...) holds each run to the frame's, case by
// case.
#pragma once

#include <cstdint>

#include "core/base/profile.h"
#include "core/settings/run_settings.h"
#include "core/values/rvalue.h"
#include "vm/arithmetic.h"
#include "vm/debug_hooks.h"
#include "vm/exceptions.h"
#include "vm/machine.h"
#include "vm/machine_stack.h"

class CCode;

// One step of a short run, on a stack of reals.
struct VMShortStep {
    enum Kind : uint8_t {
        PUSH_ARGUMENT, // argument `left`
        ARITH_PUSH,    // argument `left`, then argument `right` or the constant, added or subtracted
        STACK_ARITH    // the two reals on top, added or subtracted
    };
    Kind kind;
    bool subtract;
    bool rightIsConstant;
    uint8_t left;
    uint8_t right;
    double constant;
};

// The plan of a short run; `count` 0: the code is not one.
struct VMShortRun {
    static constexpr int kMaxSteps = 6;
    static constexpr int kMaxDepth = 4;
    uint8_t count = 0;
    // The arguments the steps read: a run given fewer lays the frame.
    uint8_t arguments = 0;
    VMShortStep steps[kMaxSteps];
};

// Plans the code's run from `start` (as VM_StartOffset gave it, the code
// pre-decoded) from its fused steps: straight on from the start, pushes of
// arguments, additions and subtractions of reals, then the return of the
// top. Anything else leaves `out` empty.
void VM_PlanShortRun(const CCode* code, int32_t start, VMShortRun* out);

// Runs the plan on the arguments; true when it fitted and *result (when
// given) was replaced by the value, as the frame's end replaces it.
inline bool VM_ShortRun(const VMShortRun& run, int argc, const RValue* args, RValue* result) {
    if (argc < run.arguments || g_fDoExceptionUnwind || g_fVMTrace || g_bProfile || g_VMBranchBudget >= 0 ||
        (g_VMDebugHooks.serverExists != nullptr && g_VMDebugHooks.serverExists()))
        return false;
    double stack[VMShortRun::kMaxDepth];
    int depth = 0;
    const auto real = [args](uint8_t n, double* out) {
        if ((args[n].kind & MASK_KIND_RVALUE) != VALUE_REAL) return false;
        *out = args[n].val;
        return true;
    };
    for (int i = 0; i < run.count; ++i) {
        const VMShortStep& step = run.steps[i];
        double left, right;
        switch (step.kind) {
            case VMShortStep::PUSH_ARGUMENT:
                if (!real(step.left, &stack[depth])) return false;
                ++depth;
                break;
            case VMShortStep::ARITH_PUSH:
                if (!real(step.left, &left)) return false;
                if (step.rightIsConstant)
                    right = step.constant;
                else if (!real(step.right, &right))
                    return false;
                stack[depth++] = VMArith::AddOrSub(step.subtract, left, right);
                break;
            case VMShortStep::STACK_ARITH:
                --depth;
                stack[depth - 1] = VMArith::AddOrSub(step.subtract, stack[depth - 1], stack[depth]);
                break;
        }
    }
    // With no frame running, a frame's end releases the strings no stack
    // holds: so does this run's.
    if (g_pCurrentExec == nullptr) VM_ReleaseStrayStrings();
    if (result != nullptr) {
        FREE_RValue(result);
        *result = RValue_Real(stack[depth - 1]);
    }
    return true;
}
