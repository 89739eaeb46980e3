// The machine's two loops, and what ends a frame's run from either:
// - the release loop (VM::ExecRelease) dispatches through the pre-decoded
//   table, with the fused steps (fused_steps.h) threaded in;
// - the debug loop (VM::ExecDebug) dispatches each instruction by its word
//   in memory, so that break words written after pre-decoding take effect,
//   and stops where the debugger's step asks (breakpoints.cpp).
// Both run until the code ends or the frame is stopped, then end the frame
// (VM_EndExec, here so that the release loop's end inlines it).
//
// [SECTION] The release loop's dispatch macros
// [SECTION] The release loop's steps
// [SECTION] The invariants, checked in the sanitizer and fuzz builds
// [SECTION] A frame's end
// [SECTION] The release loop
// [SECTION] The debug loop
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/profile.h"
#include "core/settings/run_settings.h"
#include "core/values/script.h"
#include "vm/breakpoints.h"
#include "vm/bytecode.h"
#include "vm/call_frame.h"
#include "vm/exceptions.h"
#include "vm/fused_steps.h"
#include "vm/machine.h"
#include "vm/machine_stack.h"
#include "vm/stack_blocks.h"

// ---------------------------------------------------------------------------
// [SECTION] The release loop's dispatch macros
//
// They name the loop's locals (ExecRelease): `table` and `index`, the entry
// running; `to`, the entry a step goes on with; `steps`, the two rows of
// labels; `view`, the fused steps' view of the frame; `sp`, the top. Every
// step ends in one of them or in a `goto` to a label of its own.

// The code switched (a call or return): its handler table is taken again.
#define VM_TAKE_CODE() table = exec->Handlers()
// Goes on with entry `to` through the first row: only for a step that
// leaves the view ready.
#define VM_NEXT_STEP()                                                                                       \
    do {                                                                                                     \
        index = to;                                                                                          \
        goto* steps[table[index].step];                                                                      \
    } while (0)
// Goes on with entry `to` through the row of the view's state: for a step
// that may run while the view is stale and leaves it as it found it.
#define VM_ON_STEP()                                                                                         \
    do {                                                                                                     \
        index = to;                                                                                          \
        if (!view.ready) goto* steps[kStale + table[index].step];                                            \
        goto* steps[table[index].step];                                                                      \
    } while (0)
// Takes the view, for a step that may run while it is stale and goes on to
// one that reads it.
#define VM_VIEW()                                                                                            \
    if (!view.ready) ViewFrame(&view, exec)
// A step that gives the entry to go on with (`to`), or below 0 to leave its
// entry to the handler, untouched.
#define VM_STEP(step)                                                                                        \
    to = step;                                                                                               \
    if (to < 0) goto general;
// A step on the stack that gives the new top, or null to leave its entry to
// the handler, untouched; `count` instructions done. The view stays as it
// was.
#define VM_STACK_STEP(step, count)                                                                           \
    if (uint8_t* next = step) {                                                                              \
        sp = next;                                                                                           \
        to = index + (count);                                                                                \
        VM_ON_STEP();                                                                                        \
    }                                                                                                        \
    goto general;
// A return step: it gives the new top and the caller's handler table, with
// the view made the caller's (ReturnFromCall), and the caller goes on at
// exec->nextIndex.
#define VM_RETURN_STEP(step)                                                                                 \
    if (uint8_t* next = step) {                                                                              \
        sp = next;                                                                                           \
        to = exec->nextIndex;                                                                                \
        VM_NEXT_STEP();                                                                                      \
    }                                                                                                        \
    goto general;
// A call step: it checks its call into `pending`, which enterCall enters,
// or leaves its entry to the handler, untouched.
#define VM_CALL_STEP(step)                                                                                   \
    if (step) goto enterCall;                                                                                \
    goto general;

