// The built-ins of Object, Math, Boolean, the errors, Number, Date and JSON
// as the start-up installs them: reached from the global object through
// their function objects, called as scripts call them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/values/collector.h"
#include "core/values/variables.h"
#include "standard_object_fixture.h"
#include "vm/calls.h"
#include "vm/machine.h"
#include "vm/objects/conversions.h"
#include "vm/objects/standard_objects.h"

namespace {

class InstalledBuiltinsTest : public StandardObjectTest {
protected:
    void SetUp() override {
        StandardObjectTest::SetUp();
        StartRuntime();
    }
    void TearDown() override {
        // g_exceptionVar can still hold an error object left by a native throw, so it is released
        // before the runtime it belongs to is stopped.
        FREE_RValue(&g_exceptionVar);
        StopRuntime();
        StandardObjectTest::TearDown();
    }

    // The property found along the holder's chain, which must be an object.
    ZQObjectBase* At(ZQObjectBase* holder, const char* name) {
        RValue v;
        JS_GetProperty(holder, &v, name);
        // A missing or non-object property fails the expectation and yields nullptr, which CallOn
        // treats as nothing to call, so the result stays undefined.
        EXPECT_EQ(v.Kind(), VALUE_OBJECT) << name;
        return v.Kind() == VALUE_OBJECT ? v.pObj : nullptr;
    }
    ZQObjectBase* Global(const char* name) { return At(g_pGlobal, name); }

