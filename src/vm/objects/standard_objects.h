// The script object runtime's standard objects: the records that hold each
// standard prototype and constructor, the makers of built-in function and
// accessor objects, the start-up that builds every standard object in its
// fixed order, and the method tables each standard object is given.
//
// Nothing here exists unless the data file's header asks for the object
// runtime (header flag bit 15, g_fJSGarbageCollection): without it the
// start-up is never called and every record below stays null.
#pragma once

#include <cstdint>
#include <span>

#include "core/registries/function_table.h"
#include "core/values/rvalue.h"
#include "core/values/variable_names.h"

class ZQObjectBase;
class CScriptRef;

// Attribute bits of a property (the value's flags word).
inline constexpr uint32_t JS_ATTR_NONE = 0;
inline constexpr uint32_t JS_ATTR_ENUMERABLE = RVALUE_FLAG_ENUMERABLE; // 1
// A method: writable and configurable, not enumerable (6).
inline constexpr uint32_t JS_ATTR_METHOD = RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
// An object literal's member: all three (7).
inline constexpr uint32_t JS_ATTR_ALL = RVALUE_FLAG_ENUMERABLE | JS_ATTR_METHOD;

// The standard prototypes (null until the start-up makes them).
// Object.prototype is g_ZQJSStandardBuiltInObjectPrototype (vm/objects/properties.h);
// the Number, String and Boolean prototypes are declared in vm/objects/conversions.h.
extern ZQObjectBase* JS_Standard_Builtin_Function_Prototype;
extern ZQObjectBase* JS_Standard_Builtin_Array_Prototype;
extern ZQObjectBase* JS_Standard_Builtin_Date_Prototype;
extern ZQObjectBase* JS_Standard_Builtin_RegExp_Prototype;
extern ZQObjectBase* JS_Standard_Builtin_Error_Prototype;
extern ZQObjectBase* JS_Standard_Builtin_EvalError_Prototype;
extern ZQObjectBase* JS_Standard_Builtin_RangeError_Prototype;
extern ZQObjectBase* JS_Standard_Builtin_ReferenceError_Prototype;
extern ZQObjectBase* JS_Standard_Builtin_SyntaxError_Prototype;
extern ZQObjectBase* JS_Standard_Builtin_TypeError_Prototype;
extern ZQObjectBase* JS_Standard_Builtin_URIError_Prototype;

// The Object constructor (kind object), and the values stored as the global
// object's `undefined`, `NaN` and `Infinity`.
extern RValue s_JSObject;
extern RValue s_JSundefined;
extern RValue s_JSnan;
extern RValue s_JSinfinity;

// The engine object "vt": every built-in function, constant and global
// built-in variable as a member.
extern ZQObjectBase* g_pVTObject;

// ---- makers

// A new built-in function object around `native` with `length` (-1 for any
// number of arguments); constructible ones construct a new plain object.
CScriptRef* JS_SetupFunction(TRoutine native, int length, bool constructible);
// An accessor object around a built-in variable's getter and setter (either
// may be null): each becomes a function object holding the routine.
ZQObjectBase* JS_SetupBuiltinProperty(TGetVarRoutine getter, TSetVarRoutine setter);
// An accessor object whose getter and setter are built-in function objects
// around two natives (length 0 each).
ZQObjectBase* JS_SetupProperty(TRoutine getterNative, TRoutine setterNative);
// One function object around a built-in variable getter.
CScriptRef* JS_SetupBuiltinAccessorFunction(TGetVarRoutine getter, int length);
// The construct operation of built-in constructors: a new plain object.
BUILTIN(JS_StandardBuiltInObjectConstructor);
// Throws ReferenceError "unimplemented function".
BUILTIN(JS_Global_unimplemented);

// Installs a new built-in function object as `name` on `holder`.
CScriptRef* JS_InstallMethod(ZQObjectBase* holder, const char* name, TRoutine native, int length,
                             uint32_t attributes);
// Stores `value` (an object, or null) in hidden field `slot` of `holder`
// (OBJECT_HIDDEN_PROTOTYPE or OBJECT_HIDDEN_ELEMENTS), reporting it to the
// collector. Hidden fields are apart from the variables: no name reaches them.
void JS_SetHiddenObject(ZQObjectBase* holder, int slot, ZQObjectBase* value);
// The object in hidden field `slot`, or null.
ZQObjectBase* JS_HiddenObject(const ZQObjectBase* holder, int slot);
// Sets `length` (a real) with the attribute bits.
void JS_SetLength(ZQObjectBase* function, double length, uint32_t attributes);

// True when `name` is one of the global built-in variable names (those the
// engine object carries rather than every instance).
bool isGlobalBuiltinVar(const char* name);

// ---- start-up

