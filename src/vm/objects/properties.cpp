// Properties and descriptors of script objects.
//
// A property is the RValue in the object's slot for its name; its flags word
// holds the attributes (1 enumerable, 2 configurable, 4 writable) and a value
// of kind unset means no property. An accessor property's value is an object
// value pointing to an accessor object (object kind 2) whose slots 0 and 1
// hold the getter and setter.
//
// Lookup along the chain asks each object for its own property through the
// first own-property operation found from that object upwards. A walk keeps
// the operation it found and the object that holds it, and searches again
// only once it passes that object, so a walk costs one step per object
// however few of them carry an operation of their own (searching afresh at
// every step made deep chains quadratic). Nothing is cached on the objects
// themselves, so a prototype link or an operation that changes is seen at
// the next lookup.
#include "vm/objects/properties.h"

#include <cstring>

#include "core/base/error.h"
#include "core/values/collector.h"
#include "core/values/js_convert.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "core/values/variable_slot_hooks.h"
#include "core/values/variables.h"
#include "vm/calls.h"
#include "vm/exceptions.h"
#include "vm/objects/conversions.h"
#include "vm/objects/reentry_guard.h"
#include "vm/objects/standard_objects.h"

ZQObjectBase* g_ZQJSStandardBuiltInObjectPrototype = nullptr;
int g_reentryDepth = 0;

bool ReentryGuard::Admitted() const {
    if (g_reentryDepth <= kMaxReentryDepth) return true;
    if (!g_fDoExceptionUnwind) JSThrowRangeError("Maximum call stack size exceeded");
    return false;
}

