// Variable access: pushes of constants and variables, stores and deletes,
// the pre-decoded store into a local, discarding and duplicating items.
//
// Every index the code carries (string-table entry, local slot, argument,
// built-in id, duplicate count) is checked against what it indexes before
// it is used; a miss is the read or store failure of that scope, reported
// with its message, never a touch outside a table.
#include <climits>
#include <cmath>

#include "core/base/error.h"
#include "core/values/collector.h"
#include "core/values/js_convert.h"
#include "core/values/object_base.h"
#include "core/values/script.h"
#include "core/values/variables.h"
#include "model/datafile/game_file.h"
#include "model/instances/instance.h"
#include "vm/bytecode.h"
#include "vm/calls.h"
#include "vm/debug_hooks.h"
#include "vm/exceptions.h"
#include "vm/handlers.h"
#include "vm/machine_stack.h"
#include "vm/objects/conversions.h"
#include "vm/objects/properties.h"
#include "vm/objects/string_object.h"

namespace {

// A decoded variable reference. `id` is the masked low part of the reference word. `scope` comes
// from the instruction word or the stack, possibly offset into the instance range. `index` is the
// array index or ARRAY_INDEX_NO_INDEX. `bits` keeps the raw reference for its flags.
struct VarRef {
    int32_t id;
    int32_t scope;
    int32_t index;
    uint32_t bits;
};

// An unset value with zero payload and flags. Callers use it for "nothing read yet" and "no
// outcome".
RValue Unset() {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNSET;
    return v;
}

bool HasOperand(uint32_t word) {
    return (word & VM_OPERAND_FLAG) != 0;
}

// Reports the message and returns null, so a handler can return this call directly.
uint8_t* Malformed(VMExec* exec, const char* what) {
    VM_Error(exec, "%s", what);
    return nullptr;
}

// Pops the array index (unless bit 31) and the scope (unless bit 29).
uint8_t* DecodeRef(VMExec* exec, uint32_t word, uint32_t ref, uint8_t* sp, VarRef* out) {
    // The index lies on top of the scope, so it is popped first. Example: a reference with neither
    // NO_INDEX nor SCOPE_IN_WORD pops the index at sp and the scope at sp + 4, and returns sp + 8.
    // Returns null when an item is missing; pops already done stay done.
    out->bits = ref;
    out->id = static_cast<int32_t>(ref & VM_REF_ID_MASK);
    out->index = ARRAY_INDEX_NO_INDEX;
    if ((ref & VM_REF_NO_INDEX) == 0) {
        if (!VM_Has(exec, sp, 4)) return nullptr;
        out->index = VM_ReadI32(sp);
        VM_Drop(exec, sp, 4);
        sp += 4;
    }
    // With the scope carried in the word, no scope item sits on the stack.
    if ((ref & VM_REF_SCOPE_IN_WORD) != 0) {
        out->scope = VM_Immediate(word);
    } else {
        if (!VM_Has(exec, sp, 4)) return nullptr;
        out->scope = VM_ReadI32(sp);
        VM_Drop(exec, sp, 4);
        sp += 4;
    }
    // The addition is done unsigned, so a large sum wraps instead of overflowing a signed int.
    if ((ref & VM_REF_INSTANCE_SCOPE) != 0)
        out->scope = static_cast<int32_t>(static_cast<uint32_t>(out->scope) + TARGET_FIRST_INSTANCE_ID);
    return sp;
}

const char* NameOf(VMExec* exec, int32_t scope, int32_t id) {
    return Code_Variable_Find_Name(exec->Name(), scope, id);
}

// For self on an instance, the name comes from the instance's object index. Every other scope
// number is itself used as the object index.
const char* ObjectNameOf(VMExec* exec, int32_t scope) {
    if (scope == VM_SCOPE_SELF && exec->pSelf != nullptr && exec->pSelf->m_kind == OBJECT_KIND_INSTANCE)
        return Variable_GetObjectName(static_cast<CInstance*>(exec->pSelf)->i_objindex);
    return Variable_GetObjectName(scope);
}

// The slot array's value of a user id, when the object has a slot array
// reaching it; else null (the general paths then decide).
inline RValue* DirectSlot(ZQObjectBase* object, uint32_t id) {
    // The unsigned subtraction turns ids below VARIABLE_ID_BASE into huge slots, so one comparison
    // rejects them. Example: id = base - 1 gives 0xFFFFFFFF, which is never below m_slotCount.
    const uint32_t slot = id - static_cast<uint32_t>(VARIABLE_ID_BASE);
    if (object == nullptr || object->m_slots == nullptr || slot >= static_cast<uint32_t>(object->m_slotCount))
        return nullptr;
    return &object->m_slots[slot];
}

// The locals object's slot when the object has slots and the slot lies
// among them, else null.
RValue* LocalSlot(ZQObjectBase* locals, int32_t id) {
    // The arithmetic is done in 64 bits, so an id below the base yields a negative slot and is
    // rejected instead of wrapping.
    if (locals == nullptr || locals->m_slotCount <= 0) return nullptr;
    int64_t slot = static_cast<int64_t>(id) - VARIABLE_ID_BASE;
    if (slot < 0 || slot >= locals->m_slotCount) return nullptr;
    return locals->GetSlotValue(static_cast<int32_t>(slot));
}

bool ReadLocal(ZQObjectBase* locals, int32_t id, int32_t index, RValue* out) {
    // Once the slot exists, the result is whatever GET_RValue reports for the index.
    RValue* slot = LocalSlot(locals, id);
    if (slot == nullptr) return false;
    return GET_RValue(out, slot, index);
}

bool WriteLocal(ZQObjectBase* locals, int32_t id, int32_t index, RValue* in) {
    RValue* slot = LocalSlot(locals, id);
    if (slot == nullptr) return false;
    SET_RValue(slot, in, index);
    return true;
}

// The enclosing locals object `depth` levels up, or null.
ZQObjectBase* LocalsUp(ZQObjectBase* locals, int depth) {
    // Depth 0 returns `locals` itself. The result is null when the chain of outer objects is
    // shorter than `depth`.
    for (int d = 0; d < depth && locals != nullptr; ++d) locals = locals->m_pOuterObject;
    return locals;
}

// The value of argument `index` at `depth`, or null.
RValue* ArgumentCell(VMExec* exec, int32_t id) {
    // The low byte of the id is the argument index and the next byte the depth. Example: id 0x0203
    // is argument 3, two scopes up.
    const int index = id & 0xFF;
    const int depth = (id >> 8) & 0xFF;
    // The current call's arguments come from the Argument array, bounded by g_ArgumentCount.
    if (depth == 0) return Argument != nullptr && index < g_ArgumentCount ? &Argument[index] : nullptr;
    // For an enclosing call, slot 0 of that scope's locals must hold the arguments object. The
    // values live in that object's hidden element store.
    ZQObjectBase* locals = LocalsUp(exec->pLocals, depth);
    if (locals == nullptr || locals->m_slotCount <= 0) return nullptr;
    RValue* arguments = locals->GetSlotValue(0);
    if (arguments == nullptr || arguments->Kind() != VALUE_OBJECT || arguments->pObj == nullptr)
        return nullptr;
    ZQObjectBase* store = arguments->pObj->m_pHidden[OBJECT_HIDDEN_ELEMENTS];
    if (store == nullptr || index >= store->m_slotCount) return nullptr;
    return store->GetSlotValue(index);
}

// Reads a variable of every scope but -9 and -10. False when the read failed.
bool ReadVariable(VMExec* exec, const VarRef& r, RValue* out) {
    // `out` is written only by the callee a scope chooses. VM_SCOPE_NONE succeeds and leaves `out`
    // as the caller set it, which is unset in PushVariable.
    const int32_t id = r.id;
    switch (r.scope) {
        case VM_SCOPE_NONE: return true;
        case VM_SCOPE_ARGUMENT: {
            RValue* cell = ArgumentCell(exec, id);
            if (cell == nullptr) return false;
            return GET_RValue(out, cell, r.index);
        }
        case VM_SCOPE_CLOSURE:
            // The innermost scope holding a set slot for the id wins. When none does, the read
            // fails.
            for (ZQObjectBase* locals = exec->pLocals; locals != nullptr; locals = locals->m_pOuterObject) {
                RValue* slot = LocalSlot(locals, id);
                if (slot != nullptr && slot->Kind() != VALUE_UNSET) return GET_RValue(out, slot, r.index);
            }
            return false;
        case VM_SCOPE_VARIABLE_SCOPE: return Variable_Scope_GetVar(id, r.index, out);
        case VM_SCOPE_LOCAL_OR_SELF:
            // Ids at or above the base are tried in the locals first. Lower ids, and misses in the
            // locals, go to self.
            if (id >= VARIABLE_ID_BASE && ReadLocal(exec->pLocals, id, r.index, out)) return true;
            return Variable_GetValue_Direct(exec->pSelf, id, r.index, out);
        case VM_SCOPE_LOCAL: return ReadLocal(exec->pLocals, id, r.index, out);
        case VM_SCOPE_BUILTIN:
            // A declared global takes precedence; otherwise the id is read from self.
            if (Variable_Global_Declared(id)) return Variable_Global_GetVar(id, r.index, out);
            return Variable_GetValue_Direct(exec->pSelf, id, r.index, out);
        case VM_SCOPE_GLOBAL: return Variable_Global_GetVar(id, r.index, out);
        // The flag tells CheckRead to report a missing instance instead of a failed get.
        case VM_SCOPE_NOONE: g_fInstanceNotFound = 1; return false;
        case VM_SCOPE_OTHER: return Variable_GetValue_Direct(exec->pOther, id, r.index, out);
        case VM_SCOPE_SELF: return Variable_GetValue_Direct(exec->pSelf, id, r.index, out);
        default:
            // Non-negative scopes are object or instance numbers and go to the general read, as
            // does VM_SCOPE_ALL. Every other negative scope fails.
            if (r.scope >= 0 || r.scope == VM_SCOPE_ALL) return Variable_GetValue(r.scope, id, r.index, out);
            return false;
    }
}

// Reports a read that failed or found nothing set. False when it did.
bool CheckRead(VMExec* exec, const VarRef& r, bool ok, const RValue& v) {
    // A successful read of an unset value is an error unless g_fJSGarbageCollection is set. In
    // that mode it passes and the unset value is pushed.
    if (ok && v.Kind() == VALUE_UNSET && !g_fJSGarbageCollection) {
        VM_Error(exec, "Variable %s.%s(%d, %d) not set before reading it.", ObjectNameOf(exec, r.scope),
                 NameOf(exec, r.scope, r.id), r.id, r.index);
        return false;
    }
    if (ok) return true;
    // Checked in order: an out-of-range index (the flag is cleared after reporting it), a missing
    // instance, then a generic get failure.
    if (g_fIndexOutOfRange) {
        g_fIndexOutOfRange = 0;
        VM_Error(exec, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                 g_nIndexOutOfRange1, g_nIndexOutOfRange2, g_nMaxIndexRange1, g_nMaxIndexRange2, r.scope,
                 NameOf(exec, r.scope, r.id), r.id, r.index);
    } else if (g_fInstanceNotFound) {
        VM_Error(exec, "Unable to find any instance for object index '%d' name '%s'", r.scope,
                 ObjectNameOf(exec, r.scope));
    } else {
        // For self on an instance, the message shows the instance id instead of the scope number.
        int32_t scope = r.scope;
        if (scope == VM_SCOPE_SELF && exec->pSelf != nullptr && exec->pSelf->m_kind == OBJECT_KIND_INSTANCE)
            scope = static_cast<CInstance*>(exec->pSelf)->i_id;
        VM_Error(exec, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", scope,
                 NameOf(exec, r.scope, r.id), r.id, r.index);
    }
    return false;
}

// "Variable %s.%s(%d, %d) cannot be resolved." (or "%s[%s]" for keyed access).
void Unresolved(char* out, size_t size, VMExec* exec, const VarRef& r, bool keyed) {
    // snprintf truncates the message to `size`.
    if (keyed)
        std::snprintf(out, size, "Variable %s[%s](%d, %d) cannot be resolved.", ObjectNameOf(exec, r.scope),
                      NameOf(exec, r.scope, r.id), r.id, r.index);
    else
        std::snprintf(out, size, "Variable %s.%s(%d, %d) cannot be resolved.", ObjectNameOf(exec, r.scope),
                      NameOf(exec, r.scope, r.id), r.id, r.index);
}

// The object a -9 or -10 access works on, from the value popped for it.
// False when it cannot be resolved (an exception is then pending, or the
// frame was stopped). `object` is null for an array value.
bool ResolveObject(VMExec* exec, const VarRef& r, const RValue& holder, RValue* converted,
                   ZQObjectBase** object, bool keyedText) {
    *object = nullptr;
    // Unset raises a ReferenceError and undefined a TypeError, both with the unresolved message. A
    // non-null object or pointer is used directly, and an array value succeeds with `object` null.
    // Anything else, including an object or pointer with a null pObj, goes through ToObject into
    // `converted`, which the caller must free.
    const uint32_t kind = holder.Kind();
    char message[512];
    if (kind == VALUE_UNSET || kind == VALUE_UNDEFINED) {
        Unresolved(message, sizeof message, exec, r, keyedText);
        if (kind == VALUE_UNSET)
            JSThrowReferenceError(message);
        else
            JSThrowTypeError(message);
        return false;
    }
    if ((kind == VALUE_OBJECT || kind == VALUE_PTR) && holder.pObj != nullptr) {
        *object = holder.pObj;
        return true;
    }
    if (kind == VALUE_ARRAY) return true;
    *converted = RValue_Undefined();
    if (F_JS_ToObject(*converted, holder) != 0 || converted->Kind() != VALUE_OBJECT ||
        converted->pObj == nullptr) {
        // A TypeError is raised only when the conversion has not already started an exception.
        if (!g_fDoExceptionUnwind) JSThrowTypeError("unable to convert to object");
        return false;
    }
    *object = converted->pObj;
    return true;
}

// The name a key value addresses a property by (a counted string value).
bool KeyName(const RValue& key, RValue* name) {
    *name = RValue_Undefined();
    // On success the caller owns `name` and must free it. On failure it is freed here, and a
    // TypeError is raised unless an exception is already unwinding.
    if (F_JS_ToString(*name, key) != 0 || name->Kind() != VALUE_STRING) {
        FREE_RValue(name);
        if (!g_fDoExceptionUnwind) JSThrowTypeError("could not convert array-style access key to a string");
        return false;
    }
    return true;
}

// Reads -9 and -10: pops the holder (and the key below it for -10) and
// pushes the value in their place.
uint8_t* PushProperty(VMExec* exec, const VarRef& r, uint8_t* sp) {
    // The holder is the top value and the key the value below it. Both are taken (their ownership
    // moves here) before `sp` moves past them.
    const bool keyed = r.scope == VM_SCOPE_KEYED;
    const int bytes = keyed ? 32 : 16;
    if (!VM_Has(exec, sp, bytes)) return nullptr;
    RValue holder, key = RValue_Undefined();
    if (!VM_TakeValue(exec, sp, &holder, "Push :: Execution Error - Malformed variable")) return nullptr;
    if (keyed && !VM_TakeValue(exec, sp + 16, &key, "Push :: Execution Error - Malformed variable")) {
        FREE_RValue(&holder);
        return nullptr;
    }
    sp += bytes;
    RValue converted = RValue_Undefined();
    ZQObjectBase* object = nullptr;
    RValue result = Unset();
    // A method read from a primitive text needs no String object: the
    // prototype answers (vm/objects/string_object.h says when it may).
    const bool fromText =
        !keyed && holder.Kind() == VALUE_STRING && JS_StringPrimitiveGet(holder, r.id, &result);
    // A non-keyed read from a primitive string that JS_StringPrimitiveGet answers skips object
    // resolution entirely.
    bool ok = fromText || ResolveObject(exec, r, holder, &converted, &object, false);
    if (fromText) {
        // result is the property, or unset when there is none
    } else if (ok && object == nullptr) {
        // An array value: the element at the key's number.
        double n = REAL_RValue(&key);
        // The key's number is truncated toward zero when it is finite and its magnitude is below
        // 2147483647; otherwise it becomes -1. Examples: 2.9 gives 2, NaN gives -1, 3e9 gives -1.
        // A failed element read yields undefined.
        int32_t index = std::isfinite(n) && std::fabs(n) < 2147483647.0 ? static_cast<int32_t>(n) : -1;
        if (!GET_RValue(&result, &holder, index)) result = RValue_Undefined();
    } else if (ok && keyed) {
        RValue name;
        if (KeyName(key, &name)) {
            F_JS_Object_Get(object, &result, VM_Text(name.pRefString));
            FREE_RValue(&name);
        }
    } else if (ok) {
        // A -9 read names the property by the variable name of `r.id`.
        F_JS_Object_Get(object, &result, Variable_GetName(r.id));
    }
    // All three temporaries are freed before the unwind check, so neither path leaks them.
    FREE_RValue(&converted);
    FREE_RValue(&holder);
    FREE_RValue(&key);
    // With an exception pending, nothing is pushed and the consumed items stay popped.
    if (g_fDoExceptionUnwind) {
        FREE_RValue(&result);
        return sp;
    }
    // A property that is not there reads as undefined, not unset.
    if (result.Kind() == VALUE_UNSET) result = RValue_Undefined();
    // At least 16 bytes were just popped, so the result reuses that space and needs no room check.
    sp -= 16;
    VM_WriteValue(exec, sp, result);
    return sp;
}

uint8_t* PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* exec) {
    VarRef r;
    // Without an operand, the reference carries no index, takes its scope from the word, and gets
    // the id -1 after decoding.
    uint32_t ref = HasOperand(word) ? static_cast<uint32_t>(VM_ReadI32(operand))
                                    : (VM_REF_NO_INDEX | VM_REF_SCOPE_IN_WORD | VM_REF_ID_MASK);
    sp = DecodeRef(exec, word, ref, sp, &r);
    if (sp == nullptr) return nullptr;
    if (!HasOperand(word)) r.id = -1;
    if (r.scope == VM_SCOPE_PROPERTY || r.scope == VM_SCOPE_KEYED) return PushProperty(exec, r, sp);
    RValue v = Unset();
    // Both flags are cleared so CheckRead sees only what this read set.
    g_fIndexOutOfRange = 0;
    g_fInstanceNotFound = 0;
    bool ok = ReadVariable(exec, r, &v);
    // On failure nothing is pushed. The returned `sp` reflects the index and scope already popped.
    if (!CheckRead(exec, r, ok, v)) {
        FREE_RValue(&v);
        return sp;
    }
    // When there is no room, the value is freed, and `sp` (not null) is returned.
    uint8_t* top = VM_Push(exec, sp, 16);
    if (top == nullptr) {
        FREE_RValue(&v);
        return sp;
    }
    VM_WriteValue(exec, top, v);
    return top;
}

