// The Math object's functions and the Boolean built-ins of the object
// runtime. The set-up installs them from the tables JS_MathConstants,
// JS_MathMethods and JS_BooleanPrototypeMethods (vm/objects/standard_objects.h).
#pragma once

#include "core/registries/function_table.h"

BUILTIN(JS_Math_abs);
BUILTIN(JS_Math_acos);
BUILTIN(JS_Math_asin);
BUILTIN(JS_Math_atan);
BUILTIN(JS_Math_atan2);
BUILTIN(JS_Math_ceil);
BUILTIN(JS_Math_cos);
BUILTIN(JS_Math_exp);
BUILTIN(JS_Math_floor);
BUILTIN(JS_Math_log);
BUILTIN(JS_Math_max);
BUILTIN(JS_Math_min);
BUILTIN(JS_Math_pow);
BUILTIN(JS_Math_random);
BUILTIN(JS_Math_round);
BUILTIN(JS_Math_sin);
BUILTIN(JS_Math_sqrt);
BUILTIN(JS_Math_tan);

BUILTIN(F_JSBooleanCall);
BUILTIN(JS_Boolean_prototype_toString);
BUILTIN(JS_Boolean_prototype_valueOf);