namespace {

// A chain longer than this is taken to be a cycle and ends the walk.
constexpr int kMaxChainLength = 1 << 16;

RValue Unset() {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNSET;
    return v;
}

RValue ObjectValue(ZQObjectBase* object, uint32_t flags = 0) {
    RValue v;
    v.pObj = object;
    v.flags = flags;
    v.kind = VALUE_OBJECT;
    return v;
}

RValue BoolValue(bool b, uint32_t flags) {
    RValue v;
    v.val = b ? 1.0 : 0.0;
    v.flags = flags;
    v.kind = VALUE_BOOL;
    return v;
}

JS_GetOwnPropertyOp OwnOp(const ZQObjectBase* object) {
    return reinterpret_cast<JS_GetOwnPropertyOp>(object->m_pfnGetOwnProperty);
}

// The first own-property operation from `object` upwards; `holder` gets the
// object that carries it (null when none does).
JS_GetOwnPropertyOp FindOwnOp(ZQObjectBase* object, ZQObjectBase** holder) {
    int steps = 0;
    for (ZQObjectBase* o = object; o != nullptr && steps < kMaxChainLength; o = o->m_pPrototype, ++steps) {
        if (o->m_pfnGetOwnProperty != nullptr) {
            *holder = o;
            return OwnOp(o);
        }
    }
    *holder = nullptr;
    return nullptr;
}

RValue* PeekSlot(ZQObjectBase* object, int slot) {
    return JS_PeekOwnSlot(object, slot);
}

// The chain walk: `out` becomes the property (plain copy) found on the
// object or a prototype, or unset. Returns the object that has it.
//
// The ordinary operation is done in line: a name has the same slot in every
// object but the global object, so the walk looks the name up once and then
// probes each object's variables by slot.
ZQObjectBase* WalkChain(ZQObjectBase* start, RValue* out, const char* name) {
    *out = Unset();
    JS_GetOwnPropertyOp op = nullptr;
    ZQObjectBase* opHolder = nullptr;
    bool resolve = true;
    int slot = -2; // not looked up yet
    int steps = 0;
    for (ZQObjectBase* o = start; o != nullptr && steps < kMaxChainLength; o = o->m_pPrototype, ++steps) {
        if (resolve) {
            op = FindOwnOp(o, &opHolder);
            if (op == nullptr) return nullptr; // no object from here up can answer
            resolve = false;
        }
        if (op == &JS_DefaultGetOwnProperty && o != g_pGlobal) {
            if (slot == -2)
                slot = g_variableSlotHooks.findSlot != nullptr && name != nullptr
                           ? g_variableSlotHooks.findSlot(o, name)
                           : -1;
            if (const RValue* found = PeekSlot(o, slot); found != nullptr && found->Kind() != VALUE_UNSET) {
                RValue_CopyBits(out, found);
                return o;
            }
        } else {
            op(o, out, name);
            if (out->Kind() != VALUE_UNSET) return o;
        }
        if (o == opHolder) resolve = true;
    }
    *out = Unset();
    return nullptr;
}

bool IsAccessorObject(const ZQObjectBase* object) {
    return object != nullptr && object->m_kind == OBJECT_KIND_ACCESSOR;
}

RValue* PeekNamed(ZQObjectBase* object, const char* name) {
    if (g_variableSlotHooks.findSlot == nullptr || name == nullptr) return nullptr;
    return PeekSlot(object, g_variableSlotHooks.findSlot(object, name));
}

// The element store of an array or arguments object, or null.
ZQObjectBase* ElementStore(ZQObjectBase* object) {
    return JS_HiddenObject(object, OBJECT_HIDDEN_ELEMENTS);
}

bool HasClass(const ZQObjectBase* object, const char* name) {
    return object->m_className != nullptr && std::strcmp(object->m_className, name) == 0;
}

// The accessor slot's function pointer; unset and empty slots give null.
ZQObjectBase* AccessorSlot(const RValue* descriptor, int slot) {
    RValue* v = PeekSlot(descriptor->pObj, slot);
    if (v == nullptr || v->Kind() == VALUE_UNSET || v->Kind() == VALUE_UNDEFINED) return nullptr;
    return v->pObj;
}

bool AccessorSlotGiven(const RValue* descriptor, int slot) {
    RValue* v = PeekSlot(descriptor->pObj, slot);
    return v != nullptr && v->Kind() != VALUE_UNSET && v->Kind() != VALUE_UNDEFINED;
}

double NumberOf(const RValue* v) {
    switch (v->Kind()) {
        case VALUE_INT32: return v->v32;
        case VALUE_INT64: return static_cast<double>(v->v64);
        default: return v->val;
    }
}

bool SameText(const RValue* a, const RValue* b) {
    const char* x = a->pRefString != nullptr ? a->pRefString->Get() : nullptr;
    const char* y = b->pRefString != nullptr ? b->pRefString->Get() : nullptr;
    return std::strcmp(x != nullptr ? x : "", y != nullptr ? y : "") == 0;
}

// The value comparison of the define rules: kinds already equal; numbers by
// value, strings by text, objects by pointer, undefined and null always;
// every other kind (bool included) never.
bool SameStoredValue(const RValue* a, const RValue* b) {
    switch (a->Kind()) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64: return NumberOf(a) == NumberOf(b);
        case VALUE_STRING: return SameText(a, b);
        case VALUE_OBJECT: return a->pObj == b->pObj;
        case VALUE_UNDEFINED:
        case VALUE_NULL: return true;
        default: return false;
    }
}

// Stores a descriptor into a property slot: the descriptor's reference is
// taken before the old value goes, so storing a value over itself is safe.
void StoreDescriptor(RValue* slot, const RValue* descriptor, uint32_t flags) {
    RValue taken;
    COPY_RValue(&taken, descriptor);
    FREE_RValue(slot);
    RValue_MoveInto(slot, &taken);
    slot->flags = flags;
}

int Reject(bool throwOnReject) {
    return throwOnReject ? JS_DEFINE_THROW : JS_DEFINE_REJECTED;
}

} // namespace

// ---------------------------------------------------------------------------
// Objects.

RValue* JS_PeekOwnSlot(ZQObjectBase* object, int slot) {
    if (slot < 0) return nullptr;
    if (object->m_slots != nullptr) return slot < object->m_slotCount ? &object->m_slots[slot] : nullptr;
    if (object->m_pVarMap == nullptr) return nullptr;
    RValue** cell = object->m_pVarMap->Find(slot);
    return cell != nullptr ? *cell : nullptr;
}

