// A frame's entry: VM::Exec and its kept-frame forms lay the arguments and
// the empty record on a stack block and run the release (or, with a
// debugger, the debug) loop, whose end (VM_EndExec, loops.cpp)
// releases what the frame left. Also the machine error, the machine's reset
// and the core's hooks.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/base/bytecode_error_hooks.h"
#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/settings/run_settings.h"
#include "core/values/code_hooks.h"
#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "core/values/script.h"
#include "core/values/variables.h"
#include "model/instances/instance.h"
#include "vm/bytecode.h"
#include "vm/call_frame.h"
#include "vm/debug_hooks.h"
#include "vm/exceptions.h"
#include "vm/interpreter.h"
#include "vm/machine.h"
#include "vm/machine_stack.h"
#include "vm/stack_blocks.h"

VMExec* g_pCurrentExec = nullptr;
VMExec* g_caughtExec = nullptr;
uint8_t* g_pExceptionSP = nullptr;
RValue g_exceptionVar = {};
int64_t g_VMBranchBudget = -1;
bool g_VMBranchBudgetSpent = false;

void VM_Reset() {
    VM_FlushStacks();
    VM_ReleaseStrayStrings();
    g_pCurrentExec = nullptr;
    g_caughtExec = nullptr;
    g_pExceptionSP = nullptr;
    FREE_RValue(&g_exceptionVar);
    g_VMBranchBudget = -1;
    g_VMBranchBudgetSpent = false;
    VM_ResetFusion();
    VM_FlushLocals();
}

// ---------------------------------------------------------------------------
// The machine error.

void VM_StopFrame(VMExec* exec) {
    if (exec == nullptr) return;
    // A frame that never ran (a kept one) has no code entry and nothing to end.
    exec->pc = exec->pEntry != nullptr ? exec->CodeSize() : 0;
    exec->callDepth = 0;
}

void VM_Error(VMExec* exec, const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    VMError(exec, "%s", message);
    VM_StopFrame(exec);
}

bool VM_BadValue(VMExec* exec, const char* what) {
    VM_Error(exec, "%s", what);
    return false;
}

// ---------------------------------------------------------------------------
// A frame's entry.

