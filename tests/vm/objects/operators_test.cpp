// The operator hooks and wrapper constructors on a started object runtime:
// new, object and accessor literals, instanceof and the has-instance test,
// typeof, this/other/null/global scope, delete, the Boolean, Number and
// String wrappers, the Array constructor (and its length cap), the runtime
// array from arguments, the arguments lookup, and the hook table's rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/registries/function_table.h"
#include "core/values/collector.h"
#include "core/values/variables.h"
#include "object_fixture.h"
#include "vm/objects/comparisons.h"
#include "vm/objects/conversions.h"
#include "vm/objects/operators.h"
#include "vm/objects/reserved_builtins.h"
#include "vm/objects/standard_objects.h"

namespace {

// Fixture whose tests run on a started object runtime, stopped before the base teardown runs.
class Operators : public ObjectModelTest {
protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        StartRuntime();
    }
    void TearDown() override {
        StopRuntime();
        ObjectModelTest::TearDown();
    }

    // Calls a hook; the result is held for release at the end of the test.
    RValue& Call(TRoutine hook, std::vector<RValue> args, CInstance* self = nullptr,
                 CInstance* other = nullptr) {
        RValue& result = Hold(RValue_Undefined());
        hook(result, self, other, static_cast<int>(args.size()), args.data());
        // Each argument is released once the hook returns, so values made for a case belong to
        // Call; only the result is kept.
        for (RValue& a : args) FREE_RValue(&a);
        return result;
    }
    // The text of the pending exception, cleared.
    std::string Thrown() {
        std::string text = JS_PendingExceptionText();
        JS_ClearPendingException();
        return text;
    }
    ZQObjectBase* Global(const char* name) {
        RValue v;
        // Only the global object's own properties are read, not its chain; a missing or non-object
        // name gives nullptr.
        JS_GetOwnProperty(g_pGlobal, &v, name);
        return v.Kind() == VALUE_OBJECT ? v.pObj : nullptr;
    }
    // The hidden elements object of an array, whose slots form the element store.
    ZQObjectBase* Store(const RValue& array) { return JS_HiddenObject(array.pObj, OBJECT_HIDDEN_ELEMENTS); }
};

TEST_F(Operators, NewRefusesWhatCannotBeConstructed) {
    const struct {
        std::vector<RValue> args;
        const char* error;
    } cases[] = {
        {{}, "TypeError: Trying to construct something which isn't an object"},
        {{Real(3)}, "TypeError: Trying to construct something which isn't an object"},
        {{UnsetValue()}, "ReferenceError: Trying to find a constructor which does not exist"},
        {{ObjectValue(JS_NewPlainObject())},
         "TypeError: Trying to construct something that isn't a function"},
        // A method has no construct operation.
        {{ObjectValue(JS_SetupFunction(F_JSThis, 0, false))},
         "TypeError: Trying to construct something that isn't a function"},
    };
    // Each refusal leaves the result undefined and a pending error: no argument or a number is not
    // an object, an unset value has no constructor, and a plain object or a method made with
    // JS_SetupFunction(..., false) has no construct operation.
    for (const auto& c : cases) {
        RValue& result = Call(F_JSNew, c.args);
        EXPECT_EQ(Thrown(), c.error);
        EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
    }
}

TEST_F(Operators, NewConstructsThroughTheConstructOperation) {
    // The first argument is the constructor and the rest are passed on; Number builds a wrapper
    // whose [[PrimitiveValue]] 4 carries no attribute bits.
    RValue& number = Call(F_JSNew, {ObjectValue(Global("Number")), Real(4)});
    ASSERT_EQ(number.Kind(), VALUE_OBJECT);
    EXPECT_STREQ(number.pObj->m_className, "Number");
    EXPECT_EQ(number.pObj->m_pPrototype, JS_Standard_Builtin_Number_Prototype);
    EXPECT_EQ(Own(number.pObj, "[[PrimitiveValue]]"), "number:4/0");

    // A function set up with its last argument true can be constructed, giving a plain Object
    // whose prototype is Object.prototype.
    RValue& plain = Call(F_JSNew, {ObjectValue(JS_SetupFunction(F_JSThis, 0, true))});
    ASSERT_EQ(plain.Kind(), VALUE_OBJECT);
    EXPECT_STREQ(plain.pObj->m_className, "Object");
    EXPECT_EQ(plain.pObj->m_pPrototype, g_ZQJSStandardBuiltInObjectPrototype);
}

