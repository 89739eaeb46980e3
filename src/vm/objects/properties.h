// Properties of script objects: attributes in a value's flags word, property
// descriptors, own and prototype-chain lookup, [[Get]], [[CanPut]], [[Put]],
// [[DefineOwnProperty]], delete, descriptor conversion and SameValue.
#pragma once

#include <cstdint>

#include "core/values/rvalue.h"

class ZQObjectBase;

// The three per-object operations (ZQObjectBase's m_pfn... slots). Objects
// whose slot is null use the first operation found up their prototype chain.
using JS_GetOwnPropertyOp = void (*)(ZQObjectBase* object, RValue* out, const char* name);
// Returns 1 done, 0 rejected, 2 rejected and the caller must throw.
using JS_DefineOwnPropertyOp = int (*)(ZQObjectBase* object, const char* name, RValue* descriptor,
                                       bool throwOnReject);
using JS_DeletePropertyOp = void (*)(ZQObjectBase* object, RValue* result, const char* name, bool strict);

enum : int {
    JS_DEFINE_REJECTED = 0,
    JS_DEFINE_DONE = 1,
    JS_DEFINE_THROW = 2,
};

// Set by the object runtime's set-up: Object.prototype and the wrappers'
// prototypes (null until then; objects made meanwhile have no prototype).
extern ZQObjectBase* g_ZQJSStandardBuiltInObjectPrototype;

// The value in `slot` of the object's own variables, found without making
// anything; null when the slot is negative or has no place there.
RValue* JS_PeekOwnSlot(ZQObjectBase* object, int slot);

// Gives an object the ordinary own-property, delete and define operations.
void JS_SetOrdinaryOperations(ZQObjectBase* object);
// A new plain object: prototype Object.prototype, class "Object",
// extensible, ordinary operations.
ZQObjectBase* JS_NewPlainObject();
// A new accessor object (object kind 2) with both slots unset.
ZQObjectBase* JS_NewAccessorObject();

// Descriptor tests.
bool JS_IsDataDescriptor(const RValue* descriptor);
bool JS_IsAccessorDescriptor(const RValue* descriptor);
bool JS_IsGenericDescriptor(const RValue* descriptor);

// The ordinary own-property operation: `out` becomes a plain copy of the
// object's slot for the name (no reference taken; never free it), or unset.
void JS_DefaultGetOwnProperty(ZQObjectBase* object, RValue* out, const char* name);
// The own property through the first own-property operation found from the
// object up its chain (plain copy, or unset when there is no operation).
void JS_GetOwnProperty(ZQObjectBase* object, RValue* out, const char* name);
// [[GetProperty]]: the property found on the object or its prototypes, a
// plain copy without a getter call; unset when none.
void JS_GetProperty(ZQObjectBase* object, RValue* out, const char* name);
bool JS_HasProperty(ZQObjectBase* object, const char* name);
// [[Get]]: `out` (released first) becomes the value, a counted copy the
// caller frees: an accessor's getter is called with `object` as self
// (undefined when it has none); unset when there is no such property.
// Returns 2 when the getter left an exception pending, else 0.
int F_JS_Object_Get(ZQObjectBase* object, RValue* out, const char* name);

bool JS_CanPut(ZQObjectBase* object, const char* name);
// [[Put]]. With `throwOnFail`, a refused write throws TypeError "NoMessage".
void JS_Object_Put(ZQObjectBase* object, RValue* value, const char* name, bool throwOnFail);
// [[Put]]'s last step on arrays and arguments objects: a name of decimal
// digits writes the element store (a hidden field); any other name is defined.
// Arrays write through SetArrayEntry (vm/objects/array_object.cpp), which grows the
// length and refuses an index past the cap with RangeError.
void JS_Array_Put(ZQObjectBase* object, RValue* descriptor, const char* name);
void JS_Argument_Put(ZQObjectBase* object, RValue* descriptor, const char* name);

// [[DefineOwnProperty]]: 1 done, 0 rejected, 2 rejected and the caller throws.
int JS_DefineOwnProperty_Internal(ZQObjectBase* object, const char* name, RValue* descriptor,
                                  bool throwOnReject);
// Through the first define operation up the chain, else the ordinary one.
int JS_DefineOwnProperty(ZQObjectBase* object, const char* name, RValue* descriptor, bool throwOnReject);
int JS_DefineOwnPropertyRV(ZQObjectBase* object, const RValue* nameValue, RValue* descriptor,
                           bool throwOnReject);

// The ordinary delete operation; `result` becomes a bool.
void JS_DeleteProperty(ZQObjectBase* object, RValue* result, const char* name, bool strict);
// Whether the own property may be deleted (nothing is deleted).
bool JS_Object_Delete(ZQObjectBase* object, const char* name, bool throwOnFail);

// A descriptor from a script object: status 0, or 1 when the value is not an
// object or its fields do not form a descriptor. `out` is released first.
int F_JS_ToPropertyDescriptor(RValue* out, const RValue* value);
// A script object (or undefined) describing a descriptor.
void F_JS_FromPropertyDescriptor(RValue* out, const RValue* descriptor);

bool JS_SameValue(const RValue* a, const RValue* b);

// True when every byte of the name is a decimal digit; `index` gets its value.
// Names past 2^31 - 1 are not element indices.
bool JS_NameIsIndex(const char* name, int32_t* index, bool emptyIsIndex);
