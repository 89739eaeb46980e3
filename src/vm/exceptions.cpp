// Script exceptions: the pending value, the try records the hooks keep per
// call frame, and the search for a handler across the calls of a frame and
// the frames that started one another.
//
// The search first finds the handler without changing anything and only
// then leaves the calls between: a throw nobody catches reports its fatal
// error with every frame as it was.
#include "vm/exceptions.h"

#include <string>

#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/registries/function_table.h"
#include "core/values/arguments.h"
#include "core/values/collector.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "vm/machine.h"
#include "vm/objects/conversions.h"
#include "vm/objects/js_error.h"
#include "vm/objects/reserved_builtins.h"
#include "vm/objects/standard_objects.h"

bool g_fDoExceptionUnwind = false;
bool g_fThrownExceptionUnwinding = false;

namespace {

std::string g_pendingExceptionText;

// The offset a try record resumes at: its catch, else its finally; -1 when
// it has neither.
int32_t HandlerOffset(const VMTryRecord* t) {
    if (t == nullptr) return -1;
    return t->catchOffset != -1 ? t->catchOffset : t->finallyOffset;
}

// Where the search stops in `exec`: the frame base of the innermost call
// with a try record (nullptr when none), and how many calls lie above it.
uint8_t* HandlerFrame(const VMExec* exec, int* returns) {
    *returns = 0;
    if (exec->pFrameBase == nullptr || exec->pStack == nullptr) return nullptr;
    const uint8_t* frame = exec->pFrameBase;
    int depth = exec->callDepth;
    while (depth > 0 && VM_TryHeadAt(frame) == nullptr) {
        frame = VM_CallerFrame(exec, frame);
        if (frame == nullptr) return nullptr;
        --depth;
        ++*returns;
    }
    return HandlerOffset(VM_TryHeadAt(frame)) != -1 ? const_cast<uint8_t*>(frame) : nullptr;
}

// A handler offset names an instruction of the code the frame runs.
bool ValidOffset(const VMExec* exec, int32_t offset) {
    return offset >= 0 && offset < exec->CodeSize() && offset % 4 == 0 &&
           (offset == 0 || exec->OffsetMap()[offset / 4] != 0);
}

} // namespace

bool UnwindExceptionStack() {
    // Resuming at a handler is a step of the budget as a branch is: a catch
    // that starts over where the throw is reached again ends too. Only the
    // throwing frame is stopped here: the frames that started it end at
    // their own next step of the spent budget, and a frame below a budgeted
    // run (the game's, stopped under a debugger watch) is not touched.
    if (!VM_TakeBudgetStep()) {
        VM_StopFrame(g_pCurrentExec);
        return false;
    }
    for (VMExec* exec = g_pCurrentExec; exec != nullptr; exec = exec->pPrev) {
        int returns = 0;
        if (HandlerFrame(exec, &returns) == nullptr) continue;
        for (int i = 0; i < returns; ++i) {
            uint8_t* sp = exec->pFrameBase;
            PerformReturn(sp, exec);
        }
        exec->pc &= ~VM_PC_SWITCHED;
        const int32_t offset = HandlerOffset(VM_TryHead(exec));
        if (!ValidOffset(exec, offset)) {
            VM_Error(exec, "VM :: Exception handler outside the code in %s",
                     exec->Name() != nullptr ? exec->Name() : "<unknown>");
            g_fDoExceptionUnwind = false;
            return false;
        }
        exec->nextIndex = exec->OffsetMap()[offset / 4];
        exec->pc = offset | VM_PC_SWITCHED;
        g_pExceptionSP = exec->pFrameBase;
        g_caughtExec = exec;
        g_fDoExceptionUnwind = true;
        return true;
    }
    return false;
}

