// Calls and returns inside one frame: a script called from bytecode runs on
// the caller's value stack, below a call-frame record that holds what the
// return puts back; built-ins, extension functions and native functions are
// called with the arguments where they lie on the stack. The record and
// the two halves of a script call are call_frame.h's.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/base/profile.h"
#include "core/registries/function_table.h"
#include "core/registries/function_table_hooks.h"
#include "core/settings/run_settings.h"
#include "core/values/arguments.h"
#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "core/values/script.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "vm/bytecode.h"
#include "vm/call_frame.h"
#include "vm/calls.h"
#include "vm/exceptions.h"
#include "vm/fused_steps.h"
#include "vm/handlers.h"
#include "vm/machine_stack.h"
#include "vm/objects/conversions.h"
#include "vm/objects/function_objects.h"
#include "vm/objects/properties.h"
#include "vm/objects/string_object.h"

namespace {

// The largest value stack a frame grows to.
constexpr int64_t kMaxStackBytes = 64 * 1024 * 1024;

// Grows the block, keeping its content at the end; every address into it
// moves by the same distance. A growth copies the block and its marks and
// walks every call record, so the size doubles (by one first block at
// least, up to the cap): the growths of a recursion then cost time linear
// in the depth it reaches, and one without end meets the cap after a dozen.
// False after a machine error.
bool GrowStack(VMExec* exec, uint8_t** args) {
    const int64_t now = exec->stackSize;
    if (now >= kMaxStackBytes) {
        VM_StackOverflow(exec);
        return false;
    }
    const int64_t size = std::min(std::max(2 * now, now + VM_STACK_BYTES), kMaxStackBytes);
    auto* stack = static_cast<uint8_t*>(ZQ_Alloc(static_cast<size_t>(size)));
    auto* marks = static_cast<uint8_t*>(ZQ_Alloc(static_cast<size_t>(size / 4)));
    if (stack == nullptr || marks == nullptr) {
        ZQ_Free(stack);
        ZQ_Free(marks);
        VM_StackOverflow(exec);
        return false;
    }
    const int64_t grow = size - exec->stackSize;
    std::memcpy(stack + grow, exec->pStack, static_cast<size_t>(exec->stackSize));
    std::memset(marks, MARK_NONE, static_cast<size_t>(grow / 4));
    std::memcpy(marks + grow / 4, exec->pCellMarks, static_cast<size_t>(exec->stackSize / 4));
    auto move = [&](uint8_t* p) { return stack + grow + (p - exec->pStack); };
    if (VM_InStack(exec, Argument))
        Argument = reinterpret_cast<RValue*>(move(reinterpret_cast<uint8_t*>(Argument)));
    if (VM_InStack(exec, exec->pArgs))
        exec->pArgs = reinterpret_cast<RValue*>(move(reinterpret_cast<uint8_t*>(exec->pArgs)));
    if (g_pExceptionSP != nullptr && VM_InStack(exec, g_pExceptionSP)) g_pExceptionSP = move(g_pExceptionSP);
    exec->pFrameBase = move(exec->pFrameBase);
    // Each call's record keeps its caller's frame base and arguments as
    // addresses: they move with the block. The frame's own record ends the
    // chain (it has no caller's frame base).
    for (uint8_t* frame = exec->pFrameBase;;) {
        auto& caller = std::launder(reinterpret_cast<VMCallRecord*>(frame))->caller;
        if (caller.pFrameBase == nullptr) break;
        caller.pFrameBase = move(caller.pFrameBase);
        if (VM_InStack(exec, caller.pArgs))
            caller.pArgs = reinterpret_cast<RValue*>(move(reinterpret_cast<uint8_t*>(caller.pArgs)));
        frame = caller.pFrameBase;
    }
    *args = move(*args);
    ZQ_Free(exec->pStack);
    ZQ_Free(exec->pCellMarks);
    VM_SetStack(exec, stack, marks);
    exec->stackSize = static_cast<int32_t>(size);
    return true;
}

// True when the argc 16-byte items at p are values the machine wrote (or
// plain values); otherwise a machine error.
bool CheckArguments(VMExec* exec, const uint8_t* p, int argc) {
    for (int i = 0; i < argc; ++i, p += 16) {
        const uint8_t* m = &VM_Mark(exec, p);
        RValue v;
        VM_LoadValue(p, &v);
        if ((m[0] != MARK_VALUE && (m[0] != MARK_NONE || !VM_PlainKind(v.kind))) || m[1] != MARK_NONE ||
            m[2] != MARK_NONE || m[3] != MARK_NONE)
            return VM_BadValue(exec, "VM :: Call arguments are not values");
    }
    return true;
}

void FreeOwnedLocals(ZQObjectBase* locals) {
    VM_FreeLocals(locals);
}

// Locals objects of returned calls, kept with their slot arrays for the next
// calls: a script call takes a kept one before it makes one, so that a small
// call does not allocate, register and free an object. A kept object is
// unregistered, holds no values and is referenced from nowhere but here.
constexpr int kKeptLocalsMax = 64;
ZQObjectBase* g_keptLocals[kKeptLocalsMax];
int g_keptLocalsCount = 0;

// True for a locals object exactly as the call made it, apart from its slot
// values: nothing set on it that a reuse would have to undo. A captured
// object (a function object closed over it) carries the captured flag and
// so is never kept, whatever its owner says; nor is one grown large. The
// scope link of a function's locals is the one field a reuse sets again.
constexpr int32_t kKeptSlotsMax = 256;
bool KeepableShape(const ZQObjectBase* locals) {
    return locals->m_kind == OBJECT_KIND_PLAIN && locals->m_flags == OBJECT_FLAG_EXTENSIBLE &&
           locals->m_slotCapacity <= kKeptSlotsMax && locals->m_slots != nullptr &&
           locals->m_pVarMap == nullptr && locals->m_pPrototype == nullptr &&
           locals->m_pCreationTrace == nullptr && locals->m_pCreationCallStack == nullptr &&
           locals->m_initialKind == VALUE_UNSET;
}

// Leaves `result` as the call's result in the 16 bytes below `end`, after
// the argc arguments at `args` were released.
uint8_t* PlaceResult(VMExec* exec, uint8_t* args, int argc, const RValue& result) {
    VM_Drop(exec, args, argc * 16);
    uint8_t* slot = args + argc * 16 - 16;
    if (argc == 0) {
        slot = VM_Push(exec, args, 16);
        if (slot == nullptr) {
            RValue discarded = result;
            FREE_RValue(&discarded);
            return args;
        }
    }
    VM_WriteValue(exec, slot, result);
    return slot;
}

// Calls a native routine with the argc arguments at sp (argument 0 on top),
// as CallRoutine calls each: a built-in's (`kBuiltin`, `entry` its table
// entry) or a function object's native method (`entry` null). Arguments
// that do not lie on an 8-byte boundary are handed over through an aligned
// copy, which is written back before they are released. A routine reads as
// many arguments as its table entry names (`named`) without looking at argc,
// so a call that gives fewer (code is untrusted) hands over a copy with the
// rest undefined, never the stack beyond them; argc stays the number given.
// The result starts as `start`.
template <bool kBuiltin>
uint8_t* CallNative(VMExec* exec, uint8_t* sp, int argc, RFunction* entry, TRoutine routine,
                    ZQObjectBase* self, ZQObjectBase* other, int named = 0, RValue start = RValue_Real(0.0)) {
    RValue* args = reinterpret_cast<RValue*>(sp);
    RValue* copy = nullptr;
    if (((reinterpret_cast<uintptr_t>(sp) & 7) != 0 && argc > 0) || argc < named) {
        const int cells = argc < named ? named : argc;
        copy = static_cast<RValue*>(ZQ_Alloc(sizeof(RValue) * static_cast<size_t>(cells)));
        if (copy == nullptr) {
            VM_Error(exec, "VM :: Out of memory calling a function");
            return sp;
        }
        if (argc > 0) std::memcpy(static_cast<void*>(copy), sp, static_cast<size_t>(argc) * 16);
        for (int i = argc; i < cells; ++i) copy[i] = RValue_Undefined();
        args = copy;
    }
    return CallRoutine<kBuiltin>(exec, entry, routine, start, self, other, argc, args, [&](RValue& result) {
        if (copy != nullptr) {
            if (argc > 0) std::memcpy(sp, static_cast<void*>(copy), static_cast<size_t>(argc) * 16);
            // What the routine left in the cells past those given is its own
            // to have released; they began undefined.
            ZQ_Free(copy);
        }
        if (g_fDoExceptionUnwind) {
            FREE_RValue(&result);
            return sp;
        }
        return PlaceResult(exec, sp, argc, result);
    });
}

} // namespace

