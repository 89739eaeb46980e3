// Type conversions and the global functions.
//
// Nothing here depends on the process locale: numbers are read by the
// core's JS_ReadDecimal (std::from_chars) and written by g_dfmt.
//
// A conversion of an object calls its valueOf or toString, which may convert
// the same object again; the re-entry guard bounds that recursion, turning
// it into a pending RangeError (status 2) rather than a stack overflow.
#include "vm/objects/conversions.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/base/error.h"
#include "core/base/real_to_int.h"
#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "vm/calls.h"
#include "vm/exceptions.h"
#include "vm/objects/comparisons.h"
#include "vm/objects/number_text.h"
#include "vm/objects/operators.h"
#include "vm/objects/properties.h"
#include "vm/objects/reentry_guard.h"

// Converts script values into primitives, booleans, numbers, 32-bit integers, strings and wrapper
// objects, and implements the global isNaN, isFinite, parseInt and parseFloat. F_JS_ToPrimitive
// sends objects to F_JS_Object_DefaultValue, which looks up and calls the object's valueOf and
// toString; F_JS_ToString builds on it, and the integer conversions build on ToNumber. Each
// conversion returns a status: done, failed, or exception pending. The three prototype pointers
// are shared state that F_JS_ToObject puts on new wrappers; the Number one goes directly onto new
// Number wrappers.
ZQObjectBase* JS_Standard_Builtin_Number_Prototype = nullptr;
ZQObjectBase* JS_Standard_Builtin_String_Prototype = nullptr;
ZQObjectBase* JS_Standard_Builtin_Boolean_Prototype = nullptr;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// 2^32, the modulus that Modulo32 uses for ToInt32 and ToUint32.
constexpr double kTwo32 = 4294967296.0;

// A digit's value is its index in either table, so getRadixChar reads 'f' and 'F' both as 15.
const char kRadixChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char kUpperRadixChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// An empty out-value, so the first FREE_RValue on it has nothing to release.
RValue Unset() {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNSET;
    return v;
}

// Releases what `out` held before overwriting it; `flags` is left as it was.
void SetReal(RValue& out, double d) {
    FREE_RValue(&out);
    out.val = d;
    out.kind = VALUE_REAL;
}

void SetBool(RValue& out, bool b) {
    FREE_RValue(&out);
    out.val = b ? 1.0 : 0.0;
    out.kind = VALUE_BOOL;
}

double NumberOf(const RValue& v) {
    switch (v.Kind()) {
        case VALUE_INT32: return v.v32;
        case VALUE_INT64: return static_cast<double>(v.v64);
        default: return v.val;
    }
}

// ToNumber to a double; the status goes to `status`.
double ToNumber(const RValue& in, int* status) {
    // The status is always stored, but any result that is not a real, including the result of a
    // failed conversion, reads as NaN.
    RValue number = Unset();
    *status = F_JS_ToNumber(number, in);
    double d = number.Kind() == VALUE_REAL ? number.val : kNaN;
    FREE_RValue(&number);
    return d;
}

// k modulo 2^32 in [0, 2^32), k = the number truncated; NaN and infinities 0.
double Modulo32(double n) {
    // Example: -1.5 truncates to -1, fmod gives -1, and adding 2^32 gives 4294967295.
    if (std::isnan(n) || std::isinf(n) || n == 0) return 0;
    double m = std::fmod(std::trunc(n), kTwo32);
    if (m < 0) m += kTwo32;
    return m;
}

const char* TextOf(const RValue& v) {
    const char* text = v.pRefString != nullptr ? v.pRefString->Get() : nullptr;
    return text != nullptr ? text : "";
}

// A wrapper object: plain, with the class name and prototype given, holding
// [[PrimitiveValue]] (attribute bits 0).
ZQObjectBase* NewWrapper(const char* className, ZQObjectBase* prototype, const RValue& primitive) {
    // Returns null when the plain object cannot be made, and the callers turn that into a failed
    // conversion.
    ZQObjectBase* object = JS_NewPlainObject();
    if (object == nullptr) return nullptr;
    object->m_className = className;
    object->m_pPrototype = prototype;
    DeterminePotentialRoot(object, prototype);
    object->Add("[[PrimitiveValue]]", primitive, 0);
    return object;
}

// ASCII whitespace only, so parseInt and parseFloat do not skip 0xA0 or U+2028 and U+2029, which
// JS_isWhitespace accepts.
bool IsParseWhitespace(unsigned char c) {
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

} // namespace

// ---------------------------------------------------------------------------
// ToPrimitive.

bool F_JS_IsPrimitive(const RValue& v) {
    switch (v.Kind()) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_UNDEFINED:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_NULL:
        case VALUE_BOOL: return true;
        default: return false;
    }
}