void JS_SetOrdinaryOperations(ZQObjectBase* object) {
    object->m_pfnGetOwnProperty = reinterpret_cast<void*>(&JS_DefaultGetOwnProperty);
    object->m_pfnDeleteProperty = reinterpret_cast<void*>(&JS_DeleteProperty);
    object->m_pfnDefineOwnProperty = reinterpret_cast<void*>(&JS_DefineOwnProperty_Internal);
}

ZQObjectBase* JS_NewPlainObject() {
    // Sized for the instance variables as compiled code's objects are.
    const uint32_t slots = g_nInstanceVariables > 0 ? static_cast<uint32_t>(g_nInstanceVariables) : 0;
    ZQObjectBase* object = ZQObjectBase::Alloc(slots, VALUE_UNSET, false);
    if (object == nullptr) return nullptr;
    object->m_pPrototype = g_ZQJSStandardBuiltInObjectPrototype;
    DeterminePotentialRoot(object, object->m_pPrototype);
    object->m_className = "Object";
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    object->m_kind = OBJECT_KIND_PLAIN;
    JS_SetOrdinaryOperations(object);
    return object;
}

ZQObjectBase* JS_NewAccessorObject() {
    ZQObjectBase* object = ZQObjectBase::Alloc(2, VALUE_UNSET, false);
    if (object != nullptr) object->m_kind = OBJECT_KIND_ACCESSOR;
    return object;
}

// ---------------------------------------------------------------------------
// Descriptors.

bool JS_IsDataDescriptor(const RValue* d) {
    return d->Kind() != VALUE_UNSET && !JS_IsAccessorDescriptor(d);
}

bool JS_IsAccessorDescriptor(const RValue* d) {
    return d->Kind() == VALUE_OBJECT && IsAccessorObject(d->pObj);
}

bool JS_IsGenericDescriptor(const RValue* d) {
    return d->Kind() == VALUE_UNSET;
}

// ---------------------------------------------------------------------------
// Lookup.

void JS_DefaultGetOwnProperty(ZQObjectBase* object, RValue* out, const char* name) {
    *out = Unset();
    if (const RValue* slot = PeekNamed(object, name)) RValue_CopyBits(out, slot);
}

void JS_GetOwnProperty(ZQObjectBase* object, RValue* out, const char* name) {
    ZQObjectBase* holder = nullptr;
    JS_GetOwnPropertyOp op = FindOwnOp(object, &holder);
    *out = Unset();
    if (op != nullptr) op(object, out, name);
}

void JS_GetProperty(ZQObjectBase* object, RValue* out, const char* name) {
    WalkChain(object, out, name);
}

bool JS_HasProperty(ZQObjectBase* object, const char* name) {
    RValue found;
    return WalkChain(object, &found, name) != nullptr;
}

int F_JS_Object_Get(ZQObjectBase* object, RValue* out, const char* name) {
    FREE_RValue(out);
    RValue found;
    WalkChain(object, &found, name);
    if (found.Kind() == VALUE_UNSET) {
        *out = Unset();
        return JS_CONVERT_DONE;
    }
    if (!JS_IsAccessorDescriptor(&found)) {
        COPY_RValue(out, &found);
        return JS_CONVERT_DONE;
    }
    if (!AccessorSlotGiven(&found, 0)) return JS_CONVERT_DONE; // out is undefined
    ReentryGuard guard;
    if (!guard.Admitted()) return JS_CONVERT_EXCEPTION;
    Call_Accessor_Get(object, out, &found);
    return g_fDoExceptionUnwind ? JS_CONVERT_EXCEPTION : JS_CONVERT_DONE;
}

// ---------------------------------------------------------------------------
// Writing.

bool JS_CanPut(ZQObjectBase* object, const char* name) {
    RValue own;
    JS_GetOwnProperty(object, &own, name);
    if (own.Kind() != VALUE_UNSET && own.Kind() != VALUE_UNDEFINED) {
        if (JS_IsAccessorDescriptor(&own)) return AccessorSlotGiven(&own, 1);
        return (own.flags & RVALUE_FLAG_WRITABLE) != 0;
    }
    if (object->m_pPrototype == nullptr) return object->IsExtensible();
    RValue inherited;
    WalkChain(object->m_pPrototype, &inherited, name);
    if (inherited.Kind() == VALUE_UNSET || inherited.Kind() == VALUE_UNDEFINED ||
        JS_IsAccessorDescriptor(&inherited))
        return object->IsExtensible();
    return (inherited.flags & RVALUE_FLAG_WRITABLE) != 0;
}