uint8_t* PushText(VMExec* exec, uint8_t* sp, const char* text) {
    uint8_t* top = VM_Push(exec, sp, 4);
    if (top == nullptr) return nullptr;
    // A null text pushes a null record; otherwise a new record is made from the text.
    VM_WriteString(exec, top, text != nullptr ? RefString::Create(text) : nullptr);
    return top;
}

// Debugger code's strings: the table of the expression that runs.
const char* DebugString(int32_t index) {
    // Returns null when no table is set or the index is outside it.
    const std::vector<std::string>* table = g_pDebugPatchStrings;
    if (table == nullptr || index < 0 || static_cast<size_t>(index) >= table->size()) return nullptr;
    return (*table)[static_cast<size_t>(index)].c_str();
}

} // namespace

// ---------------------------------------------------------------------------
// Pushes.

VM_HANDLER(DoPush) {
    const uint32_t type = VM_Type1(word);
    // Every type up to eVMT_DebugString except eVMT_Variable needs an operand. Variables may come
    // without one, which PushVariable handles.
    if (type <= eVMT_DebugString && type != eVMT_Variable && !HasOperand(word))
        return Malformed(exec, "Push :: Execution Error - Instruction malformed");
    switch (type) {
        case eVMT_Double:
        case eVMT_Long: {
            uint8_t* top = VM_Push(exec, sp, 8);
            if (top == nullptr) return nullptr;
            // Doubles and longs are both copied as 64 raw bits, so a double's bit pattern passes
            // unchanged.
            VM_WriteI64(exec, top, VM_ReadI64(operand));
            return top;
        }
        case eVMT_Float:
        case eVMT_Int:
        case eVMT_Bool: {
            uint8_t* top = VM_Push(exec, sp, 4);
            if (top == nullptr) return nullptr;
            VM_WriteI32(exec, top, VM_ReadI32(operand));
            return top;
        }
        case eVMT_Immediate: {
            uint8_t* top = VM_Push(exec, sp, 4);
            if (top == nullptr) return nullptr;
            VM_WriteI32(exec, top, VM_Immediate(word));
            return top;
        }
        case eVMT_String: {
            const int32_t index = VM_ReadI32(operand);
            // GameData_String returning null is treated as an out-of-range index.
            const char* text = GameData_String(index);
            if (text == nullptr) {
                VM_Error(exec, "Push :: Execution Error - String index %d out of range", index);
                return nullptr;
            }
            return PushText(exec, sp, text);
        }
        case eVMT_DebugString: {
            const int32_t index = VM_ReadI32(operand);
            const char* text = DebugString(index);
            if (text == nullptr) {
                VM_Error(exec, "Push :: Execution Error - String index %d out of range", index);
                return nullptr;
            }
            // An empty debug text is pushed as a null record, not an empty one.
            return PushText(exec, sp, text[0] != '\0' ? text : nullptr);
        }
        case eVMT_Variable: return PushVariable(word, sp, operand, exec);
        // Other types push nothing and leave the stack as it was.
        default: return sp;
    }
}

