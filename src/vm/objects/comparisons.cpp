// Comparisons of script values.
//
// Numbers are the kinds real, int32 and int64, each compared as the number
// of its value, also across kinds. Texts compare by prefix first and then
// code point by code point; two different texts that decode alike (ill-formed
// UTF-8 that the reader's lead-byte rule maps to the same code points) fall
// back to their byte order, so every pair of texts has an answer.
#include "vm/objects/comparisons.h"

#include <cmath>
#include <cstring>

#include "core/values/js_convert.h"
#include "core/values/ref_string.h"
#include "vm/exceptions.h"
#include "vm/objects/conversions.h"

namespace {

RValue Unset() {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNSET;
    return v;
}

bool IsNumber(const RValue* v) {
    uint32_t kind = v->Kind();
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64;
}

// Compares int64 values exactly with each other; everything else as doubles.
bool NumbersEqual(const RValue* a, const RValue* b) {
    if (a->Kind() == VALUE_INT64 && b->Kind() == VALUE_INT64) return a->v64 == b->v64;
    auto number = [](const RValue* v) {
        switch (v->Kind()) {
            case VALUE_INT32: return static_cast<double>(v->v32);
            case VALUE_INT64: return static_cast<double>(v->v64);
            default: return v->val;
        }
    };
    return number(a) == number(b); // NaN never equal; +0 == -0
}

const char* TextOf(const RValue* v) {
    const char* text = v->pRefString != nullptr ? v->pRefString->Get() : nullptr;
    return text != nullptr ? text : "";
}

double ToNumberValue(const RValue* v) {
    RValue n = Unset();
    F_JS_ToNumber(n, *v);
    double d = n.Kind() == VALUE_REAL ? n.val : std::nan("");
    FREE_RValue(&n);
    return d;
}

// px < py for two texts.
bool TextLess(const char* px, const char* py) {
    const size_t lx = std::strlen(px);
    const size_t ly = std::strlen(py);
    if (std::strncmp(px, py, ly) == 0 && lx >= ly) return false; // py is a prefix of px
    if (std::strncmp(px, py, lx) == 0 && ly >= lx) return true;  // px is a prefix of py
    CCodepointIterator_UTF8 x(px);
    CCodepointIterator_UTF8 y(py);
    while (!x.AtEnd() && !y.AtEnd()) {
        uint32_t cx = x.GetNext();
        uint32_t cy = y.GetNext();
        if (cx != cy) return cx < cy;
    }
    // The texts differ but decode alike: their bytes decide.
    return std::strcmp(px, py) < 0;
}

} // namespace

CCodepointIterator_UTF8::CCodepointIterator_UTF8(const char* text)
    : m_text(reinterpret_cast<const unsigned char*>(text != nullptr ? text : "")),
      m_length(std::strlen(reinterpret_cast<const char*>(m_text))) {}

uint32_t CCodepointIterator_UTF8::GetNext() {
    if (m_position >= m_length) return 0;
    const unsigned char* p = m_text + m_position;
    uint32_t lead = p[0];
    size_t count;
    uint32_t cp;
    if (lead < 0x80) {
        count = 1;
        cp = lead;
    } else if ((lead & 0x10) != 0 && (lead & 0x20) != 0) {
        count = 4;
        cp = lead & 0x07;
    } else if ((lead & 0x20) != 0) {
        count = 3;
        cp = lead & 0x0F;
    } else {
        count = 2;
        cp = lead & 0x1F;
    }
    // Never past the terminating zero.
    const size_t available = m_length - m_position;
    if (count > available) count = available;
    for (size_t i = 1; i < count; ++i) cp = (cp << 6) | (p[i] & 0x3F);
    m_position += count;
    return cp;
}

int JS_Global_abstractRelationalComparison(RValue* result, const RValue* x, const RValue* y, bool leftFirst) {
    RValue px = Unset();
    RValue py = Unset();
    int status;
    if (leftFirst) {
        status = F_JS_ToPrimitive(px, *x, JS_HINT_NUMBER);
        if (status == JS_CONVERT_DONE) status = F_JS_ToPrimitive(py, *y, JS_HINT_NUMBER);
    } else {
        status = F_JS_ToPrimitive(py, *y, JS_HINT_NUMBER);
        if (status == JS_CONVERT_DONE) status = F_JS_ToPrimitive(px, *x, JS_HINT_NUMBER);
    }
    if (status != JS_CONVERT_DONE) {
        FREE_RValue(&px);
        FREE_RValue(&py);
        if (status == JS_CONVERT_FAILED)
            JSThrowTypeError("Comparison failed to convert left argument to primitive value.");
        return status;
    }
    bool less = false;
    bool undefinedResult = false;
    if (px.Kind() == VALUE_STRING && py.Kind() == VALUE_STRING) {
        less = TextLess(TextOf(&px), TextOf(&py));
    } else {
        double nx = ToNumberValue(&px);
        double ny = ToNumberValue(&py);
        if (std::isnan(nx) || std::isnan(ny))
            undefinedResult = true;
        else
            less = nx < ny; // covers equal values, +0/-0 and the infinities
    }
    FREE_RValue(&px);
    FREE_RValue(&py);
    FREE_RValue(result);
    if (undefinedResult) return JS_CONVERT_DONE; // result is undefined
    result->val = less ? 1.0 : 0.0;
    result->kind = VALUE_REAL;
    return JS_CONVERT_DONE;
}

