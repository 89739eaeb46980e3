// Script values for tests.
#include "test_values.h"

#include <gtest/gtest.h>

#include "core/base/memory_manager.h"
#include "core/values/ref_string.h"
#include "core/values/value_text.h"

RValue Real(double d) {
    return RValue_Real(d);
}

RValue Bool(bool b) {
    // Built as a real of 1 or 0 and then relabelled, so a bool's payload is that real.
    RValue v = RValue_Real(b ? 1.0 : 0.0);
    v.kind = VALUE_BOOL;
    return v;
}

RValue Int32(int32_t n) {
    // Starts from an undefined value with only its kind changed, then sets the 32-bit payload.
    RValue v = OfKind(VALUE_INT32);
    v.v32 = n;
    return v;
}

RValue Int64(int64_t n) {
    RValue v = OfKind(VALUE_INT64);
    v.v64 = n;
    return v;
}

RValue Str(const char* text) {
    RValue v = RValue_Undefined();
    // ZQSetString gives v the string's one reference, which the caller releases with FREE_RValue.
    ZQSetString(&v, text);
    return v;
}

RValue OfKind(uint32_t kind) {
    RValue v = RValue_Undefined();
    v.kind = kind;
    return v;
}

ZQRValue I32(int32_t n) {
    return ZQRValue::FromInt32(n);
}

ZQRValue I64(int64_t n) {
    return ZQRValue::FromInt64(n);
}

std::string Text(const RValue& v) {
    // The text buffer belongs to the caller: it is copied into s and then freed with ZQ_Free.
    char* text = Value_ToText(&v);
    std::string s = text != nullptr ? text : "<null>";
    ZQ_Free(text);
    return s;
}

std::string TextOf(const RValue& v) {
    // Checks kind, record and text in turn, so a string value with no record gives "" rather than
    // reading through a null pointer.
    return v.Kind() == VALUE_STRING && v.pRefString != nullptr && v.pRefString->Get() != nullptr
               ? v.pRefString->Get()
               : std::string();
}

std::string Describe(const RValue& v) {
    return std::string(KindName(v.kind)) + ":" + Text(v);
}

ZQRValue RealArray(std::initializer_list<double> values) {
    ZQRValue v;
    // The last first: the row grows once.
    for (int i = static_cast<int>(values.size()) - 1; i >= 0; --i) {
        // For {1, 2}, index 1 is set first and then index 0, leaving row 0 as [1, 2].
        RValue e = RValue_Real(values.begin()[i]);
        SET_RValue(&v, &e, i);
    }
    return v;
}

std::vector<double> ArrayReals(const RValue& v) {
    std::vector<double> out;
    // A non-array fails the check yet still yields an empty vector. The kind is masked first, so
    // flag bits in kind do not count.
    EXPECT_EQ(v.kind & MASK_KIND_RVALUE, VALUE_ARRAY);
    if ((v.kind & MASK_KIND_RVALUE) != VALUE_ARRAY || v.pRefArray == nullptr || v.pRefArray->m_length < 1)
        return out;
    const DynamicArrayOfRValue& row = v.pRefArray->m_Array[0];
    for (int i = 0; i < row.length; ++i) out.push_back(REAL_RValue(&row.arr[i]));
    return out;
}
