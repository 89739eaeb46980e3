// Array.prototype's access and reshaping methods: toString, join,
// toLocaleString, concat, pop, push, reverse, shift, unshift, slice, splice,
// indexOf and lastIndexOf.
//
// Most go through Get, Put, Delete and HasProperty with index names written
// "%u", so they work on any object and see accessors and prototypes; unshift,
// indexOf and lastIndexOf work on the element store itself. Every step that
// can run script code (a getter, a toString) is followed by a check of the
// pending exception: the method then returns at once, the array keeping what
// was done before.
#include "vm/objects/array_methods.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/error.h"
#include "core/values/arguments.h"
#include "core/values/collector.h"
#include "core/values/js_convert.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "core/values/variable_slot_hooks.h"
#include "vm/calls.h"
#include "vm/exceptions.h"
#include "vm/objects/array_object.h"
#include "vm/objects/conversions.h"
#include "vm/objects/properties.h"
#include "vm/objects/standard_objects.h"

namespace {

const JS_MethodRow kPrototypeMethods[] = {
    {"toString", JS_Array_prototype_toString, 0, JS_ATTR_METHOD},
    {"toLocaleString", JS_Array_prototype_toLocaleString, 0, JS_ATTR_METHOD},
    {"concat", JS_Array_prototype_concat, 1, JS_ATTR_METHOD},
    {"join", JS_Array_prototype_join, 0, JS_ATTR_METHOD},
    {"pop", JS_Array_prototype_pop, 0, JS_ATTR_METHOD},
    {"push", JS_Array_prototype_push, 1, JS_ATTR_METHOD},
    {"reverse", JS_Array_prototype_reverse, 0, JS_ATTR_METHOD},
    {"shift", JS_Array_prototype_shift, 0, JS_ATTR_METHOD},
    {"slice", JS_Array_prototype_slice, 2, JS_ATTR_METHOD},
    {"sort", JS_Array_prototype_sort, 1, JS_ATTR_METHOD},
    {"splice", JS_Array_prototype_splice, 2, JS_ATTR_METHOD},
    {"unshift", JS_Array_prototype_unshift, 1, JS_ATTR_METHOD},
    {"indexOf", JS_Array_prototype_indexOf, 1, JS_ATTR_METHOD},
    {"lastIndexOf", JS_Array_prototype_lastIndexOf, 1, JS_ATTR_METHOD},
    {"every", JS_Array_prototype_every, 1, JS_ATTR_METHOD},
    {"some", JS_Array_prototype_some, 1, JS_ATTR_METHOD},
    {"forEach", JS_Array_prototype_forEach, 1, JS_ATTR_METHOD},
    {"map", JS_Array_prototype_map, 1, JS_ATTR_METHOD},
    {"filter", JS_Array_prototype_filter, 1, JS_ATTR_METHOD},
    {"reduce", JS_Array_prototype_reduce, 1, JS_ATTR_METHOD},
    {"reduceRight", JS_Array_prototype_reduceRight, 1, JS_ATTR_METHOD},
};

const JS_MethodRow kConstructorMethods[] = {
    {"isArray", F_JS_Array_isArray, 0, JS_ATTR_NONE},
};

} // namespace

std::span<const JS_MethodRow> JS_ArrayPrototypeMethods() {
    return kPrototypeMethods;
}

std::span<const JS_MethodRow> JS_ArrayConstructorMethods() {
    return kConstructorMethods;
}

bool JS_ArrayArgumentIsCallable(const RValue& v) {
    switch (v.Kind()) {
        case VALUE_OBJECT: return v.pObj != nullptr && JS_IsCallable_Object(v.pObj);
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_UNDEFINED:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_NULL:
        case VALUE_BOOL:
        case VALUE_UNSET: return false;
        default: ZQError("unhandled type for JS_IsCallable %d", static_cast<int>(v.Kind())); return false;
    }
}

namespace {

constexpr uint32_t kLiteralFlags = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;

RValue Unset() {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNSET;
    return v;
}

ZQObjectBase* This(CInstance* self) {
    return reinterpret_cast<ZQObjectBase*>(self);
}

bool Pending() {
    return g_fDoExceptionUnwind;
}

// An element's property name.
struct IndexName {
    char text[16];
    // Written out by hand: a formatted print was most of a push.
    explicit IndexName(uint32_t index) {
        char digits[10];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + index % 10);
            index /= 10;
        } while (index != 0);
        for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
        text[n] = '\0';
    }
};

