// The standard objects of the script object runtime: the makers of built-in
// function and accessor objects, and the set-ups that build Function,
// Object, Array, String, Math, Boolean, the native errors, Number, Date,
// RegExp and JSON, in that order.
//
// What must stay true:
// - Function.prototype is made first and Object.prototype third, so objects
//   made before Object.prototype (the global object, the engine object and
//   its members, the global functions) have no prototype; only
//   Function.prototype is linked to Object.prototype afterwards.
// - Every store of an object into another object is reported to the
//   collector (DeterminePotentialRoot), the prototype links included.
// - Each constructor keeps its prototype in its hidden prototype field (never
//   in a variable, where a name's slot could overwrite it), and the
//   prototype's `constructor` names it back.
#include "vm/objects/standard_objects.h"

#include <limits>

#include "core/values/collector.h"
#include "core/values/compiled_support.h"
#include "core/values/object_base.h"
#include "core/values/variables.h"
#include "vm/exceptions.h"
#include "vm/objects/conversions.h"
#include "vm/objects/function_objects.h"
#include "vm/objects/operators.h"
#include "vm/objects/properties.h"

// Each record is written only by its set-up below. The seven error records are filled through
// pointers held in JS_ErrorObjectSetup's table, not by direct assignment.
ZQObjectBase* JS_Standard_Builtin_Function_Prototype = nullptr;
ZQObjectBase* JS_Standard_Builtin_Array_Prototype = nullptr;
ZQObjectBase* JS_Standard_Builtin_Date_Prototype = nullptr;
ZQObjectBase* JS_Standard_Builtin_RegExp_Prototype = nullptr;
ZQObjectBase* JS_Standard_Builtin_Error_Prototype = nullptr;
ZQObjectBase* JS_Standard_Builtin_EvalError_Prototype = nullptr;
ZQObjectBase* JS_Standard_Builtin_RangeError_Prototype = nullptr;
ZQObjectBase* JS_Standard_Builtin_ReferenceError_Prototype = nullptr;
ZQObjectBase* JS_Standard_Builtin_SyntaxError_Prototype = nullptr;
ZQObjectBase* JS_Standard_Builtin_TypeError_Prototype = nullptr;
ZQObjectBase* JS_Standard_Builtin_URIError_Prototype = nullptr;

// JS_ObjectSetup replaces s_JSObject with the Object constructor. The other three start as
// undefined values here.
RValue s_JSObject = RValue_Undefined();
RValue s_JSundefined = RValue_Undefined();
RValue s_JSnan = RValue_Undefined();
RValue s_JSinfinity = RValue_Undefined();

