// Script operators and wrapper constructors (see operators.h). Every error
// is thrown through the native throwers and the hook returns at once,
// leaving its result as the caller made it.
//
// What must stay true:
// - `new` never calls through a missing construct operation.
// - A String wrapper holds its text and its length only: its index
//   properties are served by the String objects' own-property operation, so
//   a long text costs no property (and no global name slot) per unit.
// - `new Array(n)` allocates an element store of n slots only up to
//   JS_ARRAY_MAX_PREALLOCATED; above it (and for any n that is not a valid
//   length) it throws RangeError "NoMessage".
#include "vm/objects/operators.h"

#include <cmath>
#include <cstring>

#include "core/values/arguments.h"
#include "core/values/collector.h"
#include "core/values/js_convert.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "core/values/variables.h"
#include "vm/exceptions.h"
#include "vm/objects/comparisons.h"
#include "vm/objects/conversions.h"
#include "vm/objects/properties.h"
#include "vm/objects/standard_objects.h"
#include "vm/objects/string_object.h"

namespace {

void SetObject(RValue& result, ZQObjectBase* object) {
    FREE_RValue(&result);
    result.pObj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

void SetString(RValue& result, const char* text) {
    FREE_RValue(&result);
    ZQCreateString(&result, text);
}

CInstance* AsInstance(ZQObjectBase* object) {
    return reinterpret_cast<CInstance*>(object);
}

// A plain object re-classed as a wrapper of the given class and prototype.
ZQObjectBase* NewWrapper(const char* className, ZQObjectBase* prototype) {
    ZQObjectBase* object = JS_NewPlainObject();
    if (object == nullptr) return nullptr;
    object->m_className = className;
    object->m_pPrototype = prototype;
    DeterminePotentialRoot(object, prototype);
    return object;
}

// The hidden object of wrappers and arrays: a fresh object whose
// `constructor` names its holder.
void SetConstructorHolder(ZQObjectBase* holder) {
    ZQObjectBase* inner = ZQObjectBase::Alloc(
        static_cast<uint32_t>(g_nInstanceVariables > 0 ? g_nInstanceVariables : 0), VALUE_UNSET, false);
    if (inner == nullptr) return;
    inner->m_pPrototype = g_ZQJSStandardBuiltInObjectPrototype;
    DeterminePotentialRoot(inner, inner->m_pPrototype);
    inner->Add("constructor", holder, JS_ATTR_METHOD);
    JS_SetHiddenObject(holder, OBJECT_HIDDEN_PROTOTYPE, inner);
}

size_t Utf16Units(const char* text) {
    // A byte below 0x80 is one character of one unit: the ASCII run that
    // starts most texts (often all of them) is counted without decoding.
    size_t units = 0;
    while (text[units] != '\0' && static_cast<unsigned char>(text[units]) < 0x80) ++units;
    for (CCodepointIterator_UTF8 reader(text + units); !reader.AtEnd();)
        units += reader.GetNext() > 0xFFFF ? 2 : 1;
    return units;
}

// The element store of an array or arguments object, or null.
ZQObjectBase* ElementStoreOf(ZQObjectBase* object) {
    return JS_HiddenObject(object, OBJECT_HIDDEN_ELEMENTS);
}

} // namespace

// ---------------------------------------------------------------------------
// The operator hooks.

BUILTIN(F_JSNew) {
    if (argc < 1 || args[0].Kind() != VALUE_OBJECT || args[0].pObj == nullptr) {
        if (argc >= 1 && args[0].Kind() == VALUE_UNSET)
            JSThrowReferenceError("Trying to find a constructor which does not exist");
        else
            JSThrowTypeError("Trying to construct something which isn't an object");
        return;
    }
    ZQObjectBase* object = args[0].pObj;
    // A callable without a construct operation (built-in methods, RegExp)
    // cannot be constructed either.
    if (object->m_kind != OBJECT_KIND_SCRIPTREF || static_cast<CScriptRef*>(object)->m_construct == nullptr) {
        JSThrowTypeError("Trying to construct something that isn't a function");
        return;
    }
    auto* function = static_cast<CScriptRef*>(object);
    // The constructor's own call gate, as a function value's native method
    // has: its getters read the arguments after the function (this call's
    // count, not new's), its texts go with it, and the function is the
    // collector's context.
    ZQNativeCall call(nullptr, args + 1, argc - 1, function);
    function->m_construct(result, AsInstance(function), other, argc - 1, args + 1);
}

BUILTIN(F_JSNewObject) {
    ZQObjectBase* object = JS_NewPlainObject();
    if (object == nullptr) return;
    ContextStackScope context(object);
    for (int i = 0; i + 1 < argc; i += 2) {
        if (args[i].Kind() != VALUE_STRING || args[i].pRefString == nullptr) continue;
        object->Add(args[i].pRefString->Get(), args[i + 1], JS_ATTR_ALL);
    }
    SetObject(result, object);
}

BUILTIN(F_JSNewProperty) {
    ZQObjectBase* accessor = JS_NewAccessorObject();
    if (accessor == nullptr) return;
    auto pointerOf = [&](int i) -> ZQObjectBase* {
        return i < argc && args[i].Kind() == VALUE_OBJECT ? args[i].pObj : nullptr;
    };
    const ZQObjectBase* parts[2] = {pointerOf(1), pointerOf(0)}; // getter, setter
    for (int slot = 0; slot < 2; ++slot) {
        RValue* cell = accessor->GetSlotValue(slot);
        cell->pObj = const_cast<ZQObjectBase*>(parts[slot]);
        cell->flags = 0;
        cell->kind = VALUE_ACCESSOR;
        DeterminePotentialRoot(accessor, cell->pObj);
    }
    SetObject(result, accessor);
}

BUILTIN(F_JSInstanceOf) {
    const RValue function = argc > 0 ? args[0] : RValue_Undefined();
    RValue value = argc > 1 ? args[1] : RValue_Undefined();
    if (value.Kind() == VALUE_UNSET) {
        JSThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (function.Kind() == VALUE_UNSET) {
        JSThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    FREE_RValue(&result);
    result.val = 0.0;
    result.kind = VALUE_BOOL;
    if (function.Kind() != VALUE_OBJECT) {
        JSThrowTypeError("Trying to look for instances of something which isn't an object");
        return;
    }
    if (function.pObj == nullptr) return;
    if (function.pObj->m_kind != OBJECT_KIND_SCRIPTREF) {
        JSThrowTypeError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    auto* callable = static_cast<CScriptRef*>(function.pObj);
    if (callable->m_hasInstance == nullptr) {
        JSThrowTypeError("Trying to find instances of something which isn't a function (1)");
        return;
    }
    const int found = callable->m_hasInstance(callable, &value);
    if (found == 2) {
        JSThrowTypeError("Left-hand side of instanceof is not an object");
        return;
    }
    result.val = found == 1 ? 1.0 : 0.0;
}

int HasInstance(ZQObjectBase* function, RValue* value) {
    if (value->Kind() != VALUE_OBJECT || value->pObj == nullptr) return 0;
    const ZQObjectBase* prototype = JS_HiddenObject(function, OBJECT_HIDDEN_PROTOTYPE);
    if (prototype == nullptr) return 2;
    for (const ZQObjectBase* o = value->pObj->m_pPrototype; o != nullptr; o = o->m_pPrototype)
        if (o == prototype) return 1;
    return 0;
}

BUILTIN(F_JSTypeof) {
    const RValue v = argc > 0 ? args[0] : RValue_Undefined();
    const char* text = "[[unknown]]";
    switch (v.Kind()) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64: text = "number"; break;
        case VALUE_STRING: text = "string"; break;
        case VALUE_OBJECT:
            text = v.pObj != nullptr && v.pObj->m_kind == OBJECT_KIND_SCRIPTREF ? "function" : "object";
            break;
        case VALUE_NULL: text = "object"; break;
        case VALUE_BOOL: text = "boolean"; break;
        case VALUE_UNDEFINED:
        case VALUE_UNSET: text = "undefined"; break;
        default: break;
    }
    SetString(result, text);
}

BUILTIN(F_JSThis) {
    SetObject(result, reinterpret_cast<ZQObjectBase*>(self));
}

BUILTIN(F_JSOther) {
    SetObject(result, reinterpret_cast<ZQObjectBase*>(other));
}

BUILTIN(F_JSGlobalScope) {
    SetObject(result, g_pScopeHead);
}

BUILTIN(F_JSNull) {
    FREE_RValue(&result);
    result.v64 = 0;
    result.kind = VALUE_NULL;
}

BUILTIN(F_JSDelete) {
    if (argc > 0) FREE_RValue(&args[0]);
    FREE_RValue(&result);
}

// ---------------------------------------------------------------------------
// Wrappers.

BUILTIN(F_JSBooleanConstruct) {
    const bool value = argc > 0 && JS_ToBoolean(args[0]);
    ZQObjectBase* wrapper = NewWrapper("Boolean", JS_Standard_Builtin_Boolean_Prototype);
    if (wrapper == nullptr) return;
    ContextStackScope context(wrapper);
    wrapper->Add("[[PrimitiveValue]]", value, JS_ATTR_NONE);
    SetConstructorHolder(wrapper);
    SetObject(result, wrapper);
}

BUILTIN(JS_Number_Constructor) {
    double value = 0.0;
    if (argc > 0) {
        RValue number = RValue_Undefined();
        if (F_JS_ToNumber(number, args[0]) == JS_CONVERT_DONE) value = REAL_RValue_Ex(&number);
        FREE_RValue(&number);
        if (g_fDoExceptionUnwind) return;
    }
    ZQObjectBase* wrapper = NewWrapper("Number", JS_Standard_Builtin_Number_Prototype);
    if (wrapper == nullptr) return;
    wrapper->Add("[[PrimitiveValue]]", value, JS_ATTR_NONE);
    SetObject(result, wrapper);
}

BUILTIN(JS_String) {
    RValue text = RValue_Undefined();
    if (argc > 0) {
        const int status = F_JS_ToString(text, args[0]);
        if (status == JS_CONVERT_EXCEPTION) {
            FREE_RValue(&text);
            return;
        }
        if (status != JS_CONVERT_DONE) {
            FREE_RValue(&text);
            JSThrowTypeError("Could not convert argument to a string in new String");
            return;
        }
    } else {
        ZQCreateString(&text, "");
    }
    ZQObjectBase* wrapper = NewWrapper("String", JS_Standard_Builtin_String_Prototype);
    if (wrapper == nullptr) {
        FREE_RValue(&text);
        return;
    }
    const char* chars = text.pRefString != nullptr ? text.pRefString->Get() : "";
    const double length = static_cast<double>(Utf16Units(chars != nullptr ? chars : ""));
    int primitiveSlot = -1, lengthSlot = -1;
    if (JS_StringObjectSlots(wrapper, &primitiveSlot, &lengthSlot)) {
        // The two properties stored in their slots, as the by-name adds
        // below would store them, in the same order (so enumeration lists
        // them as before), without looking their names up again.
        RValue* primitive = wrapper->GetSlotValue(primitiveSlot);
        FREE_RValue(primitive);
        COPY_RValue(primitive, &text);
        primitive->flags = JS_ATTR_NONE;
        RValue* units = wrapper->GetSlotValue(lengthSlot);
        FREE_RValue(units);
        *units = RValue_Real(length);
        units->flags = JS_ATTR_NONE;
    } else {
        wrapper->Add("[[PrimitiveValue]]", text, JS_ATTR_NONE);
        wrapper->Add("length", length, JS_ATTR_NONE);
    }
    wrapper->m_pfnGetOwnProperty = reinterpret_cast<void*>(&JS_String_GetOwnProperty);
    FREE_RValue(&text);
    SetObject(result, wrapper);
}

// ---------------------------------------------------------------------------
// Arrays.

void F_JSNewArray_NoArguments(RValue& result, CInstance* self, CInstance* other, int n) {
    (void)self;
    (void)other;
    ZQObjectBase* array = JS_NewPlainObject();
    if (array == nullptr) return;
    ContextStackScope context(array);
    array->m_className = "Array";
    array->m_pPrototype = JS_Standard_Builtin_Array_Prototype;
    DeterminePotentialRoot(array, array->m_pPrototype);
    array->m_pfnGetOwnProperty = reinterpret_cast<void*>(&JS_Array_GetOwnProperty);
    array->m_pfnDefineOwnProperty = reinterpret_cast<void*>(&JS_Array_DefineOwnProperty);
    ZQObjectBase* length = JS_SetupProperty(F_JS_Array_getLength, F_JS_Array_setLength);
    if (length != nullptr) array->Add("length", length, JS_ATTR_METHOD);
    ZQObjectBase* inner = JS_NewPlainObject();
    if (inner != nullptr) {
        inner->Add("constructor", array, JS_ATTR_METHOD);
        JS_SetHiddenObject(array, OBJECT_HIDDEN_PROTOTYPE, inner);
    }
    const uint32_t count = n > 0 ? static_cast<uint32_t>(n) : 0;
    ZQObjectBase* store = ZQObjectBase::Alloc(count, VALUE_UNSET, true);
    if (store != nullptr) JS_SetHiddenObject(array, OBJECT_HIDDEN_ELEMENTS, store);
    SetObject(result, array);
}

BUILTIN(F_JSArrayCall) {
    if (argc == 1) {
        const RValue& a = args[0];
        bool isLength = true;
        uint64_t length = 0;
        switch (a.Kind()) {
            case VALUE_INT32:
            case VALUE_INT64: {
                const int64_t v = a.Kind() == VALUE_INT32 ? a.v32 : a.v64;
                isLength = (static_cast<uint64_t>(v) >> 32) == 0;
                length = static_cast<uint64_t>(v) & 0xFFFFFFFFu;
                break;
            }
            case VALUE_REAL:
                isLength = a.val >= 0.0 && a.val <= 4294967295.0 && std::trunc(a.val) == a.val;
                length = isLength ? static_cast<uint64_t>(a.val) : 0;
                break;
            default: isLength = false; break;
        }
        if (a.Kind() == VALUE_INT32 || a.Kind() == VALUE_INT64 || a.Kind() == VALUE_REAL) {
            // A valid length above the cap is refused too: the store would be
            // allocated whole, at once.
            if (!isLength || length > JS_ARRAY_MAX_PREALLOCATED) {
                JSThrowRangeError("NoMessage");
                return;
            }
            F_JSNewArray_NoArguments(result, self, other, static_cast<int>(length));
            return;
        }
        // One argument of another kind: an array holding it, flags kept.
        F_JSNewArray_NoArguments(result, self, other, 1);
        if (ZQObjectBase* store = ElementStoreOf(result.pObj)) {
            RValue* cell = store->GetSlotValue(0);
            const uint32_t flags = a.flags;
            COPY_RValue(cell, &a);
            cell->flags = flags;
        }
        return;
    }
    F_JSNewArray_NoArguments(result, self, other, argc);
    ZQObjectBase* store = result.Kind() == VALUE_OBJECT ? ElementStoreOf(result.pObj) : nullptr;
    if (store == nullptr) return;
    for (int i = 0; i < argc; ++i) {
        RValue* cell = store->GetSlotValue(i);
        COPY_RValue(cell, &args[i]);
        cell->flags = JS_ATTR_METHOD;
    }
}

BUILTIN(F_NewVTLArray) {
    FREE_RValue(&result);
    // The last element first, so the array is sized once.
    for (int i = argc - 1; i >= 0; --i) SET_RValue(&result, &args[i], i);
    if (argc <= 0) {
        result.pRefArray = ARRAY_RefAlloc(&result);
        result.flags = 0;
        result.kind = result.pRefArray != nullptr ? VALUE_ARRAY : VALUE_UNDEFINED;
    }
}

// ---------------------------------------------------------------------------
// The arguments lookup.

void JS_Argument_Get(ZQObjectBase* arguments, RValue* out, const char* name) {
    ContextStackScope context(nullptr);
    int32_t index = 0;
    if (JS_NameIsIndex(name, &index, true)) {
        ZQObjectBase* store = ElementStoreOf(arguments);
        if (store != nullptr && index >= 0 && index < store->m_slotCount) {
            FREE_RValue(out);
            COPY_RValue(out, store->GetSlotValue(index));
            return;
        }
    }
    JS_DefaultGetOwnProperty(arguments, out, name);
}