namespace {

uint8_t* PushSlot(VMExec* exec, uint32_t word, uint8_t* sp, const uint8_t* operand, ZQObjectBase* holder,
                  bool local) {
    if (!HasOperand(word)) return Malformed(exec, "Push :: Execution Error - Instruction malformed");
    const int32_t id = static_cast<int32_t>(static_cast<uint32_t>(VM_ReadI32(operand)) & VM_REF_ID_MASK);
    // LocalSlot serves the global object too: the same id-to-slot arithmetic applies to g_pGlobal.
    RValue* slot = LocalSlot(holder, id);
    if (slot == nullptr) {
        const int32_t scope = local ? VM_SCOPE_LOCAL : VM_SCOPE_GLOBAL;
        VM_Error(exec, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", scope, NameOf(exec, scope, id),
                 id, ARRAY_INDEX_NO_INDEX);
        return nullptr;
    }
    // The local and global messages differ in wording. The local one reports INT_MIN as the index.
    if (slot->kind == VALUE_UNSET) {
        if (local)
            VM_Error(exec, "local variable %s(%d, %d) not set before reading it.",
                     NameOf(exec, VM_SCOPE_LOCAL, id), id, INT_MIN);
        else
            VM_Error(exec, "global variable name '%s' index (%d) not set before reading it.",
                     NameOf(exec, VM_SCOPE_GLOBAL, id), id);
    }
    uint8_t* top = VM_Push(exec, sp, 16);
    if (top == nullptr) return nullptr;
    RValue v;
    // The copy gives the stack item its own reference, separate from the slot's.
    COPY_RValue(&v, slot);
    VM_WriteValue(exec, top, v);
    return top;
}

} // namespace