namespace {

// A new function object with nothing set but its kind: the callers give it
// its prototype, class and operations.
CScriptRef* NewScriptRef() {
    // ZQSetScriptRef puts a new function object into the temporary, and only the object pointer is
    // kept from it.
    RValue v;
    ZQSetScriptRef(&v);
    return static_cast<CScriptRef*>(v.pObj);
}

// Other direct writes to m_pPrototype in this file store only null, which needs no report to the
// collector.
void SetPrototype(ZQObjectBase* object, ZQObjectBase* prototype) {
    object->m_pPrototype = prototype;
    DeterminePotentialRoot(object, prototype);
}

// Stores `function` in an accessor object's getter (0) or setter (1) slot.
void SetAccessorSlot(ZQObjectBase* accessor, int slot, ZQObjectBase* function) {
    // When the slot has no cell, nothing is stored and the new function is not attached to the
    // accessor. Otherwise the cell's old contents are released before it is overwritten, and flags
    // 0 clears all attribute bits.
    RValue* cell = accessor->GetSlotValue(slot);
    if (cell == nullptr) return;
    FREE_RValue(cell);
    cell->pObj = function;
    cell->flags = 0;
    cell->kind = VALUE_ACCESSOR;
    DeterminePotentialRoot(accessor, function);
}

// The function object of an accessor around a built-in variable routine: no
// prototype, class or operations of its own; the routine's address is its
// "[[Call_Cpp_Builtin]]" property, which the accessor call reads.
CScriptRef* BuiltinVariableFunction(void* routine, int length) {
    // NewScriptRef leaves the prototype and class unset, so they are cleared here explicitly. The
    // object still answers instanceof and construction like other built-ins.
    CScriptRef* function = NewScriptRef();
    function->m_pPrototype = nullptr;
    function->m_className = nullptr;
    function->Add("[[Call_Cpp_Builtin]]", routine, JS_ATTR_NONE);
    function->m_hasInstance = HasInstance;
    function->m_construct = JS_StandardBuiltInObjectConstructor;
    JS_SetLength(function, length, JS_ATTR_NONE);
    return function;
}

template <typename Routine>
void* RoutineAddress(Routine routine) {
    // Getter and setter routines have different types, so this template lets one helper turn
    // either into the untyped address that the property stores.
    return reinterpret_cast<void*>(routine);
}

void InstallMethods(ZQObjectBase* holder, std::span<const JS_MethodRow> rows) {
    // Rows are installed in table order. Each becomes a function object whose prototype is
    // Function.prototype.
    for (const JS_MethodRow& row : rows)
        JS_InstallMethod(holder, row.name, row.native, row.length, row.attributes);
}

void InstallValues(ZQObjectBase* holder, std::span<const JS_ValueRow> rows) {
    // Every value row holds a real number.
    for (const JS_ValueRow& row : rows) holder->Add(row.name, row.value, row.attributes);
}

// A standard prototype: a plain object (prototype Object.prototype) of the
// class given.
ZQObjectBase* NewPrototype(const char* className) {
    // JS_NewPlainObject links the new object to Object.prototype. Every set-up that uses this
    // helper must therefore run after JS_ObjectSetup. Math and JSON also use it, to get a plain
    // object with a class name.
    ZQObjectBase* prototype = JS_NewPlainObject();
    prototype->m_className = className;
    return prototype;
}

// A constructor around `call` (and `construct`, when it has one) joined to
// its prototype both ways and bound as a global.
CScriptRef* NewConstructor(const char* global, ZQObjectBase* prototype, TRoutine call, TRoutine construct,
                           int length) {
    // The function is made non-constructible and then given `construct`. All callers pass a
    // non-null construct routine.
    CScriptRef* constructor = JS_SetupFunction(call, length, false);
    constructor->m_construct = construct;
    JS_SetHiddenObject(constructor, OBJECT_HIDDEN_PROTOTYPE, prototype);
    // The `constructor` link gets method attributes here: writable and configurable, but not
    // enumerable. The Function, error and RegExp set-ups use no attributes for it instead.
    prototype->Add("constructor", constructor, JS_ATTR_METHOD);
    g_pGlobal->Add(global, constructor, JS_ATTR_NONE);
    return constructor;
}

// A primitive-value wrapper's prototype holds the kind's empty value.
void SetPrimitiveValue(ZQObjectBase* object, const RValue& value) {
    // Only String uses this helper; Boolean and Number add their primitive value directly.
    object->Add("[[PrimitiveValue]]", value, JS_ATTR_NONE);
}

} // namespace

// ---------------------------------------------------------------------------
// Makers.

CScriptRef* JS_SetupFunction(TRoutine native, int length, bool constructible) {
    CScriptRef* function = NewScriptRef();
    // This reads the Function.prototype record. A function made before JS_FunctionSetup has run
    // gets a null prototype.
    SetPrototype(function, JS_Standard_Builtin_Function_Prototype);
    function->m_className = "Function";
    function->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    JS_SetOrdinaryOperations(function);
    function->m_callCpp = native;
    function->m_hasInstance = HasInstance;
    JS_SetLength(function, length, JS_ATTR_NONE);
    // A constructible function always constructs a fresh plain object, whatever its native does.
    if (constructible) function->m_construct = JS_StandardBuiltInObjectConstructor;
    return function;
}

