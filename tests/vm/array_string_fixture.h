// Arrays and strings for the Array and String objects' tests: array
// literals, a compact text of an array's elements ("1,'a',_,undefined", _
// for a hole), calls of a built-in with a "this" and arguments, and an
// Array.prototype carrying the methods so that toString finds join.
#pragma once

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/registries/function_table.h"
#include "object_fixture.h"
#include "vm/objects/array_methods.h"
#include "vm/objects/array_object.h"
#include "vm/objects/conversions.h"
#include "vm/objects/standard_objects.h"
#include "vm/objects/string_object.h"

class ArrayStringTest : public ObjectModelTest {
protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        ZQObjectBase* prototype = NewObject(nullptr);
        prototype->m_className = "[[Array]]";
        for (const JS_MethodRow& m : JS_ArrayPrototypeMethods())
            Define(prototype, m.name, ObjectValue(NewFunction(m.native)),
                   RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
        JS_Standard_Builtin_Array_Prototype = prototype;
    }
    void TearDown() override {
        JS_Standard_Builtin_Array_Prototype = nullptr;
        ObjectModelTest::TearDown();
    }

    // An array literal of the values (which it copies; fresh strings among
    // them are released here).
    ZQObjectBase* Array(std::initializer_list<RValue> values) {
        std::vector<RValue> args(values);
        RValue result = RValue_Undefined();
        F_JSNewArray(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        for (RValue& v : args) FREE_RValue(&v);
        EXPECT_EQ(result.Kind(), VALUE_OBJECT);
        return result.pObj;
    }

    // Calls a built-in with `self` as this; the result is held for the test.
    RValue& Call(TRoutine routine, ZQObjectBase* self, std::initializer_list<RValue> arguments = {}) {
        std::vector<RValue> args(arguments);
        RValue result = RValue_Undefined();
        auto* instance = reinterpret_cast<CInstance*>(self);
        routine(result, instance, instance, static_cast<int>(args.size()), args.data());
        for (RValue& v : args) FREE_RValue(&v);
        return Hold(result);
    }

    // The text of one value: numbers as %g, strings quoted, _ for unset.
    static std::string Show(const RValue& v) {
        char number[32];
        switch (v.Kind()) {
            case VALUE_REAL: std::snprintf(number, sizeof number, "%.17g", v.val); return number;
            case VALUE_INT32: return "i" + std::to_string(v.v32);
            case VALUE_STRING: return "'" + TextOf(v) + "'";
            case VALUE_UNDEFINED: return "undefined";
            case VALUE_NULL: return "null";
            case VALUE_BOOL: return v.val != 0 ? "true" : "false";
            case VALUE_UNSET: return "_";
            case VALUE_OBJECT: return JS_IsArrayObject(v.pObj) ? "[" + Elements(v.pObj) + "]" : "object";
            default: return "?";
        }
    }

    // The elements in order, as the store holds them.
    static std::string Elements(ZQObjectBase* array) {
        ZQObjectBase* store = JS_Array_Store(array);
        if (store == nullptr) return "<no store>";
        std::string text;
        for (uint32_t k = 0; k < JS_Array_Length(store); ++k) {
            if (k > 0) text += ",";
            text += Show(store->m_slots[k]);
        }
        return text;
    }

    // A String object of the text, as scripts get one for a method call.
    ZQObjectBase* StringObject(const char* text) {
        RValue s = Str(text);
        RValue object = UnsetValue();
        EXPECT_EQ(F_JS_ToObject(object, s), 0);
        FREE_RValue(&s);
        return object.pObj;
    }

    // Calls a String method on a text; the result's text form (Show).
    std::string OnText(TRoutine routine, const char* text, std::initializer_list<RValue> arguments = {}) {
        RValue& r = Call(routine, StringObject(text), arguments);
        if (g_fDoExceptionUnwind) {
            std::string error = JS_PendingExceptionText();
            JS_ClearPendingException();
            return error;
        }
        return Show(r);
    }
};