VM_HANDLER(DoPushLocal) {
    return PushSlot(exec, word, sp, operand, exec->pLocals, true);
}

VM_HANDLER(DoPushGlobal) {
    return PushSlot(exec, word, sp, operand, g_pGlobal, false);
}

VM_HANDLER(DoPushBuiltin) {
    if (!HasOperand(word)) return Malformed(exec, "Push :: Execution Error - Instruction malformed");
    const int32_t id = static_cast<int32_t>(static_cast<uint32_t>(VM_ReadI32(operand)) & VM_REF_ID_MASK);
    uint8_t* top = VM_Push(exec, sp, 16);
    if (top == nullptr) return nullptr;
    RValue v = RValue_Real(0.0);
    // Room for the value is taken first. An id inside the table with no get routine pushes real 0.
    if (id < builtin_numb) {
        if (builtin_variables[id].f_getroutine != nullptr)
            builtin_variables[id].f_getroutine(nullptr, ARRAY_INDEX_NO_INDEX, &v);
    } else {
        // An out-of-range id still leaves a real 0 on the stack before the error is reported.
        VM_WriteValue(exec, top, v);
        VM_Error(exec, "DoPushBuiltin :: variable index is out of range %d max is %d", id, builtin_numb);
        return top;
    }
    VM_WriteValue(exec, top, v);
    return top;
}

VM_HANDLER(DoPushImmediate) {
    (void)operand;
    uint8_t* top = VM_Push(exec, sp, 4);
    if (top == nullptr) return nullptr;
    VM_WriteI32(exec, top, VM_Immediate(word));
    return top;
}

// ---------------------------------------------------------------------------
// Stores.

