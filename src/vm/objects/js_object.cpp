// The Object constructor and its built-ins.
//
// Unless a function says otherwise, a first argument that is not an object
// throws TypeError "NoMessage" and the result stays as the caller set it.
// Two answers keep their historical kinds: propertyIsEnumerable gives a
// real (1 or 0), and isPrototypeOf of a value that is no object the real 0.
//
// Object.defineProperties converts every descriptor before it defines any,
// so a bad descriptor leaves the object untouched; a define refused later
// keeps the ones defined before it.
#include "vm/objects/js_object.h"

#include <string>
#include <vector>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "vm/calls.h"
#include "vm/exceptions.h"
#include "vm/objects/array_object.h"
#include "vm/objects/builtin_values.h"
#include "vm/objects/conversions.h"
#include "vm/objects/properties.h"
#include "vm/objects/property_iterator.h"
#include "vm/objects/standard_objects.h"

namespace {

// The attribute masks of the name iterator.
constexpr int kEveryProperty = 0;
// Passed as the iterator's mask by Object.keys, DefineProperties and the isSealed/isFrozen check;
// kEveryProperty serves getOwnPropertyNames and seal/freeze, so only those also visit
// non-enumerable names.
constexpr int kEnumerableOnly = 1;

// The first argument as an object; false (TypeError thrown) otherwise.
bool ObjectArgument(int argc, RValue* args, ZQObjectBase** out) {
    // A value of object kind whose pointer is null is refused like a primitive, so every caller
    // past this check may dereference *out.
    if (argc < 1 || args[0].Kind() != VALUE_OBJECT || args[0].pObj == nullptr) {
        JSThrowTypeError("NoMessage");
        return false;
    }
    *out = args[0].pObj;
    return true;
}

// ToString of a value into text; the conversion status.
int NameOf(const RValue& value, std::string* text) {
    // Starts unset so the free at the end is correct on every path, whether or not the conversion
    // wrote anything.
    RValue out = JS_UnsetValue();
    int status = F_JS_ToString(out, value);
    if (status == JS_CONVERT_DONE) {
        // The text is copied into the std::string before out is freed, so the name outlives the
        // converted value; a missing ref string gives the empty name. On any status other than
        // done, text is left untouched.
        const char* chars = out.pRefString != nullptr ? out.pRefString->Get() : nullptr;
        *text = chars != nullptr ? chars : "";
    }
    FREE_RValue(&out);
    return status;
}

RValue ArgumentOrUndefined(int argc, RValue* args, int index) {
    // Lets a short call, such as defineProperty(o, "x"), read undefined for absent arguments
    // instead of reading past args.
    return index < argc ? args[index] : RValue_Undefined();
}

// ToObject of the value into result; TypeError with the message when it fails.
void ToObjectResult(RValue& result, const RValue& value, const char* message) {
    RValue object = JS_UnsetValue();
    // The caller's result is released only after the conversion succeeds, so on failure it stays
    // as the caller set it and only the temporary is freed.
    if (F_JS_ToObject(object, value) != JS_CONVERT_DONE) {
        FREE_RValue(&object);
        JSThrowTypeError(message);
        return;
    }
    FREE_RValue(&result);
    // Moves the new object into result without a second reference to release.
    RValue_MoveInto(&result, &object);
}

// The object in the first argument and ToString of the second; false when
// the caller must return (a TypeError thrown, with `failure` when the name
// has no text, or the conversion's exception pending).
bool ObjectAndName(int argc, RValue* args, const char* failure, ZQObjectBase** object, std::string* name) {
    if (!ObjectArgument(argc, args, object)) return false;
    // Three outcomes: done gives true; failed throws the given message and gives false; any other
    // status leaves the conversion's own exception pending and gives false without a new throw.
    int status = NameOf(ArgumentOrUndefined(argc, args, 1), name);
    if (status == JS_CONVERT_FAILED) JSThrowTypeError(failure);
    return status == JS_CONVERT_DONE;
}

ZQObjectBase* NewObjectWithPrototype(ZQObjectBase* prototype) {
    // A null prototype, as from Object.create(null), leaves the object without one; only a real
    // prototype is passed to DeterminePotentialRoot.
    ZQObjectBase* object = JS_NewPlainObject();
    if (object == nullptr) return nullptr;
    object->m_pPrototype = prototype;
    if (prototype != nullptr) DeterminePotentialRoot(object, prototype);
    return object;
}

// One name and its converted descriptor, collected before any is defined.
struct TDescriptorPair {
    // Held as its own copy because the iterator overwrites the same name value on each step.
    std::string name;
    // Owned by the pair until ReleasePairs frees it.
    RValue descriptor;
};

void ReleasePairs(std::vector<TDescriptorPair>& pairs) {
    // Every exit of DefineProperties ends here, so no collected descriptor is left unreleased
    // whichever step fails.
    for (TDescriptorPair& pair : pairs) FREE_RValue(&pair.descriptor);
    pairs.clear();
}

// Object.defineProperties on an object; false when it threw.
bool DefineProperties(ZQObjectBase* object, const RValue& properties) {
    // Only a non-null object gets past this switch; numbers, booleans and strings throw after a
    // console note, undefined and null throw, and any other kind is reported as an internal error.
    switch (properties.Kind()) {
        case VALUE_OBJECT:
            if (properties.pObj != nullptr) break;
            JSThrowTypeError("NoMessage");
            return false;
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            dbg_csol->Output("should be converting this to a Boolean or Number but they don't exist yet\n");
            JSThrowTypeError("NoMessage");
            return false;
        case VALUE_STRING:
            dbg_csol->Output("should be converting this to a String but they don't exist yet\n");
            JSThrowTypeError("NoMessage");
            return false;
        case VALUE_UNDEFINED:
        case VALUE_NULL: JSThrowTypeError("NoMessage"); return false;
        default: ZQError("unhandled type for F_JS_ToObject"); return false;
    }
    ZQObjectBase* source = properties.pObj;
    std::vector<TDescriptorPair> pairs;
    {
        // The scope ends the iteration before any define, so defining never runs while the
        // source's names are being walked.
        ZQObject_PropertyNameIterator names(source, kEnumerableOnly);
        RValue name = JS_UnsetValue();
        while (names.Next(&name)) {
            const char* text = name.pRefString != nullptr ? name.pRefString->Get() : nullptr;
            // A name without text cannot be looked up, so it is skipped rather than refused.
            if (text == nullptr) continue;
            RValue value = JS_UnsetValue();
            // An exception from the get aborts with nothing defined yet; it is left pending, so no
            // TypeError is added.
            if (F_JS_Object_Get(source, &value, text) == JS_CONVERT_EXCEPTION) {
                FREE_RValue(&value);
                FREE_RValue(&name);
                ReleasePairs(pairs);
                return false;
            }
            // A get that yields no value contributes no pair.
            if (value.Kind() == VALUE_UNSET) continue;
            RValue descriptor = JS_UnsetValue();
            int status = F_JS_ToPropertyDescriptor(&descriptor, &value);
            FREE_RValue(&value);
            // A value that is not a valid descriptor throws before any define, which is what keeps
            // the object untouched on a bad descriptor.
            if (status != JS_CONVERT_DONE) {
                FREE_RValue(&descriptor);
                FREE_RValue(&name);
                ReleasePairs(pairs);
                JSThrowTypeError("NoMessage");
                return false;
            }
            // The text is copied into the pair's string; the pair now holds the descriptor.
            pairs.push_back({text, descriptor});
        }
        FREE_RValue(&name);
    }
    for (TDescriptorPair& pair : pairs) {
        // Defines in the order collected, with the throw flag set; a refusal stops at that pair
        // and the pairs before it stay defined.
        if (JS_DefineOwnProperty(object, pair.name.c_str(), &pair.descriptor, true) == JS_DEFINE_THROW) {
            ReleasePairs(pairs);
            JSThrowTypeError("NoMessage");
            return false;
        }
    }
    ReleasePairs(pairs);
    return true;
}

// Object.keys and Object.getOwnPropertyNames: a new array of the own names
// the iterator lists with the mask, in its order, each with attributes 7.
void OwnNames(RValue& result, int argc, RValue* args, int mask) {
    ZQObjectBase* object = nullptr;
    if (!ObjectArgument(argc, args, &object)) return;
    // Two passes: this one only counts, so the array is made at its final length; for {a:1, b:2}
    // count is 2 and the array gets "a" at 0 and "b" at 1.
    uint32_t count = 0;
    {
        ZQObject_PropertyNameIterator names(object, mask);
        RValue name = JS_UnsetValue();
        while (names.Next(&name)) ++count;
        FREE_RValue(&name);
    }
    ZQObjectBase* array = JS_Array_New(count);
    if (array == nullptr) return;
    // The array becomes the result before it is filled, so it is returned even if no store is
    // available.
    JS_ResultObject(result, array);
    ZQObjectBase* store = JS_Array_Store(array);
    ZQObject_PropertyNameIterator names(object, mask);
    RValue name = JS_UnsetValue();
    // Bounded by the first count, so a second pass that yields more names never writes past the
    // array's length.
    for (uint32_t i = 0; i < count && store != nullptr && names.Next(&name); ++i)
        SetArrayEntryWithFlags(store, i, &name,
                               RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
    FREE_RValue(&name);
}

// seal and freeze: every own property loses the bits, then the object its
// extensibility.
void Restrict(RValue& result, int argc, RValue* args, uint32_t clearedBits) {
    ZQObjectBase* object = nullptr;
    if (!ObjectArgument(argc, args, &object)) return;
    // Names are copied out first so the redefining below never runs while the iterator is live.
    std::vector<std::string> names;
    {
        ZQObject_PropertyNameIterator iterator(object, kEveryProperty);
        RValue name = JS_UnsetValue();
        while (iterator.Next(&name))
            if (name.pRefString != nullptr && name.pRefString->Get() != nullptr)
                names.emplace_back(name.pRefString->Get());
        FREE_RValue(&name);
    }
    for (const std::string& name : names) {
        RValue descriptor = JS_UnsetValue();
        // A name that no longer resolves to an own property is skipped.
        JS_GetOwnProperty(object, &descriptor, name.c_str());
        if (descriptor.Kind() == VALUE_UNSET) continue;
        // Only the given bits are cleared; a property with enumerable, configurable and writable
        // keeps just enumerable after freeze, and enumerable and writable after seal.
        descriptor.flags &= ~clearedBits;
        // A refused redefinition throws and returns before extensibility is cleared, leaving the
        // properties already changed as they are.
        if (JS_DefineOwnProperty_Internal(object, name.c_str(), &descriptor, true) == JS_DEFINE_THROW) {
            JSThrowTypeError("NoMessage");
            return;
        }
    }
    // Cleared only after every property is restricted, and the same object is the result.
    object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    JS_ResultObject(result, object);
}

// isSealed and isFrozen: no enumerable own property may be configurable
// (nor, for frozen, a writable data property), and the object must not be
// extensible.
bool Restricted(ZQObjectBase* object, bool frozen) {
    // Only enumerable own properties are examined, so a configurable property that is not
    // enumerable does not change the answer.
    ZQObject_PropertyNameIterator names(object, kEnumerableOnly);
    RValue name = JS_UnsetValue();
    RValue value = JS_UnsetValue();
    bool restricted = true;
    // The loop stops at the first offending property.
    while (restricted && names.Next(&name, &value)) {
        if ((value.flags & RVALUE_FLAG_CONFIGURABLE) != 0) restricted = false;
        // Accessor properties have no writable attribute, so only data properties can fail the
        // frozen test.
        if (frozen && !JS_IsAccessorDescriptor(&value) && (value.flags & RVALUE_FLAG_WRITABLE) != 0)
            restricted = false;
        value = JS_UnsetValue();
    }
    FREE_RValue(&name);
    // Even with every property restricted an extensible object answers false; an object with no
    // enumerable properties answers by extensibility alone.
    return restricted && !object->IsExtensible();
}

} // namespace

// ---- Object called and constructed

BUILTIN(F_JSObjectCall) {
    // No argument, undefined and null all fall to the new plain object below.
    if (argc >= 1 && args[0].Kind() != VALUE_UNDEFINED && args[0].Kind() != VALUE_NULL) {
        switch (args[0].Kind()) {
            case VALUE_REAL:
            case VALUE_INT32:
            case VALUE_INT64:
            case VALUE_STRING:
            case VALUE_BOOL:
            case VALUE_OBJECT: break;
            default:
                // Any kind outside the listed ones reports an internal error and leaves result
                // unchanged.
                ZQError("Calling ToObject on an unhandled type %d", static_cast<int>(args[0].Kind()));
                return;
        }
        ToObjectResult(result, args[0], "NoMessage");
        return;
    }
    // If no object can be made, result stays as the caller set it.
    if (ZQObjectBase* object = JS_NewPlainObject()) JS_ResultObject(result, object);
}

BUILTIN(F_JSObjectConstructor_Internal) {
    if (argc >= 1) {
        // Unlike the call form, every unlisted kind here, including undefined and null, falls
        // through to a new plain object.
        switch (args[0].Kind()) {
            case VALUE_REAL:
            case VALUE_INT32:
            case VALUE_INT64:
            case VALUE_STRING:
            case VALUE_BOOL:
                ToObjectResult(result, args[0], "Could not convert argument to new Object");
                return;
            case VALUE_OBJECT:
                if (args[0].pObj == nullptr) break;
                // An object argument is returned itself, not a copy.
                JS_ResultObject(result, args[0].pObj);
                return;
            default: break;
        }
    }
    if (ZQObjectBase* object = JS_NewPlainObject()) JS_ResultObject(result, object);
}

// ---- the statics

BUILTIN(F_JS_Object_getPrototypeOf) {
    ZQObjectBase* object = nullptr;
    if (!ObjectArgument(argc, args, &object)) return;
    JS_ResultObject(result, object->m_pPrototype);
}

BUILTIN(F_JS_Object_getOwnPropertyDescriptor) {
    ZQObjectBase* object = nullptr;
    std::string name;
    // Both the missing object and an unconvertible name end the call with result unchanged.
    if (!ObjectAndName(argc, args, "Could not convert property name to a string", &object, &name)) return;
    RValue descriptor = JS_UnsetValue();
    JS_GetOwnProperty(object, &descriptor, name.c_str());
    // With no own property by that name, result is only released and no descriptor object is
    // built.
    if (descriptor.Kind() == VALUE_UNSET || descriptor.Kind() == VALUE_UNDEFINED) {
        FREE_RValue(&result);
        return;
    }
    FREE_RValue(&result);
    // Builds the descriptor object from the property value and its attribute flags.
    F_JS_FromPropertyDescriptor(&result, &descriptor);
}

BUILTIN(F_JS_Object_getOwnPropertyNames) {
    OwnNames(result, argc, args, kEveryProperty);
}

BUILTIN(F_JS_Object_keys) {
    OwnNames(result, argc, args, kEnumerableOnly);
}

BUILTIN(F_JS_Object_create) {
    // Only an object or null is accepted as the prototype; anything else, or no argument, throws.
    if (argc < 1 || (args[0].Kind() != VALUE_NULL && (args[0].Kind() != VALUE_OBJECT))) {
        JSThrowTypeError("NoMessage");
        return;
    }
    ZQObjectBase* object = NewObjectWithPrototype(args[0].Kind() == VALUE_OBJECT ? args[0].pObj : nullptr);
    if (object == nullptr) return;
    JS_ResultObject(result, object);
    // The new object is already the result, so when a descriptor fails it is still returned, with
    // any properties defined before the failure.
    if (argc >= 2) DefineProperties(object, args[1]);
}

BUILTIN(F_JS_Object_defineProperty) {
    ZQObjectBase* object = nullptr;
    std::string name;
    if (!ObjectAndName(argc, args, "NoMessage", &object, &name)) return;
    RValue attributes = ArgumentOrUndefined(argc, args, 2);
    RValue descriptor = JS_UnsetValue();
    // A missing third argument reaches the conversion as undefined, and any refusal there throws
    // TypeError.
    if (F_JS_ToPropertyDescriptor(&descriptor, &attributes) != JS_CONVERT_DONE) {
        FREE_RValue(&descriptor);
        JSThrowTypeError("NoMessage");
        return;
    }
    int defined = JS_DefineOwnProperty(object, name.c_str(), &descriptor, true);
    // Released before the outcome is checked, so both paths free it once.
    FREE_RValue(&descriptor);
    if (defined == JS_DEFINE_THROW) {
        JSThrowTypeError("NoMessage");
        return;
    }
    JS_ResultObject(result, object);
}

BUILTIN(F_JS_Object_defineProperties) {
    ZQObjectBase* object = nullptr;
    if (!ObjectArgument(argc, args, &object)) return;
    // The object becomes the result only when every property was defined; otherwise the pending
    // exception stands.
    if (DefineProperties(object, ArgumentOrUndefined(argc, args, 1))) JS_ResultObject(result, object);
}

BUILTIN(F_JS_Object_seal) {
    // Seal clears only configurable, so values may still be written.
    Restrict(result, argc, args, RVALUE_FLAG_CONFIGURABLE);
}

BUILTIN(F_JS_Object_freeze) {
    // Freeze clears writable too; accessor properties stay callable.
    Restrict(result, argc, args, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
}

BUILTIN(F_JS_Object_preventExtensions) {
    ZQObjectBase* object = nullptr;
    if (!ObjectArgument(argc, args, &object)) return;
    // Existing properties are untouched; only new ones are refused from here on.
    object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    JS_ResultObject(result, object);
}

BUILTIN(F_JS_Object_isSealed) {
    ZQObjectBase* object = nullptr;
    if (!ObjectArgument(argc, args, &object)) return;
    JS_ResultBool(result, Restricted(object, false));
}

BUILTIN(F_JS_Object_isFrozen) {
    ZQObjectBase* object = nullptr;
    if (!ObjectArgument(argc, args, &object)) return;
    JS_ResultBool(result, Restricted(object, true));
}

BUILTIN(F_JS_Object_isExtensible) {
    ZQObjectBase* object = nullptr;
    if (!ObjectArgument(argc, args, &object)) return;
    JS_ResultBool(result, object->IsExtensible());
}

// ---- Object.prototype

BUILTIN(F_JS_Object_prototype_toString) {
    ZQObjectBase* object = JS_SelfObject(self);
    const char* className =
        object != nullptr && object->m_className != nullptr ? object->m_className : "Object";
    std::string text = std::string("[object ") + className + "]";
    ZQCreateString(&result, text.c_str());
}

BUILTIN(F_JS_Object_prototype_toLocaleString) {
    ZQObjectBase* object = JS_SelfObject(self);
    RValue function = JS_UnsetValue();
    // With no self object the lookup is skipped and the unset function leads to the TypeError.
    if (object != nullptr) JS_GetProperty(object, &function, "toString");
    if (function.Kind() == VALUE_UNSET || !JS_IsCallable(function)) {
        JSThrowTypeError("NoMessage");
        return;
    }
    // Calls the found toString with this object as self and no arguments; its answer becomes the
    // result.
    Call_ScriptRef(object, &result, static_cast<CScriptRef*>(function.pObj), 0, nullptr);
}

BUILTIN(F_JS_Object_prototype_valueOf) {
    // Returns the self object as it is, with no conversion.
    JS_ResultObject(result, JS_SelfObject(self));
}

BUILTIN(F_JS_Object_prototype_hasOwnProperty) {
    ZQObjectBase* object = JS_SelfObject(self);
    std::string name;
    // A missing self object or an unconvertible name answers false rather than throwing.
    if (object == nullptr || NameOf(ArgumentOrUndefined(argc, args, 0), &name) != JS_CONVERT_DONE) {
        JS_ResultBool(result, false);
        return;
    }
    RValue value = JS_UnsetValue();
    JS_GetOwnProperty(object, &value, name.c_str());
    // Any own property counts, whatever its attributes.
    JS_ResultBool(result, value.Kind() != VALUE_UNSET);
}

BUILTIN(F_JS_Object_prototype_isPrototypeOf) {
    if (argc < 1 || args[0].Kind() != VALUE_OBJECT) {
        // A non-object argument answers the real 0, not a boolean.
        JS_ResultReal(result, 0);
        return;
    }
    ZQObjectBase* object = JS_SelfObject(self);
    bool found = false;
    // The walk starts at the argument's prototype, so an object is never its own prototype; a null
    // argument pointer answers false.
    for (ZQObjectBase* p = args[0].pObj != nullptr ? args[0].pObj->m_pPrototype : nullptr;
         p != nullptr && !found; p = p->m_pPrototype)
        found = p == object;
    JS_ResultBool(result, found);
}

BUILTIN(F_JS_Object_prototype_propertyIsEnumerable) {
    ZQObjectBase* object = JS_SelfObject(self);
    std::string name;
    RValue value = JS_UnsetValue();
    // Without an object or a name the value stays unset and the answer is 0.
    if (object != nullptr && NameOf(ArgumentOrUndefined(argc, args, 0), &name) == JS_CONVERT_DONE)
        JS_GetOwnProperty(object, &value, name.c_str());
    bool enumerable = value.Kind() != VALUE_UNSET && value.Kind() != VALUE_UNDEFINED &&
                      (value.flags & RVALUE_FLAG_ENUMERABLE) != 0;
    // The answer is a real, 1 or 0, not a boolean.
    JS_ResultReal(result, enumerable ? 1 : 0);
}

// ---- the tables the set-up installs (after "constructor", which it adds)

namespace {

const JS_MethodRow kObjectPrototypeMethods[] = {
    {"toString", F_JS_Object_prototype_toString, 0, JS_ATTR_METHOD},
    {"toLocaleString", F_JS_Object_prototype_toLocaleString, 0, JS_ATTR_METHOD},
    {"valueOf", F_JS_Object_prototype_valueOf, 0, JS_ATTR_METHOD},
    {"hasOwnProperty", F_JS_Object_prototype_hasOwnProperty, 0, JS_ATTR_METHOD},
    {"isPrototypeOf", F_JS_Object_prototype_isPrototypeOf, 0, JS_ATTR_METHOD},
    {"propertyIsEnumerable", F_JS_Object_prototype_propertyIsEnumerable, 0, JS_ATTR_METHOD},
};

const JS_MethodRow kObjectConstructorMethods[] = {
    {"getPrototypeOf", F_JS_Object_getPrototypeOf, 1, JS_ATTR_METHOD},
    {"getOwnPropertyDescriptor", F_JS_Object_getOwnPropertyDescriptor, 2, JS_ATTR_METHOD},
    {"getOwnPropertyNames", F_JS_Object_getOwnPropertyNames, 1, JS_ATTR_METHOD},
    {"create", F_JS_Object_create, 2, JS_ATTR_METHOD},
    {"defineProperty", F_JS_Object_defineProperty, 3, JS_ATTR_METHOD},
    {"defineProperties", F_JS_Object_defineProperties, 2, JS_ATTR_METHOD},
    {"seal", F_JS_Object_seal, 1, JS_ATTR_METHOD},
    {"freeze", F_JS_Object_freeze, 1, JS_ATTR_METHOD},
    {"preventExtensions", F_JS_Object_preventExtensions, 1, JS_ATTR_METHOD},
    {"isSealed", F_JS_Object_isSealed, 1, JS_ATTR_METHOD},
    {"isFrozen", F_JS_Object_isFrozen, 1, JS_ATTR_METHOD},
    {"isExtensible", F_JS_Object_isExtensible, 1, JS_ATTR_METHOD},
    {"keys", F_JS_Object_keys, 1, JS_ATTR_METHOD},
};

} // namespace

// The tables have static storage, so the returned span stays valid for the program's life.
std::span<const JS_MethodRow> JS_ObjectPrototypeMethods() {
    return kObjectPrototypeMethods;
}

std::span<const JS_MethodRow> JS_ObjectConstructorMethods() {
    return kObjectConstructorMethods;
}