TEST_F(Operators, ObjectLiteralKeepsTheLastValueOfANameAndAllAttributes) {
    // Arguments are name/value pairs: the second "a" replaces 1 with 3, stored properties get
    // flags 7 whatever flags the value had (the 0 on "x"), and a trailing name with no value
    // defines nothing.
    RValue& object = Call(
        F_JSNewObject, {Str("a"), Real(1), Str("b"), WithFlags(Str("x"), 0), Str("a"), Real(3), Str("odd")});
    ASSERT_EQ(object.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Own(object.pObj, "a"), "number:3/7");
    EXPECT_EQ(Own(object.pObj, "b"), "string:x/7");
    EXPECT_EQ(Own(object.pObj, "odd"), "<none>");
}

TEST_F(Operators, AccessorLiteralTakesSetterThenGetter) {
    ZQObjectBase* setter = JS_SetupFunction(F_JSThis, 1, false);
    ZQObjectBase* getter = JS_SetupFunction(F_JSOther, 0, false);
    // The literal passes the setter first and the getter second; the accessor object stores them
    // the other way round, getter in slot 0 and setter in slot 1, with the setter slot marked
    // VALUE_ACCESSOR.
    RValue& accessor = Call(F_JSNewProperty, {ObjectValue(setter), ObjectValue(getter)});
    ASSERT_EQ(accessor.Kind(), VALUE_OBJECT);
    EXPECT_EQ(accessor.pObj->m_kind, OBJECT_KIND_ACCESSOR);
    EXPECT_EQ(accessor.pObj->GetSlotValue(0)->pObj, getter);
    EXPECT_EQ(accessor.pObj->GetSlotValue(1)->pObj, setter);
    EXPECT_EQ(accessor.pObj->GetSlotValue(1)->Kind(), VALUE_ACCESSOR);

    // An undefined setter leaves slot 1 holding a null object pointer.
    RValue& half = Call(F_JSNewProperty, {RValue_Undefined(), ObjectValue(getter)});
    EXPECT_EQ(half.pObj->GetSlotValue(1)->pObj, nullptr);
}

TEST_F(Operators, InstanceofFollowsThePrototypeChain) {
    ZQObjectBase* array = Global("Array");
    ZQObjectBase* object = Global("Object");
    RValue& made = Hold(RValue_Undefined());
    // F_JSArrayCall with no arguments makes an empty array, used as the value tested below.
    F_JSArrayCall(made, nullptr, nullptr, 0, nullptr);
    struct Case {
        RValue constructor, value;
        const char* expected; // result, or the error thrown
    };
    ZQObjectBase* noPrototype = JS_SetupFunction(F_JSThis, 0, false); // a method: no prototype object
    // Arguments go constructor first, then value: Array and Object are on an array's chain but
    // String is not, the number 1 is not an instance, a null constructor gives false, and an unset
    // value on either side throws a ReferenceError naming that side.
    const Case cases[] = {
        {ObjectValue(array), made, "bool:1"},
        {ObjectValue(object), made, "bool:1"},
        {ObjectValue(Global("String")), made, "bool:0"},
        {ObjectValue(array), Real(1), "bool:0"}, // a primitive is no instance
        {ObjectValue(noPrototype), made, "TypeError: Left-hand side of instanceof is not an object"},
        {Real(1), made, "TypeError: Trying to look for instances of something which isn't an object"},
        {ObjectValue(nullptr), made, "bool:0"},
        {ObjectValue(JS_NewPlainObject()), made,
         "TypeError: Trying to find instances of something which isn't a function (2)"},
        {UnsetValue(), made, "ReferenceError: rhs of instanceof does not exist"},
        {ObjectValue(array), UnsetValue(), "ReferenceError: lhs of instanceof does not exist"},
    };
    for (const Case& c : cases) {
        RValue& result = Call(F_JSInstanceOf, {c.constructor, c.value});
        const std::string thrown = Thrown();
        // An empty pending text means the hook returned normally, so the result is compared;
        // otherwise the error text is.
        EXPECT_EQ(thrown.empty() ? Describe(result) : thrown, c.expected);
    }
}