namespace {

// Takes the value to store, of type `type`, from the top. Null after an
// error; `isDelete` for type 8.
uint8_t* TakeStored(VMExec* exec, uint8_t* sp, uint32_t type, bool int64AsReal, RValue* out, bool* isDelete) {
    *isDelete = false;
    // Converts the top item of `type` into a value the caller owns, and pops it. Ints and floats
    // become reals, and bools become VALUE_BOOL 0 or 1. A variable is taken whole, and a string's
    // record moves over with its count. `isDelete` is only cleared here; DoPop sets it. Returns
    // null after reporting an unknown type or a missing item.
    switch (type) {
        case eVMT_Double:
            if (!VM_Has(exec, sp, 8)) return nullptr;
            *out = RValue_Real(VM_ReadF64(sp));
            VM_Drop(exec, sp, 8);
            return sp + 8;
        case eVMT_Int:
            if (!VM_Has(exec, sp, 4)) return nullptr;
            *out = RValue_Real(VM_ReadI32(sp));
            VM_Drop(exec, sp, 4);
            return sp + 4;
        case eVMT_Long:
            if (!VM_Has(exec, sp, 8)) return nullptr;
            // The int form always stores 64-bit integers as reals; the variable form keeps them as
            // VALUE_INT64.
            if (int64AsReal) {
                *out = RValue_Real(static_cast<double>(VM_ReadI64(sp)));
            } else {
                out->v64 = VM_ReadI64(sp);
                out->flags = 0;
                out->kind = VALUE_INT64;
            }
            VM_Drop(exec, sp, 8);
            return sp + 8;
        case eVMT_Bool:
            if (!VM_Has(exec, sp, 4)) return nullptr;
            out->val = VM_ReadI32(sp) != 0 ? 1.0 : 0.0;
            out->flags = 0;
            out->kind = VALUE_BOOL;
            VM_Drop(exec, sp, 4);
            return sp + 4;
        case eVMT_Variable:
            if (!VM_Has(exec, sp, 16)) return nullptr;
            if (!VM_TakeValue(exec, sp, out, "Pop :: Execution Engine")) return nullptr;
            return sp + 16;
        case eVMT_String: {
            if (!VM_Has(exec, sp, 4)) return nullptr;
            // The record is taken with the count the stack item held, so no extra increment is
            // needed.
            RefString* record = VM_TakeString(exec, sp);
            out->pRefString = record;
            out->flags = 0;
            out->kind = VALUE_STRING;
            // A null record becomes a string value built through ZQSetString from a null text.
            if (record == nullptr) ZQSetString(out, static_cast<const char*>(nullptr));
            return sp + 4;
        }
        default: VM_Error(exec, "Pop :: Execution Engine"); return nullptr;
    }
}

// Writes a store's outcome value (deletes) onto the stack.
uint8_t* PushOutcome(VMExec* exec, uint8_t* sp, RValue v) {
    // Ownership of `v` passes to the stack. When there is no room, `v` is freed here.
    uint8_t* top = VM_Push(exec, sp, 16);
    if (top == nullptr) {
        FREE_RValue(&v);
        return nullptr;
    }
    VM_WriteValue(exec, top, v);
    return top;
}

RValue BoolValue(bool b) {
    RValue v;
    v.val = b ? 1.0 : 0.0;
    v.flags = 0;
    v.kind = VALUE_BOOL;
    return v;
}

// Stores into -9 or -10. Returns false when the store failed without an
// exception (the set-failed message follows).
bool StoreProperty(VMExec* exec, const VarRef& r, RValue& holder, RValue& key, RValue* value, bool isDelete,
                   RValue* outcome) {
    // Returns true whenever an exception was raised, so DoPop adds no set-failed message. Returns
    // false only for an array store whose key gives no valid index.
    RValue converted = RValue_Undefined();
    ZQObjectBase* object = nullptr;
    if (isDelete && (holder.Kind() == VALUE_UNSET)) {
        JSThrowReferenceError("Cannot find variable to delete");
        return true;
    }
    const bool keyedText = r.scope == VM_SCOPE_KEYED;
    // A -9 store does not convert primitives: any holder that is not an object or pointer raises a
    // TypeError at once. Keyed stores convert primitives through ResolveObject.
    if (r.scope == VM_SCOPE_PROPERTY && holder.Kind() != VALUE_OBJECT && holder.Kind() != VALUE_PTR) {
        char message[512];
        Unresolved(message, sizeof message, exec, r, keyedText);
        JSThrowTypeError(message);
        return true;
    }
    // `converted` stays undefined here unless ResolveObject converted the holder, and it is freed
    // on every later path.
    if (!ResolveObject(exec, r, holder, &converted, &object, keyedText)) return true;
    bool ok = true;
    // Deleting an element of an array value is refused with a false outcome; the array is not
    // changed.
    if (object == nullptr) {
        // An array value: the element at the key.
        if (isDelete) {
            *outcome = BoolValue(false);
        } else {
            double n = REAL_RValue(&key);
            // The key is truncated the same way as in reads. Example: 4.7 stores at 4, -0.5 at 0,
            // -1 fails and draws the set-failed message.
            int32_t index = std::isfinite(n) && std::fabs(n) < 2147483647.0 ? static_cast<int32_t>(n) : -1;
            if (index < 0)
                ok = false;
            else
                SET_RValue_Array(&holder, value, index);
        }
    } else {
        RValue name = RValue_Undefined();
        const char* text = nullptr;
        if (r.scope == VM_SCOPE_KEYED) {
            // KeyName has already raised or left the exception, so returning true avoids a second
            // message.
            if (!KeyName(key, &name)) {
                FREE_RValue(&converted);
                return true;
            }
            text = VM_Text(name.pRefString);
        } else {
            text = Variable_GetName(r.id);
        }
        if (isDelete) {
            RValue result = RValue_Undefined();
            // The outcome is true only when the delete reported a boolean true.
            JS_DeleteProperty(object, &result, text, false);
            *outcome = BoolValue(result.Kind() == VALUE_BOOL && result.val != 0.0);
            FREE_RValue(&result);
        } else {
            JS_Object_Put(object, value, text, false);
        }
        FREE_RValue(&name);
    }
    FREE_RValue(&converted);
    return ok;
}

// Stores `value` (or deletes) by scope. False when the store failed.
bool StoreVariable(VMExec* exec, const VarRef& r, RValue* value, bool isDelete, bool undefinedStore,
                   RValue* outcome) {
    // Dispatches by scope and returns the callee's success. Deletes are handled only by the local,
    // variable-scope, closure and argument cases; DoPop rejects the other scopes before reaching
    // here.
    const int32_t id = r.id;
    switch (r.scope) {
        case VM_SCOPE_SELF: return Variable_SetValue_Direct(exec->pSelf, id, r.index, value);
        case VM_SCOPE_OTHER: return Variable_SetValue_Direct(exec->pOther, id, r.index, value);
        case VM_SCOPE_GLOBAL: return Variable_Global_SetVar(id, r.index, value);
        case VM_SCOPE_BUILTIN:
        // A declared global takes precedence; otherwise the value goes to self. The locals are not
        // consulted in this case, unlike the local-or-self read.
        case VM_SCOPE_LOCAL_OR_SELF:
            if (Variable_Global_Declared(id)) return Variable_Global_SetVar(id, r.index, value);
            return Variable_SetValue_Direct(exec->pSelf, id, r.index, value);
        case VM_SCOPE_LOCAL: {
            // Deleting a local leaves its slot unchanged. The outcome is true only when the slot
            // exists and holds undefined.
            if (isDelete) {
                RValue* slot = LocalSlot(exec->pLocals, id);
                *outcome = BoolValue(slot != nullptr && slot->Kind() == VALUE_UNDEFINED);
                return true;
            }
            // Without locals, or with a locals object that has no slots, the store counts as done
            // and writes nothing.
            if (exec->pLocals == nullptr || exec->pLocals->m_slotCount <= 0) return true;
            return WriteLocal(exec->pLocals, id, r.index, value);
        }
        case VM_SCOPE_VARIABLE_SCOPE:
            if (isDelete) {
                *outcome = BoolValue(Variable_Scope_DeleteVar(id, r.index));
                return true;
            }
            return Variable_Scope_SetVar(id, r.index, value);
        case VM_SCOPE_CLOSURE: {
            // Uses the same search as closure reads. A delete frees the slot, and its outcome is
            // the configurable flag read before the free.
            for (ZQObjectBase* locals = exec->pLocals; locals != nullptr; locals = locals->m_pOuterObject) {
                RValue* slot = LocalSlot(locals, id);
                if (slot == nullptr || slot->Kind() == VALUE_UNSET) continue;
                if (isDelete) {
                    const bool configurable = (slot->flags & RVALUE_FLAG_CONFIGURABLE) != 0;
                    FREE_RValue(slot);
                    *outcome = BoolValue(configurable);
                    return true;
                }
                SET_RValue(slot, value, r.index);
                return true;
            }
            // No scope holds a set slot for the id.
            if (isDelete) {
                *outcome = BoolValue(false);
                return true;
            }
            // A store of type eVMT_Undefined writes into the current locals' own slot when one
            // exists.
            if (undefinedStore) {
                // The base id maps to slot 0, which ArgumentCell reads as the arguments object, so
                // it is left alone.
                if (id == VARIABLE_ID_BASE) return true;
                RValue* slot = LocalSlot(exec->pLocals, id);
                if (slot != nullptr) SET_RValue(slot, value, r.index);
                return true;
            }
            // An ordinary store to a closure variable that no scope holds fails and draws the
            // set-failed message.
            return false;
        }
        case VM_SCOPE_ARGUMENT: {
            if (isDelete) {
                *outcome = BoolValue(false);
                return true;
            }
            const int depth = (id >> 8) & 0xFF;
            RValue* cell = ArgumentCell(exec, id);
            // A missing cell with a missing enclosing scope is reported here and returns true, so
            // no second message follows. Any other missing cell returns false.
            if (cell == nullptr) {
                if (depth > 0 && LocalsUp(exec->pLocals, depth) == nullptr)
                    VM_Error(exec, "Unable to find any instance for argument scope '%d / %d'", id & 0xFF,
                             depth);
                return depth > 0 && LocalsUp(exec->pLocals, depth) == nullptr;
            }
            SET_RValue(cell, value, r.index);
            return true;
        }
        default:
            // Non-negative scopes are object or instance numbers. Other negative scopes are
            // reported here, and true keeps the set-failed message from being added.
            if (r.scope >= 0) return Variable_SetValue(r.scope, id, r.index, value);
            VM_Error(exec, "Pop :: Execution Error - Variable references invalid object (%d).%s", r.scope,
                     NameOf(exec, r.scope, id));
            return true;
    }
}

// The swap form: the top item of the second type changes place with the
// item of the same size below it; then 4m bytes are popped.
uint8_t* PopSwap(uint32_t word, uint8_t* sp, VMExec* exec) {
    // `n` is the byte size of the second type. The low byte must count it in 4-byte units. The
    // next byte gives how many 4-byte units to drop afterwards. Example: a variable type with low
    // byte 4 and next byte 0 swaps the top two 16-byte values.
    const int n = ParamSizeOnStack(static_cast<int>(VM_Type2(word)));
    const int k = static_cast<int8_t>(word & 0xFF);
    const int m = static_cast<int8_t>((word >> 8) & 0xFF);
    if (n == 0 || k < 0 || m < 0 || 4 * k != n)
        return Malformed(exec, "Pop :: Execution Error - Instruction malformed");
    if (!VM_Has(exec, sp, 2 * n + 4 * m)) return nullptr;
    // Both cuts must fall on item boundaries, so no item is split by the exchange.
    const int cuts[2] = {n, 2 * n};
    if (!VM_CheckCuts(exec, sp, cuts, 2)) return nullptr;
    uint8_t saved[16];
    uint8_t savedMarks[4];
    std::memcpy(saved, sp, static_cast<size_t>(n));
    // Marks are kept one per 4 bytes, so n/4 of them travel with the bytes.
    std::memcpy(savedMarks, &VM_Mark(exec, sp), static_cast<size_t>(n / 4));
    VM_MoveCells(exec, sp, sp + n, n);
    std::memcpy(sp + n, saved, static_cast<size_t>(n));
    std::memcpy(&VM_Mark(exec, sp + n), savedMarks, static_cast<size_t>(n / 4));
    // The drop happens after the swap, so it removes the new top.
    if (m > 0) VM_Drop(exec, sp, 4 * m);
    return sp + 4 * m;
}

} // namespace

