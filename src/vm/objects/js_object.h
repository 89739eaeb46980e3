// The Object constructor, its static functions and Object.prototype's
// methods.
#pragma once

#include "core/registries/function_table.h"

// Each declaration here has the BUILTIN form used in operators.cpp: it writes its value into
// result, reads argc arguments from args, and gets self and other as the call's instances.
BUILTIN(F_JSObjectCall);
BUILTIN(F_JSObjectConstructor_Internal);

BUILTIN(F_JS_Object_getPrototypeOf);
BUILTIN(F_JS_Object_getOwnPropertyDescriptor);
BUILTIN(F_JS_Object_getOwnPropertyNames);
BUILTIN(F_JS_Object_create);
BUILTIN(F_JS_Object_defineProperty);
BUILTIN(F_JS_Object_defineProperties);
BUILTIN(F_JS_Object_seal);
BUILTIN(F_JS_Object_freeze);
BUILTIN(F_JS_Object_preventExtensions);
BUILTIN(F_JS_Object_isSealed);
BUILTIN(F_JS_Object_isFrozen);
BUILTIN(F_JS_Object_isExtensible);
BUILTIN(F_JS_Object_keys);

// As F_JSThis shows, a method's this value reaches it as self.
BUILTIN(F_JS_Object_prototype_toString);
BUILTIN(F_JS_Object_prototype_toLocaleString);
BUILTIN(F_JS_Object_prototype_valueOf);
BUILTIN(F_JS_Object_prototype_hasOwnProperty);
BUILTIN(F_JS_Object_prototype_isPrototypeOf);
BUILTIN(F_JS_Object_prototype_propertyIsEnumerable);