ZQObjectBase* JS_SetupBuiltinProperty(TGetVarRoutine getter, TSetVarRoutine setter) {
    // On allocation failure this returns null and makes no function objects.
    ZQObjectBase* accessor = JS_NewAccessorObject();
    if (accessor == nullptr) return nullptr;
    // The accessor stays on the context stack while its function objects are made and stored, and
    // comes off when the scope ends.
    ContextStackScope context(accessor);
    // A null routine leaves its slot as the accessor object was made. The getter gets length 0 and
    // the setter length 1.
    if (getter != nullptr) SetAccessorSlot(accessor, 0, BuiltinVariableFunction(RoutineAddress(getter), 0));
    if (setter != nullptr) SetAccessorSlot(accessor, 1, BuiltinVariableFunction(RoutineAddress(setter), 1));
    return accessor;
}

ZQObjectBase* JS_SetupProperty(TRoutine getterNative, TRoutine setterNative) {
    ZQObjectBase* accessor = JS_NewAccessorObject();
    if (accessor == nullptr) return nullptr;
    ContextStackScope context(accessor);
    // Unlike the built-in variable form, both slots are always filled; the natives are not checked
    // for null.
    SetAccessorSlot(accessor, 0, JS_SetupFunction(getterNative, 0, false));
    SetAccessorSlot(accessor, 1, JS_SetupFunction(setterNative, 0, false));
    return accessor;
}

CScriptRef* JS_SetupBuiltinAccessorFunction(TGetVarRoutine getter, int length) {
    // This builds the same object as an accessor's slot function, but with the caller's length and
    // no accessor around it.
    return BuiltinVariableFunction(RoutineAddress(getter), length);
}

