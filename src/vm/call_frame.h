// The call-frame record a script called from bytecode lays below its
// arguments, and the two halves of such a call: entering the callee and
// restoring the caller. Both the call handlers (calls.cpp) and the release
// loop's own call and return steps (fused_steps.h) run them, so the two ways
// into a call can never lay out or read a record differently.
//
// The record keeps the caller's frame state (what varies per activation,
// machine.h) whole, addresses into the stack included: growing the block
// (which moves it) walks the records and moves those addresses with it.
// What the code gives is not kept: the caller's code entry leads to it;
// only the caller's handler table is, for the release loop's returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "core/values/code.h"
#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "core/values/script.h"
#include "vm/machine.h"
#include "vm/machine_stack.h"
#include "vm/objects/function_objects.h"

// The call-frame record. The empty record VM::Exec lays under its
// arguments is all zero: no caller's frame base, no code.
struct VMCallRecord {
    VMFrameState caller;
    int32_t pc;              // the caller's program counter
    int32_t nextIndex;       // and its entry
    int32_t calleeArguments; // the callee's argument count
    int32_t argumentsBytes;  // from the callee's arguments to where the caller's items ended
    VMTryRecord* tryHead;    // the callee frame's innermost try
    // The caller's handler table (its code's, pre-decoded before it ran and
    // never decoded again): the return's loop goes on in it without
    // reading it through the caller's code entry.
    const VMDecoded* callerHandlers;
};
static_assert(sizeof(VMCallRecord) <= VM_CALL_FRAME_BYTES, "the record fits its place on the stack");

// What a call-frame record keeps of its caller, for the debugger's call
// stack: its code, position, self and other, arguments and locals.
struct VMCallLevel {
    const uint8_t* code;
    int32_t pc;
    ZQObjectBase* self;
    ZQObjectBase* other;
    ZQObjectBase* locals;
    const RValue* args;
    int32_t argc;
};
// Reads the call-frame record at `frame` of the frame's stack (calls.cpp);
// false for a record without code (the frame's own outermost record).
bool VM_ReadCallRecord(const VMExec* exec, const uint8_t* frame, VMCallLevel* out);

inline bool VM_InStack(const VMExec* exec, const void* p) {
    auto* q = static_cast<const uint8_t*>(p);
    return q >= exec->pStack && q <= exec->pStack + exec->stackSize;
}

// Lays the record below `args` (the argc arguments, on an 8-byte boundary,
// with room for the record below them) and switches the frame to `code`,
// whose buffer is pre-decoded and which starts at `start` (an instruction
// offset); the caller, whose handler table is `callerHandlers`, goes on at
// `pc`, its entry `nextIndex`, on the return. `argsEnd` is where the caller's
// items ended (above the arguments when they were moved down onto the
// boundary): the return leaves the result just below it. The callee's
// locals (and self, for a function's call) are the caller's to set. Gives
// the record's address, the callee's frame base.
inline uint8_t* VM_EnterCall(VMExec* exec, uint8_t* args, const uint8_t* argsEnd, int argc, const CCode* code,
                             int32_t start, int32_t pc, int32_t nextIndex, const VMDecoded* callerHandlers) {
    uint8_t* recordAt = args - VM_CALL_FRAME_BYTES;
    VM_ClearMarks(exec, recordAt, VM_CALL_FRAME_BYTES);
    // Every field is set below, so it is not zeroed first.
    VMCallRecord& record = *new (recordAt) VMCallRecord;
    record.caller = static_cast<const VMFrameState&>(*exec);
    record.pc = pc;
    record.nextIndex = nextIndex;
    record.calleeArguments = argc;
    record.argumentsBytes = static_cast<int32_t>(argsEnd - args);
    record.tryHead = nullptr;
    record.callerHandlers = callerHandlers;

    Argument = reinterpret_cast<RValue*>(args);
    exec->pArgs = Argument;
    exec->argumentCount = argc;
    g_ArgumentCount = argc;
    exec->pEntry = code;
    exec->pFrameBase = recordAt;
    exec->pc = start;
    exec->nextIndex = start == 0 ? 0 : exec->OffsetMap()[start / 4];
    ++exec->callDepth;
    return recordAt;
}

// Restores the caller of the running call from `record` (the frame base's,
// of a script call: its code entry is set), releasing the callee's arguments.
// The callee's locals and try records are the caller's to end first. Gives
// the end of the callee's arguments; the program counter is the caller's,
// without the switched mark.
inline uint8_t* VM_RestoreCaller(VMExec* exec, const VMCallRecord& record) {
    uint8_t* args = exec->pFrameBase + VM_CALL_FRAME_BYTES;
    uint8_t* const end = args + record.argumentsBytes;
    const int argumentBytes = record.calleeArguments * 16;
    static_cast<VMFrameState&>(*exec) = record.caller;
    exec->pc = record.pc;
    exec->nextIndex = record.nextIndex;
    Argument = exec->pArgs;
    g_ArgumentCount = exec->argumentCount;
    // Last, so that the record (which may be read in place) is done with
    // before anything the released arguments held is freed.
    VM_Drop(exec, args, argumentBytes);
    return end;
}

// Gives the entered call the locals object its caller made (a function's,
// linked to its scope): the call does not own it. While the collector runs,
// local slot 0 holds the arguments object (or none).
__attribute__((always_inline)) inline void VM_GiveLocals(VMExec* exec, ZQObjectBase* locals,
                                                         ZQObjectBase* argumentsObject) {
    exec->pLocals = locals;
    exec->localsGiven = 1;
    exec->ownsLocals = false;
    if (g_fJSGarbageCollection && locals->m_slotCount > 0) {
        if (RValue* slot = locals->GetSlotValue(0)) {
            FREE_RValue(slot);
            slot->pObj = argumentsObject;
            slot->flags = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_WRITABLE;
            slot->kind = VALUE_OBJECT;
            if (argumentsObject != nullptr) DeterminePotentialRoot(locals, argumentsObject);
        }
    }
}

// Gives the entered call of `code` (converted into `buffer`) the locals it
// needs when its caller made none: none for code that never reaches them,
// else a new object the call owns.
inline void VM_MakeLocals(VMExec* exec, const CCode* code, const VMBuffer* buffer) {
    const int32_t flags = code->m_argumentFlags;
    exec->localsGiven = 0;
    if ((flags & CODE_FLAG_NO_LOCALS) != 0 ||
        ((flags & CODE_FLAG_ARGUMENTS_OBJECT) == 0 && VM_CodeTouchesNoLocals(buffer))) {
        exec->pLocals = nullptr;
        exec->ownsLocals = false;
        return;
    }
    exec->pLocals = VM_NewLocals(code->m_localCount > 0 ? static_cast<uint32_t>(code->m_localCount) : 0);
    exec->ownsLocals = exec->pLocals != nullptr;
}
