// Small helpers the object runtime's standard built-ins share: results of
// each kind, the object a method was called on, its [[PrimitiveValue]], and
// ToNumber of an argument with its status.
#pragma once

#include <cstring>

#include "core/values/js_convert.h"
#include "core/values/object_base.h"
#include "core/values/rvalue.h"
#include "vm/objects/properties.h"

class CInstance;

inline void JS_ResultReal(RValue& result, double d) {
    FREE_RValue(&result);
    result.val = d;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

inline void JS_ResultBool(RValue& result, bool b) {
    FREE_RValue(&result);
    result.val = b ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

inline void JS_ResultObject(RValue& result, ZQObjectBase* object) {
    FREE_RValue(&result);
    result.pObj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

inline RValue JS_UnsetValue() {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNSET;
    return v;
}

// Built-ins receive the object they were called on as their self.
inline ZQObjectBase* JS_SelfObject(CInstance* self) {
    return reinterpret_cast<ZQObjectBase*>(self);
}

inline bool JS_HasClass(const ZQObjectBase* object, const char* className) {
    return object != nullptr && object->m_className != nullptr &&
           std::strcmp(object->m_className, className) == 0;
}

// The object's own "[[PrimitiveValue]]" as a plain copy (never freed), of
// kind unset when it has none.
inline RValue JS_PrimitiveValueOf(ZQObjectBase* object) {
    RValue v = JS_UnsetValue();
    if (object != nullptr) JS_DefaultGetOwnProperty(object, &v, "[[PrimitiveValue]]");
    return v;
}

// A number's payload as a double (reals, bools, int32, int64).
inline double JS_NumberPayload(const RValue& v) {
    switch (v.Kind()) {
        case VALUE_INT32: return v.v32;
        case VALUE_INT64: return static_cast<double>(v.v64);
        default: return v.val;
    }
}

// ToNumber of a value; *status gets the conversion status (js_convert.h).
// A value that converts to no real gives NaN.
inline double JS_ToNumberStatus(const RValue& in, int* status) {
    RValue number = JS_UnsetValue();
    *status = F_JS_ToNumber(number, in);
    double d = number.Kind() == VALUE_REAL ? number.val : __builtin_nan("");
    FREE_RValue(&number);
    return d;
}