namespace {

// One side of ==, converted; the message names the side on failure.
int Convert(RValue* out, const RValue* in, bool toPrimitive, bool right) {
    int status = toPrimitive ? F_JS_ToPrimitive(*out, *in, JS_HINT_NUMBER) : F_JS_ToNumber(*out, *in);
    if (status == JS_CONVERT_FAILED ||
        (status == JS_CONVERT_DONE && !toPrimitive && out->Kind() != VALUE_REAL)) {
        if (toPrimitive)
            JSThrowTypeError(right ? "Failed to convert right-hand-side of == to a primitive."
                                   : "Failed to convert left-hand-side of == to a primitive.");
        else
            JSThrowTypeError(right ? "Failed to convert right-hand-side of == to a number."
                                   : "Failed to convert left-hand-side of == to a number.");
        return JS_CONVERT_FAILED;
    }
    return status;
}

bool SameKindEqual(const RValue* x, const RValue* y) {
    switch (x->Kind()) {
        case VALUE_STRING: return std::strcmp(TextOf(x), TextOf(y)) == 0;
        case VALUE_UNDEFINED:
        case VALUE_NULL: return true;
        case VALUE_OBJECT: return x->pObj == y->pObj;
        case VALUE_BOOL: return x->val == y->val;
        default: return false;
    }
}

// x == y; each conversion step replaces one side and repeats. Converted
// values live in `held` so that they are released once at the end.
int Equality(bool* equal, const RValue* x, const RValue* y) {
    RValue held[2] = {Unset(), Unset()};
    int status = JS_CONVERT_DONE;
    *equal = false;
    // At most one conversion per side and step: bool to number, object to
    // primitive, string to number; four rounds settle every pair.
    for (int round = 0; round < 5; ++round) {
        const uint32_t kx = x->Kind();
        const uint32_t ky = y->Kind();
        if (IsNumber(x) && IsNumber(y)) {
            *equal = NumbersEqual(x, y);
            break;
        }
        if (kx == ky) {
            *equal = SameKindEqual(x, y);
            break;
        }
        const bool xNil = kx == VALUE_UNDEFINED || kx == VALUE_NULL;
        const bool yNil = ky == VALUE_UNDEFINED || ky == VALUE_NULL;
        if (xNil || yNil) {
            *equal = xNil && yNil;
            break;
        }
        RValue converted = Unset();
        if (IsNumber(x) && ky == VALUE_STRING) {
            status = Convert(&converted, y, false, true);
            if (status != JS_CONVERT_DONE) break;
            FREE_RValue(&held[1]);
            held[1] = converted;
            y = &held[1];
        } else if (kx == VALUE_STRING && IsNumber(y)) {
            status = Convert(&converted, x, false, false);
            if (status != JS_CONVERT_DONE) break;
            FREE_RValue(&held[0]);
            held[0] = converted;
            x = &held[0];
        } else if (kx == VALUE_BOOL) {
            status = Convert(&converted, x, false, false);
            if (status != JS_CONVERT_DONE) break;
            FREE_RValue(&held[0]);
            held[0] = converted;
            x = &held[0];
        } else if (ky == VALUE_BOOL) {
            status = Convert(&converted, y, false, true);
            if (status != JS_CONVERT_DONE) break;
            FREE_RValue(&held[1]);
            held[1] = converted;
            y = &held[1];
        } else if ((IsNumber(x) || kx == VALUE_STRING) && ky == VALUE_OBJECT) {
            status = Convert(&converted, y, true, true);
            if (status != JS_CONVERT_DONE) break;
            FREE_RValue(&held[1]);
            held[1] = converted;
            y = &held[1];
        } else if (kx == VALUE_OBJECT && (IsNumber(y) || ky == VALUE_STRING)) {
            status = Convert(&converted, x, true, false);
            if (status != JS_CONVERT_DONE) break;
            FREE_RValue(&held[0]);
            held[0] = converted;
            x = &held[0];
        } else {
            break; // any other pair: not equal
        }
    }
    FREE_RValue(&held[0]);
    FREE_RValue(&held[1]);
    return status;
}

} // namespace

int JS_Global_abstractEqualityComparison(RValue* result, const RValue* x, const RValue* y) {
    bool equal = false;
    int status = Equality(&equal, x, y);
    if (status != JS_CONVERT_DONE) return status;
    if (RValue_NeedsRelease(result)) FREE_RValue(result);
    result->val = equal ? 1.0 : 0.0;
    return JS_CONVERT_DONE;
}

bool JS_Global_abstractStrictEqualityComparison(const RValue* x, const RValue* y) {
    if (IsNumber(x) && IsNumber(y)) return NumbersEqual(x, y);
    if (x->Kind() != y->Kind()) return false;
    return SameKindEqual(x, y);
}
