// The release loop: dispatch through the pre-decoded table, with the fused
// steps (fused_steps.h) threaded in, until the code ends or the frame is
// stopped.
#include "core/base/profile.h"
#include "core/settings/run_settings.h"
#include "core/values/script.h"
#include "vm/exceptions.h"
#include "vm/fused_steps.h"
#include "vm/machine.h"
#include "vm/machine_stack.h"

namespace VM {

void ExecRelease(VMExec* exec, RValue* result) {
    uint8_t* sp = exec->pFrameBase;
    const int savedCount = g_ArgumentCount;
    g_pCurrentExec = exec;
    const VMDecoded* table = exec->pHandlers;
    // The index is kept here and only read back from the frame when a
    // handler moved the program counter (a branch, an error, a catch, a
    // call or return, which also switch the code).
    int32_t index = exec->pOffsetMap[exec->pc / 4];
    // Threaded dispatch of the fused steps (by VMFused): each step ends with
    // a dispatch of its own, so that the processor learns each step's
    // successor apart. Entries without a step, and steps whose values do not
    // fit, go to the general dispatch through the handler.
    static void* const kSteps[] = {
        &&general,   &&branch,     &&compareBranch, &&arithStore,  &&elementStore, &&elementArithStore,
        &&arithPush, &&stackArith, &&callScript,    &&returnValue, &&push,         &&callValue,
        &&pop,       &&pushSelf,   &&pushArgument,  &&pushGlobal,  &&popSelf,      &&pushReturn,
        &&callPushed};
    static_assert(sizeof kSteps / sizeof kSteps[0] == VM_FUSED_CALL_PUSHED + 1, "a label per step");
    int32_t to;
    // The program counter a handler leaves when it moved on in order.
    int32_t inOrder;
    FusedView view{};
#define VM_NEXT_STEP()                                                                                       \
    do {                                                                                                     \
        index = to;                                                                                          \
        goto* kSteps[table[index].fused];                                                                    \
    } while (0)
#define VM_VIEW()                                                                                            \
    if (!view.ready) ViewFrame(&view, exec)
// A step that either gives the entry to go on with or leaves the entry to
// its handler.
#define VM_STEP(step)                                                                                        \
    VM_VIEW();                                                                                               \
    to = step;                                                                                               \
    if (to < 0) goto general;
// A step on the stack that gives the new stack pointer, or null to leave
// the entry to its handler; `count` instructions done.
#define VM_STACK_STEP(step, count)                                                                           \
    if (uint8_t* next = step) {                                                                              \
        sp = next;                                                                                           \
        to = index + (count);                                                                                \
        VM_NEXT_STEP();                                                                                      \
    }                                                                                                        \
    goto general;
// The same for a step that switched the frame to other code.
#define VM_SWITCH_STEP(step)                                                                                 \
    VM_VIEW();                                                                                               \
    if (uint8_t* next = step) {                                                                              \
        sp = next;                                                                                           \
        table = exec->pHandlers;                                                                             \
        to = exec->nextIndex;                                                                                \
        VM_NEXT_STEP();                                                                                      \
    }                                                                                                        \
    goto general;
    for (;;) {
        goto* kSteps[table[index].fused];
    branch:
        VM_VIEW();
        if (view.budget && g_VMBranchBudget-- == 0) {
            g_VMBranchBudget = 0;
            goto general;
        }
        to = table[index].target;
        VM_NEXT_STEP();
    compareBranch:
        VM_STEP(FusedCompareBranch(view, table[index], index, sp));
        VM_NEXT_STEP();
    arithStore:
        VM_STEP(FusedArithStore(view, table[index], index, sp));
        VM_NEXT_STEP();
    elementStore:
        VM_STEP(FusedElementStore(view, exec, table[index], index, sp));
        // The store released the element it replaced, which may have run
        // script code (a destructor) that threw or stopped the frame: that
        // is answered as after the store's own handler.
        if (exec->pc != table[to - 1].next || g_fDoExceptionUnwind) {
            index = to - 1;
            inOrder = table[index].next;
            goto afterHandler;
        }
        VM_NEXT_STEP();
    elementArithStore:
        VM_STEP(FusedElementArithStore(view, table[index], index, sp));
        VM_NEXT_STEP();
    arithPush:
        VM_VIEW();
        if (uint8_t* next = FusedArithPush(view, exec, table[index], sp)) {
            sp = next;
            // The call after it takes the value just written.
            if ((table[index].op & VM_FUSED_THEN_CALL) != 0) {
                index += 3;
                goto callWrittenArgument;
            }
            // The return after it gives the value just written.
            if ((table[index].op & VM_FUSED_THEN_RETURN) != 0) {
                index += 3;
                goto returnWrittenValue;
            }
            to = index + 3;
            VM_NEXT_STEP();
        }
        goto general;
    push:
        VM_STACK_STEP(FusedPush<VM_FUSED_LOCALS>(exec, table[index], sp), 1);
    pushSelf:
        VM_STACK_STEP(FusedPush<VM_FUSED_SELF>(exec, table[index], sp), 1);
    pushArgument:
        VM_STACK_STEP(FusedPush<VM_FUSED_ARGUMENTS>(exec, table[index], sp), 1);
    pushGlobal:
        VM_STACK_STEP(FusedPush<VM_FUSED_GLOBAL>(exec, table[index], sp), 1);
    pop:
        VM_STACK_STEP(FusedPop<VM_FUSED_LOCALS>(exec, table[index], sp), 1);
    popSelf:
        VM_STACK_STEP(FusedPop<VM_FUSED_SELF>(exec, table[index], sp), 1);
    stackArith:
        if (uint8_t* next = FusedStackArith(exec, table[index], sp)) {
            sp = next;
            // The return after it takes the value just written.
            if ((table[index].op & VM_FUSED_THEN_RETURN) != 0) {
                ++index;
                goto returnWrittenValue;
            }
            to = index + 1;
            VM_NEXT_STEP();
        }
        goto general;
    // A call or return switches the code (the step brings the view up to
    // date): the loop takes the new code.
    callScript:
        VM_SWITCH_STEP(FusedCallScript(view, exec, table[index], index, sp));
    callWrittenArgument:
        VM_SWITCH_STEP(FusedCallScript(view, exec, table[index], index, sp, true));
    callValue:
        VM_SWITCH_STEP(FusedCallValue(view, exec, table[index], index, sp));
    callPushed:
        VM_SWITCH_STEP(FusedCallPushed(view, exec, table[index], index, sp));
    returnValue:
        VM_SWITCH_STEP(FusedReturnValue(view, exec, sp));
    returnWrittenValue:
        VM_SWITCH_STEP(FusedReturnValue(view, exec, sp, true));
    pushReturn:
        VM_SWITCH_STEP(FusedPushReturn(view, exec, table[index], sp));
    general:
        view.ready = false;
        if (table[index].handler == nullptr) {
            // The end of a called script's code returns the real 0.
            if (exec->callDepth <= 0) break;
            sp = VM_LeaveCall(exec, sp);
            exec->pc &= ~VM_PC_SWITCHED;
            table = exec->pHandlers;
            index = exec->nextIndex;
            continue;
        }
        {
            const VMDecoded& d = table[index];
            exec->currentOffset = d.offset;
            exec->pc = d.next;
            exec->nextIndex = index + 1;
            inOrder = d.next;
            uint8_t* next = d.handler(d.word, sp, exec->pCode + d.offset + 4, exec);
            if (next != nullptr) sp = next;
        }
    afterHandler:
        view.ready = false;
        if (exec->pc == inOrder) {
            // The common case dispatches from here, apart from the loop's
            // head, so that it is predicted by its own history.
            ++index;
            if (!g_fDoExceptionUnwind) goto* kSteps[table[index].fused];
        } else if (exec->pc < exec->codeSize) {
            index = exec->nextIndex;
        } else {
            if ((exec->pc & VM_PC_SWITCHED) == 0) {
                // A branch to the end of a called script returns from it.
                if (exec->callDepth <= 0) break;
                sp = VM_LeaveCall(exec, sp);
            }
            exec->pc &= ~VM_PC_SWITCHED;
            table = exec->pHandlers;
            index = exec->nextIndex;
            if (exec->pc >= exec->codeSize && exec->callDepth <= 0) break;
        }
        if (g_fDoExceptionUnwind) {
            uint8_t* resumed = VM_ResumeAtHandler(exec, sp, exec->pc);
            if (resumed == nullptr) break;
            sp = resumed;
            index = exec->nextIndex;
        }
    }
#undef VM_NEXT_STEP
#undef VM_VIEW
#undef VM_STEP
#undef VM_STACK_STEP
#undef VM_SWITCH_STEP
    VM_EndExec(exec, sp, result, savedCount);
}

} // namespace VM
