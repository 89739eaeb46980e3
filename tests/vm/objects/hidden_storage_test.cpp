// Hidden storage against the first names of the instance-variable table:
// scripts whose first two names (ids 0 and 1) are set on a constructor, an
// array and an arguments object leave the constructor's prototype and the
// element stores as they were.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/values/collector.h"
#include "core/values/variables.h"
#include "object_fixture.h"
#include "vm/objects/function_objects.h"
#include "vm/objects/operators.h"
#include "vm/objects/standard_objects.h"

namespace {

class HiddenStorage : public ObjectModelTest {
protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        // The name table starts empty: the script's first two names take
        // slots 0 and 1.
        ZQObjectBase* scratch = JS_NewPlainObject();
        m_firstIds[0] = Code_Variable_FindAlloc_Slot_From_Name(scratch, "x");
        m_firstIds[1] = Code_Variable_FindAlloc_Slot_From_Name(scratch, "y");
        StartRuntime();
    }
    void TearDown() override {
        StopRuntime();
        ObjectModelTest::TearDown();
    }

    ZQObjectBase* Global(const char* name) {
        RValue v;
        JS_GetOwnProperty(g_pGlobal, &v, name);
        return v.Kind() == VALUE_OBJECT ? v.pObj : nullptr;
    }
    // A script's write of x and y (ids 0 and 1), as [[Put]] does them.
    void WriteFirstNames(ZQObjectBase* object) {
        RValue x = Str("first");
        RValue y = Real(2);
        JS_Object_Put(object, &x, "x", true);
        JS_Object_Put(object, &y, "y", true);
        FREE_RValue(&x);
        EXPECT_EQ(std::string(JS_PendingExceptionText()), "");
        EXPECT_EQ(Read(object, "x"), "string:first");
        EXPECT_EQ(Read(object, "y"), "number:2");
    }
    // [[Get]] (a counted copy); an arguments object's indices through the
    // arguments lookup, which copies them counted too.
    std::string Read(ZQObjectBase* object, const char* name) {
        RValue& v = Hold(RValue_Undefined());
        if (std::string(object->m_className) == "Arguments" &&
            std::isdigit(static_cast<unsigned char>(name[0])))
            JS_Argument_Get(object, &v, name);
        else
            F_JS_Object_Get(object, &v, name);
        return v.Kind() == VALUE_UNSET ? "<none>" : Describe(v);
    }
    std::string InstanceOf(ZQObjectBase* constructor, const RValue& value) {
        std::vector<RValue> args = {ObjectValue(constructor), value};
        RValue& result = Hold(RValue_Undefined());
        F_JSInstanceOf(result, nullptr, nullptr, 2, args.data());
        const std::string thrown = JS_PendingExceptionText();
        JS_ClearPendingException();
        return thrown.empty() ? Describe(result) : thrown;
    }

    int m_firstIds[2] = {-1, -1}; // the slots x and y were given
};

TEST_F(HiddenStorage, FirstNamesLeaveAConstructorsPrototype) {
    ASSERT_EQ(m_firstIds[0], 0);
    ASSERT_EQ(m_firstIds[1], 1);
    RValue& array = Hold(RValue_Undefined());
    F_JSArrayCall(array, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(array.Kind(), VALUE_OBJECT);
    RValue& number = Hold(RValue_Undefined());
    RValue four = Real(4);
    JS_Number_Constructor(number, nullptr, nullptr, 1, &four);
    ASSERT_EQ(number.Kind(), VALUE_OBJECT);

    const struct {
        const char* constructor;
        const RValue& instance;
    } cases[] = {{"Array", array}, {"Number", number}, {"Object", array}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.constructor);
        ZQObjectBase* constructor = Global(c.constructor);
        ASSERT_NE(constructor, nullptr);
        ZQObjectBase* prototype = JS_HiddenObject(constructor, OBJECT_HIDDEN_PROTOTYPE);
        ASSERT_NE(prototype, nullptr);
        WriteFirstNames(constructor);
        EXPECT_EQ(JS_HiddenObject(constructor, OBJECT_HIDDEN_PROTOTYPE), prototype);
        EXPECT_EQ(InstanceOf(constructor, c.instance), "bool:1");
    }
}

TEST_F(HiddenStorage, FirstNamesLeaveTheElementStores) {
    std::vector<RValue> values = {Real(10), Real(20), Real(30)};
    RValue& array = Hold(RValue_Undefined());
    F_JSArrayCall(array, nullptr, nullptr, 3, values.data());
    ASSERT_EQ(array.Kind(), VALUE_OBJECT);
    RValue& arguments = Hold(RValue_Undefined());
    CreateArgumentsObject(&arguments, JS_SetupFunction(F_JSThis, 0, false), 3, values.data(), false);
    ASSERT_EQ(arguments.Kind(), VALUE_OBJECT);

    for (ZQObjectBase* object : {array.pObj, arguments.pObj}) {
        SCOPED_TRACE(object->m_className);
        ZQObjectBase* store = JS_HiddenObject(object, OBJECT_HIDDEN_ELEMENTS);
        ASSERT_NE(store, nullptr);
        WriteFirstNames(object);
        EXPECT_EQ(JS_HiddenObject(object, OBJECT_HIDDEN_ELEMENTS), store);
        EXPECT_EQ(Read(object, "0"), "number:10");
        EXPECT_EQ(Read(object, "1"), "number:20");
        EXPECT_EQ(Read(object, "2"), "number:30");
        EXPECT_EQ(Read(object, "length"), "number:3");
    }
    // An element write still goes to the store, not to a name.
    RValue five = Real(5);
    JS_Object_Put(array.pObj, &five, "1", true);
    EXPECT_EQ(Read(array.pObj, "1"), "number:5");
    EXPECT_EQ(Read(array.pObj, "y"), "number:2");
}

} // namespace