VM_HANDLER(DoPop) {
    // An immediate form is the swap. Otherwise the int form holds the value above the reference
    // items. The variable form holds the reference items on top, then the holder and key for -9
    // and -10, then the value.
    const uint32_t form = VM_Type1(word);
    if (form == eVMT_Immediate) return PopSwap(word, sp, exec);
    if ((form != eVMT_Int && form != eVMT_Variable) || !HasOperand(word))
        return Malformed(exec, "Pop :: Execution Error - Instruction malformed");
    const uint32_t ref = static_cast<uint32_t>(VM_ReadI32(operand));
    const uint32_t type = VM_Type2(word);
    VarRef r;
    RValue value = Unset();
    RValue holder = RValue_Undefined(), key = RValue_Undefined();
    bool isDelete = false;
    if (form == eVMT_Int) {
        // The int form cannot delete or store undefined.
        if (type == eVMT_Delete || type == eVMT_Undefined) return Malformed(exec, "Pop :: Execution Engine");
        sp = TakeStored(exec, sp, type, true, &value, &isDelete);
        if (sp == nullptr) return nullptr;
        uint8_t* next = DecodeRef(exec, word, ref, sp, &r);
        // The value is already owned here, so it is freed when the reference cannot be decoded.
        if (next == nullptr) {
            FREE_RValue(&value);
            return sp;
        }
        sp = next;
    } else {
        uint8_t* next = DecodeRef(exec, word, ref, sp, &r);
        if (next == nullptr) return nullptr;
        sp = next;
        // The holder lies above the key, and both lie above the value.
        if (r.scope == VM_SCOPE_KEYED || r.scope == VM_SCOPE_PROPERTY) {
            if (!VM_Has(exec, sp, r.scope == VM_SCOPE_KEYED ? 32 : 16)) return sp;
            if (!VM_TakeValue(exec, sp, &holder, "Pop :: Execution Engine")) return sp;
            sp += 16;
            if (r.scope == VM_SCOPE_KEYED) {
                if (!VM_TakeValue(exec, sp, &key, "Pop :: Execution Engine")) {
                    FREE_RValue(&holder);
                    return sp;
                }
                sp += 16;
            }
        }
        if (type == eVMT_Delete) {
            isDelete = true;
        } else if (type == eVMT_Undefined) {
            // A closure store of undefined writes a real undefined, so later closure reads find
            // the slot set. Every other scope receives unset.
            value = r.scope == VM_SCOPE_CLOSURE ? RValue_Undefined() : Unset();
        } else {
            uint8_t* after = TakeStored(exec, sp, type, false, &value, &isDelete);
            if (after == nullptr) {
                FREE_RValue(&holder);
                FREE_RValue(&key);
                return sp;
            }
            sp = after;
        }
    }
    // Deletes are accepted only for the scopes that StoreVariable and StoreProperty handle.
    if (isDelete && r.scope != VM_SCOPE_LOCAL && r.scope != VM_SCOPE_PROPERTY && r.scope != VM_SCOPE_KEYED &&
        r.scope != VM_SCOPE_VARIABLE_SCOPE && r.scope != VM_SCOPE_CLOSURE && r.scope != VM_SCOPE_ARGUMENT) {
        FREE_RValue(&holder);
        FREE_RValue(&key);
        return Malformed(exec, "Pop :: Execution Error - Instruction malformed");
    }
    // The reference's flag clears the configurable bit. A later closure delete reads that bit
    // back.
    if ((r.bits & VM_REF_NOT_CONFIGURABLE) != 0) value.flags &= ~RVALUE_FLAG_CONFIGURABLE;
    // With g_fJSGarbageCollection set, storing an unset value raises a ReferenceError and nothing
    // is stored.
    if (!isDelete && g_fJSGarbageCollection && value.Kind() == VALUE_UNSET) {
        char message[512];
        std::snprintf(message, sizeof message, "Attempting to set variable %s to an invalid value",
                      NameOf(exec, r.scope, r.id));
        JSThrowReferenceError(message);
        FREE_RValue(&holder);
        FREE_RValue(&key);
        return sp;
    }
    // Cleared so that only an index error raised by this store is reported below.
    g_fIndexOutOfRange = 0;
    RValue outcome = Unset();
    bool ok;
    if (r.scope == VM_SCOPE_PROPERTY || r.scope == VM_SCOPE_KEYED)
        ok = StoreProperty(exec, r, holder, key, &value, isDelete, &outcome);
    else
        ok = StoreVariable(exec, r, &value, isDelete, type == eVMT_Undefined, &outcome);
    FREE_RValue(&holder);
    FREE_RValue(&key);
    // The holder, the key and the value are released here whatever the store did.
    FREE_RValue(&value);
    // An index error is reported instead of the set-failed message.
    if (g_fIndexOutOfRange) {
        g_fIndexOutOfRange = 0;
        VM_Error(exec, "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                 g_nIndexOutOfRange1, g_nIndexOutOfRange2, g_nMaxIndexRange1, g_nMaxIndexRange2, r.scope,
                 NameOf(exec, r.scope, r.id), r.id, r.index);
        FREE_RValue(&outcome);
        return sp;
    }
    if (!ok) {
        VM_Error(exec, "Pop :: Execution Error - Variable set failed %s - read only variable?",
                 NameOf(exec, r.scope, r.id));
        FREE_RValue(&outcome);
        return sp;
    }
    // Only deletes produce an outcome. It is pushed unless an exception is unwinding.
    if (outcome.Kind() != VALUE_UNSET && !g_fDoExceptionUnwind) return PushOutcome(exec, sp, outcome);
    FREE_RValue(&outcome);
    return sp;
}