BUILTIN(JS_StandardBuiltInObjectConstructor) {
    ZQObjectBase* object = JS_NewPlainObject();
    // The result is released before the null check. On out of memory it is left released rather
    // than holding its old value.
    FREE_RValue(&result);
    if (object == nullptr) return;
    result.pObj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

BUILTIN(JS_Global_unimplemented) {
    JSThrowReferenceError("unimplemented function");
}

CScriptRef* JS_InstallMethod(ZQObjectBase* holder, const char* name, TRoutine native, int length,
                             uint32_t attributes) {
    // The method is never constructible. It is returned so the caller can adjust it further.
    CScriptRef* function = JS_SetupFunction(native, length, false);
    holder->Add(name, function, attributes);
    return function;
}

void JS_SetHiddenObject(ZQObjectBase* holder, int slot, ZQObjectBase* value) {
    // A null holder or an out-of-range slot is ignored silently. Storing null clears the field
    // without reporting anything to the collector.
    if (holder == nullptr || slot < 0 || slot >= OBJECT_HIDDEN_COUNT) return;
    holder->m_pHidden[slot] = value;
    if (value != nullptr) DeterminePotentialRoot(holder, value);
}

ZQObjectBase* JS_HiddenObject(const ZQObjectBase* holder, int slot) {
    if (holder == nullptr || slot < 0 || slot >= OBJECT_HIDDEN_COUNT) return nullptr;
    return holder->m_pHidden[slot];
}

void JS_SetLength(ZQObjectBase* function, double length, uint32_t attributes) {
    // The length is stored as a real. A length of -1 means any number of arguments.
    function->Add("length", length, attributes);
}

// ---------------------------------------------------------------------------
// The set-ups.

void JS_FunctionSetup() {
    // Function.prototype is itself a function object. Its prototype stays null until
    // JS_ObjectSetup links it, and its final class name is "[[Function]]".
    CScriptRef* prototype = NewScriptRef();
    prototype->m_pPrototype = nullptr;
    prototype->m_className = "Function";
    prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    JS_SetOrdinaryOperations(prototype);
    // The record is set before the methods are installed, so that toString, apply, call and bind
    // get Function.prototype as their own prototype.
    JS_Standard_Builtin_Function_Prototype = prototype;
    prototype->m_className = "[[Function]]";

    const JS_MethodRow methods[] = {
        {"toString", JS_Function_prototype_toString, 0, JS_ATTR_METHOD},
        {"apply", JS_Function_prototype_apply, 1, JS_ATTR_METHOD},
        {"call", JS_Function_prototype_call, 1, JS_ATTR_METHOD},
        {"bind", JS_Function_prototype_bind, 1, JS_ATTR_METHOD},
    };
    InstallMethods(prototype, methods);

    // Calling Function.prototype itself runs JS_Function_prototype_Call.
    prototype->m_callCpp = JS_Function_prototype_Call;
    JS_SetLength(prototype, 0, JS_ATTR_NONE);

    // The Function constructor uses one native both to call and to construct.
    CScriptRef* constructor = JS_SetupFunction(F_JS_Function_constructor, 0, false);
    constructor->m_construct = F_JS_Function_constructor;
    prototype->Add("constructor", constructor, JS_ATTR_NONE);
    JS_SetHiddenObject(constructor, OBJECT_HIDDEN_PROTOTYPE, prototype);
    g_pGlobal->Add("Function", constructor, JS_ATTR_NONE);
}

void JS_ObjectSetup() {
    // Object.prototype does not exist yet, so the new object's prototype is cleared by hand rather
    // than left as JS_NewPlainObject set it.
    ZQObjectBase* prototype = JS_NewPlainObject();
    prototype->m_pPrototype = nullptr;
    prototype->m_className = "[[Object]]";
    prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;

    CScriptRef* constructor = JS_SetupFunction(F_JSObjectCall, 0, false);
    // Any old value is released first. s_JSObject then holds the constructor as a value of kind
    // object.
    FREE_RValue(&s_JSObject);
    s_JSObject.pObj = constructor;
    s_JSObject.flags = 0;
    s_JSObject.kind = VALUE_OBJECT;

    prototype->Add("constructor", constructor, JS_ATTR_METHOD);
    InstallMethods(prototype, JS_ObjectPrototypeMethods());
    JS_SetOrdinaryOperations(prototype);
    // From this point JS_NewPlainObject links new objects to Object.prototype, which NewPrototype
    // relies on in every later set-up.
    g_ZQJSStandardBuiltInObjectPrototype = prototype;
    // This is the one prototype link made after the fact. It closes the chain Function.prototype →
    // Object.prototype.
    SetPrototype(JS_Standard_Builtin_Function_Prototype, prototype);

    // The Object constructor has length 1, unlike the 0 it was made with. Calling it runs
    // F_JSObjectCall, while `new` runs F_JSObjectConstructor_Internal.
    JS_SetLength(constructor, 1, JS_ATTR_NONE);
    InstallMethods(constructor, JS_ObjectConstructorMethods());
    constructor->m_construct = F_JSObjectConstructor_Internal;
    JS_SetHiddenObject(constructor, OBJECT_HIDDEN_PROTOTYPE, prototype);
    g_pGlobal->Add("Object", constructor, JS_ATTR_NONE);
}

void JS_ArrayObjectSetup() {
    ZQObjectBase* prototype = NewPrototype("[[Array]]");
    // The Array record is set before the methods, and the constructor calls and constructs with
    // the same F_JSArrayCall.
    JS_Standard_Builtin_Array_Prototype = prototype;
    InstallMethods(prototype, JS_ArrayPrototypeMethods());
    CScriptRef* constructor = NewConstructor("Array", prototype, F_JSArrayCall, F_JSArrayCall, 0);
    InstallMethods(constructor, JS_ArrayConstructorMethods());
}

void JS_StringSetup() {
    ZQObjectBase* prototype = NewPrototype("[[String]]");
    // String.prototype wraps the empty string. Calling String runs F_JSStringCall, `new String`
    // runs JS_String, and its length is 1.
    JS_Standard_Builtin_String_Prototype = prototype;
    RValue empty = RValue_Undefined();
    ZQCreateString(&empty, "");
    SetPrimitiveValue(prototype, empty);
    FREE_RValue(&empty);
    InstallMethods(prototype, JS_StringPrototypeMethods());
    CScriptRef* constructor = NewConstructor("String", prototype, F_JSStringCall, JS_String, 1);
    InstallMethods(constructor, JS_StringConstructorMethods());
}

void JS_MathObjectSetup() {
    // Math is a plain object of class "Math" with no constructor. Its constants are installed
    // before its methods.
    ZQObjectBase* math = NewPrototype("Math");
    InstallValues(math, JS_MathConstants());
    InstallMethods(math, JS_MathMethods());
    g_pGlobal->Add("Math", math, JS_ATTR_NONE);
}

void JS_BooleanObjectSetup() {
    ZQObjectBase* prototype = NewPrototype("Boolean");
    JS_Standard_Builtin_Boolean_Prototype = prototype;
    // Boolean.prototype wraps false. Calling Boolean runs F_JSBooleanCall, and `new Boolean` runs
    // F_JSBooleanConstruct.
    prototype->Add("[[PrimitiveValue]]", false, JS_ATTR_NONE);
    InstallMethods(prototype, JS_BooleanPrototypeMethods());
    NewConstructor("Boolean", prototype, F_JSBooleanCall, F_JSBooleanConstruct, 0);
}

ZQObjectBase* JS_CreateNativeErrorSetup(const char* name, TRoutine function, ZQObjectBase** prototypeOut,
                                        ZQObjectBase* parentPrototype) {
    // Every error kind's prototype has class "[[Error]]". NewPrototype first links it to
    // Object.prototype, and the next line replaces that link with the parent.
    ZQObjectBase* prototype = NewPrototype("[[Error]]");
    SetPrototype(prototype, parentPrototype);
    *prototypeOut = prototype;
    // Each kind's prototype carries its own name and an empty message. The constructor is returned
    // unbound, so the caller must bind it as a global.
    prototype->Add("name", name, JS_ATTR_NONE);
    prototype->Add("message", "", JS_ATTR_NONE);
    JS_InstallMethod(prototype, "toString", JS_Error_prototype_toString, 0, JS_ATTR_NONE);
    CScriptRef* constructor = JS_SetupFunction(function, 0, false);
    constructor->m_construct = function;
    prototype->Add("constructor", constructor, JS_ATTR_NONE);
    JS_SetHiddenObject(constructor, OBJECT_HIDDEN_PROTOTYPE, prototype);
    return constructor;
}

void JS_ErrorObjectSetup() {
    struct Kind {
        const char* name;
        TRoutine function;
        ZQObjectBase** prototype;
    };
    // Error must be the first row. Each later row reads JS_Standard_Builtin_Error_Prototype as its
    // parent, and that record is only filled while the Error row is processed. For example, the
    // first iteration finds its record's address equal to Error's and takes Object.prototype as
    // parent. The second, EvalError, then reads the Error prototype just stored.
    const Kind kinds[] = {
        {"Error", F_JSErrorCall, &JS_Standard_Builtin_Error_Prototype},
        {"EvalError", F_JSEvalErrorCall, &JS_Standard_Builtin_EvalError_Prototype},
        {"RangeError", F_JSRangeErrorCall, &JS_Standard_Builtin_RangeError_Prototype},
        {"ReferenceError", F_JSReferenceErrorCall, &JS_Standard_Builtin_ReferenceError_Prototype},
        {"SyntaxError", F_JSSyntaxErrorCall, &JS_Standard_Builtin_SyntaxError_Prototype},
        {"TypeError", F_JSTypeErrorCall, &JS_Standard_Builtin_TypeError_Prototype},
        {"URIError", F_JSURIErrorCall, &JS_Standard_Builtin_URIError_Prototype},
    };
    for (const Kind& kind : kinds) {
        // Error inherits from Object.prototype, the six others from Error's.
        ZQObjectBase* parent = kind.prototype == &JS_Standard_Builtin_Error_Prototype
                                   ? g_ZQJSStandardBuiltInObjectPrototype
                                   : JS_Standard_Builtin_Error_Prototype;
        ZQObjectBase* constructor =
            JS_CreateNativeErrorSetup(kind.name, kind.function, kind.prototype, parent);
        g_pGlobal->Add(kind.name, constructor, JS_ATTR_NONE);
    }
}

void JS_NumberObjectSetup() {
    ZQObjectBase* prototype = NewPrototype("Number");
    JS_Standard_Builtin_Number_Prototype = prototype;
    // Number.prototype wraps 0. Calling Number runs JS_Number_Call, and `new Number` runs
    // JS_Number_Constructor.
    prototype->Add("[[PrimitiveValue]]", 0.0, JS_ATTR_NONE);
    InstallMethods(prototype, JS_NumberPrototypeMethods());
    CScriptRef* constructor = NewConstructor("Number", prototype, JS_Number_Call, JS_Number_Constructor, 0);
    // MAX_VALUE is the largest finite double. MIN_VALUE is the smallest positive subnormal, about
    // 4.9e-324, not the smallest normal value. These values go on the constructor, not the
    // prototype.
    const JS_ValueRow statics[] = {
        {"MAX_VALUE", std::numeric_limits<double>::max(), JS_ATTR_NONE},
        {"MIN_VALUE", std::numeric_limits<double>::denorm_min(), JS_ATTR_NONE},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), JS_ATTR_NONE},
        {"NEGATIVE_INFINITY", -std::numeric_limits<double>::infinity(), JS_ATTR_NONE},
        {"POSITIVE_INFINITY", std::numeric_limits<double>::infinity(), JS_ATTR_NONE},
    };
    InstallValues(constructor, statics);
}

