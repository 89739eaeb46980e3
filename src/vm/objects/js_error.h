// The native error constructors of the object runtime and
// Error.prototype.toString. The set-up makes each kind's prototype and
// constructor (JS_CreateNativeErrorSetup, vm/objects/standard_objects.h) and keeps
// the prototypes in JS_Standard_Builtin_<Kind>_Prototype.
#pragma once

#include "core/values/rvalue.h"
#include "vm/objects/standard_objects.h"

class ZQObjectBase;

// Makes an error object of the kind named into result: class "Error", the
// kind's prototype, own "message" (the first argument as text, "" without
// one) and "name", both with attributes 0.
void NativeErrorCall(const char* name, ZQObjectBase* prototype, RValue& result, CInstance* self,
                     CInstance* other, int argc, RValue* args);
// The same from a message text (the native throwers' form).
ZQObjectBase* JS_NewErrorObject(const char* name, ZQObjectBase* prototype, const char* message);

// Call and construct of the seven kinds (F_JSErrorCall to F_JSURIErrorCall)
// and JS_Error_prototype_toString are declared with the set-up's other
// natives (vm/objects/standard_objects.h).