VM_HANDLER(DoPopLocalVariable) {
    (void)word;
    // The fast path needs all of these: a reference with no index and its scope in the word, a
    // whole value the machine wrote on top, and locals with slots.
    const uint32_t ref = static_cast<uint32_t>(VM_ReadI32(operand));
    // The commonest: a whole value the machine wrote, holding no reference
    // or a string, into a slot holding none; the same as the path below.
    if ((ref & (VM_REF_NO_INDEX | VM_REF_SCOPE_IN_WORD)) == (VM_REF_NO_INDEX | VM_REF_SCOPE_IN_WORD) &&
        exec->pFrameBase - sp >= 16 && VM_Mark(exec, sp) == MARK_VALUE && exec->pLocals != nullptr &&
        exec->pLocals->m_slotCount > 0) {
        RValue* slot = DirectSlot(exec->pLocals, ref & VM_REF_ID_MASK);
        RValue value;
        VM_LoadValue(sp, &value);
        if (slot != nullptr && !RValue_NeedsRelease(slot) && slot->Kind() != VALUE_OBJECT &&
            (VM_PlainKind(value.kind) || value.Kind() == VALUE_STRING)) {
            // Clearing the mark hands the value's ownership to the slot, so nothing is freed or
            // counted twice.
            VM_Mark(exec, sp) = MARK_NONE;
            RValue_CopyBits(slot, &value);
            return sp + 16;
        }
    }
    // The general path pops the index, then discards the scope item unread, then takes the value.
    int32_t index = ARRAY_INDEX_NO_INDEX;
    if ((ref & VM_REF_NO_INDEX) == 0) {
        if (!VM_Has(exec, sp, 4)) return nullptr;
        index = VM_ReadI32(sp);
        VM_Drop(exec, sp, 4);
        sp += 4;
    }
    if ((ref & VM_REF_SCOPE_IN_WORD) == 0) {
        if (!VM_Has(exec, sp, 4)) return nullptr;
        VM_Drop(exec, sp, 4);
        sp += 4;
    }
    if (!VM_Has(exec, sp, 16)) return nullptr;
    RValue value;
    if (!VM_TakeValue(exec, sp, &value, "Pop :: Execution Engine")) return nullptr;
    const int32_t id = static_cast<int32_t>(ref & VM_REF_ID_MASK);
    RValue* slot = exec->pLocals != nullptr && exec->pLocals->m_slotCount > 0
                       ? DirectSlot(exec->pLocals, ref & VM_REF_ID_MASK)
                       : nullptr;
    // LocalSlot is the fallback when no direct slot was found.
    if (slot == nullptr) slot = LocalSlot(exec->pLocals, id);
    if (slot != nullptr) {
        // The common store of a whole value: the value moves in.
        if (index == ARRAY_INDEX_NO_INDEX && !RValue_NeedsRelease(slot) && slot->Kind() != VALUE_OBJECT &&
            (VM_PlainKind(value.kind) || value.Kind() == VALUE_STRING)) {
            // The bits move straight into the slot. The value is not freed, since the slot now
            // owns it.
            RValue_CopyBits(slot, &value);
            return sp + 16;
        }
        SET_RValue(slot, &value, index);
    } else if (exec->pLocals != nullptr && exec->pLocals->m_slotCount > 0) {
        // A locals object with slots that does not reach the id reports a set failure. Without
        // usable locals, the value is dropped silently.
        VM_Error(exec, "Pop :: Execution Error - Variable set failed %s - read only variable?",
                 NameOf(exec, VM_SCOPE_LOCAL, id));
    }
    // SET_RValue has written the slot, and the popped value is released here.
    FREE_RValue(&value);
    return sp + 16;
}

