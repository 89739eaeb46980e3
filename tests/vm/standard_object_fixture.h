// Calling the object runtime's standard built-ins directly, as their
// function objects do: on a self object, inside a call scope, with argument
// values the fixture releases; the pending exception's text beside the
// result; wrapper objects of class Number, Boolean and Date.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/values/arguments.h"
#include "object_fixture.h"
#include "vm/exceptions.h"

class StandardObjectTest : public ObjectModelTest {
protected:
    // Calls routine on self; the result is held until the test ends. Any
    // exception the call throws is in Thrown().
    RValue& Run(TRoutine routine, ZQObjectBase* self, std::initializer_list<RValue> arguments) {
        std::vector<RValue> args;
        for (const RValue& a : arguments) args.push_back(Hold(a));
        JS_ClearPendingException();
        RValue& result = Hold(RValue_Undefined());
        const int argc = static_cast<int>(args.size());
        ZQNativeCall call(nullptr, args.data(), argc);
        routine(result, reinterpret_cast<CInstance*>(self), nullptr, argc, args.data());
        m_thrown = JS_PendingExceptionText();
        JS_ClearPendingException();
        return result;
    }
    RValue& Run(TRoutine routine, std::initializer_list<RValue> arguments = {}) {
        return Run(routine, nullptr, arguments);
    }
    // "" when the last call threw nothing, else "TypeError: message".
    const std::string& Thrown() const { return m_thrown; }

    // A wrapper object of the class, holding [[PrimitiveValue]].
    ZQObjectBase* Wrapper(const char* className, RValue primitive) {
        ZQObjectBase* object = NewObject();
        object->m_className = className;
        object->Add("[[PrimitiveValue]]", primitive, 0);
        return object;
    }
    ZQObjectBase* NumberObject(double x) { return Wrapper("Number", Real(x)); }

    // The text of a string result, or "<kind>" for another kind.
    static std::string Out(const RValue& v) {
        return v.Kind() == VALUE_STRING ? TextOf(v) : "<" + Describe(v) + ">";
    }

private:
    std::string m_thrown;
};

// True when got is expected, NaN for NaN, with the sign of zero.
inline bool SameNumber(double got, double expected) {
    if (std::isnan(expected)) return std::isnan(got);
    return got == expected && std::signbit(got) == std::signbit(expected);
}
