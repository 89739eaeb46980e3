// Number called as a function and Number.prototype's methods.
//
// The fixed, exponent and precision forms are the C conversions "%.*f",
// "%.*e" and "%.*g" (two-digit exponents, "inf"), written with
// std::to_chars, which rounds exactly as they do but never reads the
// process locale: a game running under a locale with a decimal comma still
// writes "1.50".
//
// Radix texts are made digit by digit in double precision. The integer part
// of a double has at most 1,024 binary digits, and in an even radix the
// fraction ends by itself within 1,074 digits, so both fit the 1,280-byte
// text. In an odd radix multiplying the fraction never reaches 0; there the
// digits stop once one more would be below half a unit in the last place of
// the number (the digits after that carry no information), and a hard cap
// keeps every text inside the buffer whatever happens.
#include "vm/objects/js_number.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/values/ref_string.h"
#include "vm/exceptions.h"
#include "vm/objects/builtin_values.h"
#include "vm/objects/conversions.h"
#include "vm/objects/standard_objects.h"

namespace {

const char kRadixDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t kMaxFractionDigits = 1100;

// The number this method was called on: its [[PrimitiveValue]] as a real.
// False when it has none that is a number.
bool ThisNumber(CInstance* self, double* x) {
    RValue value = JS_PrimitiveValueOf(JS_SelfObject(self));
    switch (value.Kind()) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL: *x = JS_NumberPayload(value); return true;
        default: return false;
    }
}

void ResultToString(RValue& result, double x) {
    RValue number = RValue_Real(x);
    F_JS_ToString(result, number);
}

// Whole(v): ToNumber, then ToInteger (NaN gives 0).
double Whole(const RValue& v) {
    return F_JS_ToInteger(v);
}

// A printf-style form into buffer; returns the text's length.
size_t Format(char* buffer, size_t size, double x, std::chars_format format, int precision) {
    std::to_chars_result r = std::to_chars(buffer, buffer + size - 1, x, format, precision);
    size_t length = r.ec == std::errc() ? static_cast<size_t>(r.ptr - buffer) : 0;
    buffer[length] = '\0';
    return length;
}

// Reads the optional digit-count argument; false after a RangeError.
bool DigitCount(int argc, RValue* args, double fallback, double low, const char* message, int* out) {
    double f = fallback;
    if (argc >= 1 && args[0].Kind() != VALUE_UNDEFINED) f = Whole(args[0]);
    if (f < low || f > 20) {
        JSThrowRangeError(message);
        return false;
    }
    *out = static_cast<int>(f);
    return true;
}

} // namespace

size_t JS_NumberToRadixText(double x, int radix, char* buffer) {
    size_t length = 0;
    if (x < 0) buffer[length++] = '-';
    double magnitude = std::fabs(x);
    double integer = std::floor(magnitude);
    double fraction = magnitude - integer;

    // Integer digits come out last first.
    char digits[JS_RADIX_TEXT_SIZE];
    size_t count = 0;
    if (integer == 0) digits[count++] = '0';
    while (integer > 0 && count < sizeof digits) {
        digits[count++] = kRadixDigits[static_cast<int>(std::fmod(integer, radix))];
        integer = std::floor(integer / radix);
    }
    while (count > 0) buffer[length++] = digits[--count];

    if (fraction > 0) {
        buffer[length++] = '.';
        // Half a unit in the last place of x, in units of the digit being written.
        double delta = (radix % 2 == 1) ? 0.5 * (std::nextafter(magnitude, HUGE_VAL) - magnitude) : 0;
        size_t written = 0;
        while (fraction > 0 && written < kMaxFractionDigits && length < JS_RADIX_TEXT_SIZE - 1) {
            fraction *= radix;
            delta *= radix;
            // A fraction just below 1 times the radix may round up to it.
            double digit = std::fmin(std::floor(fraction), radix - 1);
            buffer[length++] = kRadixDigits[static_cast<int>(digit)];
            fraction -= digit;
            ++written;
            if (delta > 0 && fraction < delta) break;
        }
    }
    buffer[length] = '\0';
    return length;
}

BUILTIN(JS_Number_Call) {
    if (argc < 1) {
        JS_ResultReal(result, 0);
        return;
    }
    int status = JS_CONVERT_DONE;
    double d = JS_ToNumberStatus(args[0], &status);
    if (status == JS_CONVERT_FAILED) JSThrowTypeError("Could not convert to a number");
    if (status != JS_CONVERT_DONE) return;
    JS_ResultReal(result, d);
}

