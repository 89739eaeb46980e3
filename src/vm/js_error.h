// The native error constructors of the object runtime and
// Error.prototype.toString.
#pragma once

#include "core/registries/function_table.h"
#include "core/values/rvalue.h"

class ZQObjectBase;

// The seven error prototypes (set by the set-up; null before).
extern ZQObjectBase* JS_Standard_Builtin_Error_Prototype;
extern ZQObjectBase* JS_Standard_Builtin_EvalError_Prototype;
extern ZQObjectBase* JS_Standard_Builtin_RangeError_Prototype;
extern ZQObjectBase* JS_Standard_Builtin_ReferenceError_Prototype;
extern ZQObjectBase* JS_Standard_Builtin_SyntaxError_Prototype;
extern ZQObjectBase* JS_Standard_Builtin_TypeError_Prototype;
extern ZQObjectBase* JS_Standard_Builtin_URIError_Prototype;

// Makes an error object of the kind named into result: class "Error", the
// kind's prototype, own "message" (the first argument as text, "" without
// one) and "name", both with attributes 0.
void NativeErrorCall(const char* name, ZQObjectBase* prototype, RValue& result, CInstance* self,
                     CInstance* other, int argc, RValue* args);
// The same from a message text (the native throwers' form).
ZQObjectBase* JS_NewErrorObject(const char* name, ZQObjectBase* prototype, const char* message);

BUILTIN(F_JSErrorCall);
BUILTIN(F_JSEvalErrorCall);
BUILTIN(F_JSURIErrorCall);
BUILTIN(JS_Error_prototype_toString);