void JS_Object_Put(ZQObjectBase* object, RValue* value, const char* name, bool throwOnFail) {
    if (!JS_CanPut(object, name)) {
        if (throwOnFail) JSThrowTypeError("NoMessage");
        return;
    }
    RValue own;
    JS_GetOwnProperty(object, &own, name);
    if (own.Kind() != VALUE_UNSET && !JS_IsAccessorDescriptor(&own)) {
        RValue descriptor;
        RValue_CopyBits(&descriptor, value);
        descriptor.flags = own.flags;
        if (HasClass(object, "Array"))
            JS_Array_Put(object, &descriptor, name);
        else if (HasClass(object, "Arguments"))
            JS_Argument_Put(object, &descriptor, name);
        else if (JS_DefineOwnProperty(object, name, &descriptor, throwOnFail) == JS_DEFINE_THROW)
            JSThrowTypeError("NoMessage");
        return;
    }
    RValue found;
    WalkChain(object, &found, name);
    if (JS_IsAccessorDescriptor(&found)) {
        ReentryGuard guard;
        if (guard.Admitted()) Call_Accessor_Set(object, value, &found);
        return;
    }
    RValue descriptor;
    RValue_CopyBits(&descriptor, value);
    descriptor.flags = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
    if (JS_DefineOwnProperty(object, name, &descriptor, throwOnFail) == JS_DEFINE_THROW)
        JSThrowTypeError("NoMessage");
}

bool JS_NameIsIndex(const char* name, int32_t* index, bool emptyIsIndex) {
    if (name == nullptr || (name[0] == '\0' && !emptyIsIndex)) return false;
    int64_t value = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > INT32_MAX) return false;
    }
    *index = static_cast<int32_t>(value);
    return true;
}

void JS_Argument_Put(ZQObjectBase* object, RValue* descriptor, const char* name) {
    int32_t index = 0;
    if (JS_NameIsIndex(name, &index, true)) {
        if (ZQObjectBase* store = ElementStore(object)) {
            ContextStackScope context(store);
            // A slot the store lacks is made on demand in its variable map.
            RValue* element = store->m_slots != nullptr && index < store->m_slotCount
                                  ? &store->m_slots[index]
                                  : store->InternalGetZQVar(index);
            StoreDescriptor(element, descriptor, descriptor->flags);
        }
        return;
    }
    JS_DefineOwnProperty(object, name, descriptor, false);
}

// ---------------------------------------------------------------------------
// Definition.

int JS_DefineOwnProperty_Internal(ZQObjectBase* object, const char* name, RValue* d, bool throwOnReject) {
    ContextStackScope context(object);
    RValue current;
    JS_GetOwnProperty(object, &current, name);

    if (current.Kind() == VALUE_UNSET || current.Kind() == VALUE_UNDEFINED) {
        if (!object->IsExtensible()) return Reject(throwOnReject);
        RValue* slot = object->FindOrAllocValue(name);
        if (slot == nullptr) return Reject(throwOnReject);
        StoreDescriptor(slot, d, d->flags);
        return JS_DEFINE_DONE;
    }
    if (d->Kind() == VALUE_UNSET) return JS_DEFINE_DONE;
    const uint32_t attributes = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
    if (d->Kind() == current.Kind() && (d->flags & attributes) == (current.flags & attributes) &&
        SameStoredValue(d, &current))
        return JS_DEFINE_DONE;

    const bool configurable = (current.flags & RVALUE_FLAG_CONFIGURABLE) != 0;
    if (!configurable &&
        ((d->flags & RVALUE_FLAG_CONFIGURABLE) != 0 ||
         ((d->flags & RVALUE_FLAG_ENUMERABLE) != 0 && (current.flags & RVALUE_FLAG_ENUMERABLE) == 0)))
        return Reject(throwOnReject);

    uint32_t flags = d->flags;
    const bool currentAccessor = JS_IsAccessorDescriptor(&current);
    const bool newAccessor = JS_IsAccessorDescriptor(d);
    if (currentAccessor && newAccessor) {
        // A property that cannot be reconfigured keeps its getter and setter:
        // only a definition naming the same two functions is accepted.
        if (!configurable && (AccessorSlot(d, 0) != AccessorSlot(&current, 0) ||
                              AccessorSlot(d, 1) != AccessorSlot(&current, 1)))
            return Reject(throwOnReject);
    } else if (currentAccessor != newAccessor) {
        if (!configurable) return Reject(throwOnReject);
        flags = d->flags & (current.flags | ~uint32_t{RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE});
    } else if (!configurable && (current.flags & RVALUE_FLAG_WRITABLE) == 0) {
        if ((d->flags & RVALUE_FLAG_WRITABLE) != 0 || d->Kind() != current.Kind() ||
            !SameStoredValue(d, &current))
            return Reject(throwOnReject);
    }

    if (RValue* slot = PeekNamed(object, name); slot != nullptr && slot->Kind() != VALUE_UNSET) {
        StoreDescriptor(slot, d, flags);
    } else {
        object->Add(name, *d, flags);
    }
    return JS_DEFINE_DONE;
}