// ---------------------------------------------------------------------------
// Entering and leaving a script.

uint8_t* DoCallScript(CCode* code, int argc, uint8_t* args, VMExec* exec, ZQObjectBase* locals,
                      ZQObjectBase* argumentsObject) {
    if (code == nullptr) {
        VM_Error(exec, "call to non-existent script\n");
        return args;
    }
    if (code->m_pVM == nullptr) {
        RValue zero = RValue_Real(0.0);
        return PlaceResult(exec, args, argc, zero);
    }
    // A call is a step of the budget as a branch is, so that untrusted code
    // recursing without a branch ends too.
    if (!VM_TakeBudgetStep()) {
        VM_StopFrame(exec);
        return args;
    }
    if (g_fVMTrace && dbg_csol != nullptr)
        dbg_csol->Output("script call = %s\n", code->m_pName != nullptr ? code->m_pName : "<unknown>");
    VMBuffer* buffer = code->m_pVM;
    const int32_t start = VM_StartOffset(code);
    if (start < 0) {
        VM_Error(exec, "VM :: Malformed code in %s", code->m_pName != nullptr ? code->m_pName : "<unknown>");
        return args;
    }
    // Room for the record, an aligning move of the arguments and the
    // callee's first items.
    if (args - exec->pStack < 1024 + VM_CALL_FRAME_BYTES + 16 && !GrowStack(exec, &args)) return args;
    uint8_t* argsEnd = args + static_cast<int64_t>(argc) * 16;
    // The callee reads its arguments as values: they move down onto an
    // 8-byte boundary when items of 4 bytes left them off it.
    if (const uintptr_t off = reinterpret_cast<uintptr_t>(args) & 7; off != 0) {
        VM_MoveCells(exec, args - off, args, argc * 16);
        VM_ClearMarks(exec, args - off + argc * 16, static_cast<int>(off));
        args -= off;
    }

    uint8_t* recordAt = VM_EnterCall(exec, args, argsEnd, argc, code, start, exec->pc, exec->nextIndex,
                                     exec->pEntry != nullptr ? exec->Handlers() : nullptr);
    exec->pc = start | VM_PC_SWITCHED;

    if (locals != nullptr)
        VM_GiveLocals(exec, locals, argumentsObject);
    else
        VM_MakeLocals(exec, code, buffer);
    // The matching pop is PerformReturn's: the callee runs in this loop, not
    // below a C++ frame a region could span.
    if (g_bProfile && g_ProfileHooks.push != nullptr) g_ProfileHooks.push(eProfile_Code, code->m_codeIndex);
    return recordAt;
}

