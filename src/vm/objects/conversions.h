// Type conversions of the object runtime (ToPrimitive with DefaultValue,
// ToBoolean, ToInteger, ToInt32, ToUint32, ToString, ToObject; ToNumber is
// the core's F_JS_ToNumber) and the global functions isNaN, isFinite,
// parseInt and parseFloat.
//
// Conversions that can call script code return a status (js_convert.h):
// 0 done, 1 cannot convert (the caller throws), 2 an exception is pending.
// `out` is always written as a fresh value the caller frees.
#pragma once

#include <cstdint>

#include "core/registries/function_table.h"
#include "core/values/js_convert.h"
#include "core/values/rvalue.h"

class ZQObjectBase;

// Hints: 0 number, 1 string; 7 and 10 act as number; anything else means no
// hint (string for Date objects, number otherwise).
enum : int {
    JS_HINT_NUMBER = 0,
    JS_HINT_STRING = 1,
    JS_HINT_NONE = -1,
};

// Set by the object runtime's set-up: the wrappers' prototypes.
extern ZQObjectBase* JS_Standard_Builtin_Number_Prototype;
extern ZQObjectBase* JS_Standard_Builtin_String_Prototype;
extern ZQObjectBase* JS_Standard_Builtin_Boolean_Prototype;

bool F_JS_IsPrimitive(const RValue& v);
int F_JS_ToPrimitive(RValue& out, const RValue& in, int hint);
// valueOf and toString in the hint's order; the first primitive result wins.
int F_JS_Object_DefaultValue(ZQObjectBase* object, RValue& out, int hint);
bool JS_ToBoolean(const RValue& v);
double F_JS_ToInteger(const RValue& v);
int F_JS_ToInt32(RValue& out, const RValue& in);
int F_JS_ToUint32(RValue& out, const RValue& in);
int F_JS_ToString(RValue& out, const RValue& in);
int F_JS_ToObject(RValue& out, const RValue& in);

// True when the exponent bits are all ones (an infinity or NaN).
bool zqisinf(double value);
// The digit value of byte c in `radix` (either letter case), or -1.
int getRadixChar(unsigned char c, int radix);
bool isValidRadixChar(unsigned char c, int radix);
// White space of the trimming built-ins.
bool JS_isWhitespace(uint32_t c);

// The global functions (registered by the object runtime's set-up).
BUILTIN(JS_Global_isNaN);
BUILTIN(JS_Global_isFinite);
BUILTIN(JS_Global_parseInt);
BUILTIN(JS_Global_parseFloat);