// ---------------------------------------------------------------------------
// Discarding and duplicating.

VM_HANDLER(DoPopNull) {
    (void)operand;
    // Discards the top item by its declared type. Types not listed pop nothing.
    switch (VM_Type1(word)) {
        case eVMT_Double:
        case eVMT_Long:
            if (!VM_Has(exec, sp, 8)) return nullptr;
            VM_Drop(exec, sp, 8);
            return sp + 8;
        case eVMT_Float:
        case eVMT_Int:
        case eVMT_Bool:
            if (!VM_Has(exec, sp, 4)) return nullptr;
            VM_Drop(exec, sp, 4);
            return sp + 4;
        case eVMT_String:
            if (!VM_Has(exec, sp, 4)) return nullptr;
            VM_ReleaseString(exec, sp);
            VM_Drop(exec, sp, 4);
            return sp + 4;
        // A discarded unset variable raises a ReferenceError, and the value is freed either way.
        case eVMT_Variable: {
            if (!VM_Has(exec, sp, 16)) return nullptr;
            RValue v;
            if (!VM_TakeValue(exec, sp, &v, "DoPopNull : Malformed variable")) return nullptr;
            if (v.Kind() == VALUE_UNSET) JSThrowReferenceError("DoPopNull : Could not find variable");
            FREE_RValue(&v);
            return sp + 16;
        }
        default: return sp;
    }
}

VM_HANDLER(DoPopNullOrBreak) {
    // A break word shares this opcode and is routed to DoBreak.
    if (VM_IsBreakWord(word)) return DoBreak(word, sp, operand, exec);
    return DoPopNull(word, sp, operand, exec);
}

VM_HANDLER(DoDup) {
    (void)operand;
    // Byte 2 holds the type. Byte 1 selects swap mode (any value other than 0 and 0x80) or the
    // duplicate form.
    const uint32_t typeByte = (word >> 16) & 0xFF;
    const uint32_t swap = (word >> 8) & 0xFF;
    // Bit 15 alone (bits 8-14 clear) is the depth form, so that one item
    // from below the top can be copied; any other nonzero byte is a swap.
    if (swap != 0 && swap != 0x80) {
        // Swap mode moves only values. Declared types up to bool, and strings, are reported and
        // stop the frame. Any other type returns unchanged.
        if (typeByte != eVMT_Variable) {
            if (typeByte <= eVMT_Bool || typeByte == eVMT_String) {
                ZQError("Argument type %d currently unhandled by DoDup swap mode",
                        static_cast<int>(typeByte));
                VM_StopFrame(exec);
            }
            return sp;
        }
        // The high nibble counts the 16-byte values on top, and the low nibble the values below
        // them. Example: 0x21 moves the third value to the top and the top two down by 16 bytes.
        const int top = static_cast<int>((swap >> 4) & 0xF) * 16;
        const int next = static_cast<int>(swap & 0xF) * 16;
        if (!VM_Has(exec, sp, top + next)) return nullptr;
        const int cuts[2] = {top, top + next};
        if (!VM_CheckCuts(exec, sp, cuts, 2)) return nullptr;
        uint8_t saved[15 * 16];
        uint8_t savedMarks[15 * 4];
        std::memcpy(saved, sp, static_cast<size_t>(top));
        std::memcpy(savedMarks, &VM_Mark(exec, sp), static_cast<size_t>(top / 4));
        // The lower group is moved up first, then the saved top group is written below it, with
        // its marks.
        VM_MoveCells(exec, sp, sp + top, next);
        std::memcpy(sp + next, saved, static_cast<size_t>(top));
        std::memcpy(&VM_Mark(exec, sp + next), savedMarks, static_cast<size_t>(top / 4));
        return sp;
    }
    if (typeByte > eVMT_String) return sp;
    const int size = ParamSizeOnStack(static_cast<int>(typeByte));
    // With bit 15 set, one item is copied from `depth` items below the top. Otherwise the top
    // count + 1 items are copied. Example: low bits 0x0002 copy the top three items, and 0x8002
    // copies the item two below the top.
    const bool single = (word & 0x8000) != 0;
    const int count = single ? 1 : static_cast<int>(word & 0x7FFF) + 1;
    const int depth = single ? static_cast<int>(word & 0x7FFF) : 0;
    // The span covers the skipped items and the copied ones, and is computed in 64 bits.
    const int64_t span = static_cast<int64_t>(depth + count) * size;
    if (!VM_Has(exec, sp, span)) return nullptr;
    uint8_t* from = sp + static_cast<int64_t>(depth) * size;
    const int bytes = count * size;
    if (typeByte == eVMT_Variable) {
        for (int i = 0; i < count; ++i) {
            RValue probe;
            // Every source value is checked before anything is pushed, so a malformed one leaves
            // the stack as it was.
            if (!VM_PeekValue(exec, from + i * 16, &probe, "DoDup :: Malformed variable")) return nullptr;
        }
    }
    // The new items go below `sp`, so `from` still addresses the originals.
    uint8_t* top = VM_Push(exec, sp, bytes);
    if (top == nullptr) return nullptr;
    // The source lies above the new items, so copying in order is safe.
    for (int i = 0; i < count; ++i) {
        uint8_t* src = from + i * size;
        uint8_t* dst = top + i * size;
        if (typeByte == eVMT_Variable) {
            RValue v, copy;
            VM_LoadValue(src, &v);
            COPY_RValue(&copy, &v);
            VM_WriteValue(exec, dst, copy);
        } else if (typeByte == eVMT_String) {
            // Each string copy adds a reference to the shared record.
            RefString* record = VM_PeekString(exec, src);
            if (record != nullptr) record->Inc();
            VM_WriteString(exec, dst, record);
        } else {
            std::memcpy(dst, src, static_cast<size_t>(size));
            // A plain copy carries no ownership, so its marks are cleared.
            VM_ClearMarks(exec, dst, size);
        }
    }
    return top;
}