ZQObjectBase* VM_NewLocals(uint32_t count) {
    if (count > 0 && g_keptLocalsCount > 0) {
        ZQObjectBase* locals = g_keptLocals[--g_keptLocalsCount];
        g_keptLocals[g_keptLocalsCount] = nullptr;
        if (static_cast<int32_t>(count) > locals->m_slotCapacity &&
            !locals->GrowSlots(static_cast<int32_t>(count))) {
            ZQObjectBase::Free(locals);
        } else {
            std::memset(static_cast<void*>(locals->m_slots), 0, sizeof(RValue) * count);
            for (uint32_t i = 0; i < count; ++i) locals->m_slots[i].kind = VALUE_UNSET;
            locals->m_slotCount = static_cast<int32_t>(count);
            locals->m_className = "Locals";
            // As a new object: not visited by the collector's current pass
            // (a count left from an earlier run could match it).
            locals->m_visitCounter = ZQObjectBase::ms_currentCounter;
            locals->m_textVisitMark = 0;
            locals->Register();
            return locals;
        }
    }
    ZQObjectBase* locals = ZQObjectBase::Alloc(count, VALUE_UNSET, count > 0);
    if (locals != nullptr) {
        locals->m_className = "Locals";
        locals->m_pPrototype = nullptr;
    }
    return locals;
}

ZQObjectBase* VM_NewScopedLocals(CCode* code, ZQObjectBase* scope) {
    int32_t count = code != nullptr && code->m_localCount > 0 ? code->m_localCount : 0;
    if (count < g_nLocalVariables) count = g_nLocalVariables;
    ZQObjectBase* locals = VM_NewLocals(static_cast<uint32_t>(count));
    if (locals == nullptr) return nullptr;
    locals->m_pOuterObject = scope;
    if (scope != nullptr) DeterminePotentialRoot(locals, scope);
    return locals;
}

void VM_FreeLocals(ZQObjectBase* locals) {
    if (locals == nullptr) return;
    Collector_ForgetRoots(locals->m_slotId);
    if (g_keptLocalsCount >= kKeptLocalsMax || !KeepableShape(locals) || locals->m_slotId < 0 ||
        g_slotObjects.Get(locals->m_slotId) != locals) {
        ZQObjectBase::Free(locals);
        return;
    }
    // Its id goes back first: releasing a value may run code that allocates.
    locals->Unregister();
    RValue* slots = locals->m_slots;
    const int32_t count = locals->m_slotCount;
    locals->m_slotCount = 0;
    for (int32_t i = 0; i < count; ++i) FREE_RValue(&slots[i]);
    std::memset(static_cast<void*>(slots), 0, sizeof(RValue) * static_cast<size_t>(count));
    // Released values can reach code that changes what is kept or reuses
    // the array; then it goes the ordinary way.
    if (locals->m_slots != slots || g_keptLocalsCount >= kKeptLocalsMax || !KeepableShape(locals) ||
        locals->m_slotId >= 0) {
        ZQObjectBase::Free(locals);
        return;
    }
    locals->m_pOuterObject = nullptr;
    g_keptLocals[g_keptLocalsCount++] = locals;
}

void VM_FlushLocals() {
    while (g_keptLocalsCount > 0) {
        ZQObjectBase* locals = g_keptLocals[--g_keptLocalsCount];
        g_keptLocals[g_keptLocalsCount] = nullptr;
        ZQObjectBase::Free(locals);
    }
}

VMTryRecord* VM_TryHead(const VMExec* exec) {
    VMTryRecord* head;
    std::memcpy(&head, exec->pFrameBase + offsetof(VMCallRecord, tryHead), sizeof head);
    return head;
}

void VM_SetTryHead(VMExec* exec, VMTryRecord* head) {
    std::memcpy(exec->pFrameBase + offsetof(VMCallRecord, tryHead), &head, sizeof head);
}

void VM_FreeTryRecords(VMExec* exec) {
    for (VMTryRecord* t = VM_TryHead(exec); t != nullptr;) {
        VMTryRecord* previous = t->pPrev;
        ZQ_Free(t);
        t = previous;
    }
    VM_SetTryHead(exec, nullptr);
}

uint8_t* VM_CallerFrame(const VMExec* /*exec*/, const uint8_t* frame) {
    uint8_t* caller;
    std::memcpy(&caller, frame + offsetof(VMCallRecord, caller.pFrameBase), sizeof caller);
    return caller;
}

VMTryRecord* VM_TryHeadAt(const uint8_t* frame) {
    VMTryRecord* head;
    std::memcpy(&head, frame + offsetof(VMCallRecord, tryHead), sizeof head);
    return head;
}

bool VM_InScriptCall(const VMExec* exec) {
    const CCode* entry;
    std::memcpy(&entry, exec->pFrameBase + offsetof(VMCallRecord, caller.pEntry), sizeof entry);
    return entry != nullptr;
}

bool VM_ReadCallRecord(const VMExec* /*exec*/, const uint8_t* frame, VMCallLevel* out) {
    VMCallRecord record;
    std::memcpy(static_cast<void*>(&record), frame, sizeof record);
    if (record.caller.pEntry == nullptr) return false;
    out->code = record.caller.Code();
    out->pc = record.pc;
    out->self = record.caller.pSelf;
    out->other = record.caller.pOther;
    out->locals = record.caller.pLocals;
    out->argc = record.caller.argumentCount;
    out->args = record.caller.pArgs;
    return true;
}