// ---------------------------------------------------------------------------
// [SECTION] The release loop's steps
//
// Each entry of the pre-decoded table names its arm (VMDecoded::step: a
// VMFused step, or a VMLoopStep). The arms are listed once, in
// VM_LOOP_ARMS (machine.h), with each arm's label here, whether it reads the
// fused steps' view, the view it leaves and where it goes on; both rows of
// the dispatch are written from that list (kDispatch).
//
// While the steps run, the frame's program counter, offset and next index
// are not kept up to date: a step that may run other code (a store that
// releases, a built-in) or enters a call sets them first. A step whose
// values do not fit leaves its entry untouched to `general`, which runs the
// entry's handler.
//
// Adding a step:
// 1. its line in VM_FUSED_ARMS or VM_LOOP_OWN_ARMS (machine.h): its arm, its
//    label, whether it reads the view (VIEW: takeView stands for it in the
//    stale row) and the view it leaves;
// 2. pre-decoding notes it (FuseRun, LoopStep in pre_decoding.cpp) only on
//    runs whose handlers are the fast forms it stands for;
// 3. its function in fused_steps.h gives the answer the run's handlers give
//    (arithmetic.h), or leaves the entry untouched when its values do not
//    fit;
// 4. its label in the loop, and its end: VM_NEXT_STEP only when it leaves
//    the view ready, VM_ON_STEP when it may run with the view stale;
//    `view.ready = false` when it may run other code or move a slot array;
// 5. a row in tests/vm/loop_arms_test.cpp (every arm has one, a program
//    pre-decoding marks with it, run fused and unfused), and cases in
//    tests/vm/fused_steps_test.cpp that hold it to the general path; the
//    unfused run of the tests (ZQ_VM_UNFUSED) keeps that path tested.

// The two rows' labels of an arm (VM_LOOP_ARMS), and a check that its view
// after is one the list names.
#define VM_READY_LABEL(arm, label, view, after) &&label,
#define VM_STALE_LABEL(arm, label, view, after) VM_STALE_LABEL_##view(label),
#define VM_STALE_LABEL_VIEW(label) &&takeView
#define VM_STALE_LABEL_ANY(label) &&label
#define VM_VIEW_AFTER_READY true
#define VM_VIEW_AFTER_STALE true
#define VM_VIEW_AFTER_FOUND true
#define VM_VIEW_AFTER_CALLEE true
#define VM_VIEW_AFTER_CALLER true
#define VM_CHECK_VIEW_AFTER(arm, label, view, after) static_assert(VM_VIEW_AFTER_##after, #arm);
VM_LOOP_ARMS(VM_CHECK_VIEW_AFTER)

// ---------------------------------------------------------------------------
// [SECTION] The invariants, checked in the sanitizer and fuzz builds

#if defined(ZQ_CHECK_INVARIANTS)

namespace {

[[noreturn]] void InvariantBroken(const VMExec* exec, const char* rule) {
    std::fprintf(stderr, "VM :: invariant broken at offset %d of %s: %s\n", exec->currentOffset,
                 exec->pEntry != nullptr && exec->Name() != nullptr ? exec->Name() : "<unknown>", rule);
    std::abort();
}

} // namespace

