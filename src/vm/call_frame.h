// The call-frame record a script called from bytecode lays below its
// arguments, and the two halves of such a call: entering the callee and
// restoring the caller. Both the call handlers (calls.cpp) and the release
// loop's own call and return steps (machine.cpp) run them, so the two ways
// into a call can never lay out or read a record differently.
//
// The record holds full-width pointers (this host's pointers do not fit the
// 32-bit words of the machine's record) and keeps every position into the
// stack as a distance from the end of the block, so that growing the block
// (which moves it) leaves the records valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "core/values/code.h"
#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "vm/function_objects.h"
#include "vm/machine.h"
#include "vm/machine_stack.h"

// The call-frame record; word 3 (the caller's frame base) is -1 and the code
// buffer null in the empty record VM::Exec lays under its arguments.
struct VMCallRecord {
    int32_t pc;
    int32_t reserved;
    int32_t argumentCount;    // the caller's g_ArgumentCount
    int32_t frameBaseFromEnd; // the caller's frame base, or -1
    ZQObjectBase* self;
    ZQObjectBase* other;
    VMBuffer* buffer;
    VMBuffer* debugInfo;
    const char* script;
    const char* name;
    ZQObjectBase* locals;
    int32_t localsGiven;
    int32_t argumentFromEnd; // the caller's Argument, or -1 when outside the stack
    int32_t ownsLocals;
    int32_t calleeArguments; // the callee's argument count
    int32_t argsEndFromEnd;  // where the callee's arguments end
    RValue* argumentOutside; // the caller's Argument when outside the stack
    VMTryRecord* tryHead;    // the callee frame's innermost try
};
static_assert(sizeof(VMCallRecord) <= VM_CALL_FRAME_BYTES, "the record fits its place on the stack");
static_assert(offsetof(VMCallRecord, frameBaseFromEnd) == 12, "word 3 is the caller's frame base");

inline int32_t VM_FromEnd(const VMExec* exec, const void* p) {
    return static_cast<int32_t>(exec->pStack + exec->stackSize - static_cast<const uint8_t*>(p));
}

inline uint8_t* VM_AtFromEnd(const VMExec* exec, int32_t distance) {
    return exec->pStack + exec->stackSize - distance;
}

inline bool VM_InStack(const VMExec* exec, const void* p) {
    auto* q = static_cast<const uint8_t*>(p);
    return q >= exec->pStack && q <= exec->pStack + exec->stackSize;
}

// Lays the record below `args` (the argc arguments, on an 8-byte boundary,
// with room for the record below them) and switches the frame to `code`,
// whose converted buffer is `buffer` and which starts at `start` (an
// instruction offset) of its `size` bytes. `argsEnd` is where the caller's
// items ended (above the arguments when they were moved down onto the
// boundary): the return leaves the result just below it. The callee's locals are the
// caller's to set. Gives the record's address, the callee's frame base.
inline uint8_t* VM_EnterCall(VMExec* exec, uint8_t* args, const uint8_t* argsEnd, int argc, const CCode* code,
                             VMBuffer* buffer, int32_t start, int32_t size) {
    uint8_t* recordAt = args - VM_CALL_FRAME_BYTES;
    VM_ClearMarks(exec, recordAt, VM_CALL_FRAME_BYTES);
    // Read once: the stores below could otherwise alias the frame's fields.
    uint8_t* const stack = exec->pStack;
    uint8_t* const stackEnd = stack + exec->stackSize;
    const auto* argument = reinterpret_cast<const uint8_t*>(Argument);
    const bool argumentInStack = argument >= stack && argument <= stackEnd;
    // Written in place: a record built aside and copied in would load its
    // narrow fields in wide pieces just after storing them, which stalls.
    // Every field is set below, so it is not zeroed first.
    VMCallRecord& record = *new (recordAt) VMCallRecord;
    record.pc = exec->pc;
    record.reserved = exec->reserved;
    record.argumentCount = g_ArgumentCount;
    record.frameBaseFromEnd = static_cast<int32_t>(stackEnd - exec->pFrameBase);
    record.self = exec->pSelf;
    record.other = exec->pOther;
    record.buffer = exec->pBuffer;
    record.debugInfo = exec->pDebugInfo;
    record.script = exec->pScript;
    record.name = exec->pName;
    record.locals = exec->pLocals;
    record.tryHead = nullptr;
    record.localsGiven = exec->localsGiven;
    record.argumentFromEnd = argumentInStack ? static_cast<int32_t>(stackEnd - argument) : -1;
    record.argumentOutside = argumentInStack ? nullptr : Argument;
    record.ownsLocals = exec->ownsLocals ? 1 : 0;
    record.calleeArguments = argc;
    record.argsEndFromEnd = static_cast<int32_t>(stackEnd - argsEnd);

    Argument = reinterpret_cast<RValue*>(args);
    exec->pArgs = Argument;
    exec->argumentCount = argc;
    g_ArgumentCount = argc;
    exec->pBuffer = buffer;
    exec->pCode = buffer->m_pBuffer;
    exec->codeSize = size;
    exec->pDebugInfo = code->m_pVMDebugInfo;
    exec->pScript = code->m_pText;
    exec->pName = code->m_pName;
    exec->reserved = 0;
    exec->pFrameBase = recordAt;
    exec->pHandlers = static_cast<const VMDecoded*>(buffer->m_pConvertedBuffer);
    exec->pOffsetMap = static_cast<const int32_t*>(buffer->m_pJumpBuffer);
    exec->nextIndex = exec->pOffsetMap[start / 4];
    ++exec->callDepth;
    return recordAt;
}