uint8_t* PerformReturn(uint8_t* /*position*/, VMExec* exec) {
    if (exec->callDepth > 0) {
        --exec->callDepth;
        if (g_bProfile && g_ProfileHooks.pop != nullptr) g_ProfileHooks.pop();
    }
    VMCallRecord record;
    std::memcpy(static_cast<void*>(&record), exec->pFrameBase, sizeof record);
    VM_FreeTryRecords(exec);
    if (record.caller.pEntry == nullptr) return exec->pFrameBase + VM_CALL_FRAME_BYTES;
    if (exec->ownsLocals && exec->localsGiven == 0 && !g_fJSGarbageCollection) FreeOwnedLocals(exec->pLocals);
    uint8_t* end = VM_RestoreCaller(exec, record);
    exec->pc |= VM_PC_SWITCHED;
    return end;
}

bool VM_GrowStack(VMExec* exec, uint8_t** p) {
    return GrowStack(exec, p);
}

uint8_t* VM_LeaveCall(VMExec* exec, uint8_t* sp) {
    if (sp < exec->pFrameBase) VM_DropMarked(exec, sp, static_cast<int>(exec->pFrameBase - sp));
    uint8_t* end = PerformReturn(sp, exec);
    uint8_t* slot = end - 16;
    VM_WriteValue(exec, slot, RValue_Real(0.0));
    return slot;
}

// ---------------------------------------------------------------------------
// The handlers.

VM_HANDLER(DoCallLibrary) {
    (void)operand;
    const int32_t id = VM_ReadI32(operand);
    const int argc = static_cast<int>(word & 0xFFFF);
    if (id < 0 || id >= the_numb || the_functions == nullptr || the_functions[id].f_routine == nullptr) {
        VM_Error(exec, "VM :: Call of unknown built-in function %d", id);
        return sp;
    }
    RFunction* entry = &the_functions[id];
    if (PlainBuiltinCall(exec, sp, argc, entry)) return CallBuiltinPlain(exec, sp, argc, entry);
    if (!VM_Has(exec, sp, static_cast<int64_t>(argc) * 16) || !CheckArguments(exec, sp, argc)) return sp;
    ProfileRegion profile(eProfile_Builtin, id);
    // The result starts undefined, as compiled code's call gate starts it:
    // a built-in that writes none (an action, an empty stack's pop, a query
    // that returns early) answers the same whichever form of the code called it.
    return CallNative<true>(exec, sp, argc, entry, entry->f_routine, exec->pSelf, exec->pOther,
                            entry->f_argnumb, RValue_Undefined());
}

VM_HANDLER(DoCallVTL) {
    const int32_t id = VM_ReadI32(operand);
    int argc = static_cast<int>(word & 0xFFFF);
    if (!VM_Has(exec, sp, static_cast<int64_t>(argc) * 16) || !CheckArguments(exec, sp, argc)) return sp;
    int index = id - FUNCTION_ID_SCRIPT_BASE;
    if (id == FUNCTION_ID_SCRIPT_EXECUTE) {
        if (argc < 1) {
            VM_Error(exec, "call to non-existent script\n");
            return sp;
        }
        RValue first;
        VM_LoadValue(sp, &first);
        const double number = first.Kind() == VALUE_REAL    ? first.val
                              : first.Kind() == VALUE_INT32 ? first.v32
                              : first.Kind() == VALUE_INT64 ? static_cast<double>(first.v64)
                              : first.Kind() == VALUE_BOOL  ? first.val
                                                            : -1.0;
        index = number >= 0.0 && number < 2147483647.0 ? static_cast<int>(number) : -1;
        VM_ReleaseValue(exec, sp);
        sp += 16;
        --argc;
    }
    CScript* script = Script_Data(index);
    return DoCallScript(script != nullptr ? script->GetCode() : nullptr, argc, sp, exec, nullptr, nullptr);
}

