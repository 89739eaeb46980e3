// Number called as a function, the Number constructor's constants and the
// methods of Number.prototype.
#pragma once

#include <cstddef>

#include "core/registries/function_table.h"

BUILTIN(JS_Number_Call);
BUILTIN(JS_Number_Prototype_toString);
BUILTIN(JS_Number_Prototype_toLocaleString);
BUILTIN(JS_Number_Prototype_valueOf);
BUILTIN(JS_Number_Prototype_toFixed);
BUILTIN(JS_Number_Prototype_toExponential);
BUILTIN(JS_Number_Prototype_toPrecision);

// The text of x in radix 2 to 36 (lower-case digits), zero-terminated in
// buffer (at least JS_RADIX_TEXT_SIZE bytes); returns its length. The
// fraction ends by itself in even radices; in odd ones it stops once the
// digits carry more than the double's precision.
inline constexpr size_t JS_RADIX_TEXT_SIZE = 1280;
size_t JS_NumberToRadixText(double x, int radix, char* buffer);
