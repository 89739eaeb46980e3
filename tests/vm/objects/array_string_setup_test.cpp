// The Array and String objects as the object runtime's start-up makes them:
// the method tables on Array.prototype and String.prototype with their
// lengths and attributes, the constructors' isArray and fromCharCode, and
// methods reached through the prototype chain of real arrays and wrappers.
#include <gtest/gtest.h>

#include <string>

#include "array_string_fixture.h"
#include "core/values/collector.h"
#include "core/values/variables.h"
#include "vm/calls.h"
#include "vm/objects/properties.h"
#include "vm/objects/standard_objects.h"

namespace {

class ArrayStringSetup : public ArrayStringTest {
protected:
    // SetUp calls ObjectModelTest::SetUp directly, skipping ArrayStringTest's own set-up, and only
    // then StartRuntime. The prototypes checked below are therefore the ones the runtime's
    // start-up makes. TearDown undoes these in reverse order.
    void SetUp() override {
        ObjectModelTest::SetUp(); // the real prototypes, not the fixture's
        StartRuntime();
    }
    void TearDown() override {
        StopRuntime();
        ObjectModelTest::TearDown();
    }

    // Get(object, name) then a call with the object as this.
    std::string Method(ZQObjectBase* object, const char* name, std::vector<RValue> args) {
        // F_JS_Object_Get returns 0 on success and may find the method through the prototype
        // chain, not only as an own property.
        RValue function = UnsetValue();
        EXPECT_EQ(F_JS_Object_Get(object, &function, name), 0);
        RValue result = RValue_Undefined();
        Call_RValue(object, &result, &function, static_cast<int>(args.size()), args.data());
        for (RValue& v : args) FREE_RValue(&v);
        FREE_RValue(&function);
        // The result is turned into text before it is freed, so the returned string keeps no
        // runtime value alive.
        std::string text = Show(result);
        FREE_RValue(&result);
        return text;
    }

    ZQObjectBase* Global(const char* name) {
        RValue v;
        // Constructors are own properties of the global object. A non-object value fails the check
        // with its name but still returns pObj.
        JS_GetOwnProperty(g_pGlobal, &v, name);
        EXPECT_EQ(v.Kind(), VALUE_OBJECT) << name;
        return v.pObj;
    }
};

TEST_F(ArrayStringSetup, PrototypesCarryTheTables) {
    const struct {
        ZQObjectBase* holder;
        const char* name;
        const char* attributes;
        double length;
    } rows[] = {
        {JS_Standard_Builtin_Array_Prototype, "push", "/6", 1},
        {JS_Standard_Builtin_Array_Prototype, "reduceRight", "/6", 1},
        {JS_Standard_Builtin_Array_Prototype, "slice", "/6", 2},
        {JS_Standard_Builtin_String_Prototype, "valueOf", "/6", 0},
        {JS_Standard_Builtin_String_Prototype, "split", "/6", 2},
        {JS_Standard_Builtin_String_Prototype, "match", "/6", 1},
        {Global("Array"), "isArray", "/0", 0},
        {Global("String"), "fromCharCode", "/0", 1},
    };
    for (const auto& row : rows) {
        const std::string own = Own(row.holder, row.name);
        // Only the last two characters of Own's text are compared, which hold the attribute part.
        // For example, push expects "/6".
        EXPECT_EQ(own.substr(own.size() - 2), row.attributes) << row.name;
        RValue function;
        JS_GetOwnProperty(row.holder, &function, row.name);
        ASSERT_TRUE(JS_IsCallable(function)) << row.name;
        // For slice the expected text is "number:" + Show(2) + "/0".
        EXPECT_EQ(Own(function.pObj, "length"), "number:" + Show(RValue_Real(row.length)) + "/0") << row.name;
    }
    // The whole table sizes are checked, so adding or removing any method fails here even if that
    // method has no row above.
    EXPECT_EQ(JS_ArrayPrototypeMethods().size(), 21u);
    EXPECT_EQ(JS_StringPrototypeMethods().size(), 19u);
}

TEST_F(ArrayStringSetup, MethodsThroughTheChain) {
    ZQObjectBase* array = Array({Real(3), Str("b"), Real(1)});
    EXPECT_EQ(Method(array, "join", {Str("+")}), "'3+b+1'");
    EXPECT_EQ(Method(array, "toString", {}), "'3,b,1'");
    // The default sort compares elements as strings: "1" < "3" < "b". The array is sorted in place
    // and shown as the result.
    EXPECT_EQ(Method(array, "sort", {}), "[1,3,'b']");
    // push returns the new length, 4, which the read of length below confirms.
    EXPECT_EQ(Method(array, "push", {Real(4)}), "4");
    RValue length = UnsetValue();
    EXPECT_EQ(F_JS_Object_Get(array, &length, "length"), 0);
    EXPECT_EQ(Show(length), "4");
    EXPECT_EQ(Method(Global("Array"), "isArray", {ObjectValue(array)}), "true");
    EXPECT_EQ(Method(Global("Array"), "isArray", {ObjectValue(JS_Standard_Builtin_Array_Prototype)}),
              "false");

    ZQObjectBase* text = StringObject("a,b\xF0\x9F\x98\x80");
    EXPECT_EQ(Method(text, "split", {Str(",")}), "['a','b\xF0\x9F\x98\x80']");
    EXPECT_EQ(Method(text, "toString", {}), "'a,b\xF0\x9F\x98\x80'");
    EXPECT_EQ(Method(text, "charCodeAt", {Real(4)}), "56832");
    // "$`" inserts the text before the match, "a", so "a,b…" becomes "a[a]b…".
    EXPECT_EQ(Method(text, "replace", {Str(","), Str("[$`]")}), "'a[a]b\xF0\x9F\x98\x80'");
    EXPECT_EQ(Method(Global("String"), "fromCharCode", {Real(104), Real(105)}), "'hi'");
    RValue unit = UnsetValue();
    // The property named "2" of the wrapper reads the single unit at index 2.
    EXPECT_EQ(F_JS_Object_Get(text, &unit, "2"), 0);
    EXPECT_EQ(Show(unit), "'b'");
    FREE_RValue(&unit);
    // The result is ignored. Only the pending exception left by the call is checked.
    Method(text, "search", {Str("a")});
    EXPECT_STREQ(JS_PendingExceptionText(), "ReferenceError: unimplemented function");
}

} // namespace