TEST_F(Operators, TypeofNamesEachKind) {
    // Call releases each argument, the array too.
    RValue array = RValue_Undefined();
    // With no arguments F_NewVTLArray makes an empty runtime array, the VALUE_ARRAY kind that
    // typeof does not name.
    F_NewVTLArray(array, nullptr, nullptr, 0, nullptr);
    const struct {
        RValue value;
        const char* text;
    } cases[] = {
        {Real(1), "number"},
        {Int32(1), "number"},
        {Int64(1), "number"},
        {Str("s"), "string"},
        {ObjectValue(JS_NewPlainObject()), "object"},
        {ObjectValue(Global("Object")), "function"},
        {ObjectValue(nullptr), "object"},
        {OfKind(VALUE_NULL), "object"},
        {Bool(true), "boolean"},
        {RValue_Undefined(), "undefined"},
        {UnsetValue(), "undefined"},
        {OfKind(VALUE_PTR), "[[unknown]]"},
        {array, "[[unknown]]"},
    };
    // Real, Int32 and Int64 all report "number"; a null object pointer and VALUE_NULL both report
    // "object"; unset reads as "undefined"; a raw pointer and a runtime array fall outside the
    // named kinds.
    for (const auto& c : cases) {
        RValue& result = Call(F_JSTypeof, {c.value});
        EXPECT_EQ(Describe(result), std::string("string:") + c.text) << c.text;
    }
}

