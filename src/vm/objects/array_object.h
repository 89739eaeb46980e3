// Array objects of the script object runtime: the dense element store in
// its hidden field, the own-property and define operations, the "length" accessor,
// element reads for the interpreter and the array literal.
#pragma once

#include <cstdint>

#include "core/registries/function_table.h"
#include "core/values/object_base.h"
#include "core/values/rvalue.h"

// The longest array an element store may hold. Writing an index at or past
// it (or setting "length" beyond it) throws RangeError "Invalid array length"
// instead of allocating index + 1 slots: a dense store cannot hold a
// sparse index, and 2^26 values are already a gigabyte.
inline constexpr uint32_t JS_ARRAY_MAX_LENGTH = 1u << 26;

// A new Array object of length `length` whose elements are all absent
// (holes), laid out by F_JSNewArray_NoArguments; null, with RangeError
// pending, when the length is past the cap.
ZQObjectBase* JS_Array_New(uint32_t length);
// True for an Array object (class name "Array").
bool JS_IsArrayObject(const ZQObjectBase* object);
// The element store of an Array (or arguments) object; null when it has none.
ZQObjectBase* JS_Array_Store(ZQObjectBase* array);
// The store's length (its variable count; its capacity is the slot capacity).
inline uint32_t JS_Array_Length(const ZQObjectBase* store) {
    return static_cast<uint32_t>(store->m_slotCount);
}

// Writes element `index` of a store with attributes 6, growing the store by
// max(capacity * 3 / 2, index + 1) and filling the gap from the old length
// with undefined. False (RangeError pending) for an index past the cap, or
// when memory ran out.
bool SetArrayEntry(ZQObjectBase* store, unsigned long index, RValue* value);
// The same with the literal's attributes 7.
bool SetArrayEntryWithFlags(ZQObjectBase* store, unsigned long index, const RValue* value, uint32_t flags);

// The Array object's hooks.
void JS_Array_GetOwnProperty(ZQObjectBase* object, RValue* out, const char* name);
int JS_Array_DefineOwnProperty(ZQObjectBase* object, const char* name, RValue* value, bool throwing);

// The element read of the interpreter: 0 when nothing was read (not an
// object, or an ordinary object without the key as own property), non-zero
// otherwise; `out` (released first) gets a counted copy.
int JSArrayGet(RValue* container, RValue* key, RValue* out);

BUILTIN(F_JS_Array_getLength);
BUILTIN(F_JS_Array_setLength);
BUILTIN(F_JS_Array_isArray);
BUILTIN(F_JSNewArray);