int JS_DefineOwnProperty(ZQObjectBase* object, const char* name, RValue* d, bool throwOnReject) {
    int steps = 0;
    for (ZQObjectBase* o = object; o != nullptr && steps < kMaxChainLength; o = o->m_pPrototype, ++steps) {
        if (o->m_pfnDefineOwnProperty != nullptr)
            return reinterpret_cast<JS_DefineOwnPropertyOp>(o->m_pfnDefineOwnProperty)(object, name, d,
                                                                                       throwOnReject);
    }
    return JS_DefineOwnProperty_Internal(object, name, d, throwOnReject);
}

int JS_DefineOwnPropertyRV(ZQObjectBase* object, const RValue* nameValue, RValue* d, bool throwOnReject) {
    const char* name = nameValue->Kind() == VALUE_STRING && nameValue->pRefString != nullptr
                           ? nameValue->pRefString->Get()
                           : nullptr;
    return JS_DefineOwnProperty(object, name != nullptr ? name : "", d, throwOnReject);
}

// ---------------------------------------------------------------------------
// Deletion.

void JS_DeleteProperty(ZQObjectBase* object, RValue* result, const char* name, bool strict) {
    FREE_RValue(result);
    *result = BoolValue(false, 0);
    int32_t index = 0;
    if (JS_NameIsIndex(name, &index, false) && (HasClass(object, "Array") || HasClass(object, "Arguments"))) {
        ZQObjectBase* store = ElementStore(object);
        if (store != nullptr && index < store->m_slotCount) {
            RValue* element = store->GetSlotValue(index);
            FREE_RValue(element); // undefined, attribute bits 0
            result->val = 1.0;
        }
        return;
    }
    RValue* slot = PeekNamed(object, name);
    if (slot == nullptr || slot->Kind() == VALUE_UNSET) {
        result->val = 1.0;
        return;
    }
    if ((slot->flags & RVALUE_FLAG_CONFIGURABLE) != 0) {
        FREE_RValue(slot);
        slot->kind = VALUE_UNSET;
        result->val = 1.0;
        return;
    }
    if (strict) JSThrowTypeError("Trying to delete a non-configurable variable in a strict mode script.");
}

bool JS_Object_Delete(ZQObjectBase* object, const char* name, bool throwOnFail) {
    RValue own;
    JS_GetOwnProperty(object, &own, name);
    if (own.Kind() == VALUE_UNDEFINED) return true;
    const bool configurable = (own.flags & RVALUE_FLAG_CONFIGURABLE) != 0;
    if (!configurable && throwOnFail) JSThrowTypeError("NoMessage");
    return configurable;
}

// ---------------------------------------------------------------------------
// Descriptor conversion.