namespace VM {

namespace {

// Every field of a frame as a new run of `code` starts it, before the
// checks of the code (a malformed code's error names it). A kept frame
// holds whatever its last run left, so nothing is taken from before.
void StartFrame(VMExec* exec, CCode* code, ZQObjectBase* self, ZQObjectBase* other) {
    exec->pChild = nullptr;
    exec->pPrev = nullptr;
    VM_SetStack(exec, nullptr, nullptr);
    exec->localsGiven = 0;
    exec->pLocals = nullptr;
    exec->pSelf = self;
    exec->pOther = other;
    exec->pArgs = nullptr;
    exec->argumentCount = 0;
    exec->pEntry = code;
    exec->pFrameBase = nullptr;
    exec->reserved = 0;
    exec->stackSize = 0;
    exec->pc = 0;
    exec->nextIndex = 0;
    exec->callDepth = 0;
    exec->currentOffset = 0;
    exec->ownsLocals = false;
}

// The machine error of a code that may not run; -1.
__attribute__((noinline)) int32_t MalformedStart(VMExec& exec, CCode* code, ZQObjectBase* self,
                                                 ZQObjectBase* other) {
    StartFrame(&exec, code, self, other);
    VMError(&exec, "VM :: Malformed code in %s", exec.Name() != nullptr ? exec.Name() : "<unknown>");
    return -1;
}

// The start offset of `code` when it may run (its buffer pre-decoded, the
// start on an instruction), else -1 after the machine error.
inline int32_t CheckedStart(VMExec& exec, CCode* code, ZQObjectBase* self, ZQObjectBase* other) {
    const int32_t start = VM_StartOffset(code);
    return start >= 0 ? start : MalformedStart(exec, code, self, other);
}

// Exec's work on the frame record `exec`, whose fields are all set here,
// each once. `noLocals`: the caller found that the code needs no locals
// object. `checkedStart`: the code's start as VM_StartOffset gave it to the
// caller, or -1 to check it here. Inlined into each entry, where the
// constant arguments of a kept frame's plain runs leave out what they do
// not need.
__attribute__((always_inline)) inline void RunFrame(VMExec& exec, CCode* code, ZQObjectBase* self,
                                                    ZQObjectBase* other, RValue* result, ZQObjectBase* locals,
                                                    int argc, RValue* args, ZQObjectBase* argumentsObject,
                                                    bool noLocals, int32_t checkedStart = -1) {
    if (code == nullptr || code->m_pVM == nullptr) return;
    if (g_fVMTrace && dbg_csol != nullptr)
        dbg_csol->Output("script = %s\n", code->m_pName != nullptr ? code->m_pName : "<unknown>");
    VMBuffer* buffer = code->m_pVM;
    const int32_t start = checkedStart >= 0 ? checkedStart : CheckedStart(exec, code, self, other);
    if (start < 0) return;
    if (argc < 0 || args == nullptr) argc = 0;

    // The arguments end 16 bytes before the end of the block; the empty
    // call-frame record lies below them. A long argument list takes a larger
    // block rather than running off the start of it.
    // A frame kept open has its block, large enough (ExecKeptPlain checks).
    const int64_t needed = static_cast<int64_t>(argc) * 16 + 16 + VM_CALL_FRAME_BYTES + 1024;
    int64_t stackSize = exec.stackSize;
    if (!exec.keptOpen) {
        stackSize = VM_STACK_BYTES;
        while (stackSize < needed) stackSize += VM_STACK_BYTES;
        exec.stackSize = static_cast<int32_t>(stackSize);
        if (!VM_TakeStack(&exec, stackSize)) return;
    }
    uint8_t* argBase = exec.pStack + stackSize - 16 - static_cast<int64_t>(argc) * 16;
    uint8_t* record = argBase - VM_CALL_FRAME_BYTES;
    // A frame kept open whose last run was of this code with as many
    // arguments keeps its empty record: that run's end returned from every
    // call it made and freed its try records, and nothing else writes the
    // record.
    const bool reopened =
        exec.keptOpen && exec.pEntry == code && exec.pFrameBase == record && exec.callDepth == 0;
    exec.localsGiven = 0;
    exec.pLocals = nullptr;
    exec.pSelf = self;
    exec.pOther = other;
    exec.pEntry = code;
    exec.reserved = 0;
    exec.nextIndex = 0;
    exec.currentOffset = 0;
    exec.ownsLocals = false;

    // The frame holds its own counted copies, released with the stack. A
    // kind the copy rule does nothing for (a number, a bool, undefined)
    // goes straight from the argument to the stack, field by field as
    // VM_WriteValue stores, with its marks through a copy of the frame's
    // mark offset: through the frame, each byte store made the next
    // argument read the offset again, and a copy of the value on the way
    // cost as much as the stores (a sort's comparator pays it per
    // comparison).
    const uintptr_t markBias = exec.markBias;
    for (int i = 0; i < argc; ++i) {
        uint8_t* at = argBase + static_cast<int64_t>(i) * 16;
        const RValue& arg = args[i];
        const uint32_t kind = arg.kind & MASK_KIND_RVALUE;
        if (kind == VALUE_REAL || kind == VALUE_UNDEFINED || kind == VALUE_INT32 || kind == VALUE_INT64 ||
            kind == VALUE_BOOL) {
            static_assert(MARK_NONE == 0 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
                          "a value's four marks are MARK_VALUE in the low byte of a word");
            const uint32_t marks = MARK_VALUE;
            std::memcpy(at, &arg.v64, 8);
            std::memcpy(at + 8, &arg.flags, 4);
            std::memcpy(at + 12, &arg.kind, 4);
            std::memcpy(reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(at) >> 2) + markBias), &marks,
                        4);
            continue;
        }
        RValue copy;
        COPY_RValue(&copy, &arg);
        VM_WriteValue(&exec, at, copy);
    }
    RValue* savedArgument = Argument;
    const int savedArgumentCount = g_ArgumentCount;
    exec.pArgs = reinterpret_cast<RValue*>(argBase);
    exec.argumentCount = argc;
    Argument = exec.pArgs;
    g_ArgumentCount = argc;