namespace {

// An extension function: its native library function or the extension call,
// inside a native routine's call gate (no table entry names it).
uint8_t* CallExtension(VMExec* exec, uint8_t* sp, int argc, int32_t n) {
    int libraryIndex = -1;
    const int kind = g_FunctionTableHooks.extensionCallKind != nullptr
                         ? g_FunctionTableHooks.extensionCallKind(n, &libraryIndex)
                         : -1;
    if (kind < 0 || (kind == 0 && g_FunctionTableHooks.dllCall == nullptr) ||
        (kind != 0 && g_FunctionTableHooks.extCall == nullptr)) {
        VM_Error(exec, "VM :: Call of unknown extension function %d", n);
        return sp;
    }
    RValue result = RValue_Real(0.0);
    RValue* args = nullptr;
    if (argc > 0) {
        args = static_cast<RValue*>(ZQ_Alloc(sizeof(RValue) * static_cast<size_t>(argc)));
        if (args == nullptr) {
            VM_Error(exec, "VM :: Out of memory calling a function");
            return sp;
        }
        std::memcpy(static_cast<void*>(args), sp, static_cast<size_t>(argc) * 16);
    }
    {
        ZQNativeCall call(nullptr, args, argc);
        if (kind == 0)
            g_FunctionTableHooks.dllCall(libraryIndex, argc, args, &result);
        else
            g_FunctionTableHooks.extCall(FUNCTION_ID_EXTENSION_BASE + n, argc, args, &result);
    }
    g_pCurrentExec = exec;
    if (argc > 0) {
        std::memcpy(sp, static_cast<void*>(args), static_cast<size_t>(argc) * 16);
        ZQ_Free(args);
    }
    return PlaceResult(exec, sp, argc, result);
}

// The self a call of a function value runs with: an object (or pointer) as
// it is, anything else converted to an object; null after a machine error.
ZQObjectBase* ThisObject(VMExec* exec, const RValue& value) {
    if ((value.Kind() == VALUE_OBJECT || value.Kind() == VALUE_PTR) && value.pObj != nullptr)
        return value.pObj;
    RValue converted = RValue_Undefined();
    ZQObjectBase* object = nullptr;
    if (F_JS_ToObject(converted, value) == JS_CONVERT_DONE && converted.Kind() == VALUE_OBJECT)
        object = converted.pObj;
    FREE_RValue(&converted);
    if (object == nullptr)
        VM_Error(exec, "could not convert rvalue of kind=%d to object", static_cast<int>(value.Kind()));
    return object;
}

// call.v: the function value on top, the this value below it, then argc
// arguments. The call's arguments (the bound ones first, then those given,
// then undefined up to a script's length) are laid out so that they end
// where the given ones ended: the result takes the deepest slot there.
uint8_t* CallValue(VMExec* exec, uint8_t* sp, int argc) {
    if (!VM_Has(exec, sp, 32 + static_cast<int64_t>(argc) * 16) || !CheckArguments(exec, sp, argc + 2))
        return sp;
    RValue function, thisValue;
    VM_LoadValue(sp, &function);
    VM_LoadValue(sp + 16, &thisValue);
    if (function.Kind() == VALUE_UNSET) {
        JSThrowReferenceError("Invalid callv target");
        return sp;
    }
    if (function.Kind() != VALUE_OBJECT || function.pObj == nullptr) {
        JSThrowTypeError("Invalid callv target #2");
        return sp;
    }
    if (function.pObj->m_kind != OBJECT_KIND_SCRIPTREF) {
        JSThrowTypeError("Invalid callv target #1");
        return sp;
    }
    // Through the bindings to the function that runs; the innermost bound
    // self wins, and every binding's arguments go before those given.
    auto* target = static_cast<CScriptRef*>(function.pObj);
    ZQObjectBase* thisObject = nullptr;
    int64_t boundCount = 0;
    for (;;) {
        if (target->m_boundThis.Kind() == VALUE_OBJECT && target->m_boundThis.pObj != nullptr)
            thisObject = target->m_boundThis.pObj;
        CScriptRef* next = JS_BoundTarget(target);
        if (next == nullptr) break;
        int32_t count = 0;
        JS_BoundArguments(target, &count);
        boundCount += count;
        target = next;
    }
    if (target->m_callScript == nullptr && target->m_callCpp == nullptr) {
        JSThrowTypeError("Invalid callv target #1");
        return sp;
    }
    // A built-in String method on a primitive text reads the text itself:
    // no String object is made for it (vm/objects/string_object.h).
    JS_TextThis textThis;
    if (thisObject == nullptr && thisValue.Kind() == VALUE_STRING && target->m_callScript == nullptr &&
        JS_StringMethodTakesText(target->m_callCpp))
        thisObject = textThis.Bind(thisValue);
    if (thisObject == nullptr && (thisObject = ThisObject(exec, thisValue)) == nullptr) return sp;
    int64_t n = boundCount + argc;
    if (target->m_callScript != nullptr) n = std::max<int64_t>(n, JS_FunctionFillLength(target));
    if (n > kMaxStackBytes / 16) {
        VM_StackOverflow(exec);
        return sp;
    }
    // Room for the laid-out arguments, the call's record and the callee's
    // first items.
    while (sp + 32 + argc * 16 - n * 16 - exec->pStack < 1024 + VM_CALL_FRAME_BYTES + 16)
        if (!GrowStack(exec, &sp)) return sp;
    uint8_t* end = sp + 32 + static_cast<int64_t>(argc) * 16;
    uint8_t* start = end - n * 16;
    VM_ReleaseValue(exec, sp);
    VM_ReleaseValue(exec, sp + 16);
    uint8_t* given = start + boundCount * 16;
    if (argc > 0 && given != sp + 32) VM_MoveCells(exec, given, sp + 32, argc * 16);
    // The bound arguments, innermost binding first: walk the chain again,
    // each binding's arguments going below those already placed.
    uint8_t* at = given;
    for (CScriptRef* f = static_cast<CScriptRef*>(function.pObj); CScriptRef* next = JS_BoundTarget(f);
         f = next) {
        int32_t count = 0;
        ZQObjectBase* store = JS_BoundArguments(f, &count);
        at -= static_cast<int64_t>(count) * 16;
        for (int32_t i = 0; i < count; ++i) {
            RValue copy = RValue_Undefined();
            if (RValue* element = store->GetSlotValue(i)) COPY_RValue(&copy, element);
            VM_WriteValue(exec, at + static_cast<int64_t>(i) * 16, copy);
        }
    }
    for (uint8_t* p = given + static_cast<int64_t>(argc) * 16; p < end; p += 16)
        VM_WriteValue(exec, p, RValue_Undefined());
    const int count = static_cast<int>(n);

    if (target->m_callCpp != nullptr && target->m_callScript == nullptr)
        return CallNative<false>(exec, start, count, nullptr, target->m_callCpp, thisObject, exec->pOther);
    CCode* code = target->m_pCode != nullptr ? target->m_pCode : target->m_callScript->GetCode();
    const int32_t flags = code != nullptr ? code->m_argumentFlags : 0;
    ZQObjectBase* scope = target->m_scope.Kind() == VALUE_OBJECT ? target->m_scope.pObj : nullptr;
    const bool noLocals = (flags & CODE_FLAG_NO_LOCALS) != 0 ||
                          ((flags & CODE_FLAG_ARGUMENTS_OBJECT) == 0 && VM_CodeTouchesNoLocals(code->m_pVM));
    ZQObjectBase* locals =
        code != nullptr && code->m_pVM != nullptr && !noLocals ? VM_NewScopedLocals(code, scope) : nullptr;
    RValue argumentsObject = RValue_Undefined();
    if (locals != nullptr && (flags & CODE_FLAG_ARGUMENTS_OBJECT) != 0) {
        std::vector<RValue> values(static_cast<size_t>(count));
        if (count > 0) std::memcpy(static_cast<void*>(values.data()), start, static_cast<size_t>(count) * 16);
        CreateArgumentsObject(&argumentsObject, target, count, values.data(), false);
    }
    uint8_t* next = DoCallScript(code, count, start, exec, locals,
                                 argumentsObject.Kind() == VALUE_OBJECT ? argumentsObject.pObj : nullptr);
    if (next != exec->pFrameBase) {
        if (locals != nullptr && !g_fJSGarbageCollection) FreeOwnedLocals(locals);
        return next;
    }
    // The return frees the locals unless they outlive the call (or a
    // function made in it captured them).
    if (locals != nullptr && (flags & CODE_FLAG_LOCALS_OUTLIVE) == 0) {
        exec->ownsLocals = true;
        exec->localsGiven = 0;
    }
    exec->pSelf = thisObject;
    return next;
}

} // namespace

