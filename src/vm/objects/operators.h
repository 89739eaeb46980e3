// Script operators and wrapper constructors: the runtime hooks compiled code
// calls for new, object and accessor literals, instanceof, typeof, this,
// other, null, the global scope and delete; the has-instance test of
// function objects; the Boolean, Number and String wrappers; the Array
// constructor and the empty array object; and the arguments lookup.
#pragma once

#include <cstdint>

#include "core/registries/function_table.h"

class ZQObjectBase;

// An array constructed with a length above this throws RangeError rather
// than allocating its element store at once.
inline constexpr uint32_t JS_ARRAY_MAX_PREALLOCATED = 1u << 24;

BUILTIN(F_JSNew);
BUILTIN(F_JSNewObject);
BUILTIN(F_JSNewProperty);
BUILTIN(F_JSTypeof);
BUILTIN(F_JSInstanceOf);
BUILTIN(F_JSDelete);
BUILTIN(F_JSThis);
BUILTIN(F_JSOther);
BUILTIN(F_JSNull);
BUILTIN(F_JSGlobalScope);

// instanceof's test: 1 V is an instance of F, 0 it is not, 2 F's prototype
// slot holds no object.
int HasInstance(ZQObjectBase* function, RValue* value);

// The wrappers (construct operations of Boolean, Number and String, and
// what ToObject makes).
BUILTIN(F_JSBooleanConstruct);
BUILTIN(JS_Number_Constructor);
BUILTIN(JS_String);

// The Array constructor, called or constructed.
BUILTIN(F_JSArrayCall);
// `result` becomes an empty array object of length n (no argument is read).
void F_JSNewArray_NoArguments(RValue& result, CInstance* self, CInstance* other, int n);
// A runtime array value holding copies of the arguments.
BUILTIN(F_NewVTLArray);

// The own-property operation of arguments objects: a name of decimal digits
// within the argument count reads the argument, any other name an own
// property (unset when there is none).
void JS_Argument_Get(ZQObjectBase* arguments, RValue* out, const char* name);