TEST_F(Operators, ScopeHooksAndDelete) {
    ZQObjectBase* self = JS_NewPlainObject();
    ZQObjectBase* other = JS_NewPlainObject();
    // The hooks take CInstance pointers for self and other, so the objects are passed through a
    // cast; This and Other return them unchanged.
    auto* selfInstance = reinterpret_cast<CInstance*>(self);
    auto* otherInstance = reinterpret_cast<CInstance*>(other);
    EXPECT_EQ(Call(F_JSThis, {}, selfInstance, otherInstance).pObj, self);
    EXPECT_EQ(Call(F_JSOther, {}, selfInstance, otherInstance).pObj, other);
    EXPECT_EQ(Call(F_JSGlobalScope, {}).pObj, g_pGlobal);
    // F_JSNull yields VALUE_NULL with a zero payload, while GlobalScope returns the global object.
    RValue& null = Call(F_JSNull, {});
    EXPECT_EQ(null.Kind(), VALUE_NULL);
    EXPECT_EQ(null.v64, 0);

    RValue args[] = {Str("gone")};
    RValue result = Real(1);
    // Deleting a name leaves both the argument and the preset result undefined.
    F_JSDelete(result, nullptr, nullptr, 1, args);
    EXPECT_EQ(args[0].Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
}

TEST_F(Operators, WrappersHoldTheirPrimitiveValue) {
    // Without an argument Boolean wraps false; a non-empty string converts to true, and the
    // wrapper's [[PrimitiveValue]] has no attribute bits.
    RValue& noBool = Call(F_JSBooleanConstruct, {});
    EXPECT_EQ(Own(noBool.pObj, "[[PrimitiveValue]]"), "bool:0/0");
    RValue& yes = Call(F_JSBooleanConstruct, {Str("x")});
    EXPECT_STREQ(yes.pObj->m_className, "Boolean");
    EXPECT_EQ(yes.pObj->m_pPrototype, JS_Standard_Builtin_Boolean_Prototype);
    EXPECT_EQ(Own(yes.pObj, "[[PrimitiveValue]]"), "bool:1/0");
    // The hidden prototype object links back through constructor, with flags 6, to the wrapper
    // itself.
    ZQObjectBase* inner = JS_HiddenObject(yes.pObj, OBJECT_HIDDEN_PROTOTYPE);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(Own(inner, "constructor"), "object:" + Text(yes) + "/6");

    // Number with no argument wraps 0; the string "12" is converted to the number 12.
    EXPECT_EQ(Own(Call(JS_Number_Constructor, {}).pObj, "[[PrimitiveValue]]"), "number:0/0");
    EXPECT_EQ(Own(Call(JS_Number_Constructor, {Str("12")}).pObj, "[[PrimitiveValue]]"), "number:12/0");

    RValue& empty = Call(JS_String, {});
    EXPECT_EQ(Own(empty.pObj, "[[PrimitiveValue]]"), "string:/0");
    EXPECT_EQ(Own(empty.pObj, "length"), "number:0/0");
    // Two UTF-16 units for one code point above the basic plane.
    RValue& text = Call(JS_String, {Str("a\xF0\x9F\x98\x80")});
    EXPECT_STREQ(text.pObj->m_className, "String");
    EXPECT_EQ(text.pObj->m_pPrototype, JS_Standard_Builtin_String_Prototype);
    // "a" counts one unit and the four-byte code point two, so the length is 1 + 2 = 3.
    EXPECT_EQ(Own(text.pObj, "length"), "number:3/0");
    RValue& number = Call(JS_String, {Real(2.5)});
    // A number argument is converted to its text, here 2.5.
    EXPECT_EQ(Own(number.pObj, "[[PrimitiveValue]]"), "string:2.5/0");
}

TEST_F(Operators, ALongStringWrapperMakesNoPropertyPerUnit) {
    const std::string longText(100000, 'q');
    // The count of interned names is read before the wrapper is made and must rise by fewer than
    // 10 for a 100000-unit text, while index "99999" still reads "q" with flags 1.
    const int32_t namesBefore = g_VarNamesInstance.m_count;
    RValue& text = Call(JS_String, {Str(longText.c_str())});
    EXPECT_EQ(Own(text.pObj, "length"), "number:100000/0");
    EXPECT_EQ(Own(text.pObj, "99999"), "string:q/1"); // served by the String objects' own-property operation
    EXPECT_LT(g_VarNamesInstance.m_count - namesBefore, 10);
}

// A String's length counts its leading ASCII run without decoding: the
// count is the decoder's over the whole text, case by case (ASCII only,
// after a run, cut and stray sequences).
TEST_F(Operators, StringLengthsAreTheDecodersCount) {
    for (const char* t : {"", "abc", "\xC3\xA9x", "a\xF0\x9F\x98\x80",
                          "ab\xC3\xA9"
                          "cd\xF0\x9F\x98\x80"
                          "e",
                          "abc\xF0\x9F", "x\x80yz", "\xE2\x82\xAC\xE2\x82"}) {
        SCOPED_TRACE(t);
        size_t units = 0;
        // The expected count is the decoder's: a code point above 0xFFFF counts two units and
        // anything else one, so cut and stray bytes count however the decoder yields them.
        for (CCodepointIterator_UTF8 reader(t); !reader.AtEnd();) units += reader.GetNext() > 0xFFFF ? 2 : 1;
        RValue& text = Call(JS_String, {Str(t)});
        EXPECT_EQ(Own(text.pObj, "length"), "number:" + std::to_string(units) + "/0");
    }
}

TEST_F(Operators, ArrayConstructorLengthsElementsAndRefusals) {
    const struct {
        std::vector<RValue> args;
        const char* expected; // element store size and contents, or the error
    } cases[] = {
        {{Real(3)}, "3:"},
        {{Int32(2)}, "2:"},
        {{Real(0)}, "0:"},
        {{Real(1), Real(2)}, "2:number:1/6,number:2/6,"},
        {{}, "0:"},
        {{Str("s")}, "1:string:s/0,"},
        {{Real(3.5)}, "RangeError: NoMessage"},
        {{Real(-1)}, "RangeError: NoMessage"},
        {{Real(NAN)}, "RangeError: NoMessage"},
        {{Int64(int64_t{1} << 32)}, "RangeError: NoMessage"},
        {{Int32(-1)}, "RangeError: NoMessage"},
        // A valid length past the cap is refused before any allocation.
        {{Real(4294967295.0)}, "RangeError: NoMessage"},
        {{Real(JS_ARRAY_MAX_PREALLOCATED + 1.0)}, "RangeError: NoMessage"},
    };
    // Expected text is the store's size, then each set element with its flags: one number is a
    // length and leaves slots unset, two arguments are elements with flags 6, a lone string is one
    // element with flags 0; fractional, negative, NaN and 2^32 lengths throw, and 4294967295,
    // though a valid length, exceeds JS_ARRAY_MAX_PREALLOCATED.
    for (const auto& c : cases) {
        RValue& result = Call(F_JSArrayCall, c.args);
        const std::string thrown = Thrown();
        std::string got = thrown;
        if (thrown.empty()) {
            ASSERT_EQ(result.Kind(), VALUE_OBJECT);
            EXPECT_STREQ(result.pObj->m_className, "Array");
            EXPECT_EQ(result.pObj->m_pPrototype, JS_Standard_Builtin_Array_Prototype);
            ZQObjectBase* store = Store(result);
            ASSERT_NE(store, nullptr);
            got = std::to_string(store->m_slotCount) + ":";
            for (int32_t i = 0; i < store->m_slotCount; ++i) {
                const RValue* e = store->GetSlotValue(i);
                // Unset slots are holes and add nothing, so "3:" means three slots with none
                // filled.
                if (e->Kind() != VALUE_UNSET) got += Describe(*e) + "/" + std::to_string(e->flags) + ",";
            }
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(Operators, EmptyArrayLayout) {
    RValue& array = Hold(RValue_Undefined());
    // The last argument presets the store's slot count: 4 slots are allocated and all left unset.
    F_JSNewArray_NoArguments(array, nullptr, nullptr, 4);
    ASSERT_EQ(array.Kind(), VALUE_OBJECT);
    ZQObjectBase* a = array.pObj;
    EXPECT_TRUE(a->IsExtensible());
    RValue length;
    JS_GetOwnProperty(a, &length, "length");
    ASSERT_EQ(length.Kind(), VALUE_OBJECT);
    // length is an accessor carrying JS_ATTR_METHOD flags rather than a stored number.
    EXPECT_EQ(length.pObj->m_kind, OBJECT_KIND_ACCESSOR);
    EXPECT_EQ(length.flags, JS_ATTR_METHOD);
    ZQObjectBase* inner = JS_HiddenObject(a, OBJECT_HIDDEN_PROTOTYPE);
    ASSERT_NE(inner, nullptr);
    // The array's hidden prototype object chains to Object.prototype.
    EXPECT_EQ(inner->m_pPrototype, g_ZQJSStandardBuiltInObjectPrototype);
    ZQObjectBase* store = Store(array);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->m_slotCount, 4);
    EXPECT_NE(store->m_slots, nullptr);
    EXPECT_EQ(store->GetSlotValue(3)->Kind(), VALUE_UNSET);
}

TEST_F(Operators, RuntimeArrayFromArguments) {
    // F_NewVTLArray gathers its arguments into a runtime array rather than an object; its text
    // lists them in order.
    RValue& array = Call(F_NewVTLArray, {Real(1), Str("two"), Real(3)});
    ASSERT_EQ(array.Kind(), VALUE_ARRAY);
    EXPECT_EQ(Text(array), "{ { 1,two,3 },  }");
    RValue& empty = Call(F_NewVTLArray, {});
    EXPECT_EQ(empty.Kind(), VALUE_ARRAY);
}

TEST_F(Operators, ArgumentsLookupReadsIndicesThenOwnProperties) {
    RValue& array = Call(F_JSArrayCall, {Real(10), Real(20)});
    ZQObjectBase* arguments = array.pObj;
    // Defining "2" on an array writes into its element store, while "length" becomes an ordinary
    // own property here.
    Define(arguments, "2", Str("named"));
    Define(arguments, "length", Real(2));
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"0", "number:10"},     {"1", "number:20"}, {"2", "string:named"},      {"3", "<unset>"},
        {"length", "number:2"}, {"", "number:10"},  {"99999999999", "<unset>"},
    };
    // Indices read the store first, then own names: "" reads index 0, "3" lies past the filled
    // slots and is unset, and an index too large for the store is unset.
    for (const auto& c : cases) {
        RValue out = RValue_Undefined();
        JS_Argument_Get(arguments, &out, c.name);
        EXPECT_EQ(out.Kind() == VALUE_UNSET ? std::string("<unset>") : Describe(out), c.expected) << c.name;
        // Reads of the element store (0 to 2: an array's define writes digit
        // names into its store) are counted copies; the others plain ones.
        const std::string name = c.name;
        if (name == "0" || name == "1" || name == "2" || name.empty()) FREE_RValue(&out);
    }
}

TEST(RuntimeHooks, TheTableRegistersItsRowsInOrderWithFlagOne) {
    // InitJavaScriptFunctions appends its rows after the current count in the_numb, so they are
    // read back from before onward.
    const int before = the_numb;
    InitJavaScriptFunctions();
    const struct {
        const char* name;
        int argc;
    } rows[] = {
        {"$ERROR", 1},
        {"ERROR", 1},
        {"testFailed", 1},
        {"@@typeof@@", 1},
        {"@@new@@", 1},
        {"@@delete@@", 1},
        {"@@try_hook@@", 2},
        {"@@try_unhook@@", 0},
        {"@@throw@@", 1},
        {"@@finish_catch@@", 0},
        {"@@finish_finally@@", 0},
        {"@@script_ref@@", 0},
        {"@@instanceof@@", 2},
        {"@@This@@", 0},
        {"@@Null@@", 0},
        {"@@Other@@", 0},
        {"@@GlobalScope@@", 0},
        {"@@NewVTLArray@@", 0},
        {"@@NewArray@@", 0},
        {"@@NewObject@@", 0},
        {"@@NewProperty@@", 0},
        {"@@ForInIterator@@", 0},
        {"@@ForInIteratorGetNext@@", 0},
        {"@@ForInIteratorDelete@@", 0},
    };
    ASSERT_EQ(the_numb - before, static_cast<int>(std::size(rows)));
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
        const char* name = nullptr;
        TRoutine routine = nullptr;
        int argc = 0, flag = 0;
        Code_Function_GET_the_function(before + i, &name, &routine, &argc, &flag);
        EXPECT_STREQ(name, rows[i].name);
        EXPECT_EQ(argc, rows[i].argc) << name;
        // Each row is registered with flag 1 and a non-null routine.
        EXPECT_EQ(flag, 1) << name;
        EXPECT_NE(routine, nullptr) << name;
    }
    TRoutine first = nullptr, third = nullptr;
    const char* name = nullptr;
    int argc = 0, flag = 0;
    Code_Function_GET_the_function(before, &name, &first, &argc, &flag);
    Code_Function_GET_the_function(before + 2, &name, &third, &argc, &flag);
    EXPECT_EQ(first, third); // "$ERROR" and "testFailed" share one function
}

} // namespace