VM_HANDLER(DoCall) {
    const uint32_t type = VM_Type1(word);
    if (type == eVMT_Int && (word & VM_OPERAND_FLAG) != 0) {
        const int32_t id = VM_ReadI32(operand);
        if (id < FUNCTION_ID_SCRIPT_BASE) return DoCallLibrary(word, sp, operand, exec);
        if (id < FUNCTION_ID_EXTENSION_BASE) return DoCallVTL(word, sp, operand, exec);
        const int argc = static_cast<int>(word & 0xFFFF);
        if (!VM_Has(exec, sp, static_cast<int64_t>(argc) * 16) || !CheckArguments(exec, sp, argc)) return sp;
        return CallExtension(exec, sp, argc, id - FUNCTION_ID_EXTENSION_BASE);
    }
    if (type == eVMT_Variable) return CallValue(exec, sp, static_cast<int>(word & 0xFFFF));
    VM_Error(exec, "DoCall :: Execution Engine type error");
    return sp;
}

VM_HANDLER(DoRet) {
    (void)operand;
    if (exec->callDepth <= 0) {
        exec->pc = exec->CodeSize();
        return sp;
    }
    uint32_t type = VM_Type1(word);
    int size;
    if (VM_Type2(word) != 0 || (type >= 7 && type <= 14))
        size = 0;
    else if (type == eVMT_Double || type == eVMT_Long)
        size = 8;
    else if (type == eVMT_Variable || type == eVMT_Immediate)
        size = 16;
    else
        size = 4;
    if (type == eVMT_Immediate && VM_Type2(word) == 0) {
        uint8_t* p = VM_Push(exec, sp, 16);
        if (p == nullptr) return sp;
        sp = p;
        VM_WriteValue(exec, sp, RValue_Undefined());
    }
    if (!VM_Has(exec, sp, size)) return sp;
    if (size == 16) {
        // The commonest, a value: moved in fixed-size pieces (a copy by the
        // variable size below costs a mispredicted jump on every return).
        if (!CheckArguments(exec, sp, 1)) return sp;
        uint8_t value[16];
        uint8_t valueMarks[4];
        std::memcpy(value, sp, 16);
        std::memcpy(valueMarks, &VM_Mark(exec, sp), 4);
        VM_ClearMarks(exec, sp, 16);
        sp += 16;
        if (sp < exec->pFrameBase) VM_DropMarked(exec, sp, static_cast<int>(exec->pFrameBase - sp));
        uint8_t* slot = PerformReturn(sp, exec) - 16;
        std::memcpy(slot, value, 16);
        std::memcpy(&VM_Mark(exec, slot), valueMarks, 4);
        return slot;
    }
    uint8_t bytes[16] = {};
    uint8_t marks[4] = {MARK_NONE, MARK_NONE, MARK_NONE, MARK_NONE};
    std::memcpy(bytes, sp, static_cast<size_t>(size));
    for (int i = 0; i < size / 4; ++i) {
        marks[i] = VM_Mark(exec, sp + 4 * i);
        VM_Mark(exec, sp + 4 * i) = MARK_NONE;
    }
    sp += size;
    if (sp < exec->pFrameBase) VM_DropMarked(exec, sp, static_cast<int>(exec->pFrameBase - sp));
    uint8_t* end = PerformReturn(sp, exec);
    uint8_t* slot = end - 16;
    if (size == 0) {
        VM_WriteValue(exec, slot, RValue_Undefined());
        return slot;
    }
    VM_ClearMarks(exec, slot, 16);
    std::memcpy(slot, bytes, static_cast<size_t>(size));
    for (int i = 0; i < size / 4; ++i) VM_Mark(exec, slot + 4 * i) = marks[i];
    return slot;
}