int F_JS_ToPrimitive(RValue& out, const RValue& in, int hint) {
    if (F_JS_IsPrimitive(in)) {
        FREE_RValue(&out);
        COPY_RValue(&out, &in);
        return JS_CONVERT_DONE;
    }
    // Objects take the valueOf/toString path; a kind that is neither primitive nor object is
    // reported and fails.
    if (in.Kind() == VALUE_OBJECT) return F_JS_Object_DefaultValue(in.pObj, out, hint);
    ZQError("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(in.Kind()));
    return JS_CONVERT_FAILED;
}

int F_JS_Object_DefaultValue(ZQObjectBase* object, RValue& out, int hint) {
    if (object == nullptr) return JS_CONVERT_FAILED;
    // Any other hint is replaced: Date objects get 1 and everything else gets 0. Hint 1 tries
    // toString first, and every other hint tries valueOf first.
    if (hint != 0 && hint != 1 && hint != 7 && hint != 10)
        hint = object->m_className != nullptr && std::strcmp(object->m_className, "Date") == 0 ? 1 : 0;
    // The guard is held across both method calls, so a conversion started inside valueOf or
    // toString counts against the same bound.
    ReentryGuard guard;
    if (!guard.Admitted()) return JS_CONVERT_EXCEPTION;
    const char* const order[2] = {hint == 1 ? "toString" : "valueOf", hint == 1 ? "valueOf" : "toString"};
    // The first call that returns a primitive wins. A method that is missing, cannot be called, or
    // returns an object moves on to the next one. If both fail, the result is a failed status, and
    // no error is thrown here.
    for (const char* name : order) {
        RValue method = Unset();
        if (F_JS_Object_Get(object, &method, name) == JS_CONVERT_EXCEPTION) {
            FREE_RValue(&method);
            return JS_CONVERT_EXCEPTION;
        }
        const uint32_t kind = method.Kind();
        if (kind == VALUE_OBJECT && JS_IsCallable_Object(method.pObj)) {
            RValue result = RValue_Undefined();
            // The method runs with the object itself as self and no arguments.
            int status = Call_ScriptRef(object, &result, static_cast<CScriptRef*>(method.pObj), 0, nullptr);
            FREE_RValue(&method);
            if (status == JS_CONVERT_EXCEPTION) {
                FREE_RValue(&result);
                return JS_CONVERT_EXCEPTION;
            }
            if (F_JS_IsPrimitive(result)) {
                FREE_RValue(&out);
                RValue_MoveInto(&out, &result);
                return JS_CONVERT_DONE;
            }
            FREE_RValue(&result);
            continue;
        }
        // A method value of an unexpected kind is reported, and the loop still goes on to the next
        // name.
        if (kind != VALUE_OBJECT && kind != VALUE_UNSET && !F_JS_IsPrimitive(method))
            ZQError("unhandled type for JS_IsCallable %d", static_cast<int>(kind));
        FREE_RValue(&method);
    }
    return JS_CONVERT_FAILED;
}

// ---------------------------------------------------------------------------
// ToBoolean and the numeric conversions.

bool JS_ToBoolean(const RValue& v) {
    // Numbers are false only for +0, -0 and NaN. Strings are false only when empty, and a string
    // with no text reads as empty.
    switch (v.Kind()) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64: {
            double d = NumberOf(v);
            return d != 0 && !std::isnan(d);
        }
        case VALUE_STRING: return TextOf(v)[0] != '\0';
        case VALUE_UNDEFINED:
        case VALUE_NULL: return false;
        case VALUE_OBJECT: return true;
        case VALUE_BOOL: return v.val != 0;
        default: ZQError("unhandled type (%d) for JS_ToBoolean", static_cast<int>(v.Kind())); return false;
    }
}

// The status is ignored: a failed conversion gives NaN and so 0. Example: -2.7 becomes -2, while
// -0 and the infinities stay as they are.
double F_JS_ToInteger(const RValue& v) {
    int status;
    double n = ToNumber(v, &status);
    if (std::isnan(n)) return 0;
    if (std::isinf(n) || n == 0) return n;
    return std::trunc(n);
}

int F_JS_ToInt32(RValue& out, const RValue& in) {
    int status;
    double n = ToNumber(in, &status);
    if (status != JS_CONVERT_DONE) return status;
    double m = Modulo32(n);
    // Example: 3e9 is at least 2^31, so it becomes 3e9 - 2^32 = -1294967296, stored as a real.
    SetReal(out, m >= 2147483648.0 ? m - kTwo32 : m);
    return JS_CONVERT_DONE;
}

int F_JS_ToUint32(RValue& out, const RValue& in) {
    int status;
    double n = ToNumber(in, &status);
    if (status != JS_CONVERT_DONE) return status;
    // Example: -1 becomes 4294967295.
    SetReal(out, Modulo32(n));
    return JS_CONVERT_DONE;
}