void VM_CheckInvariants(const VMExec* exec, const uint8_t* sp, const VMDecoded* table, intptr_t index) {
    auto check = [exec](bool holds, const char* rule) {
        if (!holds) InvariantBroken(exec, rule);
    };
    check(g_pCurrentExec == exec, "the running frame is the frame dispatching");
    check(exec->pStack != nullptr && exec->pCellMarks != nullptr && exec->stackSize > 0 &&
              exec->stackSize % 16 == 0,
          "the frame has one block, with its marks");
    check(exec->markBias == reinterpret_cast<uintptr_t>(exec->pCellMarks) -
                                (reinterpret_cast<uintptr_t>(exec->pStack) >> 2),
          "the marks' bias is the block's");
    check(exec->pFrameBase >= exec->pStack &&
              exec->pStack + exec->stackSize - exec->pFrameBase >= VM_CALL_FRAME_BYTES,
          "the frame base lies in the block, with room for its record");
    check(sp >= exec->pStack && sp <= exec->pFrameBase,
          "the top lies between the block's start and the frame base");
    check((sp - exec->pStack) % 4 == 0 && (exec->pFrameBase - sp) % 4 == 0, "items are whole 4-byte cells");
    if (sp < exec->pFrameBase && VM_Mark(exec, sp) == MARK_VALUE) {
        const uint8_t* m = &VM_Mark(exec, sp);
        check(exec->pFrameBase - sp >= 16 && m[1] == MARK_NONE && m[2] == MARK_NONE && m[3] == MARK_NONE,
              "a value on top is 16 bytes whose other cells bear no mark");
    }
    check(exec->callDepth >= 0, "the call depth is never negative");
    check(exec->argumentCount >= 0 && (exec->pArgs != nullptr || exec->argumentCount == 0),
          "the argument count is never negative, and 0 without arguments");
    if (table == nullptr) return;
    check(table == exec->Handlers(), "the loop's table is the running code's");
    const intptr_t end = exec->OffsetMap()[exec->CodeSize() / 4];
    check(index >= 0 && index <= end, "the loop's entry lies in its table");
}

#endif

// ---------------------------------------------------------------------------
// [SECTION] A frame's end

namespace {

// Releases the values and strings the machine wrote from `p` up to `to`
// and nobody took.
void ReleaseCells(VMExec* exec, uint8_t* p, const uint8_t* to) {
    const uint8_t* end = exec->pStack + exec->stackSize;
    for (; p < to; p += 4) {
        uint8_t mark = VM_Mark(exec, p);
        if (mark == MARK_VALUE && end - p >= 16) {
            RValue v;
            std::memcpy(&v, p, 16);
            VM_Mark(exec, p) = MARK_NONE;
            FREE_RValue(&v);
            p += 12;
        } else if (mark == MARK_STRING) {
            VM_Mark(exec, p) = MARK_NONE;
            VMString_Release(static_cast<uint32_t>(VM_ReadI32(p)));
        }
    }
}

// Releases what the frame left on the stack from `sp` (at or below its
// frame base) up to the end of the block. Above the frame base lie only what
// Exec laid there: the empty record, whose cells never hold an item (nothing
// is pushed above a frame base; the record's fields are written as bytes),
// and the arguments, values item by item (a write through Argument keeps a
// value there), then 16 bytes of nothing. So only the arguments' first
// cells are looked at there, not every cell. Returns the end of the cells
// whose marks may still be set (above it every mark is MARK_NONE now).
const uint8_t* ReleaseStack(VMExec* exec, uint8_t* sp) {
    uint8_t* end = exec->pStack + exec->stackSize;
    uint8_t* args = exec->pFrameBase + VM_CALL_FRAME_BYTES;
    const bool laid = sp <= exec->pFrameBase && exec->pFrameBase >= exec->pStack && args <= end - 16 &&
                      (end - 16 - args) % 16 == 0;
    if (!laid) {
        ReleaseCells(exec, sp, end);
        return end;
    }
    ReleaseCells(exec, sp, exec->pFrameBase);
    for (uint8_t* p = args; p < end - 16; p += 16) {
        uint8_t& mark = VM_Mark(exec, p);
        if (mark != MARK_VALUE) continue;
        mark = MARK_NONE;
        // Only kinds that hold a counted reference need the release.
        RValue v;
        VM_LoadValue(p, &v);
        if (RValue_NeedsRelease(&v)) FREE_RValue(&v);
    }
    return exec->pFrameBase;
}

// A field of the record at the frame base.
template <typename T>
T RecordField(const VMExec* exec, size_t offset) {
    T value;
    std::memcpy(&value, exec->pFrameBase + offset, sizeof value);
    return value;
}

} // namespace