namespace {

// One accessor field of ToPropertyDescriptor: "get" goes to slot 0, "set" to
// slot 1 of the accessor object `out` holds (made on first need).
bool TakeAccessorField(RValue* out, const RValue& field, int slot, bool hasData) {
    bool callable = false;
    if (field.Kind() == VALUE_UNDEFINED) {
        callable = true;
    } else if (field.Kind() == VALUE_OBJECT || F_JS_IsPrimitive(field)) {
        callable = JS_IsCallable(field);
    } else {
        ZQError("unhandled type for JS_IsCallable %d", static_cast<int>(field.Kind()));
        return false;
    }
    if (!callable || hasData) return false;
    if (!JS_IsAccessorDescriptor(out)) {
        ZQObjectBase* accessor = JS_NewAccessorObject();
        if (accessor == nullptr) return false;
        const uint32_t flags = out->flags;
        FREE_RValue(out);
        *out = ObjectValue(accessor, flags);
    }
    RValue* target = out->pObj->GetSlotValue(slot);
    target->pObj = field.Kind() == VALUE_OBJECT ? field.pObj : nullptr;
    target->flags = 0;
    target->kind = VALUE_ACCESSOR;
    DeterminePotentialRoot(out->pObj, target->pObj);
    return true;
}

} // namespace

int F_JS_ToPropertyDescriptor(RValue* out, const RValue* value) {
    if (value->Kind() != VALUE_OBJECT || value->pObj == nullptr) return JS_CONVERT_FAILED;
    ZQObjectBase* object = value->pObj;
    FREE_RValue(out); // undefined, attribute bits 0
    bool hasData = false;
    RValue field;
    WalkChain(object, &field, "value");
    if (field.Kind() != VALUE_UNSET) {
        COPY_RValue(out, &field);
        out->flags = 0;
        hasData = true;
    }
    struct Bit {
        const char* name;
        uint32_t bit;
    };
    static const Bit kBits[] = {{"enumerable", RVALUE_FLAG_ENUMERABLE},
                                {"configurable", RVALUE_FLAG_CONFIGURABLE},
                                {"writable", RVALUE_FLAG_WRITABLE}};
    for (const Bit& b : kBits) {
        WalkChain(object, &field, b.name);
        if (field.Kind() == VALUE_UNSET) continue;
        if (JS_ToBoolean(field)) out->flags |= b.bit;
        if (b.bit == RVALUE_FLAG_WRITABLE) hasData = true;
    }
    WalkChain(object, &field, "get");
    if (field.Kind() != VALUE_UNSET && !TakeAccessorField(out, field, 0, hasData)) return JS_CONVERT_FAILED;
    WalkChain(object, &field, "set");
    if (field.Kind() != VALUE_UNSET && !TakeAccessorField(out, field, 1, hasData)) return JS_CONVERT_FAILED;
    return JS_CONVERT_DONE;
}

void F_JS_FromPropertyDescriptor(RValue* out, const RValue* d) {
    FREE_RValue(out);
    if (d->kind == VALUE_UNSET || d->kind == VALUE_UNDEFINED) return;
    ZQObjectBase* object = JS_NewPlainObject();
    if (object == nullptr) return;
    *out = ObjectValue(object);
    const uint32_t all = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
    auto define = [object](const char* name, RValue v) { JS_DefineOwnProperty(object, name, &v, false); };
    if (JS_IsAccessorDescriptor(d)) {
        define("get", ObjectValue(AccessorSlot(d, 0), all));
        define("set", ObjectValue(AccessorSlot(d, 1), all));
    } else {
        RValue value;
        RValue_CopyBits(&value, d);
        value.flags = d->flags | all;
        define("value", value);
        define("writable", BoolValue((d->flags & RVALUE_FLAG_WRITABLE) != 0, all));
    }
    define("enumerable", BoolValue((d->flags & RVALUE_FLAG_ENUMERABLE) != 0, all));
    define("configurable", BoolValue((d->flags & RVALUE_FLAG_CONFIGURABLE) != 0, all));
}

bool JS_SameValue(const RValue* a, const RValue* b) {
    if (a->Kind() != b->Kind()) return false;
    switch (a->Kind()) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64: return NumberOf(a) == NumberOf(b);
        case VALUE_STRING: return SameText(a, b);
        case VALUE_UNDEFINED:
        case VALUE_NULL: return true;
        case VALUE_OBJECT: return a->pObj == b->pObj;
        default: return false;
    }
}