BUILTIN(JS_Number_Prototype_toString) {
    ZQObjectBase* object = JS_SelfObject(self);
    double x = 0;
    if (!JS_HasClass(object, "Number") || !ThisNumber(self, &x)) {
        JSThrowTypeError("Cannot use Number.prototype.toString on an object which is not of type Number.");
        return;
    }
    if (argc != 1 || args[0].Kind() == VALUE_UNDEFINED) {
        ResultToString(result, x);
        return;
    }
    double radix = Whole(args[0]);
    if (radix == 10) {
        ResultToString(result, x);
        return;
    }
    if (radix < 2 || radix > 36) {
        JSThrowRangeError("Number.prototype.toString radix must be between 2 and 36 inclusive.");
        return;
    }
    if (std::isnan(x) || std::isinf(x)) {
        ResultToString(result, x);
        return;
    }
    char text[JS_RADIX_TEXT_SIZE];
    JS_NumberToRadixText(x, static_cast<int>(radix), text);
    ZQCreateString(&result, text);
}

BUILTIN(JS_Number_Prototype_toLocaleString) {
    double x = 0;
    if (!JS_HasClass(JS_SelfObject(self), "Number") || !ThisNumber(self, &x)) {
        JSThrowTypeError("NoMessage");
        return;
    }
    ResultToString(result, x);
}

BUILTIN(JS_Number_Prototype_valueOf) {
    double x = 0;
    if (!JS_HasClass(JS_SelfObject(self), "Number") || !ThisNumber(self, &x)) {
        JSThrowTypeError("NoMessage");
        return;
    }
    JS_ResultReal(result, x);
}

// The three printf forms read [[PrimitiveValue]] whatever the class; an
// object without a number there is refused like valueOf refuses it.
BUILTIN(JS_Number_Prototype_toFixed) {
    double x = 0;
    if (!ThisNumber(self, &x)) {
        JSThrowTypeError("NoMessage");
        return;
    }
    int digits = 0;
    if (!DigitCount(argc, args, 0, 0, "Number.prototype.toFixed fraction digits should be >= 1 and <= 20",
                    &digits))
        return;
    if (std::isnan(x)) {
        ZQCreateString(&result, "NaN");
        return;
    }
    if (std::fabs(x) >= 1e21) {
        ResultToString(result, x);
        return;
    }
    char text[256];
    Format(text, sizeof text, x, std::chars_format::fixed, digits);
    ZQCreateString(&result, text);
}

BUILTIN(JS_Number_Prototype_toExponential) {
    double x = 0;
    if (!ThisNumber(self, &x)) {
        JSThrowTypeError("NoMessage");
        return;
    }
    int digits = 0;
    if (!DigitCount(argc, args, 5, 0,
                    "Number.prototype.toExponential fraction digits should be >= 1 and <= 20", &digits))
        return;
    if (std::isnan(x)) {
        ZQCreateString(&result, "NaN");
        return;
    }
    char text[256];
    Format(text, sizeof text, x, std::chars_format::scientific, digits);
    ZQCreateString(&result, text);
}

BUILTIN(JS_Number_Prototype_toPrecision) {
    double x = 0;
    if (!ThisNumber(self, &x)) {
        JSThrowTypeError("NoMessage");
        return;
    }
    if (argc < 1 || args[0].Kind() == VALUE_UNDEFINED) {
        ResultToString(result, x);
        return;
    }
    int precision = 0;
    if (!DigitCount(argc, args, 0, 1, "Number.prototype.toPrecision fraction digits should be > 1 and <= 20",
                    &precision))
        return;
    if (std::isnan(x)) {
        ZQCreateString(&result, "NaN");
        return;
    }
    char text[256];
    size_t length = Format(text, sizeof text, x, std::chars_format::general, precision);
    // "%g" drops trailing zeros; a short text without a point gets them back
    // as fixed decimals.
    if (length < static_cast<size_t>(precision) && std::strchr(text, '.') == nullptr)
        Format(text, sizeof text, x, std::chars_format::fixed, precision - static_cast<int>(length));
    ZQCreateString(&result, text);
}

namespace {

const JS_MethodRow kNumberPrototypeMethods[] = {
    {"toString", JS_Number_Prototype_toString, 0, JS_ATTR_METHOD},
    {"toLocaleString", JS_Number_Prototype_toLocaleString, 0, JS_ATTR_METHOD},
    {"valueOf", JS_Number_Prototype_valueOf, 0, JS_ATTR_METHOD},
    {"toFixed", JS_Number_Prototype_toFixed, 1, JS_ATTR_METHOD},
    {"toExponential", JS_Number_Prototype_toExponential, 1, JS_ATTR_METHOD},
    {"toPrecision", JS_Number_Prototype_toPrecision, 1, JS_ATTR_METHOD},
};

} // namespace

std::span<const JS_MethodRow> JS_NumberPrototypeMethods() {
    return kNumberPrototypeMethods;
}