    if (!reopened) VM_LayEmptyRecord(&exec, record);
    exec.pFrameBase = record;
    exec.pc = start;
    exec.callDepth = 0;

    VMExec* previous = g_pCurrentExec;
    if (previous != nullptr) previous->pChild = &exec;
    exec.pChild = nullptr;
    exec.pPrev = previous;
    g_pCurrentExec = &exec;
    if (locals != nullptr) {
        exec.pLocals = locals;
        exec.localsGiven = 1;
    } else if (noLocals || (VM_CodeTouchesNoLocals(buffer) &&
                            (code->m_argumentFlags & CODE_FLAG_ARGUMENTS_OBJECT) == 0)) {
        exec.pLocals = nullptr;
    } else {
        const uint32_t count = code->m_localCount > 0 ? static_cast<uint32_t>(code->m_localCount) : 0;
        exec.pLocals = VM_NewLocals(count);
        exec.ownsLocals = exec.pLocals != nullptr;
    }
    if (g_fJSGarbageCollection && exec.pLocals != nullptr && exec.pLocals->m_slotCount > 0) {
        PushContextStack(exec.pLocals);
        RValue* slot = exec.pLocals->GetSlotValue(0);
        if (slot != nullptr) {
            FREE_RValue(slot);
            slot->pObj = argumentsObject;
            slot->flags = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_WRITABLE;
            slot->kind = VALUE_OBJECT;
            if (argumentsObject != nullptr) DeterminePotentialRoot(exec.pLocals, argumentsObject);
        }
        PopContextStack();
    }

    // With a debugger server the debug loop runs: it sees break words
    // written after the code was pre-decoded.
    exec.running = true;
    if (g_VMDebugHooks.serverExists != nullptr && g_VMDebugHooks.serverExists())
        ExecDebug(&exec, result);
    else
        ExecRelease(&exec, result);
    exec.running = false;

    if (previous != nullptr) previous->pChild = nullptr;
    g_pCurrentExec = previous;
    g_ArgumentCount = savedArgumentCount;
    Argument = savedArgument;
    if (previous == nullptr) VM_ReleaseStrayStrings();
}

// RunFrame on a frame record of its own.
void ExecOwn(CCode* code, ZQObjectBase* self, ZQObjectBase* other, RValue* result, ZQObjectBase* locals,
             int argc, RValue* args, ZQObjectBase* argumentsObject, bool noLocals) {
    VMExec exec;
    RunFrame(exec, code, self, other, result, locals, argc, args, argumentsObject, noLocals);
}

} // namespace

void Exec(CCode* code, ZQObjectBase* self, ZQObjectBase* other, RValue* result, ZQObjectBase* locals,
          int argc, RValue* args, int /*flag*/, ZQObjectBase* argumentsObject) {
    ExecOwn(code, self, other, result, locals, argc, args, argumentsObject, false);
}

void ExecKept(VMExec* frame, CCode* code, ZQObjectBase* self, ZQObjectBase* other, RValue* result,
              ZQObjectBase* locals, int argc, RValue* args, ZQObjectBase* argumentsObject, bool noLocals) {
    // A frame still running (a run that reached its own site again) is
    // left alone: the new run gets a frame of its own.
    if (frame == nullptr || frame->pStack != nullptr)
        return ExecOwn(code, self, other, result, locals, argc, args, argumentsObject, noLocals);
    RunFrame(*frame, code, self, other, result, locals, argc, args, argumentsObject, noLocals);
}

