// Array objects: the dense element store and the operations that read and
// write it.
//
// What must stay true: an element store is a plain object whose slot array
// holds the elements in index order; its variable count (m_slotCount) is the
// array's length and its slot capacity the allocation. A slot of kind unset
// is a hole; every other kind, undefined included, is an element. The store
// has a slot array whenever its length is above 0, and the values past the
// length are zero bytes (as ZQObjectBase keeps them). No store ever grows
// past JS_ARRAY_MAX_LENGTH: such a write throws RangeError and changes
// nothing. Indices are unsigned and compared before any arithmetic, so none
// of the sums below can overflow 32 bits.
#include "vm/objects/array_object.h"

#include <cstring>

#include "core/base/memory_manager.h"
#include "core/base/real_to_int.h"
#include "core/values/arguments.h"
#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "core/values/slots_moved.h"
#include "vm/exceptions.h"
#include "vm/objects/conversions.h"
#include "vm/objects/operators.h"
#include "vm/objects/properties.h"
#include "vm/objects/standard_objects.h"

namespace {

constexpr uint32_t kElementFlags = RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE; // 6
constexpr uint32_t kLiteralFlags = kElementFlags | RVALUE_FLAG_ENUMERABLE;          // 7

RValue Unset() {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNSET;
    return v;
}

// A name made only of decimal digits (the empty name counts) and its value,
// saturated above the cap so that any longer digit string reads as "too big".
bool DigitName(const char* name, uint64_t* index) {
    if (name == nullptr) return false;
    uint64_t value = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        if (value <= JS_ARRAY_MAX_LENGTH) value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    *index = value;
    return true;
}

// Makes the slot array exactly `capacity` values (at least one: a store
// keeps its slot array), keeping the owners of arrays that move with it.
bool ResizeSlots(ZQObjectBase* store, int32_t capacity) {
    if (capacity < 1) capacity = 1;
    RValue* old = store->m_slots;
    const auto oldAddress = reinterpret_cast<uintptr_t>(old);
    RValue* grown = ZQ_ReAllocArray<RValue>(old, static_cast<size_t>(capacity));
    if (grown == nullptr) return false;
    if (old != nullptr && grown != old) {
        for (int32_t i = 0; i < store->m_slotCount && i < capacity; ++i) {
            RValue* v = &grown[i];
            if (v->Kind() == VALUE_ARRAY && v->pRefArray != nullptr &&
                reinterpret_cast<uintptr_t>(v->pRefArray->m_Owner) == oldAddress + i * sizeof(RValue))
                v->pRefArray->m_Owner = v;
        }
    }
    for (int32_t i = store->m_slotCapacity; i < capacity; ++i) {
        grown[i].v64 = 0;
        grown[i].flags = 0;
        grown[i].kind = VALUE_REAL;
    }
    if (grown != old) Object_NoteSlotsMoved();
    store->m_slots = grown;
    store->m_slotCapacity = capacity;
    return true;
}

void SetUndefined(RValue* v) {
    v->v64 = 0;
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
}

// The object the built-in was called on ("this").
ZQObjectBase* SelfObject(CInstance* self) {
    return reinterpret_cast<ZQObjectBase*>(self);
}

void SetResultObject(RValue& result, ZQObjectBase* object) {
    FREE_RValue(&result);
    if (object == nullptr) return;
    result.pObj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

} // namespace

// ---------------------------------------------------------------------------
// Objects and stores.

bool JS_IsArrayObject(const ZQObjectBase* object) {
    return object != nullptr && object->m_className != nullptr &&
           std::strcmp(object->m_className, "Array") == 0;
}

ZQObjectBase* JS_Array_Store(ZQObjectBase* array) {
    return JS_HiddenObject(array, OBJECT_HIDDEN_ELEMENTS);
}

ZQObjectBase* JS_Array_New(uint32_t length) {
    if (length > JS_ARRAY_MAX_LENGTH) {
        JSThrowRangeError("Invalid array length");
        return nullptr;
    }
    RValue made = RValue_Undefined();
    F_JSNewArray_NoArguments(made, nullptr, nullptr, static_cast<int>(length));
    if (made.Kind() != VALUE_OBJECT) return nullptr;
    ZQObjectBase* array = made.pObj;
    ZQObjectBase* store = JS_Array_Store(array);
    if (store == nullptr || (length > 0 && store->m_slots == nullptr)) { // out of memory
        JSThrowRangeError("Invalid array length");
        return nullptr;
    }
    return array;
}

bool SetArrayEntryWithFlags(ZQObjectBase* store, unsigned long index, const RValue* value, uint32_t flags) {
    if (index >= JS_ARRAY_MAX_LENGTH) {
        JSThrowRangeError("Invalid array length");
        return false;
    }
    ContextStackScope context(store);
    // The value may live in this very store: take it before the store moves.
    RValue taken;
    COPY_RValue(&taken, value);
    const auto i = static_cast<int32_t>(index);
    const int32_t length = store->m_slotCount;
    if (i >= store->m_slotCapacity || store->m_slots == nullptr) {
        int32_t capacity = store->m_slotCapacity + store->m_slotCapacity / 2;
        if (capacity < i + 1) capacity = i + 1;
        if (capacity > static_cast<int32_t>(JS_ARRAY_MAX_LENGTH))
            capacity = static_cast<int32_t>(JS_ARRAY_MAX_LENGTH);
        if (!ResizeSlots(store, capacity)) {
            FREE_RValue(&taken);
            JSThrowRangeError("Invalid array length");
            return false;
        }
    }
    RValue* slots = store->m_slots;
    if (i >= length) {
        for (int32_t k = length; k < i; ++k) SetUndefined(&slots[k]);
        slots[i].kind = VALUE_UNSET;
        store->m_slotCount = i + 1;
    }
    RValue* slot = &slots[i];
    if (slot->Kind() != VALUE_UNSET) FREE_RValue(slot);
    RValue_MoveInto(slot, &taken);
    slot->flags = flags;
    if (slot->Kind() == VALUE_OBJECT) DeterminePotentialRoot(store, slot->pObj);
    return true;
}

bool SetArrayEntry(ZQObjectBase* store, unsigned long index, RValue* value) {
    return SetArrayEntryWithFlags(store, index, value, kElementFlags);
}

// ---------------------------------------------------------------------------
// Hooks.

void JS_Array_GetOwnProperty(ZQObjectBase* object, RValue* out, const char* name) {
    uint64_t index = 0;
    if (!DigitName(name, &index)) {
        JS_DefaultGetOwnProperty(object, out, name);
        return;
    }
    *out = Unset();
    ZQObjectBase* store = JS_Array_Store(object);
    if (store == nullptr || index >= JS_Array_Length(store)) {
        SetUndefined(out);
        return;
    }
    RValue_CopyBits(out, &store->m_slots[index]);
}

int JS_Array_DefineOwnProperty(ZQObjectBase* object, const char* name, RValue* value, bool throwing) {
    uint64_t index = 0;
    if (!DigitName(name, &index)) return JS_DefineOwnProperty_Internal(object, name, value, throwing);
    ZQObjectBase* store = JS_Array_Store(object);
    if (store == nullptr) return throwing ? JS_DEFINE_THROW : JS_DEFINE_REJECTED;
    // A refused index leaves its RangeError pending: no TypeError on top.
    return SetArrayEntry(store, index, value) ? JS_DEFINE_DONE : JS_DEFINE_REJECTED;
}

void JS_Array_Put(ZQObjectBase* object, RValue* descriptor, const char* name) {
    uint64_t index = 0;
    if (DigitName(name, &index)) {
        if (ZQObjectBase* store = JS_Array_Store(object)) SetArrayEntry(store, index, descriptor);
        return;
    }
    JS_DefineOwnProperty(object, name, descriptor, false);
}

int JSArrayGet(RValue* container, RValue* key, RValue* out) {
    if (container->Kind() != VALUE_OBJECT || container->pObj == nullptr) return 0;
    ZQObjectBase* object = container->pObj;
    if (!JS_IsArrayObject(object)) {
        RValue text = Unset();
        if (F_JS_ToString(text, *key) != JS_CONVERT_DONE || text.Kind() != VALUE_STRING) {
            FREE_RValue(&text);
            return 0;
        }
        RValue found;
        const char* name = text.pRefString != nullptr ? text.pRefString->Get() : nullptr;
        JS_GetOwnProperty(object, &found, name != nullptr ? name : "");
        FREE_RValue(&text);
        if (found.Kind() == VALUE_UNSET) return 0;
        FREE_RValue(out);
        COPY_RValue(out, &found);
        return 1;
    }
    uint32_t index = 0;
    if (key->Kind() == VALUE_REAL)
        index = RealToUint32Wrapped(key->val);
    else
        index = ZQGetUint32(key, 0);
    FREE_RValue(out);
    ZQObjectBase* store = JS_Array_Store(object);
    if (store == nullptr || index >= JS_Array_Length(store)) return 1; // undefined
    COPY_RValue(out, &store->m_slots[index]);
    return 1;
}

// ---------------------------------------------------------------------------
// Built-ins.

BUILTIN(F_JS_Array_getLength) {
    (void)other;
    (void)argc;
    (void)args;
    ZQObjectBase* store = JS_IsArrayObject(SelfObject(self)) ? JS_Array_Store(SelfObject(self)) : nullptr;
    FREE_RValue(&result);
    result = RValue_Real(store != nullptr ? JS_Array_Length(store) : 0.0);
}

BUILTIN(F_JS_Array_setLength) {
    (void)other;
    ZQObjectBase* store = JS_IsArrayObject(SelfObject(self)) ? JS_Array_Store(SelfObject(self)) : nullptr;
    if (store == nullptr || argc < 1) return;
    const uint32_t newLength = ZQGetUint32(args, 0);
    if (newLength > JS_ARRAY_MAX_LENGTH) {
        JSThrowRangeError("Invalid array length");
        return;
    }
    const auto length = static_cast<int32_t>(newLength);
    // The same length changes nothing: push and pop put the length they
    // already made, and reallocating the store to it each time would undo
    // its growth policy (a copy of the whole store per push).
    if (length == store->m_slotCount) return;
    ContextStackScope context(store);
    for (int32_t k = length; k < store->m_slotCount; ++k) {
        RValue* v = &store->m_slots[k];
        if (v->Kind() != VALUE_UNSET) FREE_RValue(v);
        v->v64 = 0;
        v->flags = 0;
        v->kind = VALUE_REAL; // zero bytes past the length
    }
    if (length < store->m_slotCount) store->m_slotCount = length;
    if (length != store->m_slotCapacity && !ResizeSlots(store, length)) {
        JSThrowRangeError("Invalid array length");
        return;
    }
    for (int32_t k = store->m_slotCount; k < length; ++k) SetUndefined(&store->m_slots[k]);
    store->m_slotCount = length;
}

BUILTIN(F_JS_Array_isArray) {
    (void)self;
    (void)other;
    const bool isArray = argc >= 1 && args[0].Kind() == VALUE_OBJECT && JS_IsArrayObject(args[0].pObj);
    FREE_RValue(&result);
    result.val = isArray ? 1.0 : 0.0;
    result.kind = VALUE_BOOL;
}

BUILTIN(F_JSNewArray) {
    (void)self;
    (void)other;
    ZQObjectBase* array = JS_Array_New(argc > 0 ? static_cast<uint32_t>(argc) : 0);
    if (array == nullptr) return;
    ZQObjectBase* store = JS_Array_Store(array);
    for (int k = 0; k < argc; ++k)
        SetArrayEntryWithFlags(store, static_cast<unsigned long>(k), &args[k], kLiteralFlags);
    SetResultObject(result, array);
}