// A value that releases itself.
struct Held {
    RValue v = Unset();
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { FREE_RValue(&v); }
};

void SetResultObject(RValue& result, ZQObjectBase* object) {
    FREE_RValue(&result);
    if (object == nullptr) return;
    result.pObj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

void SetResultReal(RValue& result, double d) {
    FREE_RValue(&result);
    result = RValue_Real(d);
}

// The element store of an Array whose "length" is still the accessor every
// Array is made with (its getter and setter are the store's own), or null.
// For such an array, reading "length" and putting the length it already has
// are the store's length and nothing: the methods skip the accessor calls.
ZQObjectBase* PlainArrayStore(ZQObjectBase* object) {
    if (!JS_IsArrayObject(object) || g_variableSlotHooks.findSlot == nullptr) return nullptr;
    const int slot = g_variableSlotHooks.findSlot(object, "length");
    RValue* length = slot < 0 ? nullptr
                     : object->m_slots != nullptr
                         ? (slot < object->m_slotCount ? &object->m_slots[slot] : nullptr)
                         : (object->m_pVarMap != nullptr && object->m_pVarMap->Find(slot) != nullptr
                                ? *object->m_pVarMap->Find(slot)
                                : nullptr);
    if (length == nullptr || !JS_IsAccessorDescriptor(length)) return nullptr;
    ZQObjectBase* accessor = length->pObj;
    RValue* getter =
        accessor->m_slots == nullptr && accessor->m_pVarMap == nullptr ? nullptr : accessor->GetSlotValue(0);
    RValue* setter = getter != nullptr ? accessor->GetSlotValue(1) : nullptr;
    auto native = [](const RValue* v) -> TObjectRoutine {
        if (v == nullptr || v->Kind() != VALUE_ACCESSOR || v->pObj == nullptr ||
            v->pObj->m_kind != OBJECT_KIND_SCRIPTREF)
            return nullptr;
        return static_cast<CScriptRef*>(v->pObj)->m_callCpp;
    };
    if (native(getter) != F_JS_Array_getLength || native(setter) != F_JS_Array_setLength) return nullptr;
    return JS_Array_Store(object);
}

// True when no object on the prototype chain can have a property of the
// name: each answers its own properties the ordinary way and the name has
// no variable slot at all. A Put of the name on an Array then only defines
// the element.
bool ChainLacks(ZQObjectBase* object, const char* name) {
    if (g_variableSlotHooks.findSlot == nullptr || g_variableSlotHooks.findSlot(object, name) >= 0)
        return false;
    int steps = 0;
    for (ZQObjectBase* o = object->m_pPrototype; o != nullptr; o = o->m_pPrototype) {
        if (++steps > 64) return false;
        if (o->m_pfnGetOwnProperty != nullptr &&
            o->m_pfnGetOwnProperty != reinterpret_cast<void*>(&JS_DefaultGetOwnProperty))
            return false;
    }
    return true;
}

// Get(this, "length") through the unsigned 32-bit argument getter. False
// when a getter threw.
bool ReadLength(ZQObjectBase* object, uint32_t* length) {
    if (ZQObjectBase* store = PlainArrayStore(object)) {
        *length = JS_Array_Length(store);
        return true;
    }
    Held value;
    if (F_JS_Object_Get(object, &value.v, "length") != JS_CONVERT_DONE) return false;
    *length = value.v.Kind() == VALUE_UNSET ? 0 : ZQGetUint32(&value.v, 0);
    return !Pending();
}

// Get(this, index): an Array's present element comes straight from its
// store (what the chain walk would find first); anything else by name.
bool GetElement(ZQObjectBase* object, uint32_t index, RValue* out) {
    if (JS_IsArrayObject(object)) {
        ZQObjectBase* store = JS_Array_Store(object);
        if (store != nullptr && index < JS_Array_Length(store)) {
            const RValue* slot = &store->m_slots[index];
            if (slot->Kind() != VALUE_UNSET && !JS_IsAccessorDescriptor(slot)) {
                FREE_RValue(out);
                COPY_RValue(out, slot);
                return true;
            }
        }
    }
    IndexName name(index);
    return F_JS_Object_Get(object, out, name.text) == JS_CONVERT_DONE && !Pending();
}

bool PutName(ZQObjectBase* object, const char* name, RValue* value) {
    JS_Object_Put(object, value, name, true);
    return !Pending();
}

// `direct`, when given, is cleared when the put went another way than
// straight into the element store (a way that may run script code).
bool PutElement(ZQObjectBase* object, uint32_t index, RValue* value, bool* direct = nullptr) {
    IndexName name(index);
    if (JS_IsArrayObject(object) &&
        object->m_pfnDefineOwnProperty == reinterpret_cast<void*>(&JS_Array_DefineOwnProperty)) {
        // What [[Put]] comes to on an Array: a present element that is data
        // is overwritten in place; a hole or an index past the end is
        // defined, unless the prototype chain might hold the name.
        ZQObjectBase* store = JS_Array_Store(object);
        if (store != nullptr) {
            const RValue* slot = index < JS_Array_Length(store) ? &store->m_slots[index] : nullptr;
            const bool present = slot != nullptr && slot->Kind() != VALUE_UNSET;
            if ((present && !JS_IsAccessorDescriptor(slot) && (slot->flags & RVALUE_FLAG_WRITABLE) != 0) ||
                (!present && object->IsExtensible() && ChainLacks(object, name.text)))
                return SetArrayEntry(store, index, value);
        }
    }
    if (direct != nullptr) *direct = false;
    return PutName(object, name.text, value);
}

bool PutLength(ZQObjectBase* object, double length) {
    if (ZQObjectBase* store = PlainArrayStore(object); store != nullptr && length == JS_Array_Length(store))
        return true; // the setter would change nothing
    RValue value = RValue_Real(length);
    return PutName(object, "length", &value);
}

bool DeleteElement(ZQObjectBase* object, uint32_t index) {
    IndexName name(index);
    Held result;
    auto op = reinterpret_cast<JS_DeletePropertyOp>(object->m_pfnDeleteProperty);
    if (op == nullptr) op = &JS_DeleteProperty;
    op(object, &result.v, name.text, true);
    return !Pending();
}

bool HasElement(ZQObjectBase* object, uint32_t index) {
    IndexName name(index);
    return JS_HasProperty(object, name.text);
}

// ToString of a value into `text`; the status of the conversion.
int AppendText(std::string& text, const RValue& v) {
    if (v.Kind() == VALUE_STRING) {
        if (v.pRefString != nullptr && v.pRefString->Get() != nullptr) text += v.pRefString->Get();
        return JS_CONVERT_DONE;
    }
    RValue converted = Unset();
    const int status = F_JS_ToString(converted, v);
    if (status == JS_CONVERT_DONE && converted.Kind() == VALUE_STRING && converted.pRefString != nullptr &&
        converted.pRefString->Get() != nullptr)
        text += converted.pRefString->Get();
    FREE_RValue(&converted);
    return status;
}

void SetResultText(RValue& result, const std::string& text) {
    FREE_RValue(&result);
    ZQSetStringBytes(&result, text.data(), text.size());
}

// A conversion that failed: status 1 throws the message, status 2 leaves
// the pending exception. True when the method must return.
bool ConversionFailed(int status, const char* message) {
    if (status == JS_CONVERT_FAILED) {
        JSThrowTypeError(message);
        return true;
    }
    return status != JS_CONVERT_DONE || Pending();
}

// The separator of join and toLocaleString; false when the method ends.
bool Separator(int argc, RValue* args, std::string* separator) {
    if (argc < 1) {
        *separator = ",";
        return true;
    }
    return !ConversionFailed(AppendText(*separator, args[0]),
                             "Array.join : toString on seperator caused exception");
}

// join's loop and toLocaleString's, which differ only in how an element
// becomes text.
template <typename ElementText>
void JoinElements(RValue& result, ZQObjectBase* object, const std::string& separator,
                  ElementText elementText) {
    uint32_t length = 0;
    if (!ReadLength(object, &length)) return;
    std::string text;
    bool previousAbsent = false;
    Held element;
    for (uint32_t k = 0; k < length; ++k) {
        if (k > 0 && !previousAbsent) text += separator;
        if (!GetElement(object, k, &element.v)) return;
        const uint32_t kind = element.v.Kind();
        previousAbsent = kind == VALUE_UNSET;
        if (kind == VALUE_UNSET || kind == VALUE_UNDEFINED || kind == VALUE_NULL) continue;
        if (!elementText(text, element.v)) return;
    }
    SetResultText(result, text);
}

// Object.prototype.toString's answer for an object without a callable join.
void ObjectText(RValue& result, ZQObjectBase* object) {
    std::string text = "[object ";
    text += object->m_className != nullptr ? object->m_className : "Object";
    text += "]";
    SetResultText(result, text);
}

// The start or end argument of slice and splice: relative to the end when
// negative, clamped to [0, length].
uint32_t RelativeIndex(int32_t value, uint32_t length) {
    if (value < 0) {
        const int64_t fromEnd = static_cast<int64_t>(length) + value;
        return fromEnd < 0 ? 0 : static_cast<uint32_t>(fromEnd);
    }
    return static_cast<uint32_t>(value) > length ? length : static_cast<uint32_t>(value);
}

// Defines element `index` of a new array with the literal's attributes,
// leaving the indices skipped before it absent: the elements slice and
// splice copy keep their holes.
bool DefineKeepingHoles(ZQObjectBase* array, uint32_t index, RValue* value) {
    ZQObjectBase* store = JS_Array_Store(array);
    if (store == nullptr) return false;
    const uint32_t length = JS_Array_Length(store);
    if (!SetArrayEntryWithFlags(store, index, value, kLiteralFlags)) return false;
    for (uint32_t k = length; k < index; ++k) store->m_slots[k].kind = VALUE_UNSET;
    return true;
}

bool SameNumber(double a, double b) {
    return a == b; // NaN never equals anything
}

// indexOf's strict match: the same kind, then equal by that kind; kinds the
// script never compares (arrays, pointers, integers, vectors) never match.
bool StrictMatch(const RValue& element, const RValue& search) {
    if (element.Kind() != search.Kind()) return false;
    switch (search.Kind()) {
        case VALUE_NULL:
        case VALUE_UNDEFINED: return true;
        case VALUE_REAL:
        case VALUE_BOOL: return SameNumber(element.val, search.val);
        case VALUE_STRING: {
            const char* a = element.pRefString != nullptr ? element.pRefString->Get() : nullptr;
            const char* b = search.pRefString != nullptr ? search.pRefString->Get() : nullptr;
            return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
        }
        case VALUE_OBJECT: return element.pObj == search.pObj;
        default: return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Text.

BUILTIN(JS_Array_prototype_toString) {
    (void)other;
    (void)argc;
    (void)args;
    ZQObjectBase* object = This(self);
    if (object == nullptr) return JSThrowTypeError("NoMessage");
    Held join;
    if (F_JS_Object_Get(object, &join.v, "join") != JS_CONVERT_DONE) return;
    if (JS_ArrayArgumentIsCallable(join.v)) {
        Call_RValue(object, &result, &join.v, 0, nullptr);
        return;
    }
    ObjectText(result, object);
}

BUILTIN(JS_Array_prototype_join) {
    (void)other;
    ZQObjectBase* object = This(self);
    if (object == nullptr) return JSThrowTypeError("NoMessage");
    std::string separator;
    if (!Separator(argc, args, &separator)) return;
    JoinElements(result, object, separator, [](std::string& text, const RValue& e) {
        return !ConversionFailed(AppendText(text, e), "Array.join : toString on element caused exception");
    });
}

BUILTIN(JS_Array_prototype_toLocaleString) {
    (void)other;
    ZQObjectBase* object = This(self);
    if (object == nullptr) return JSThrowTypeError("NoMessage");
    std::string separator;
    if (!Separator(argc, args, &separator)) return;
    JoinElements(result, object, separator, [](std::string& text, const RValue& e) {
        Held converted;
        if (ConversionFailed(F_JS_ToObject(converted.v, e),
                             "Array.toLocaleString : toString on element caused exception"))
            return false;
        if (converted.v.Kind() != VALUE_OBJECT) return true;
        Held method;
        if (F_JS_Object_Get(converted.v.pObj, &method.v, "toLocaleString") != JS_CONVERT_DONE) return false;
        if (!JS_ArrayArgumentIsCallable(method.v)) return true;
        Held called;
        Call_RValue(converted.v.pObj, &called.v, &method.v, 0, nullptr);
        if (Pending()) return false;
        return !ConversionFailed(AppendText(text, called.v),
                                 "Array.toLocaleString : toString on element caused exception");
    });
}

// ---------------------------------------------------------------------------
// Copies.

BUILTIN(JS_Array_prototype_concat) {
    (void)other;
    ZQObjectBase* object = This(self);
    if (object == nullptr) return JSThrowTypeError("NoMessage");
    ZQObjectBase* array = JS_Array_New(0);
    if (array == nullptr) return;
    ZQObjectBase* target = JS_Array_Store(array);
    SetResultObject(result, array); // the result holds the new array while script code may run
    for (int i = -1; i < argc; ++i) {
        RValue item;
        if (i < 0) {
            item.pObj = object;
            item.flags = 0;
            item.kind = VALUE_OBJECT;
        } else {
            RValue_CopyBits(&item, &args[i]);
        }
        if (item.Kind() == VALUE_OBJECT && JS_IsArrayObject(item.pObj)) {
            ZQObjectBase* source = JS_Array_Store(item.pObj);
            // Re-read the length each step: the source may be the result.
            for (uint32_t k = 0; source != nullptr && k < JS_Array_Length(source); ++k) {
                if (source->m_slots[k].Kind() == VALUE_UNSET) continue;
                if (!SetArrayEntry(target, JS_Array_Length(target), &source->m_slots[k])) return;
            }
            continue;
        }
        std::string text;
        if (ConversionFailed(AppendText(text, item), "Array.concat : toString on element caused exception"))
            return;
        RValue value = RValue_Undefined();
        ZQSetStringBytes(&value, text.data(), text.size());
        const bool stored = SetArrayEntry(target, JS_Array_Length(target), &value);
        FREE_RValue(&value);
        if (!stored) return;
    }
}

namespace {

// The start of slice and splice: this, a new empty Array as the result (held
// there while script code may run), the length and the relative start.
// False when the method must return.
bool BeginCopy(RValue& result, CInstance* self, int argc, RValue* args, ZQObjectBase** object,
               ZQObjectBase** array, uint32_t* length, uint32_t* start) {
    *object = This(self);
    if (*object == nullptr) {
        JSThrowTypeError("NoMessage");
        return false;
    }
    *array = JS_Array_New(0);
    if (*array == nullptr) return false;
    SetResultObject(result, *array);
    if (!ReadLength(*object, length)) return false;
    *start = argc >= 1 ? RelativeIndex(ZQGetInt32(args, 0), *length) : 0;
    return true;
}

} // namespace

BUILTIN(JS_Array_prototype_slice) {
    (void)other;
    ZQObjectBase* object = nullptr;
    ZQObjectBase* array = nullptr;
    uint32_t length = 0;
    uint32_t start = 0;
    if (!BeginCopy(result, self, argc, args, &object, &array, &length, &start)) return;
    const uint32_t end = argc >= 2 ? RelativeIndex(ZQGetInt32(args, 1), length) : length;
    Held element;
    for (uint32_t k = start; k < end; ++k) {
        if (!HasElement(object, k)) continue;
        if (!GetElement(object, k, &element.v)) return;
        if (!DefineKeepingHoles(array, k - start, &element.v)) return;
    }
}

BUILTIN(JS_Array_prototype_splice) {
    (void)other;
    ZQObjectBase* object = nullptr;
    ZQObjectBase* array = nullptr;
    uint32_t length = 0;
    uint32_t start = 0;
    if (!BeginCopy(result, self, argc, args, &object, &array, &length, &start)) return;
    int32_t requested = argc >= 2 ? ZQGetInt32(args, 1) : 0;
    if (requested < 0) requested = 0;
    const uint32_t deleteCount =
        static_cast<uint32_t>(requested) > length - start ? length - start : static_cast<uint32_t>(requested);
    const uint32_t itemCount = argc > 2 ? static_cast<uint32_t>(argc - 2) : 0;
    Held element;
    for (uint32_t k = 0; k < deleteCount; ++k) {
        if (!HasElement(object, start + k)) continue;
        if (!GetElement(object, start + k, &element.v)) return;
        if (!DefineKeepingHoles(array, k, &element.v)) return;
    }
    // Moves the element at `from` to `to`, or deletes `to` when `from` is absent.
    auto move = [&](uint32_t from, uint32_t to) {
        if (HasElement(object, from)) {
            if (!GetElement(object, from, &element.v)) return false;
            return PutElement(object, to, &element.v);
        }
        return DeleteElement(object, to);
    };
    if (itemCount < deleteCount) {
        for (uint32_t k = start; k < length - deleteCount; ++k)
            if (!move(k + deleteCount, k + itemCount)) return;
        for (uint32_t k = length; k > length - deleteCount + itemCount; --k)
            if (!DeleteElement(object, k - 1)) return;
    } else if (itemCount > deleteCount) {
        if (static_cast<uint64_t>(length) - deleteCount + itemCount > JS_ARRAY_MAX_LENGTH)
            return JSThrowRangeError("Invalid array length");
        for (uint32_t k = length - deleteCount; k > start; --k)
            if (!move(k + deleteCount - 1, k + itemCount - 1)) return;
    }
    for (uint32_t i = 0; i < itemCount; ++i)
        if (!PutElement(object, start + i, &args[2 + i])) return;
    PutLength(object, static_cast<double>(length) - deleteCount + itemCount);
}

// ---------------------------------------------------------------------------
// Ends of the array.

BUILTIN(JS_Array_prototype_pop) {
    (void)other;
    (void)argc;
    (void)args;
    ZQObjectBase* object = This(self);
    if (object == nullptr) return JSThrowTypeError("NoMessage");
    uint32_t length = 0;
    if (!ReadLength(object, &length)) return;
    FREE_RValue(&result);
    if (length == 0) return;
    if (!GetElement(object, length - 1, &result)) return;
    if (!DeleteElement(object, length - 1)) return;
    PutLength(object, length - 1);
}

BUILTIN(JS_Array_prototype_push) {
    (void)other;
    ZQObjectBase* object = This(self);
    if (object == nullptr) return JSThrowTypeError("NoMessage");
    // An Array whose length is its store's, every element put straight
    // into the store (nothing else ran), needs no length put: the store's
    // length is the new one. The length is read once, from the store when
    // there is one, and put only when the store's is not the new one.
    ZQObjectBase* plain = PlainArrayStore(object);
    uint32_t length = 0;
    if (plain != nullptr)
        length = JS_Array_Length(plain);
    else if (!ReadLength(object, &length))
        return;
    bool direct = plain != nullptr;
    uint64_t next = length;
    for (int i = 0; i < argc; ++i, ++next) {
        if (next >= JS_ARRAY_MAX_LENGTH) return JSThrowRangeError("Invalid array length");
        if (!PutElement(object, static_cast<uint32_t>(next), &args[i], &direct)) return;
    }
    ZQObjectBase* store = direct ? JS_Array_Store(object) : nullptr;
    if ((store == nullptr || JS_Array_Length(store) != next) && !PutLength(object, static_cast<double>(next)))
        return;
    SetResultReal(result, static_cast<double>(next));
}

BUILTIN(JS_Array_prototype_shift) {
    (void)other;
    (void)argc;
    (void)args;
    ZQObjectBase* object = This(self);
    if (object == nullptr) return JSThrowTypeError("NoMessage");
    uint32_t length = 0;
    if (!ReadLength(object, &length)) return;
    FREE_RValue(&result);
    if (length == 0) {
        PutLength(object, 0);
        return;
    }
    if (!GetElement(object, 0, &result)) return;
    Held element;
    for (uint32_t k = 1; k < length; ++k) {
        if (HasElement(object, k)) {
            if (!GetElement(object, k, &element.v) || !PutElement(object, k - 1, &element.v)) return;
        } else if (!DeleteElement(object, k - 1)) {
            return;
        }
    }
    if (!DeleteElement(object, length - 1)) return;
    PutLength(object, length - 1);
}

BUILTIN(JS_Array_prototype_unshift) {
    (void)other;
    ZQObjectBase* object = This(self);
    ZQObjectBase* store = JS_IsArrayObject(object) ? JS_Array_Store(object) : nullptr;
    if (store == nullptr) return JSThrowTypeError("NoMessage");
    const uint32_t length = JS_Array_Length(store);
    const uint32_t count = argc > 0 ? static_cast<uint32_t>(argc) : 0;
    if (static_cast<uint64_t>(length) + count > JS_ARRAY_MAX_LENGTH)
        return JSThrowRangeError("Invalid array length");
    if (count > 0) {
        ContextStackScope context(store);
        // Setting the length past the end makes room (undefined slots), then
        // the elements move up unchanged and the items fill the gap.
        const uint32_t total = length + count;
        RValue last = RValue_Undefined();
        if (!SetArrayEntry(store, total - 1, &last)) return;
        RValue* slots = store->m_slots;
        std::memmove(static_cast<void*>(slots + count), slots, sizeof(RValue) * length);
        for (uint32_t k = count; k < total; ++k) // arrays that moved keep their owner
            if (slots[k].Kind() == VALUE_ARRAY && slots[k].pRefArray != nullptr &&
                slots[k].pRefArray->m_Owner == &slots[k - count])
                slots[k].pRefArray->m_Owner = &slots[k];
        for (uint32_t k = 0; k < count; ++k) {
            COPY_RValue(&slots[k], &args[k]);
            slots[k].flags = RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
            if (slots[k].Kind() == VALUE_OBJECT) DeterminePotentialRoot(store, slots[k].pObj);
        }
    }
    SetResultReal(result, static_cast<double>(length) + count);
}

BUILTIN(JS_Array_prototype_reverse) {
    (void)other;
    (void)argc;
    (void)args;
    ZQObjectBase* object = This(self);
    if (object == nullptr) return JSThrowTypeError("NoMessage");
    uint32_t length = 0;
    if (!ReadLength(object, &length)) return;
    Held lowerValue;
    Held upperValue;
    for (uint32_t lower = 0; lower < length / 2; ++lower) {
        const uint32_t upper = length - 1 - lower;
        if (!GetElement(object, lower, &lowerValue.v) || !GetElement(object, upper, &upperValue.v)) return;
        const bool lowerExists = HasElement(object, lower);
        const bool upperExists = HasElement(object, upper);
        bool ok = true;
        if (lowerExists && upperExists) {
            ok = PutElement(object, lower, &upperValue.v) && PutElement(object, upper, &lowerValue.v);
        } else if (upperExists) {
            ok = PutElement(object, lower, &upperValue.v) && DeleteElement(object, upper);
        } else if (lowerExists) {
            ok = PutElement(object, upper, &lowerValue.v) && DeleteElement(object, lower);
        }
        if (!ok) return;
    }
    SetResultObject(result, object);
}

// ---------------------------------------------------------------------------
// Searches.

BUILTIN(JS_Array_prototype_indexOf) {
    (void)other;
    ZQObjectBase* object = This(self);
    ZQObjectBase* store = JS_IsArrayObject(object) ? JS_Array_Store(object) : nullptr;
    SetResultReal(result, -1);
    if (store == nullptr) return;
    const uint32_t length = JS_Array_Length(store);
    if (length == 0) return;
    const RValue search = argc >= 1 ? args[0] : RValue_Undefined();
    const uint32_t from = argc >= 2 ? static_cast<uint32_t>(ZQGetInt32(args, 1)) : 0;
    for (uint32_t k = from; k < length; ++k)
        if (StrictMatch(store->m_slots[k], search)) return SetResultReal(result, k);
}

BUILTIN(JS_Array_prototype_lastIndexOf) {
    (void)other;
    ZQObjectBase* object = This(self);
    ZQObjectBase* store = JS_IsArrayObject(object) ? JS_Array_Store(object) : nullptr;
    SetResultReal(result, -1);
    if (store == nullptr) return;
    const uint32_t length = JS_Array_Length(store);
    if (length == 0) return;
    const RValue search = argc >= 1 ? args[0] : RValue_Undefined();
    int64_t start = argc >= 2 ? ZQGetInt32(args, 1) : static_cast<int64_t>(length) - 1;
    if (start > static_cast<int64_t>(length) - 1) start = static_cast<int64_t>(length) - 1;
    for (int64_t k = start; k >= 0; --k)
        if (StrictMatch(store->m_slots[k], search)) return SetResultReal(result, static_cast<double>(k));
}