    // Calls the method found along self's chain, as a script calls it.
    RValue& CallMethod(ZQObjectBase* self, const char* name, std::initializer_list<RValue> arguments = {}) {
        return CallOn(self, At(self, name), arguments);
    }
    // Arguments and result go through Hold so the returned reference stays usable after this frame
    // ends; a null function skips the call and leaves the result undefined.
    RValue& CallOn(ZQObjectBase* self, ZQObjectBase* function, std::initializer_list<RValue> arguments = {}) {
        std::vector<RValue> args;
        for (const RValue& a : arguments) args.push_back(Hold(a));
        RValue& result = Hold(RValue_Undefined());
        // Anything pending from earlier is cleared first, so m_thrown records only what this call
        // raised; it is cleared again after being read, so the next call starts without one.
        JS_ClearPendingException();
        if (function != nullptr)
            Call_ScriptRef(self, &result, static_cast<CScriptRef*>(function), static_cast<int>(args.size()),
                           args.data());
        m_thrown = JS_PendingExceptionText();
        JS_ClearPendingException();
        return result;
    }
    // Constructs through the constructor's construct operation.
    RValue& Construct(ZQObjectBase* constructor, std::initializer_list<RValue> arguments = {}) {
        std::vector<RValue> args;
        for (const RValue& a : arguments) args.push_back(Hold(a));
        RValue& result = Hold(RValue_Undefined());
        // m_construct is called directly with no self or other and without resetting or reading
        // the pending exception, so m_thrown keeps whatever the last CallOn left.
        auto* function = static_cast<CScriptRef*>(constructor);
        EXPECT_NE(function->m_construct, nullptr);
        if (function->m_construct != nullptr) {
            ZQNativeCall call(nullptr, args.data(), static_cast<int>(args.size()));
            function->m_construct(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        }
        return result;
    }
    std::string m_thrown;
};

TEST_F(InstalledBuiltinsTest, ErrorConstructorsChainToErrorAndObjectPrototypes) {
    const char* const kinds[] = {"EvalError",   "RangeError", "ReferenceError",
                                 "SyntaxError", "TypeError",  "URIError"};
    // Error.prototype chains straight to Object.prototype, and each native error prototype below
    // chains to Error.prototype.
    EXPECT_EQ(JS_Standard_Builtin_Error_Prototype->m_pPrototype, g_ZQJSStandardBuiltInObjectPrototype);
    for (const char* kind : kinds) {
        // Each kind is built with one message; its prototype has class text "[[Error]]", and
        // toString joins the kind's name and the message, so TypeError with "x" gives "TypeError:
        // x".
        RValue& error = Construct(Global(kind), {Str("x")});
        ASSERT_EQ(error.Kind(), VALUE_OBJECT) << kind;
        ZQObjectBase* prototype = error.pObj->m_pPrototype;
        ASSERT_NE(prototype, nullptr);
        EXPECT_STREQ(prototype->m_className, "[[Error]]");
        EXPECT_EQ(prototype->m_pPrototype, JS_Standard_Builtin_Error_Prototype) << kind;
        EXPECT_EQ(Out(CallMethod(error.pObj, "toString")), std::string(kind) + ": x");
    }
    // Called without new: the same kind of object.
    RValue& called = CallMethod(g_pGlobal, "Error", {Str("m")});
    ASSERT_EQ(called.Kind(), VALUE_OBJECT);
    EXPECT_EQ(called.pObj->m_pPrototype, JS_Standard_Builtin_Error_Prototype);
    EXPECT_EQ(Out(CallMethod(called.pObj, "toString")), "Error: m");
    // Error.prototype.toString on the prototype itself.
    CallMethod(JS_Standard_Builtin_Error_Prototype, "toString");
    // Called on Error.prototype itself, toString throws a TypeError instead of returning text.
    EXPECT_EQ(m_thrown, "TypeError: NoMessage");
}

TEST_F(InstalledBuiltinsTest, NativeThrowsThrowErrorObjects) {
    // A native throw leaves the error object in g_exceptionVar: class text "Error", the RangeError
    // prototype, and an own message with no attribute bits; the pending text joins the prototype's
    // name and that message.
    JSThrowRangeError("too far");
    ASSERT_EQ(g_exceptionVar.Kind(), VALUE_OBJECT);
    ZQObjectBase* error = g_exceptionVar.pObj;
    EXPECT_STREQ(error->m_className, "Error");
    EXPECT_EQ(error->m_pPrototype, JS_Standard_Builtin_RangeError_Prototype);
    EXPECT_EQ(Own(error, "message"), "string:too far/0");
    EXPECT_EQ(std::string(JS_PendingExceptionText()), "RangeError: too far");
    JS_ClearPendingException();
}

TEST_F(InstalledBuiltinsTest, MathBooleanNumberAndDateThroughTheirObjects) {
    ZQObjectBase* math = Global("Math");
    EXPECT_STREQ(math->m_className, "Math");
    EXPECT_EQ(CallMethod(math, "round", {Real(2.5)}).val, 2);
    EXPECT_EQ(CallMethod(math, "round", {Real(-2.5)}).val, -2);
    RValue pi;
    JS_GetOwnProperty(math, &pi, "PI");
    // PI is an own data property holding exactly M_PI with flags 0, so no attribute bit is set on
    // it.
    EXPECT_EQ(pi.val, M_PI);
    EXPECT_EQ(pi.flags, 0u);

    // Boolean.prototype used as its own receiver converts to false.
    EXPECT_EQ(Out(CallMethod(JS_Standard_Builtin_Boolean_Prototype, "toString")), "false");

    // A number made an object finds Number.prototype's methods.
    RValue wrapper = UnsetValue();
    // F_JS_ToObject wraps 255 in a Number object; toString(16) gives the radix-16 text "ff",
    // toFixed(2) pads to two decimals, and no argument gives base 10.
    ASSERT_EQ(F_JS_ToObject(wrapper, Real(255)), JS_CONVERT_DONE);
    EXPECT_EQ(Out(CallMethod(wrapper.pObj, "toString", {Real(16)})), "ff");
    EXPECT_EQ(Out(CallMethod(wrapper.pObj, "toFixed", {Real(2)})), "255.00");
    EXPECT_EQ(Out(CallMethod(wrapper.pObj, "toString")), "255");

    ZQObjectBase* date = Global("Date");
    RValue length;
    JS_GetOwnProperty(date, &length, "length");
    EXPECT_EQ(length.val, 7);
    // UTC takes a zero-based month, so 1 is the second month; the result is milliseconds since the
    // epoch as a double.
    EXPECT_EQ(CallMethod(date, "UTC", {Real(2020), Real(1), Real(29)}).val, 1582934400000.0);
    // 3600000 ms is one hour past the epoch, which toISOString prints in UTC with milliseconds.
    RValue& made = Construct(date, {Real(3600000)});
    ASSERT_EQ(made.Kind(), VALUE_OBJECT);
    EXPECT_EQ(made.pObj->m_pPrototype, JS_Standard_Builtin_Date_Prototype);
    EXPECT_EQ(Out(CallMethod(made.pObj, "toISOString")), "1970-01-01T01:00:00.000Z");
    CallMethod(made.pObj, "getTime");
    // getTime is found on the chain but throws as unimplemented.
    EXPECT_EQ(m_thrown, "ReferenceError: unimplemented function");
    // Called with Date.prototype itself as receiver, toISOString throws a RangeError.
    CallMethod(JS_Standard_Builtin_Date_Prototype, "toISOString");
    EXPECT_EQ(m_thrown, "RangeError: NoMessage");
    // Date called as a function converts its date to text, which is not
    // implemented.
    CallMethod(g_pGlobal, "Date");
    EXPECT_EQ(m_thrown, "ReferenceError: unimplemented function");
}

TEST_F(InstalledBuiltinsTest, ObjectAndJsonThroughTheirObjects) {
    ZQObjectBase* object = Global("Object");
    // Object.create(null) gives an object with no prototype; getPrototypeOf reports that as an
    // object-kind value holding a null pointer, not as VALUE_NULL.
    RValue& bare = CallMethod(object, "create", {OfKind(VALUE_NULL)});
    ASSERT_EQ(bare.Kind(), VALUE_OBJECT);
    RValue& none = CallMethod(object, "getPrototypeOf", {bare});
    EXPECT_EQ(none.Kind(), VALUE_OBJECT);
    EXPECT_EQ(none.pObj, nullptr);
    RValue& plain = CallMethod(object, "create", {ObjectValue(g_ZQJSStandardBuiltInObjectPrototype)});
    EXPECT_EQ(Out(CallMethod(plain.pObj, "toString")), "[object Object]");
    // toLocaleString calls the toString found along the chain.
    EXPECT_EQ(Out(CallMethod(plain.pObj, "toLocaleString")), "[object Object]");
    ZQObjectBase* toString = At(g_ZQJSStandardBuiltInObjectPrototype, "toString");
    // The same Object.prototype.toString, called with Function.prototype as receiver, puts that
    // object's class text in the tag.
    EXPECT_EQ(Out(CallOn(JS_Standard_Builtin_Function_Prototype, toString)), "[object [[Function]]]");
    // Object(true) wraps the boolean; the generic toString tags it Boolean, while the wrapper's
    // own chain finds Boolean.prototype's toString and gives "true".
    RValue& wrapped = CallMethod(g_pGlobal, "Object", {Bool(true)});
    EXPECT_EQ(Out(CallOn(wrapped.pObj, toString)), "[object Boolean]");
    EXPECT_EQ(Out(CallMethod(wrapped.pObj, "toString")), "true");

    ZQObjectBase* json = Global("JSON");
    EXPECT_EQ(Out(CallMethod(json, "stringify", {Real(1)})), "1.000000");
    RValue& parsed = CallMethod(json, "parse", {Str("{\"a\": 1}")});
    ASSERT_EQ(parsed.Kind(), VALUE_OBJECT);
    // parse builds plain objects whose prototype is Object.prototype, so chain lookups reach its
    // methods.
    EXPECT_EQ(parsed.pObj->m_pPrototype, g_ZQJSStandardBuiltInObjectPrototype);
    // The parsed object inherits hasOwnProperty.
    RValue& has = CallMethod(parsed.pObj, "hasOwnProperty", {Str("a")});
    EXPECT_EQ(Describe(has), Describe(Bool(true)));
}

} // namespace