uint8_t* VM_ResumeAtHandler(VMExec* exec, uint8_t* sp, int32_t pc) {
    if (exec != g_caughtExec || g_pExceptionSP == nullptr || g_pExceptionSP - exec->pStack < 16 ||
        g_pExceptionSP > exec->pFrameBase || pc >= exec->CodeSize())
        return nullptr;
    uint8_t* top = g_pExceptionSP - 16;
    if (sp < top + 16) VM_DropMarked(exec, sp, static_cast<int>(top + 16 - sp));
    RValue copy;
    COPY_RValue(&copy, &g_exceptionVar);
    VM_WriteValue(exec, top, copy);
    g_fDoExceptionUnwind = false;
    g_caughtExec = nullptr;
    g_pExceptionSP = nullptr;
    return top;
}

// Shared by the release and the debug loop: what ends every frame.
void VM_EndExec(VMExec* exec, uint8_t* sp, RValue* result, int savedCount) {
    // A frame stopped inside script calls of its own leaves each of them.
    // Their records, and the try records, are read here first, so that the
    // common frame with none makes no call to look.
    if (RecordField<const CCode*>(exec, offsetof(VMCallRecord, caller.pEntry)) != nullptr) {
        while (VM_InScriptCall(exec)) {
            if (sp < exec->pFrameBase) VM_DropMarked(exec, sp, static_cast<int>(exec->pFrameBase - sp));
            sp = PerformReturn(sp, exec);
        }
    }
    if (RecordField<VMTryRecord*>(exec, offsetof(VMCallRecord, tryHead)) != nullptr) VM_FreeTryRecords(exec);
    exec->pc &= ~VM_PC_SWITCHED;
    g_ArgumentCount = savedCount;
    // Where what the frame left is released from.
    uint8_t* left = sp;
    if (result != nullptr && sp < exec->pFrameBase) {
        // Field by field: the value was mostly written so just before, and
        // one 16-byte load of it would wait for those stores to land.
        RValue top;
        VM_LoadValue(sp, &top);
        if (VM_Mark(exec, sp) == MARK_VALUE) {
            VM_Mark(exec, sp) = MARK_NONE;
            FREE_RValue(result);
            *result = top;
            // A value the machine wrote has no other mark among its cells
            // (and reading back the mark just cleared would stall).
            left = sp + 16;
        } else if (VM_PlainKind(top.kind)) {
            FREE_RValue(result);
            *result = top;
        }
    }
    const uint8_t* dirty = ReleaseStack(exec, left);
    if (exec->keptOpen)
        VM_ClearEndMarks(exec, sp, dirty);
    else
        VM_GiveBackStack(exec, sp, dirty);
    if (exec->ownsLocals && exec->localsGiven == 0 && !g_fJSGarbageCollection) VM_FreeLocals(exec->pLocals);
    exec->pLocals = nullptr;
}

// ---------------------------------------------------------------------------
// [SECTION] The release loop

