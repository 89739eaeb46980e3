// Array objects: the element store and its growth, holes, the "length"
// accessor, own properties by index name, the literal's attributes against
// later writes, the element read of the interpreter, and the cap on indices.
#include <gtest/gtest.h>

#include "array_string_fixture.h"
#include "vm/exceptions.h"
#include "vm/objects/properties.h"

namespace {

using ArrayObjectTest = ArrayStringTest;

void Put(ZQObjectBase* object, const char* name, RValue value) {
    JS_Object_Put(object, &value, name, true);
    FREE_RValue(&value);
}

// Put's arguments are (array, name, value). Writing index 5 into an empty array fills indices 0 to
// 4 with undefined rather than holes, and "length" reads back as 6, one past the highest written
// index.
TEST_F(ArrayObjectTest, WritesPastTheEndFillTheGapWithUndefined) {
    ZQObjectBase* array = JS_Array_New(0);
    Put(array, "5", Real(7));
    EXPECT_EQ(Elements(array), "undefined,undefined,undefined,undefined,undefined,7");
    RValue length = UnsetValue();
    EXPECT_EQ(F_JS_Object_Get(array, &length, "length"), 0);
    EXPECT_EQ(Show(length), "6");

    ZQObjectBase* literal = Array({Real(1), Real(2)});
    // Writing "length" works in both directions: 10 pads with undefined, and 1 or 0 cuts elements
    // off the end. A later write at index 2 on the emptied array pads indices 0 and 1 again.
    Put(literal, "length", Real(10));
    EXPECT_EQ(Elements(literal),
              "1,2,undefined,undefined,undefined,undefined,undefined,undefined,undefined,undefined");
    Put(literal, "length", Real(1));
    EXPECT_EQ(Elements(literal), "1");
    Put(literal, "length", Real(0));
    EXPECT_EQ(Elements(literal), "");
    Put(literal, "2", Str("x"));
    EXPECT_EQ(Elements(literal), "undefined,undefined,'x'");
}

// The worked steps show the rule "new capacity = larger of old + old/2 and index + 1". Index 2
// from 2 gives max(3, 3) = 3; index 3 gives max(4, 4) = 4; index 20 gives max(6, 21) = 21; index
// 21 gives max(31, 22) = 31.
TEST_F(ArrayObjectTest, TheStoreGrowsByHalfOrToTheIndex) {
    ZQObjectBase* array = Array({Real(0), Real(1)});
    ZQObjectBase* store = JS_Array_Store(array);
    EXPECT_EQ(store->m_slotCapacity, 2);
    const struct {
        unsigned long index;
        int32_t capacity;
    } steps[] = {{2, 3}, {3, 4}, {20, 21}, {21, 31}};
    for (const auto& step : steps) {
        RValue v = Real(1);
        EXPECT_TRUE(SetArrayEntry(store, step.index, &v));
        EXPECT_EQ(store->m_slotCapacity, step.capacity) << step.index;
        // After each write the length is index + 1, since every step writes past the current end.
        EXPECT_EQ(JS_Array_Length(store), step.index + 1);
    }
}

TEST_F(ArrayObjectTest, HolesAreAbsentAndIndicesPastTheLengthUndefined) {
    ZQObjectBase* array = JS_Array_New(3);
    // Elements shows holes as "_", so JS_Array_New(3) makes three holes, not three undefined
    // values.
    EXPECT_EQ(Elements(array), "_,_,_");
    Put(array, "1", Str("b"));
    const struct {
        const char* name;
        const char* own;
    } cases[] = {
        {"0", "<none>"},
        {"1", "string:b/6"},
        {"", "<none>"}, // "" is element 0
        {"3", "undefined:undefined/0"},
        {"4294967296", "undefined:undefined/0"},
        {"01", "string:b/6"},
        {"x", "<none>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Own(array, c.name), c.own) << c.name;

    ZQObjectBase* literal = Array({Str("a")});
    EXPECT_EQ(Own(literal, ""), "string:a/7"); // literal elements are enumerable
    Put(literal, "0", Str("z"));
    EXPECT_EQ(Own(literal, "0"), "string:z/6"); // later writes are not
}

TEST_F(ArrayObjectTest, HugeIndicesAndLengthsThrowRangeErrorAndChangeNothing) {
    ZQObjectBase* array = Array({Real(1)});
    // Each name must leave a RangeError, the single element and capacity 1 unchanged. The
    // exception is cleared inside the loop, so each name is checked against its own error.
    for (const char* name : {"4294967294", "67108864", "99999999999999999999"}) {
        Put(array, name, Real(2));
        EXPECT_STREQ(JS_PendingExceptionText(), "RangeError: Invalid array length") << name;
        JS_ClearPendingException();
        EXPECT_EQ(Elements(array), "1") << name;
        EXPECT_EQ(JS_Array_Store(array)->m_slotCapacity, 1) << name;
    }
    Put(array, "length", Real(4294967295.0));
    EXPECT_STREQ(JS_PendingExceptionText(), "RangeError: Invalid array length");
    JS_ClearPendingException();
    EXPECT_EQ(Elements(array), "1");
    // Asking for one more than JS_ARRAY_MAX_LENGTH gives null and sets the same pending error
    // instead of an array.
    EXPECT_EQ(JS_Array_New(JS_ARRAY_MAX_LENGTH + 1), nullptr);
    EXPECT_STREQ(JS_PendingExceptionText(), "RangeError: Invalid array length");
}

TEST_F(ArrayObjectTest, IsArray) {
    ZQObjectBase* array = Array({});
    // isArray is true only for an actual array; the array prototype, a missing argument and a
    // number all give false.
    EXPECT_EQ(Show(Call(F_JS_Array_isArray, nullptr, {ObjectValue(array)})), "true");
    EXPECT_EQ(Show(Call(F_JS_Array_isArray, nullptr, {ObjectValue(JS_Standard_Builtin_Array_Prototype)})),
              "false");
    EXPECT_EQ(Show(Call(F_JS_Array_isArray, nullptr, {})), "false");
    EXPECT_EQ(Show(Call(F_JS_Array_isArray, nullptr, {Real(1)})), "false");
}

TEST_F(ArrayObjectTest, ElementReadOfTheInterpreter) {
    ZQObjectBase* array = Array({Str("a"), Str("b")});
    ZQObjectBase* plain = NewObject();
    Define(plain, "x", Real(5));
    RValue arrayValue = ObjectValue(array);
    RValue plainValue = ObjectValue(plain);
    const struct {
        RValue* container;
        RValue key;
        int read;
        const char* value;
    } cases[] = {
        {&arrayValue, Real(1.7), 1, "'b'"},        {&arrayValue, Real(-1), 1, "undefined"},
        {&arrayValue, Real(2), 1, "undefined"},    {&arrayValue, Int32(0), 1, "'a'"},
        {&plainValue, Str("x"), 1, "5"},           {&plainValue, Str("y"), 0, "undefined"},
        {&Hold(Real(3)), Real(0), 0, "undefined"},
    };
    // JSArrayGet's result only says whether a read happened. A fractional key 1.7 reads element 1,
    // and -1 or 2 on the two-element array still return nonzero with undefined. A plain object
    // returns nonzero only for an existing property, and a non-object container returns zero.
    for (const auto& c : cases) {
        // The key is copied so that freeing it releases this iteration's copy, not the case
        // table's entry.
        RValue key = c.key;
        RValue out = RValue_Undefined();
        EXPECT_EQ(JSArrayGet(c.container, &key, &out) != 0, c.read != 0) << Show(key);
        EXPECT_EQ(Show(out), c.value) << Show(key);
        FREE_RValue(&out);
        FREE_RValue(&key);
    }
}

TEST_F(ArrayObjectTest, ElementsHoldTheirOwnReferences) {
    ZQObjectBase* array = Array({Str("kept")});
    ZQObjectBase* store = JS_Array_Store(array);
    // Writing an element over itself, and an element of the store into the
    // store while it grows, keep the text alive.
    EXPECT_TRUE(SetArrayEntry(store, 0, &store->m_slots[0]));
    // Index 40 forces the store from capacity 1 to 41 while the source is slot 0 of that same
    // store. Both slots must still show the text afterwards.
    EXPECT_TRUE(SetArrayEntry(store, 40, &store->m_slots[0]));
    EXPECT_EQ(Show(store->m_slots[40]), "'kept'");
    EXPECT_EQ(Show(store->m_slots[0]), "'kept'");
}

} // namespace