namespace {

void Uncaught() {
    g_fDoExceptionUnwind = false;
    RValue text = RValue_Undefined();
    F_JS_ToString(text, g_exceptionVar);
    const char* chars =
        text.Kind() == VALUE_STRING && text.pRefString != nullptr && text.pRefString->m_thing != nullptr
            ? text.pRefString->m_thing
            : "";
    ZQError("Unable to find a handler for exception %s", chars);
    FREE_RValue(&text);
}

void Throw(const RValue& value) {
    RValue copy;
    COPY_RValue(&copy, &value);
    FREE_RValue(&g_exceptionVar);
    g_exceptionVar = copy;
    ZQObjectBase* holder = GetContextStackTop();
    if (copy.Kind() == VALUE_OBJECT && copy.pObj != nullptr && holder != nullptr)
        DeterminePotentialRoot(holder, copy.pObj);
    g_fThrownExceptionUnwinding = true;
    if (!UnwindExceptionStack()) Uncaught();
}

int32_t ArgumentInt(int argc, RValue* args, int index) {
    if (index >= argc || args == nullptr) return -1;
    const double d = F_JS_ToInteger(args[index]);
    return d >= -2147483648.0 && d <= 2147483647.0 ? static_cast<int32_t>(d) : -1;
}

// The native throwers: once the object runtime is set up the thrown value
// is an error object of the kind (its prototype's toString gives
// "TypeError: message"); before, the error's text itself. A handler in a
// running frame catches it; with none the operation that threw returns
// status 2 and every caller passes it on, ending the frame.
void NativeThrow(const char* kind, ZQObjectBase* prototype, const char* message) {
    g_pendingExceptionText = std::string(kind) + ": " + (message != nullptr ? message : "");
    RValue value = RValue_Undefined();
    if (ZQObjectBase* error = prototype != nullptr ? JS_NewErrorObject(kind, prototype, message) : nullptr) {
        value.pObj = error;
        value.kind = VALUE_OBJECT;
        // Held by the running frame, as a thrown script value is.
        if (ZQObjectBase* holder = GetContextStackTop()) DeterminePotentialRoot(holder, error);
    } else {
        ZQCreateString(&value, g_pendingExceptionText.c_str());
    }
    FREE_RValue(&g_exceptionVar);
    g_exceptionVar = value;
    g_fThrownExceptionUnwinding = true;
    if (!UnwindExceptionStack()) g_fDoExceptionUnwind = true;
}

} // namespace

void JSThrowTypeError(const char* message) {
    NativeThrow("TypeError", JS_Standard_Builtin_TypeError_Prototype, message);
}

void JSThrowReferenceError(const char* message) {
    NativeThrow("ReferenceError", JS_Standard_Builtin_ReferenceError_Prototype, message);
}

void JSThrowRangeError(const char* message) {
    NativeThrow("RangeError", JS_Standard_Builtin_RangeError_Prototype, message);
}

void JSThrowSyntaxError(const char* message) {
    NativeThrow("SyntaxError", JS_Standard_Builtin_SyntaxError_Prototype, message);
}

const char* JS_PendingExceptionText() {
    return g_pendingExceptionText.c_str();
}

void JS_ClearPendingException() {
    g_pendingExceptionText.clear();
    g_fDoExceptionUnwind = false;
    g_fThrownExceptionUnwinding = false;
}

// ---- the hooks compiled try, catch, finally and throw call

BUILTIN(F_JSTryHook) {
    VMExec* exec = g_pCurrentExec;
    if (exec == nullptr || exec->pFrameBase == nullptr) return;
    auto* record = static_cast<VMTryRecord*>(ZQ_Alloc(sizeof(VMTryRecord)));
    if (record == nullptr) return;
    record->pPrev = VM_TryHead(exec);
    record->catchOffset = ArgumentInt(argc, args, 0);
    record->finallyOffset = ArgumentInt(argc, args, 1);
    VM_SetTryHead(exec, record);
}

BUILTIN(F_JSTryUnHook) {
    VMExec* exec = g_pCurrentExec;
    if (exec == nullptr || exec->pFrameBase == nullptr) return;
    VMTryRecord* head = VM_TryHead(exec);
    if (head == nullptr) return;
    VM_SetTryHead(exec, head->pPrev);
    ZQ_Free(head);
}

BUILTIN(F_JSThrow) {
    Throw(argc > 0 && args != nullptr ? args[0] : RValue_Undefined());
}

BUILTIN(F_JSFinishCatch) {
    g_fThrownExceptionUnwinding = false;
    g_caughtExec = nullptr;
}

BUILTIN(F_JSFinishFinally) {
    if (!g_fThrownExceptionUnwinding) return;
    if (!UnwindExceptionStack()) Uncaught();
    FREE_RValue(&result);
    COPY_RValue(&result, &g_exceptionVar);
}

BUILTIN(F_JSError) {
    const char* message = argc > 0 ? ZQGetString(args, 0) : "";
    ZQError("%s", message != nullptr ? message : "");
}