// Restores the caller of the running call from `record` (the frame base's,
// of a script call: its buffer is set), releasing the callee's arguments.
// The callee's locals and try records are the caller's to end first. Gives
// the end of the callee's arguments; the program counter is the caller's,
// without the switched mark.
inline uint8_t* VM_RestoreCaller(VMExec* exec, const VMCallRecord& record) {
    uint8_t* args = exec->pFrameBase + VM_CALL_FRAME_BYTES;
    uint8_t* const stackEnd = exec->pStack + exec->stackSize;
    VMBuffer* buffer = record.buffer;
    exec->pSelf = record.self;
    exec->pOther = record.other;
    exec->pBuffer = buffer;
    exec->pDebugInfo = record.debugInfo;
    exec->pScript = record.script;
    exec->pName = record.name;
    exec->reserved = record.reserved;
    exec->pCode = buffer->m_pBuffer;
    exec->codeSize = buffer->m_pBuffer != nullptr && buffer->m_size > 0 ? buffer->m_size : 0;
    exec->pLocals = record.locals;
    exec->localsGiven = record.localsGiven;
    exec->ownsLocals = record.ownsLocals != 0;
    exec->pHandlers = static_cast<const VMDecoded*>(buffer->m_pConvertedBuffer);
    exec->pOffsetMap = static_cast<const int32_t*>(buffer->m_pJumpBuffer);
    exec->nextIndex = exec->pOffsetMap[record.pc / 4];
    exec->pc = record.pc;
    RValue* const argument = record.argumentFromEnd >= 0
                                 ? reinterpret_cast<RValue*>(stackEnd - record.argumentFromEnd)
                                 : record.argumentOutside;
    Argument = argument;
    g_ArgumentCount = record.argumentCount;
    exec->pArgs = argument;
    exec->argumentCount = record.argumentCount;
    exec->pFrameBase = stackEnd - record.frameBaseFromEnd;
    uint8_t* end = stackEnd - record.argsEndFromEnd;
    // Last, so that the record (which may be read in place) is done with
    // before anything the released arguments held is freed.
    VM_Drop(exec, args, record.calleeArguments * 16);
    return end;
}

// Gives the entered call the locals object its caller made (a function's,
// linked to its scope): the call does not own it. While the collector runs,
// local slot 0 holds the arguments object (or none).
inline void VM_GiveLocals(VMExec* exec, ZQObjectBase* locals, ZQObjectBase* argumentsObject) {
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