// Builds every standard object, the global object's values and functions and
// the engine object. Called by the header loader when the flag is set; a
// second call for the same global object does nothing.
void INITIALIZE_JavaScript();
// Builds `resource`: every resource name to its index, later kinds winning.
// Called by the data-file loader after every chunk, when the flag is set.
void JS_ResourceSetup();
// Forgets every record above (the objects themselves go with the collector
// and the global object): a fresh program's state.
void JS_ResetRuntime();
// Gives an object (a new instance) an accessor property, attribute bits 1,
// for every built-in variable that is not a global one.
void JS_AddInstanceBuiltinAccessors(ZQObjectBase* instance);
// Fills the data-file loader's script-runtime hooks and the instances'.
void VM_InstallScriptRuntimeHooks();

// The set-ups, in the order INITIALIZE_JavaScript runs them.
void JS_FunctionSetup();
void JS_GlobalObjectSetup();
void JS_ObjectSetup();
void JS_ArrayObjectSetup();
void JS_StringSetup();
void JS_MathObjectSetup();
void JS_BooleanObjectSetup();
void JS_ErrorObjectSetup();
void JS_NumberObjectSetup();
void JS_DateObjectSetup();
void JS_RegExpObjectSetup();
void JS_JSONObjectSetup();

// One native error kind: its prototype (stored through `prototypeOut`, whose
// prototype is `parentPrototype`) and the constructor the set-up binds.
ZQObjectBase* JS_CreateNativeErrorSetup(const char* name, TRoutine function, ZQObjectBase** prototypeOut,
                                        ZQObjectBase* parentPrototype);

// Unicode simple case mapping of one code point (itself when it has none).
int32_t utf8_tolower(int32_t codepoint);
int32_t utf8_toupper(int32_t codepoint);

// ---- what each standard object carries
//
// Each standard object's methods and values come as a table from the module
// that implements them, installed by its set-up in table order. Until that
// module is built its stand-in answers an empty table.

struct JS_MethodRow {
    const char* name;
    TRoutine native;
    int length;
    uint32_t attributes; // JS_ATTR_METHOD unless its object says otherwise
};
struct JS_ValueRow {
    const char* name;
    double value;
    uint32_t attributes;
};

std::span<const JS_MethodRow> JS_ObjectPrototypeMethods();   // toString ... propertyIsEnumerable
std::span<const JS_MethodRow> JS_ObjectConstructorMethods(); // getPrototypeOf ... keys
std::span<const JS_MethodRow> JS_ArrayPrototypeMethods();
std::span<const JS_MethodRow> JS_ArrayConstructorMethods(); // isArray
std::span<const JS_MethodRow> JS_StringPrototypeMethods();
std::span<const JS_MethodRow> JS_StringConstructorMethods(); // fromCharCode
std::span<const JS_ValueRow> JS_MathConstants();             // E ... SQRT2
std::span<const JS_MethodRow> JS_MathMethods();              // abs ... tan
std::span<const JS_MethodRow> JS_BooleanPrototypeMethods();  // toString, valueOf
std::span<const JS_MethodRow> JS_NumberPrototypeMethods();
std::span<const JS_MethodRow> JS_DatePrototypeMethods();
std::span<const JS_MethodRow> JS_DateConstructorMethods(); // now, UTC, parse
std::span<const JS_MethodRow> JS_JSONMethods();            // parse, stringify

// The constructors' natives that come with their objects' modules.
BUILTIN(F_JSObjectCall);
BUILTIN(F_JSObjectConstructor_Internal);
BUILTIN(F_JSStringCall);
BUILTIN(F_JSBooleanCall);
BUILTIN(JS_Number_Call);
BUILTIN(JS_DateCall);
BUILTIN(JS_Date_constructor);
BUILTIN(JS_Error_prototype_toString);
BUILTIN(F_JSErrorCall);
BUILTIN(F_JSEvalErrorCall);
BUILTIN(F_JSRangeErrorCall);
BUILTIN(F_JSReferenceErrorCall);
BUILTIN(F_JSSyntaxErrorCall);
BUILTIN(F_JSTypeErrorCall);
BUILTIN(F_JSURIErrorCall);

// What the Array and String objects bring: the array object's own-property
// and define operations and its `length` accessor, the String wrapper's
// own-property operation (its index properties), and "@@NewArray@@".
void JS_Array_GetOwnProperty(ZQObjectBase* object, RValue* out, const char* name);
int JS_Array_DefineOwnProperty(ZQObjectBase* object, const char* name, RValue* descriptor,
                               bool throwOnReject);
BUILTIN(F_JS_Array_getLength);
BUILTIN(F_JS_Array_setLength);
void JS_String_GetOwnProperty(ZQObjectBase* object, RValue* out, const char* name);
BUILTIN(F_JSNewArray);