VM_HANDLER(DoExit) {
    (void)word;
    (void)operand;
    if (exec->callDepth <= 0) {
        exec->pc = exec->CodeSize();
        return sp;
    }
    return VM_LeaveCall(exec, sp);
}

// ---------------------------------------------------------------------------
// Calling function objects from native code.

namespace {

// Runs a script function with self as self and other: fresh locals linked
// to its scope, the arguments filled with undefined up to `fillLength` (its
// `length`, or 0 for no filling), and an arguments object when its code
// asks for one.
void RunScriptFunction(CScriptRef* function, ZQObjectBase* self, RValue* result, int argc, RValue* args,
                       int32_t fillLength, VMExec* frame = nullptr) {
    CCode* code = function->m_pCode != nullptr ? function->m_pCode : function->m_callScript->GetCode();
    if (code == nullptr || code->m_pVM == nullptr) return;
    ZQObjectBase* scope = function->m_scope.Kind() == VALUE_OBJECT ? function->m_scope.pObj : nullptr;
    const bool noLocals =
        (code->m_argumentFlags & CODE_FLAG_NO_LOCALS) != 0 ||
        ((code->m_argumentFlags & CODE_FLAG_ARGUMENTS_OBJECT) == 0 && VM_CodeTouchesNoLocals(code->m_pVM));
    ZQObjectBase* locals = noLocals ? nullptr : VM_NewScopedLocals(code, scope);
    const int32_t n = std::max(argc, fillLength);
    // A short filled list lives here; the frame copies the arguments it gets.
    constexpr int kNearFill = 8;
    RValue near[kNearFill];
    RValue* filled = args;
    if (n > argc) {
        filled =
            n <= kNearFill ? near : static_cast<RValue*>(ZQ_Alloc(sizeof(RValue) * static_cast<size_t>(n)));
        if (filled == nullptr) {
            filled = args;
        } else {
            for (int i = 0; i < argc; ++i) filled[i] = args[i];
            for (int i = argc; i < n; ++i) filled[i] = RValue_Undefined();
        }
    }
    const int count = filled == args ? argc : n;
    RValue argumentsObject = RValue_Undefined();
    if ((code->m_argumentFlags & CODE_FLAG_ARGUMENTS_OBJECT) != 0)
        CreateArgumentsObject(&argumentsObject, function, count, filled, false);
    {
        ContextStackScope context(self);
        VM::ExecKept(frame, code, self, self, result, locals, count, filled,
                     argumentsObject.Kind() == VALUE_OBJECT ? argumentsObject.pObj : nullptr, noLocals);
    }
    if (filled != args && filled != near) ZQ_Free(filled);
    if (locals != nullptr && !g_fJSGarbageCollection && (locals->m_flags & OBJECT_FLAG_CAPTURED) == 0 &&
        (code->m_argumentFlags & CODE_FLAG_LOCALS_OUTLIVE) == 0)
        FreeOwnedLocals(locals);
}

} // namespace

int Call_ScriptRef(ZQObjectBase* self, RValue* result, CScriptRef* function, int argc, RValue* args) {
    if (function == nullptr) return g_fDoExceptionUnwind ? 2 : 0;
    if (argc < 0 || args == nullptr) argc = 0;
    // A bound function calls its target with its bound self and its bound
    // arguments before those given; bound to a bound function, the inner
    // binding's self and arguments come first.
    std::vector<RValue> joined;
    for (;;) {
        if (function->m_boundThis.Kind() == VALUE_OBJECT && function->m_boundThis.pObj != nullptr)
            self = function->m_boundThis.pObj;
        CScriptRef* target = JS_BoundTarget(function);
        if (target == nullptr) break;
        if (joined.empty()) joined.assign(args, args + argc);
        int32_t count = 0;
        if (ZQObjectBase* store = JS_BoundArguments(function, &count)) {
            std::vector<RValue> bound(static_cast<size_t>(count), RValue_Undefined());
            for (int32_t i = 0; i < count; ++i)
                if (RValue* element = store->GetSlotValue(i)) bound[static_cast<size_t>(i)] = *element;
            joined.insert(joined.begin(), bound.begin(), bound.end());
        }
        function = target;
    }
    if (!joined.empty()) {
        args = joined.data();
        argc = static_cast<int>(joined.size());
    }
    if (function->m_callScript != nullptr) {
        RunScriptFunction(function, self, result, argc, args, JS_FunctionFillLength(function));
    } else if (function->m_callCpp != nullptr) {
        // The call gate every native routine's call passes, with self the
        // collector's context.
        ZQNativeCall call(nullptr, args, argc, self);
        auto* instance = reinterpret_cast<CInstance*>(self);
        function->m_callCpp(*result, instance, instance, argc, args);
    }
    return g_fDoExceptionUnwind ? 2 : 0;
}

namespace {

// The function in slot `slot` of an accessor descriptor, or null; `given`
// tells whether the slot was set at all.
CScriptRef* AccessorFunction(RValue* descriptor, int slot, bool* given) {
    *given = false;
    if (descriptor->Kind() != VALUE_OBJECT || descriptor->pObj == nullptr ||
        descriptor->pObj->m_kind != OBJECT_KIND_ACCESSOR)
        return nullptr;
    RValue* function = descriptor->pObj->GetSlotValue(slot);
    if (function == nullptr || function->Kind() == VALUE_UNSET) return nullptr;
    *given = true;
    if ((function->Kind() != VALUE_OBJECT && function->Kind() != VALUE_ACCESSOR) ||
        function->pObj == nullptr || function->pObj->m_kind != OBJECT_KIND_SCRIPTREF)
        return nullptr;
    return static_cast<CScriptRef*>(function->pObj);
}

// The built-in variable routine an accessor wrapper holds, or null.
void* BuiltinAccessor(CScriptRef* function) {
    RValue routine;
    JS_DefaultGetOwnProperty(function, &routine, "[[Call_Cpp_Builtin]]");
    return routine.Kind() == VALUE_PTR ? routine.ptr : nullptr;
}

} // namespace

