// The Math object's functions and the Boolean built-ins.
//
// Every Math function converts its arguments with ToNumber in order; an
// argument with no primitive value throws TypeError "NoMessage" and a
// conversion that threw leaves its exception pending. Math.round rounds
// halves to even through a signed 32-bit integer, so results outside that
// range (and NaN) read as its most negative value, as scripts have always
// seen. Math.random is the C library's rand() over 2147483647, seeded by the
// start-up; it never seeds the generator itself.
#include "vm/objects/js_math.h"

#include <cmath>
#include <cstdlib>

#include "core/base/real_to_int.h"
#include "core/values/ref_string.h"
#include "vm/exceptions.h"
#include "vm/objects/builtin_values.h"
#include "vm/objects/conversions.h"
#include "vm/objects/standard_objects.h"

namespace {

// Math's constants and functions are all read-only, not enumerable and
// not configurable (attributes 0).
const JS_ValueRow kMathConstants[] = {
    {"E", 2.718281828459045, JS_ATTR_NONE},        {"LN10", 2.302585092994046, JS_ATTR_NONE},
    {"LN2", 0.6931471805599453, JS_ATTR_NONE},     {"LOG2E", 1.4426950408889634, JS_ATTR_NONE},
    {"LOG10E", 0.4342944819032518, JS_ATTR_NONE},  {"PI", 3.141592653589793, JS_ATTR_NONE},
    {"SQRT1_2", 0.7071067811865476, JS_ATTR_NONE}, {"SQRT2", 1.4142135623730951, JS_ATTR_NONE},
};

constexpr double kNaN = __builtin_nan("");

// ToNumber of args[index]; false when the caller must return at once (a
// TypeError was thrown, or the conversion left an exception pending).
bool Argument(const RValue* args, int index, double* out) {
    int status = JS_CONVERT_DONE;
    *out = JS_ToNumberStatus(args[index], &status);
    if (status == JS_CONVERT_FAILED) JSThrowTypeError("NoMessage");
    return status == JS_CONVERT_DONE;
}

// One-argument functions: NaN with no argument.
template <double (*F)(double)>
void Unary(RValue& result, int argc, RValue* args) {
    if (argc < 1) {
        JS_ResultReal(result, kNaN);
        return;
    }
    double x = 0;
    if (!Argument(args, 0, &x)) return;
    JS_ResultReal(result, F(x));
}

double Round(double x) {
    return static_cast<double>(RealRoundToInt32(x));
}

bool IsWhole(double y) {
    return std::floor(y) == y;
}

bool IsOddWhole(double y) {
    return IsWhole(y) && std::fmod(y, 2.0) != 0;
}

// pow's special cases, in the order they are tested.
double Pow(double x, double y) {
    if (std::isnan(y)) return kNaN;
    if (y == 0) return 1;
    if (std::isnan(x)) return kNaN;
    if (std::isfinite(y)) {
        if (std::isfinite(x) && x != 0) return x < 0 && !IsWhole(y) ? kNaN : std::pow(x, y);
        if (x == 0) {
            if (!std::signbit(x)) return y > 0 ? 0.0 : HUGE_VAL;
            if (y > 0) return IsOddWhole(y) ? -0.0 : 0.0;
            return IsOddWhole(y) ? -HUGE_VAL : HUGE_VAL;
        }
        if (x > 0) return y > 0 ? HUGE_VAL : 0.0;
        if (y > 0) return IsOddWhole(y) ? -HUGE_VAL : HUGE_VAL;
        return IsOddWhole(y) ? -0.0 : 0.0;
    }
    double ax = std::fabs(x);
    if (ax == 1) return kNaN;
    if (y > 0) return ax > 1 ? HUGE_VAL : 0.0;
    return ax > 1 ? 0.0 : HUGE_VAL;
}

// max and min: a NaN argument wins, an equal value does not replace.
template <bool kMax>
void Extreme(RValue& result, int argc, RValue* args) {
    double running = kMax ? -HUGE_VAL : HUGE_VAL;
    for (int i = 0; i < argc; ++i) {
        double x = 0;
        if (!Argument(args, i, &x)) return;
        if (std::isnan(x))
            running = kNaN;
        else if (!std::isnan(running) && (kMax ? x > running : x < running))
            running = x;
    }
    JS_ResultReal(result, running);
}

} // namespace

