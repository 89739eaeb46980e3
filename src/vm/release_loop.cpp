// The release loop: dispatch through the pre-decoded table, with the fused
// steps (fused_steps.h) threaded in, until the code ends or the frame is
// stopped; and what ends a frame's run, from this loop or the debug loop
// (here, where the release loop's end inlines it).
#include <cstddef>
#include <cstring>

#include "core/base/profile.h"
#include "core/settings/run_settings.h"
#include "core/values/script.h"
#include "vm/call_frame.h"
#include "vm/exceptions.h"
#include "vm/fused_steps.h"
#include "vm/machine.h"
#include "vm/machine_stack.h"
#include "vm/stack_blocks.h"

// ---------------------------------------------------------------------------
// A frame's end.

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
// cells are looked at there; a walk of every cell was a good part of a
// short call. Returns the end of the cells whose marks may still be set
// (above it every mark is MARK_NONE now).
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
    // Their records, and the try records, are read here first: mostly there
    // are none, and the calls that look cost a short frame a tenth of its
    // end.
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
    // Threaded dispatch of the fused steps (by VMDecoded::step: the VMFused
    // step, or the loop's own form of it, VMLoopStep): each step ends with
    // a dispatch of its own, so that the processor learns each step's
    // successor apart. Entries without a step, and steps whose values do not
    // fit, go to the general dispatch through the handler.
    //
    // Two rows, by the state of the view. The steps that read it are led to
    // by the first row only from a step that leaves it ready, so they never
    // ask whether it is; in the second row (kStale on), which the handlers'
    // dispatch takes, they are replaced by takeView, which takes the view
    // and goes on through the first. The steps that neither read nor drop it
    // go on through the row of its state (VM_ON_STEP).
    constexpr int kStale = VM_STEP_PUSH_THEN_CALL + 1;
    static void* const kDispatch[] = {
        // The view ready.
        &&general, &&branch, &&compareBranch, &&arithStore, &&elementStore, &&elementArithStore, &&arithPush,
        &&stackArith, &&callScript, &&returnValue, &&push, &&callValue, &&pop, &&pushSelf, &&pushArgument,
        &&pushGlobal, &&popSelf, &&pushReturn, &&callPushed, &&callBuiltin, &&compareConstant,
        &&arithStoreConstant, &&arithPushConstant, &&compareArgument, &&arithPushArgument,
        &&pushReturnArgument, &&pushThenCall,
        // The view stale.
        &&general, &&takeView, &&takeView, &&takeView, &&takeView, &&takeView, &&takeView, &&stackArith,
        &&takeView, &&returnValue, &&push, &&takeView, &&pop, &&pushSelf, &&pushArgument, &&pushGlobal,
        &&popSelf, &&takeView, &&takeView, &&callBuiltin, &&takeView, &&takeView, &&takeView, &&takeView,
        &&takeView, &&takeView, &&takeView};
    static_assert(sizeof kDispatch / sizeof kDispatch[0] == 2 * kStale, "a label per step in each row");
    // Both rows through one pointer the compiler cannot see through: it
    // keeps it in a register, where it would otherwise load a row's address
    // afresh for each dispatch.
    void* const* steps = kDispatch;
    asm("" : "+r"(steps));
    intptr_t to;
    // The program counter a handler leaves when it moved on in order.
    int32_t inOrder;
    FusedView view{};
    PendingCall pending;
    // An arithmetic step's real result on its way to a return.
    double real = 0;
#define VM_TAKE_CODE() table = exec->Handlers()
#define VM_NEXT_STEP()                                                                                       \
    do {                                                                                                     \
        index = to;                                                                                          \
        goto* steps[table[index].step];                                                                      \
    } while (0)
// The view's taking for a step that may run while it is stale.
#define VM_VIEW()                                                                                            \
    if (!view.ready) ViewFrame(&view, exec)
// The dispatch of a step that may run while the view is stale.
#define VM_ON_STEP()                                                                                         \
    do {                                                                                                     \
        index = to;                                                                                          \
        if (!view.ready) goto* steps[kStale + table[index].step];                                            \
        goto* steps[table[index].step];                                                                      \
    } while (0)
// A step that either gives the entry to go on with or leaves the entry to
// its handler.
#define VM_STEP(step)                                                                                        \
    to = step;                                                                                               \
    if (to < 0) goto general;
// A step on the stack that gives the new stack pointer, or null to leave
// the entry to its handler; `count` instructions done.
#define VM_STACK_STEP(step, count)                                                                           \
    if (uint8_t* next = step) {                                                                              \
        sp = next;                                                                                           \
        to = index + (count);                                                                                \
        VM_ON_STEP();                                                                                        \
    }                                                                                                        \
    goto general;
// A return step: it gives the caller's handler table with the new top.
#define VM_RETURN_STEP(step)                                                                                 \
    if (uint8_t* next = step) {                                                                              \
        sp = next;                                                                                           \
        to = exec->nextIndex;                                                                                \
        VM_NEXT_STEP();                                                                                      \
    }                                                                                                        \
    goto general;
// A call step: enters its call, or leaves the entry to its handler.
#define VM_CALL_STEP(step)                                                                                   \
    if (step) goto enterCall;                                                                                \
    goto general;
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
    // call, and all enter it at enterCall: one copy of the entry in the
    // loop, inlined, where four made the compiler call it out of line.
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
#undef VM_TAKE_CODE
#undef VM_NEXT_STEP
#undef VM_VIEW
#undef VM_ON_STEP
#undef VM_STEP
#undef VM_STACK_STEP
#undef VM_RETURN_STEP
#undef VM_CALL_STEP
    VM_EndExec(exec, sp, result, savedCount);
}

} // namespace VM