void ExecKeptPlain(VMExec* frame, CCode* code, int32_t start, ZQObjectBase* self, RValue* result, int argc,
                   RValue* args) {
    ContextStackScope context(self);
    // A frame under way, or one whose arguments would not fit an open
    // block, gives way to a frame of its own.
    const int64_t needed =
        static_cast<int64_t>(args != nullptr && argc > 0 ? argc : 0) * 16 + 16 + VM_CALL_FRAME_BYTES + 1024;
    if (frame->running || (frame->pStack != nullptr && !frame->keptOpen) || needed > VM_STACK_BYTES)
        return ExecOwn(code, self, self, result, nullptr, argc, args, nullptr, true);
    if (!frame->keptOpen) {
        if (!VM_TakeStack(frame, VM_STACK_BYTES))
            return ExecOwn(code, self, self, result, nullptr, argc, args, nullptr, true);
        frame->stackSize = VM_STACK_BYTES;
        frame->keptOpen = true;
    }
    RunFrame(*frame, code, self, self, result, nullptr, argc, args, nullptr, true, start);
}

void CloseKept(VMExec* frame) {
    if (frame == nullptr || !frame->keptOpen || frame->running) return;
    frame->keptOpen = false;
    // Its end cleared what its last run left.
    const uint8_t* end = frame->pStack + frame->stackSize;
    VM_GiveBackStack(frame, end, end);
}

void Init() {}

void Quit() {
    VM_FlushStacks();
    VM_FlushLocals();
}

} // namespace VM

// ---------------------------------------------------------------------------
// The core's hooks.

namespace {

void ExecHook(CCode* code, CInstance* self, CInstance* other, RValue* result, int arg) {
    VM::Exec(code, self, other, result, nullptr, 0, nullptr, arg, nullptr);
}

bool VerifyHook(CCode* code, std::string* why) {
    if (VM_StartOffset(code) >= 0) return true;
    const VMBuffer* buffer = code->m_pVM;
    char text[160];
    if (buffer == nullptr)
        std::snprintf(text, sizeof text, "it has no bytecode");
    else if (buffer->m_pConvertedBuffer == nullptr && buffer->m_fault != nullptr)
        std::snprintf(text, sizeof text, "at offset %d, %s", buffer->m_faultAt, buffer->m_fault);
    else
        std::snprintf(text, sizeof text, "its start %d is not an instruction", code->m_offsetInParent);
    *why = text;
    return false;
}

bool LocationHook(ErrorBytecodeLocation* out) {
    VMExec* exec = g_pCurrentExec;
    if (exec == nullptr) return false;
    static char functionName[256];
    out->execName = exec->Name() != nullptr ? exec->Name() : "<unknown>";
    VMDebugInfo pair;
    out->hasDebugLines =
        exec->Script() != nullptr && VM::DebugInfo(exec->DebugInfo(), exec->currentOffset, &pair);
    out->functionName = nullptr;
    out->line = -1;
    out->lineText = "";
    if (out->hasDebugLines) {
        char* name = nullptr;
        out->line = VM::DebugLineNumber(&pair, exec->Script(), &name);
        if (name != nullptr) {
            std::snprintf(functionName, sizeof functionName, "%s", name);
            ZQ_Free(name);
            out->functionName = functionName;
        }
        out->lineText = VM::DebugLine(&pair, exec->Script());
    }
    return true;
}

} // namespace

void VM_Init() {
    VM::Init();
}

void VM_InstallInterpreterHooks() {
    g_CodeHooks.vmExec = ExecHook;
    g_CodeHooks.vmVerify = VerifyHook;
    g_bytecodeErrorHooks.location = LocationHook;
    g_bytecodeErrorHooks.stopExecution = VM_StopFrame;
}

void VM_Quit() {
    VM::Quit();
}