void JS_DateObjectSetup() {
    ZQObjectBase* prototype = NewPrototype("Date");
    JS_Standard_Builtin_Date_Prototype = prototype;
    InstallMethods(prototype, JS_DatePrototypeMethods());
    // The Date constructor has length 7.
    CScriptRef* constructor = NewConstructor("Date", prototype, JS_DateCall, JS_Date_constructor, 7);
    InstallMethods(constructor, JS_DateConstructorMethods());
}

// Regular expressions are not implemented: RegExp and its methods throw
// ReferenceError "unimplemented function", and RegExp cannot be constructed.
void JS_RegExpObjectSetup() {
    // Unlike the other prototypes, the class, prototype and extensibility here are added as named
    // properties. The object's own fields stay as JS_NewPlainObject set them.
    ZQObjectBase* prototype = JS_NewPlainObject();
    JS_Standard_Builtin_RegExp_Prototype = prototype;
    prototype->Add("[[Class]]", "RegExp", JS_ATTR_NONE);
    prototype->Add("[[Prototype]]", g_ZQJSStandardBuiltInObjectPrototype, JS_ATTR_NONE);
    prototype->Add("[[Extensible]]", true, JS_ATTR_NONE);
    for (const char* name : {"toString", "exec", "test"})
        JS_InstallMethod(prototype, name, JS_Global_unimplemented, 0, JS_ATTR_METHOD);
    // The constructor is made non-constructible. The "[[Construct]]" property added to it is an
    // ordinary named value.
    CScriptRef* constructor = JS_SetupFunction(JS_Global_unimplemented, 0, false);
    constructor->Add("[[Construct]]", true, JS_ATTR_NONE);
    prototype->Add("constructor", constructor, JS_ATTR_NONE);
    JS_SetHiddenObject(constructor, OBJECT_HIDDEN_PROTOTYPE, prototype);
    g_pGlobal->Add("RegExp", constructor, JS_ATTR_NONE);
}

void JS_JSONObjectSetup() {
    // JSON is a plain object of class "JSON" with only its methods, and it has no constructor.
    ZQObjectBase* json = NewPrototype("JSON");
    InstallMethods(json, JS_JSONMethods());
    g_pGlobal->Add("JSON", json, JS_ATTR_NONE);
}