// ---------------------------------------------------------------------------
// ToString.

int F_JS_ToString(RValue& out, const RValue& in) {
    switch (in.Kind()) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64: {
            double d = NumberOf(in);
            char buffer[256];
            const char* text = buffer;
            // NaN, the infinities and zero are handled before g_dfmt, so -0 prints as "0".
            if (std::isnan(d))
                text = "NaN";
            else if (std::isinf(d))
                text = d > 0 ? "Infinity" : "-Infinity";
            else if (d == 0)
                text = "0";
            else if (g_dfmt(buffer, &d, 0, sizeof buffer) == nullptr)
                text = "NaN"; // cannot happen: 256 bytes hold every double
            ZQCreateString(&out, text);
            return JS_CONVERT_DONE;
        }
        case VALUE_STRING:
            // The check stops `in` from being released before it is copied when both are the same
            // value.
            if (&out != &in) {
                FREE_RValue(&out);
                COPY_RValue(&out, &in);
            }
            return JS_CONVERT_DONE;
        case VALUE_UNDEFINED: ZQCreateString(&out, "undefined"); return JS_CONVERT_DONE;
        case VALUE_NULL: ZQCreateString(&out, "null"); return JS_CONVERT_DONE;
        case VALUE_BOOL: ZQCreateString(&out, in.val == 0 ? "false" : "true"); return JS_CONVERT_DONE;
        case VALUE_OBJECT: {
            RValue primitive = Unset();
            // The string hint picks toString first, and the primitive it yields is then converted
            // by the cases above.
            int status = F_JS_ToPrimitive(primitive, in, JS_HINT_STRING);
            if (status == JS_CONVERT_DONE) status = F_JS_ToString(out, primitive);
            FREE_RValue(&primitive);
            return status;
        }
        // A kind with no case still converts, to placeholder text, with a done status.
        default: ZQCreateString(&out, "[[unknown]]"); return JS_CONVERT_DONE;
    }
}

// ---------------------------------------------------------------------------
// ToObject.

int F_JS_ToObject(RValue& out, const RValue& in) {
    ZQObjectBase* object = nullptr;
    switch (in.Kind()) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64: {
            // Every numeric kind is wrapped as a real.
            RValue number = RValue_Real(NumberOf(in));
            object = NewWrapper("Number", JS_Standard_Builtin_Number_Prototype, number);
            break;
        }
        case VALUE_STRING:
        case VALUE_BOOL: {
            // The String and Boolean wrappers of `new String` and `new Boolean`.
            RValue argument = in;
            RValue made = RValue_Undefined();
            // Strings and bools are built by the constructor built-ins, with null self and other
            // and the value as the one argument.
            if (in.Kind() == VALUE_STRING)
                JS_String(made, nullptr, nullptr, 1, &argument);
            else
                F_JSBooleanConstruct(made, nullptr, nullptr, 1, &argument);
            if (made.Kind() != VALUE_OBJECT) {
                FREE_RValue(&made);
                // A constructor that yields no object gives exception when an unwind is pending,
                // and failed otherwise.
                return g_fDoExceptionUnwind ? JS_CONVERT_EXCEPTION : JS_CONVERT_FAILED;
            }
            FREE_RValue(&out);
            out = made;
            return JS_CONVERT_DONE;
        }
        case VALUE_OBJECT:
            if (&out != &in) {
                FREE_RValue(&out);
                COPY_RValue(&out, &in);
            }
            return JS_CONVERT_DONE;
        case VALUE_UNDEFINED:
        // Undefined and null fail without throwing here, so the caller must raise the error.
        case VALUE_NULL: return JS_CONVERT_FAILED;
        default:
            ZQError("unhandled type (%d) for F_JS_ToObject", static_cast<int>(in.Kind()));
            return JS_CONVERT_FAILED;
    }
    if (object == nullptr) return JS_CONVERT_FAILED;
    FREE_RValue(&out);
    out.pObj = object;
    out.flags = 0;
    out.kind = VALUE_OBJECT;
    return JS_CONVERT_DONE;
}

// ---------------------------------------------------------------------------
// Small tests.

bool zqisinf(double value) {
    // True for NaN as well as for the infinities.
    return !std::isfinite(value);
}

int getRadixChar(unsigned char c, int radix) {
    // Radix is capped at 36. Example: '9' in radix 8 gives -1, and 'Z' in radix 36 gives 35. The
    // terminating zero gives -1, which ends the parse loops.
    for (int d = 0; d < radix && d < 36; ++d)
        if (c == static_cast<unsigned char>(kRadixChars[d]) ||
            c == static_cast<unsigned char>(kUpperRadixChars[d]))
            return d;
    return -1;
}