// clang-format off
BUILTIN(JS_Math_abs) { Unary<std::fabs>(result, argc, args); }
BUILTIN(JS_Math_acos) { Unary<std::acos>(result, argc, args); }
BUILTIN(JS_Math_asin) { Unary<std::asin>(result, argc, args); }
BUILTIN(JS_Math_atan) { Unary<std::atan>(result, argc, args); }
BUILTIN(JS_Math_ceil) { Unary<std::ceil>(result, argc, args); }
BUILTIN(JS_Math_cos) { Unary<std::cos>(result, argc, args); }
BUILTIN(JS_Math_exp) { Unary<std::exp>(result, argc, args); }
BUILTIN(JS_Math_floor) { Unary<std::floor>(result, argc, args); }
BUILTIN(JS_Math_log) { Unary<std::log>(result, argc, args); }
BUILTIN(JS_Math_round) { Unary<Round>(result, argc, args); }
BUILTIN(JS_Math_sin) { Unary<std::sin>(result, argc, args); }
BUILTIN(JS_Math_sqrt) { Unary<std::sqrt>(result, argc, args); }
BUILTIN(JS_Math_tan) { Unary<std::tan>(result, argc, args); }
BUILTIN(JS_Math_max) { Extreme<true>(result, argc, args); }
BUILTIN(JS_Math_min) { Extreme<false>(result, argc, args); }
// clang-format on

BUILTIN(JS_Math_atan2) {
    if (argc < 2) {
        JS_ResultReal(result, kNaN);
        return;
    }
    double y = 0;
    double x = 0;
    if (!Argument(args, 0, &y) || !Argument(args, 1, &x)) return;
    JS_ResultReal(result, std::atan2(y, x));
}

BUILTIN(JS_Math_pow) {
    if (argc < 2) {
        JS_ResultReal(result, kNaN);
        return;
    }
    // The exponent is converted first.
    double y = 0;
    double x = 0;
    if (!Argument(args, 1, &y) || !Argument(args, 0, &x)) return;
    JS_ResultReal(result, Pow(x, y));
}

BUILTIN(JS_Math_random) {
    JS_ResultReal(result, static_cast<double>(std::rand()) / 2147483647.0);
}

// ---- Boolean

// ToBoolean raises the fatal error for kinds it cannot take and gives false.
BUILTIN(F_JSBooleanCall) {
    JS_ResultBool(result, argc >= 1 && JS_ToBoolean(args[0]));
}

BUILTIN(JS_Boolean_prototype_toString) {
    ZQObjectBase* object = JS_SelfObject(self);
    if (!JS_HasClass(object, "Boolean")) {
        JSThrowTypeError("Boolean.toString : object is not a Boolean");
        return;
    }
    RValue value = JS_PrimitiveValueOf(object);
    const char* text =
        value.Kind() == VALUE_UNSET ? "unknown-bool" : (JS_ToBoolean(value) ? "true" : "false");
    ZQCreateString(&result, text);
}

BUILTIN(JS_Boolean_prototype_valueOf) {
    ZQObjectBase* object = JS_SelfObject(self);
    if (!JS_HasClass(object, "Boolean")) {
        JSThrowTypeError("Boolean.valueOf : object is not a Boolean");
        return;
    }
    RValue value = JS_PrimitiveValueOf(object);
    if (value.Kind() != VALUE_UNSET) JS_ResultBool(result, JS_ToBoolean(value));
}

// ---- the tables the set-up installs

namespace {

const JS_MethodRow kMathMethods[] = {
    {"abs", JS_Math_abs, 0, JS_ATTR_NONE},     {"acos", JS_Math_acos, 0, JS_ATTR_NONE},
    {"asin", JS_Math_asin, 0, JS_ATTR_NONE},   {"atan", JS_Math_atan, 0, JS_ATTR_NONE},
    {"atan2", JS_Math_atan2, 0, JS_ATTR_NONE}, {"ceil", JS_Math_ceil, 0, JS_ATTR_NONE},
    {"cos", JS_Math_cos, 0, JS_ATTR_NONE},     {"exp", JS_Math_exp, 0, JS_ATTR_NONE},
    {"floor", JS_Math_floor, 0, JS_ATTR_NONE}, {"log", JS_Math_log, 0, JS_ATTR_NONE},
    {"max", JS_Math_max, 0, JS_ATTR_NONE},     {"min", JS_Math_min, 0, JS_ATTR_NONE},
    {"pow", JS_Math_pow, 0, JS_ATTR_NONE},     {"random", JS_Math_random, 0, JS_ATTR_NONE},
    {"round", JS_Math_round, 0, JS_ATTR_NONE}, {"sin", JS_Math_sin, 0, JS_ATTR_NONE},
    {"sqrt", JS_Math_sqrt, 0, JS_ATTR_NONE},   {"tan", JS_Math_tan, 0, JS_ATTR_NONE},
};

const JS_MethodRow kBooleanPrototypeMethods[] = {
    {"toString", JS_Boolean_prototype_toString, 0, JS_ATTR_NONE},
    {"valueOf", JS_Boolean_prototype_valueOf, 0, JS_ATTR_NONE},
};

} // namespace

std::span<const JS_ValueRow> JS_MathConstants() {
    return kMathConstants;
}

std::span<const JS_MethodRow> JS_MathMethods() {
    return kMathMethods;
}

std::span<const JS_MethodRow> JS_BooleanPrototypeMethods() {
    return kBooleanPrototypeMethods;
}