namespace VM {

void ExecRelease(VMExec* exec, RValue* result) {
    uint8_t* sp = exec->pFrameBase;
    const int savedCount = g_ArgumentCount;
    g_pCurrentExec = exec;
    // The running code's handler table, taken again (VM_TAKE_CODE) whenever
    // a call or return switched the code. Its bytes are read through the
    // frame by the handlers' dispatch alone.
    const VMDecoded* table = exec->Handlers();
    // The index is kept here and only read back from the frame when a
    // handler moved the program counter (a branch, an error, a catch, a
    // call or return, which also switch the code).
    intptr_t index = exec->OffsetMap()[exec->pc / 4];
    // Threaded dispatch: each step ends in a dispatch of its own, so that the
    // processor predicts each step's successor apart. The two rows, by the
    // state of the view, are written from the list of arms (VM_LOOP_ARMS,
    // machine.h), which says what each step may do.
    constexpr int kStale = VM_STEP_COUNT;
    static void* const kDispatch[] = {// The view ready.
                                      VM_LOOP_ARMS(VM_READY_LABEL)
                                      // The view stale.
                                      VM_LOOP_ARMS(VM_STALE_LABEL)};
    static_assert(sizeof kDispatch / sizeof kDispatch[0] == 2 * kStale, "a label per step in each row");
    // Both rows through one pointer the compiler cannot see through, so that
    // it stays in a register rather than each dispatch loading a row's
    // address.
    void* const* steps = kDispatch;
    asm("" : "+r"(steps));
    intptr_t to;
    // The program counter a handler leaves when it moved on in order.
    int32_t inOrder;
    FusedView view{};
    PendingCall pending;
    // An arithmetic step's real result on its way to a return.
    double real = 0;
    for (;;) {
        goto* steps[kStale + table[index].step];
    takeView:
        ViewFrame(&view, exec);
        goto* steps[table[index].step];
    branch:
        if (view.budget && g_VMBranchBudget-- == 0) {
            g_VMBranchBudget = 0;
            goto general;
        }
        to = table[index].target;
        VM_NEXT_STEP();
    compareBranch:
        VM_STEP(FusedCompareBranch(view, table[index], index, sp));
        VM_NEXT_STEP();
    compareConstant:
        VM_STEP(FusedCompareBranch<true>(view, table[index], index, sp));
        VM_NEXT_STEP();
    compareArgument:
        VM_STEP((FusedCompareBranch<true, VM_FUSED_ARGUMENTS>(view, table[index], index, sp)));
        VM_NEXT_STEP();
    arithStore:
        VM_STEP(FusedArithStore(view, table[index], index, sp));
        VM_NEXT_STEP();
    arithStoreConstant:
        VM_STEP(FusedArithStore<true>(view, table[index], index, sp));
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
        VM_ON_STEP();
    elementArithStore:
        VM_STEP(FusedElementArithStore(view, table[index], index, sp));
        VM_NEXT_STEP();
    arithPushConstant:
        if (!FusedArithResult<true>(view, table[index], sp, &real)) goto general;
        goto arithPushed;
    arithPushArgument:
        if (!FusedArithResult<true, VM_FUSED_ARGUMENTS>(view, table[index], sp, &real)) goto general;
        goto arithPushed;
    arithPush:
        if (!FusedArithResult(view, table[index], sp, &real)) goto general;
    arithPushed : {
        // The return after it takes the result.
        if ((table[index].op & VM_FUSED_THEN_RETURN) != 0) {
            sp -= 16;
            index += 3;
            goto returnResult;
        }
        sp = WriteReal(exec, sp - 16, real);
        // The call after it takes the value just written.
        if ((table[index].op & VM_FUSED_THEN_CALL) != 0) {
            index += 3;
            goto callWrittenArgument;
        }
        to = index + 3;
        VM_NEXT_STEP();
    }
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
        if (!FusedStackArithResult(exec, table[index], sp, &real)) goto general;
        // The return after it takes the result.
        if ((table[index].op & VM_FUSED_THEN_RETURN) != 0) {
            sp += 16;
            ++index;
            VM_VIEW();
            goto returnResult;
        }
        sp = WriteReal(exec, sp + 16, real);
        to = index + 1;
        VM_ON_STEP();
    // A call or return switches the code (the step brings the view up to
    // date): the loop takes the new code. Each call step only checks its
    // call, and all enter it at enterCall, so that the loop holds one copy
    // of the entry.
    callScript:
        VM_CALL_STEP(FusedCallScript(view, exec, table[index], index, sp, &pending));
    callWrittenArgument:
        VM_CALL_STEP(FusedCallScript(view, exec, table[index], index, sp, &pending, true));
    callValue:
        VM_CALL_STEP(FusedCallValue(view, exec, table[index], index, sp, &pending));
    callPushed:
        VM_CALL_STEP(FusedCallPushed(view, exec, table[index], index, sp, &pending));
    // A local's push whose value the call after it takes: a push that does
    // not fit is its handler's, and then the call's entry runs as any.
    pushThenCall:
        if (uint8_t* next = FusedPush<VM_FUSED_LOCALS>(exec, table[index], sp)) {
            sp = next;
            ++index;
            VM_CALL_STEP(FusedCallPushed(view, exec, table[index], index, sp, &pending, true));
        }
        goto general;
    // A built-in whose arguments fit where they lie is called here, as its
    // handler calls it (CallBuiltinPlain), and the view taken before the
    // call serves the steps after it unless the call may have changed it
    // (ViewStandsAfterBuiltin). A call that threw, failed or stopped the
    // frame is answered as after the handler.
    callBuiltin : {
        const VMDecoded& d = table[index];
        RFunction* entry = BuiltinEntry(d.slot[0]);
        const int argc = static_cast<int>(d.slot[1]);
        if (entry == nullptr || !PlainBuiltinCall(exec, sp, argc, entry)) goto general;
        exec->currentOffset = d.offset;
        exec->pc = d.next;
        exec->nextIndex = index + 1;
        const uint32_t moved = Object_SlotsMoved();
        sp = CallBuiltinPlain(exec, sp, argc, entry);
        if (exec->pc != d.next || g_fDoExceptionUnwind) {
            inOrder = d.next;
            goto afterHandler;
        }
        if (!ViewStandsAfterBuiltin(&view, exec, moved)) view.ready = false;
        to = index + 1;
        VM_ON_STEP();
    }
    enterCall:
        sp = EnterPending(view, exec, pending, table);
        // The callee's buffer is at hand: the code is taken from it rather
        // than through the frame's new entry.
        table = static_cast<const VMDecoded*>(pending.buffer->m_pConvertedBuffer);
        to = exec->nextIndex;
        VM_NEXT_STEP();
    returnValue:
        if (exec->callDepth <= 0) goto frameReturn;
        VM_VIEW();
        VM_RETURN_STEP(FusedReturnValue(view, exec, sp, table));
    // The return (at `index`) of a real an arithmetic step worked out, `sp`
    // where the step would push it: handed to the caller without the stack
    // where the loop makes the return itself; otherwise pushed there for
    // the return's handler.
    returnResult:
        if (uint8_t* next = ReturnReal(view, exec, sp, real, table)) {
            sp = next;
            to = exec->nextIndex;
            VM_NEXT_STEP();
        }
        sp = WriteReal(exec, sp, real);
        if (exec->callDepth <= 0) goto frameReturn;
        goto general;
    // The return of the frame's own code (no script call open), whatever
    // its value: all the return handler does there is end the frame, whose
    // end takes the result from the top (a native call of a script function,
    // a sort's comparator, ends so).
    frameReturn:
        exec->currentOffset = table[index].offset;
        exec->pc = exec->CodeSize();
        break;
    pushReturn:
        VM_RETURN_STEP(FusedPushReturn(view, exec, table[index], sp, table));
    pushReturnArgument:
        VM_RETURN_STEP(FusedPushReturn<VM_FUSED_ARGUMENTS>(view, exec, table[index], sp, table));
    general:
        VM_CheckInvariants(exec, sp, table, index);
        view.ready = false;
        if (table[index].handler == nullptr) {
            // The end of a called script's code returns the real 0.
            if (exec->callDepth <= 0) break;
            sp = VM_LeaveCall(exec, sp);
            exec->pc &= ~VM_PC_SWITCHED;
            VM_TAKE_CODE();
            index = exec->nextIndex;
            continue;
        }
        {
            const VMDecoded& d = table[index];
            exec->currentOffset = d.offset;
            exec->pc = d.next;
            exec->nextIndex = index + 1;
            inOrder = d.next;
            uint8_t* next = d.handler(d.word, sp, exec->Code() + d.offset + 4, exec);
            if (next != nullptr) sp = next;
        }
    afterHandler:
        view.ready = false;
        if (exec->pc == inOrder) {
            // The common case dispatches from here, apart from the loop's
            // head, so that it is predicted by its own history.
            ++index;
            if (!g_fDoExceptionUnwind) goto* steps[kStale + table[index].step];
        } else if (exec->pc < exec->CodeSize()) {
            index = exec->nextIndex;
        } else {
            if ((exec->pc & VM_PC_SWITCHED) == 0) {
                // A branch to the end of a called script returns from it.
                if (exec->callDepth <= 0) break;
                sp = VM_LeaveCall(exec, sp);
            }
            exec->pc &= ~VM_PC_SWITCHED;
            VM_TAKE_CODE();
            index = exec->nextIndex;
            if (exec->pc >= exec->CodeSize() && exec->callDepth <= 0) break;
        }
        if (g_fDoExceptionUnwind) {
            uint8_t* resumed = VM_ResumeAtHandler(exec, sp, exec->pc);
            if (resumed == nullptr) break;
            sp = resumed;
            index = exec->nextIndex;
        }
    }
    VM_EndExec(exec, sp, result, savedCount);
}

// ---------------------------------------------------------------------------
// [SECTION] The debug loop

// Each instruction is read from memory rather than from the table, so that
// a break word written after pre-decoding runs (DoBreak), and a step of the
// debugger that stops here runs a break word in the instruction's place.
// The loop keeps no index of its own: the frame's program counter, moved
// past each instruction before its handler runs, says where it is.
void ExecDebug(VMExec* exec, RValue* result) {
    uint8_t* sp = exec->pFrameBase;
    const int savedCount = g_ArgumentCount;
    g_pCurrentExec = exec;
    for (;;) {
        exec->pc &= ~VM_PC_SWITCHED;
        if (exec->pc >= exec->CodeSize()) {
            // The end of a called script's code returns the real 0.
            if (exec->callDepth <= 0) break;
            sp = VM_LeaveCall(exec, sp);
            continue;
        }
        const int32_t at = exec->pc;
        uint32_t word;
        std::memcpy(&word, exec->Code() + at, 4);
        const int64_t end = at + static_cast<int64_t>(VM_InstructionLength(word));
        if (end > exec->CodeSize()) {
            VM_Error(exec, "VM :: Malformed code in %s",
                     exec->Name() != nullptr ? exec->Name() : "<unknown>");
            break;
        }
        exec->currentOffset = at;
        exec->pc = static_cast<int32_t>(end);
        exec->nextIndex = exec->OffsetMap()[exec->pc / 4];
        VM_CheckInvariants(exec, sp, nullptr, 0);
        if (VM_TakeStepStop(exec)) word = VM_BREAK_WORD;
        uint8_t* next = g_instructions[(word >> 24) & 0x1F](word, sp, exec->Code() + at + 4, exec);
        if (next != nullptr) sp = next;
        g_pCurrentExec = exec;
        if ((exec->pc & VM_PC_SWITCHED) == 0 && exec->pc >= exec->CodeSize() && exec->callDepth <= 0) break;
        if (g_fDoExceptionUnwind) {
            uint8_t* resumed = VM_ResumeAtHandler(exec, sp, exec->pc & ~VM_PC_SWITCHED);
            if (resumed == nullptr) break;
            sp = resumed;
        }
    }
    VM_EndExec(exec, sp, result, savedCount);
}

} // namespace VM

#undef VM_TAKE_CODE
#undef VM_NEXT_STEP
#undef VM_ON_STEP
#undef VM_VIEW
#undef VM_STEP
#undef VM_STACK_STEP
#undef VM_RETURN_STEP
#undef VM_CALL_STEP
#undef VM_READY_LABEL
#undef VM_STALE_LABEL
#undef VM_STALE_LABEL_VIEW
#undef VM_STALE_LABEL_ANY
#undef VM_VIEW_AFTER_READY
#undef VM_VIEW_AFTER_STALE
#undef VM_VIEW_AFTER_FOUND
#undef VM_VIEW_AFTER_CALLEE
#undef VM_VIEW_AFTER_CALLER
#undef VM_CHECK_VIEW_AFTER