bool isValidRadixChar(unsigned char c, int radix) {
    return getRadixChar(c, radix) >= 0;
}

bool JS_isWhitespace(uint32_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20 || c == 0xA0 || c == 0x2028 ||
           c == 0x2029;
}

// ---------------------------------------------------------------------------
// Global functions.

BUILTIN(JS_Global_isNaN) {
    // A missing argument is undefined, and so NaN. A conversion that fails counts as 0, so isNaN
    // gives false and isFinite gives true.
    RValue argument = argc > 0 ? args[0] : RValue_Undefined();
    int status;
    double n = ToNumber(argument, &status);
    if (status != JS_CONVERT_DONE) n = 0;
    SetBool(result, std::isnan(n));
}

BUILTIN(JS_Global_isFinite) {
    RValue argument = argc > 0 ? args[0] : RValue_Undefined();
    int status;
    double n = ToNumber(argument, &status);
    if (status != JS_CONVERT_DONE) n = 0;
    SetBool(result, std::isfinite(n));
}

namespace {

// ToString of the first argument for parseInt and parseFloat: false (with
// the TypeError thrown, or the pending exception left) when it fails.
bool ArgumentText(RValue& text, RValue* args, const char* message) {
    // On false the built-in returns at once and leaves `result` untouched.
    int status = F_JS_ToString(text, args[0]);
    if (status == JS_CONVERT_FAILED) JSThrowTypeError(message);
    return status == JS_CONVERT_DONE;
}

} // namespace

BUILTIN(JS_Global_parseInt) {
    if (argc < 1) {
        SetReal(result, kNaN);
        return;
    }
    RValue text = Unset();
    if (!ArgumentText(text, args, "parseInt expects a string as the first argument")) {
        FREE_RValue(&text);
        return;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(TextOf(text));
    while (IsParseWhitespace(*p)) ++p;
    int32_t sign = 1;
    if (*p == '+') {
        ++p;
    } else if (*p == '-') {
        sign = -1;
        ++p;
    }
    int radix = 0;
    // Radix comes from ToInt32. A pending exception aborts the call, and any other failure leaves
    // radix 0, meaning "choose".
    if (argc > 1) {
        RValue r = Unset();
        const int status = F_JS_ToInt32(r, args[1]);
        if (status == JS_CONVERT_DONE && r.Kind() == VALUE_REAL) radix = RealToInt32(r.val);
        FREE_RValue(&r);
        if (status == JS_CONVERT_EXCEPTION) {
            FREE_RValue(&text);
            return;
        }
    }
    // p[1] is read only when p[0] is '0', so the check never reads past the terminating zero.
    const bool hexPrefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    // Example: "0x1A" with no radix reads as hex 1A = 26. "0x10" with radix 16 also skips the
    // prefix and gives 16. A radix of 1 or 37 gives NaN.
    if (radix == 0) {
        radix = 10;
        if (hexPrefix) {
            radix = 16;
            p += 2;
        }
    } else if (radix >= 2 && radix <= 36) {
        if (radix == 16 && hexPrefix) p += 2;
    } else {
        radix = -1;
    }
    double value = kNaN;
    // The first character must be a digit of the radix, so "0x" alone or "px12" gives NaN.
    if (radix > 0 && isValidRadixChar(*p, radix)) {
        // Accumulated in 32-bit two's-complement arithmetic: long texts wrap.
        uint32_t accumulator = 0;
        // Reading stops at the first non-digit, so "12px" gives 12. Example of wrapping:
        // "4294967297" gives 1.
        for (int digit; (digit = getRadixChar(*p, radix)) >= 0; ++p)
            accumulator = accumulator * static_cast<uint32_t>(radix) + static_cast<uint32_t>(digit);
        // A sign of -1, cast to unsigned, negates by multiplying modulo 2^32.
        value = static_cast<int32_t>(accumulator * static_cast<uint32_t>(sign));
    }
    FREE_RValue(&text);
    SetReal(result, value);
}

BUILTIN(JS_Global_parseFloat) {
    if (argc < 1) {
        SetReal(result, kNaN);
        return;
    }
    RValue text = Unset();
    if (!ArgumentText(text, args, "parseFloat expects a string as the first argument")) {
        FREE_RValue(&text);
        return;
    }
    const char* p = TextOf(text);
    while (IsParseWhitespace(static_cast<unsigned char>(*p))) ++p;
    // `end` starts at `p`, so a text with no number leaves end == p.
    const char* end = p;
    int range = 0;
    // Characters after the number are ignored, so "3.5e2abc" gives 350.
    double value = JS_ReadDecimal(p, &end, &range);
    // Nothing read and an overflow both give NaN; an underflow its zero.
    if (end == p || range > 0) value = kNaN;
    FREE_RValue(&text);
    SetReal(result, value);
}