void Call_Accessor_Get(ZQObjectBase* self, RValue* out, RValue* descriptor) {
    bool given = false;
    CScriptRef* getter = AccessorFunction(descriptor, 0, &given);
    if (!given) {
        if (descriptor->Kind() == VALUE_OBJECT && descriptor->pObj != nullptr &&
            descriptor->pObj->m_kind == OBJECT_KIND_ACCESSOR) {
            FREE_RValue(out);
            *out = RValue_Undefined();
        }
        return;
    }
    if (getter == nullptr) return;
    if (getter->m_callScript != nullptr) {
        RunScriptFunction(getter, self, out, 0, nullptr, 0);
    } else if (getter->m_callCpp != nullptr || JS_BoundTarget(getter) != nullptr) {
        Call_ScriptRef(self, out, getter, 0, nullptr);
    } else if (void* routine = BuiltinAccessor(getter)) {
        ContextStackScope context(self);
        reinterpret_cast<TGetVarRoutine>(routine)(reinterpret_cast<CInstance*>(self), 0, out);
    }
}

void Call_Accessor_Set(ZQObjectBase* self, RValue* value, RValue* descriptor) {
    bool given = false;
    CScriptRef* setter = AccessorFunction(descriptor, 1, &given);
    if (setter == nullptr) return;
    RValue discarded = RValue_Undefined();
    if (setter->m_callScript != nullptr) {
        RunScriptFunction(setter, self, &discarded, 1, value, 0);
    } else if (setter->m_callCpp != nullptr || JS_BoundTarget(setter) != nullptr) {
        Call_ScriptRef(self, &discarded, setter, 1, value);
    } else if (void* routine = BuiltinAccessor(setter)) {
        ContextStackScope context(self);
        reinterpret_cast<TSetVarRoutine>(routine)(reinterpret_cast<CInstance*>(self), 0, value);
    }
    FREE_RValue(&discarded);
}

int Call_RValue(ZQObjectBase* self, RValue* result, RValue* function, int argc, RValue* args) {
    if (function == nullptr || function->Kind() != VALUE_OBJECT || function->pObj == nullptr ||
        function->pObj->m_kind != OBJECT_KIND_SCRIPTREF)
        return 1;
    return Call_ScriptRef(self, result, static_cast<CScriptRef*>(function->pObj), argc, args);
}

void Call_PrepareSite(CallSite* site, ZQObjectBase* self, RValue* function) {
    site->function = nullptr;
    site->self = nullptr;
    site->fillLength = 0;
    site->plainCode = nullptr;
    site->plainStart = -1;
    site->shortRun = VMShortRun{};
    if (function == nullptr || function->Kind() != VALUE_OBJECT || function->pObj == nullptr ||
        function->pObj->m_kind != OBJECT_KIND_SCRIPTREF)
        return;
    CScriptRef* f = static_cast<CScriptRef*>(function->pObj);
    site->function = f;
    site->self = self;
    site->fillLength = -1;
    if (f->m_callScript == nullptr || JS_BoundTarget(f) != nullptr ||
        (f->m_boundThis.Kind() == VALUE_OBJECT && f->m_boundThis.pObj != nullptr))
        return;
    site->fillLength = JS_FunctionFillLength(f);
    // Whether the code reaches its locals is known once it is pre-decoded,
    // which its first run would do (and its start checked, which every run
    // would); malformed code takes the general path, whose run reports it.
    CCode* code = f->m_pCode != nullptr ? f->m_pCode : f->m_callScript->GetCode();
    const int32_t start = VM_StartOffset(code);
    if (start < 0) return;
    const int32_t flags = code->m_argumentFlags;
    if ((flags & CODE_FLAG_ARGUMENTS_OBJECT) == 0 &&
        ((flags & CODE_FLAG_NO_LOCALS) != 0 || VM_CodeTouchesNoLocals(code->m_pVM))) {
        site->plainCode = code;
        site->plainStart = start;
        VM_PlanShortRun(code, start, &site->shortRun);
    }
}

int Call_SiteGeneral(CallSite& site, RValue* result, int argc, RValue* args) {
    if (site.function == nullptr) return 1;
    if (site.fillLength < 0) return Call_ScriptRef(site.self, result, site.function, argc, args);
    if (argc < 0 || args == nullptr) argc = 0;
    if (site.plainCode != nullptr && argc >= site.fillLength) {
        // RunScriptFunction's work where there is nothing to fill or make.
        VM::ExecKeptPlain(&site.frame, site.plainCode, site.plainStart, site.self, result, argc, args);
    } else {
        RunScriptFunction(site.function, site.self, result, argc, args, site.fillLength, &site.frame);
    }
    return g_fDoExceptionUnwind ? 2 : 0;
}

void VM_CallValueHook(ZQObjectBase* self, RValue* result, RValue* function, int argc, RValue* args) {
    Call_RValue(self, result, function, argc, args);
}
