// JSON.stringify and JSON.parse: the texts exactly as the runtime's JSON
// writer prints them, the reader's errors as SyntaxErrors, and objects that
// hold themselves or nest without end ending in script errors, not crashes;
// texts past the allocation bound of built-ins refused, either way.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "standard_object_fixture.h"
#include <json-c/json_object.h>

#include "allocation_watch.h"
#include "data/ds_map.h"
#include "data/json_convert.h"
#include "data/json_writer.h"
#include "error_capture.h"
#include "vm/objects/array_object.h"
#include "vm/objects/js_json.h"

namespace {

class JsonTest : public StandardObjectTest {
protected:
    void SetUp() override {
        StandardObjectTest::SetUp();
        VM_InstallJsonHooks();
    }
    std::string Stringify(RValue value) {
        RValue& r = Run(JS_JSON_stringify, {value});
        return Thrown().empty() ? Out(r) : Thrown();
    }
    RValue& Parse(const char* text) { return Run(JS_JSON_parse, {Str(text)}); }
};

TEST_F(JsonTest, StringifyWritesTheRuntimesJsonText) {
    EXPECT_EQ(Stringify(Real(1)), "1.000000");
    EXPECT_EQ(Stringify(Str("x/y")), "\"x\\/y\"");
    EXPECT_EQ(Stringify(Bool(true)), "true");
    EXPECT_EQ(Stringify(RValue_Undefined()), "null");
    EXPECT_EQ(Stringify(OfKind(VALUE_NULL)), "null");
    EXPECT_EQ(Out(Run(JS_JSON_stringify)), "null");

    ZQObjectBase* object = NewObject();
    Define(object, "a", Real(1));
    EXPECT_EQ(Stringify(ObjectValue(object)), "{ \"a\": 1.000000 }");
    // Not enumerable, internal or inherited: left out. A nested object is
    // written in place; a string escaped; an accessor is not called and
    // writes null. (Members come in the order of the object's own table, so
    // each object here shows one.)
    ZQObjectBase* prototype = NewObject();
    Define(prototype, "inherited", Real(2));
    ZQObjectBase* outer = NewObject(prototype);
    Define(outer, "hidden", Real(3), RVALUE_FLAG_WRITABLE);
    Define(outer, "[[internal]]", Real(4));
    Define(outer, "inner", ObjectValue(object));
    EXPECT_EQ(Stringify(ObjectValue(outer)), "{ \"inner\": { \"a\": 1.000000 } }");
    ZQObjectBase* text = NewObject();
    Define(text, "s", Str("q\"\n"));
    EXPECT_EQ(Stringify(ObjectValue(text)), "{ \"s\": \"q\\\"\\n\" }");
    ZQObjectBase* accessor = NewObject();
    Define(accessor, "get", Accessor(NewFunction(nullptr), nullptr, kAll));
    EXPECT_EQ(Stringify(ObjectValue(accessor)), "{ \"get\": null }");
    EXPECT_EQ(Stringify(ObjectValue(NewObject())), "{ }");
}

TEST_F(JsonTest, StringifyRefusesObjectsThatHoldThemselvesOrNestTooDeep) {
    ZQObjectBase* a = NewObject();
    ZQObjectBase* b = NewObject();
    Define(a, "b", ObjectValue(b));
    Define(b, "a", ObjectValue(a));
    EXPECT_EQ(Stringify(ObjectValue(a)), "TypeError: JSON.stringify - cyclic object value");
    // The same object twice side by side is no cycle.
    ZQObjectBase* twice = NewObject();
    Define(twice, "x", ObjectValue(NewObject()));
    Define(twice, "y", twice->FindValue("x") ? *twice->FindValue("x") : Real(0));
    EXPECT_EQ(Stringify(ObjectValue(twice)), "{ \"x\": { }, \"y\": { } }");

    // 10^5 nested objects: a script error, not a stack overflow.
    ZQObjectBase* head = NewObject();
    ZQObjectBase* tail = head;
    for (int i = 0; i < 100000; ++i) {
        ZQObjectBase* next = NewObject();
        Define(tail, "n", ObjectValue(next));
        tail = next;
    }
    EXPECT_EQ(Stringify(ObjectValue(head)), "RangeError: JSON.stringify - nesting too deep");
    // The next call starts afresh.
    EXPECT_EQ(Stringify(Real(2)), "2.000000");
}

TEST_F(JsonTest, StringifyWritesWhatTheEncoderAndWriterWrite) {
    // Stringify writes without a tree; the encoder's tree printed by the
    // writer must read the same for every kind it meets.
    ZQObjectBase* inner = NewObject();
    Define(inner, "x", Real(-0.0));
    ZQObjectBase* object = NewObject();
    const RValue members[] = {Real(1e300),
                              Real(0.1),
                              Real(std::nan("")),
                              Real(-HUGE_VAL),
                              Str("a\"\\/\x01\xC3\xA9"),
                              Bool(true),
                              Bool(false),
                              RValue_Undefined(),
                              OfKind(VALUE_NULL),
                              Int32(-7),
                              Int64(1LL << 40),
                              ObjectValue(inner),
                              Accessor(NewFunction(nullptr), nullptr, kAll)};
    int index = 0;
    for (const RValue& member : members) {
        std::string name = "m" + std::to_string(index++);
        Define(object, name.c_str(), member);
    }
    ZQObjectBase* literal = JS_Array_New(0);
    RValue two = Real(2);
    SetArrayEntryWithFlags(JS_Array_Store(literal), 0, &two, kAll);
    Define(object, "array", ObjectValue(literal));
    RValue value = ObjectValue(object);
    json_object* tree = EncodeValue(&value);
    const std::string written = JsonText_Write(tree);
    json_object_put(tree);
    EXPECT_EQ(Stringify(value), written);
    EXPECT_NE(written.find("\"m4\": \"a\\\"\\\\\\/\\u0001\xC3\xA9\""), std::string::npos) << written;
}

TEST_F(JsonTest, TheDataEncoderCutsAnObjectMetAgainAndGoesOn) {
    // Outside JSON.stringify (a map's json_encode reaching a script object)
    // a cycle is cut where it closes, and the next encoding is unaffected.
    ZQObjectBase* self = NewObject();
    ZQObjectBase* holder = NewObject();
    Define(holder, "self", ObjectValue(self));
    Define(self, "me", ObjectValue(self));
    Define(self, "after", Real(1));
    RValue value = ObjectValue(holder);
    json_object* tree = EncodeValue(&value);
    const std::string text = JsonText_Write(tree);
    EXPECT_TRUE(text == "{ \"self\": { \"me\": null, \"after\": 1.000000 } }" ||
                text == "{ \"self\": { \"after\": 1.000000, \"me\": null } }")
        << text;
    json_object_put(tree);
    ZQObjectBase* plain = NewObject();
    Define(plain, "a", ObjectValue(NewObject()));
    value = ObjectValue(plain);
    tree = EncodeValue(&value);
    EXPECT_EQ(JsonText_Write(tree), "{ \"a\": { } }");
    json_object_put(tree);
}

TEST_F(JsonTest, ParseGivesScriptValues) {
    RValue& yes = Parse("true");
    EXPECT_EQ(Describe(yes), Describe(Real(1)));
    EXPECT_EQ(Parse("null").Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Parse("").Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Parse("  ").Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Parse("12").val, 12);
    EXPECT_EQ(Out(Parse("\"a\\u00e9\"")), "a\xC3\xA9");

    RValue& object = Parse("{\"a\": 1, \"b\": {\"c\": \"d\"}, \"e\": false}");
    ASSERT_EQ(object.Kind(), VALUE_OBJECT);
    EXPECT_STREQ(object.pObj->m_className, "Object");
    EXPECT_EQ(Own(object.pObj, "a"), "number:1/7");
    EXPECT_EQ(Own(object.pObj, "e"), "number:0/7");
    RValue b;
    JS_GetOwnProperty(object.pObj, &b, "b");
    ASSERT_EQ(b.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Own(b.pObj, "c"), "string:d/7");

    // A round trip gives the real back.
    RValue& again = Parse(Stringify(ObjectValue(b.pObj)).c_str());
    ASSERT_EQ(again.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Own(again.pObj, "c"), "string:d/7");
    RValue& one = Parse(Stringify(Real(1)).c_str());
    EXPECT_EQ(Describe(one), Describe(Real(1)));
}

// The elements of an Array object as "kind:text/flags", comma-separated.
std::string Elements(ZQObjectBase* array) {
    ZQObjectBase* store = JS_Array_Store(array);
    if (store == nullptr) return "<no store>";
    std::string text;
    for (uint32_t i = 0; i < JS_Array_Length(store); ++i) {
        const RValue* v = store->GetSlotValue(static_cast<int>(i));
        text += (i > 0 ? "," : "") + Describe(*v) + "/" + std::to_string(v->flags);
    }
    return text;
}

TEST_F(JsonTest, ArraysAreReadAsArrayObjectsAndWrittenAsArrays) {
    RValue& pair = Parse("[1, \"two\", [ ], null]");
    ASSERT_EQ(pair.Kind(), VALUE_OBJECT);
    EXPECT_TRUE(JS_IsArrayObject(pair.pObj));
    EXPECT_EQ(Elements(pair.pObj), "number:1/6,string:two/6,object:/6,undefined:undefined/6");
    // A nested array is an Array object of its own.
    const RValue* inner = JS_Array_Store(pair.pObj)->GetSlotValue(2);
    ASSERT_EQ(inner->Kind(), VALUE_OBJECT);
    EXPECT_TRUE(JS_IsArrayObject(inner->pObj));
    RValue& nested = Parse("{\"a\": {\"b\": [ ]}}");
    RValue a;
    JS_GetOwnProperty(nested.pObj, &a, "a");
    RValue b;
    JS_GetOwnProperty(a.pObj, &b, "b");
    ASSERT_EQ(b.Kind(), VALUE_OBJECT);
    EXPECT_TRUE(JS_IsArrayObject(b.pObj));
    EXPECT_EQ(Elements(b.pObj), "");

    // Every element is written, whatever its attributes: a literal's (7),
    // one pushed later (6), a hole as null. Named properties of an array
    // have no place in a JSON array.
    ZQObjectBase* literal = JS_Array_New(0);
    ZQObjectBase* store = JS_Array_Store(literal);
    RValue one = Real(1);
    RValue two = Real(2);
    RValue three = Real(3);
    SetArrayEntryWithFlags(store, 0, &one, kAll);
    SetArrayEntryWithFlags(store, 1, &two, kAll);
    EXPECT_EQ(Stringify(ObjectValue(literal)), "[ 1.000000, 2.000000 ]");
    SetArrayEntry(store, 3, &three);
    Define(literal, "name", Real(4));
    EXPECT_EQ(Stringify(ObjectValue(literal)), "[ 1.000000, 2.000000, null, 3.000000 ]");
    EXPECT_EQ(Stringify(ObjectValue(JS_Array_New(0))), "[ ]");
    EXPECT_EQ(Stringify(pair), "[ 1.000000, \"two\", [ ], null ]");
}

TEST_F(JsonTest, NestedArraysAndObjectsSurviveRoundTrips) {
    // parse, stringify: the text in the writer's layout; parsed and written
    // again: the same text.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"[1,2]", "[ 1.000000, 2.000000 ]"},
        {"[]", "[ ]"},
        {"[[1,[2,[]]],{\"a\":[{}]}]", "[ [ 1.000000, [ 2.000000, [ ] ] ], { \"a\": [ { } ] } ]"},
        // (One member an object: members come in the order of its table.)
        {"{\"k\":[true,null,\"s\",{\"o\":{\"p\":[[]]}}]}",
         "{ \"k\": [ 1.000000, null, \"s\", { \"o\": { \"p\": [ [ ] ] } } ] }"},
    };
    for (const auto& c : cases) {
        const std::string once = Stringify(Parse(c.text));
        EXPECT_EQ(once, c.written) << c.text;
        EXPECT_EQ(Stringify(Parse(once.c_str())), once) << c.text;
    }
    // The encoder's tree of a parsed array prints as stringify writes it.
    RValue& parsed = Parse("{\"list\": [1, [2], {\"x\": []}, null]}");
    json_object* tree = EncodeValue(&parsed);
    const std::string written = JsonText_Write(tree);
    json_object_put(tree);
    EXPECT_EQ(written, Stringify(parsed));

    // An array that holds itself is a cycle; arrays nested past the limit
    // are too deep.
    ZQObjectBase* loop = JS_Array_New(0);
    RValue self = ObjectValue(loop);
    SetArrayEntry(JS_Array_Store(loop), 0, &self);
    EXPECT_EQ(Stringify(self), "TypeError: JSON.stringify - cyclic object value");
    ZQObjectBase* head = JS_Array_New(0);
    ZQObjectBase* tail = head;
    for (int i = 0; i < 1000; ++i) {
        ZQObjectBase* next = JS_Array_New(0);
        RValue link = ObjectValue(next);
        SetArrayEntry(JS_Array_Store(tail), 0, &link);
        tail = next;
    }
    EXPECT_EQ(Stringify(ObjectValue(head)), "RangeError: JSON.stringify - nesting too deep");
}

TEST_F(JsonTest, AKeyIsCutAtAZeroByteAsAStringValueIs) {
    // "a\u0000b" and "a\u0000c" both name "a": the later member stays, and
    // nothing after them is lost.
    const RValue& both = Parse("{\"a\\u0000b\": 1, \"a\\u0000c\": 2, \"d\": 3}");
    EXPECT_EQ(Thrown(), "");
    ASSERT_EQ(both.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Own(both.pObj, "a"), "number:2/7");
    EXPECT_EQ(Own(both.pObj, "d"), "number:3/7");
    EXPECT_EQ(Own(Parse("{\"a\\u0001b\": 1}").pObj, "a\x01"
                                                    "b"),
              "number:1/7");
}

TEST_F(JsonTest, ParseErrorsAreSyntaxErrors) {
    Parse("1 x");
    EXPECT_EQ(Thrown(), "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 2 of input");
    Parse("{\"a\" 1}");
    EXPECT_EQ(Thrown().rfind("SyntaxError: JSON.parse - ", 0), 0u) << Thrown();
    Parse("[1, 2");
    EXPECT_EQ(Thrown(), "SyntaxError: JSON.parse - error parsing input data");
    // 10^5 open brackets end at the reader's depth limit.
    Parse(std::string(100000, '[').c_str());
    EXPECT_EQ(Thrown().rfind("SyntaxError: JSON.parse - ", 0), 0u) << Thrown();
    Parse((std::string(100000, '{') + "}").c_str());
    EXPECT_EQ(Thrown().rfind("SyntaxError: JSON.parse - ", 0), 0u) << Thrown();

    Run(JS_JSON_parse, {ObjectValue(NewObject())});
    EXPECT_EQ(Thrown(), "TypeError: Could not convert JSON.parse argument to string before parsing");
}

// An object or array named from several places is written at each, so nine
// levels of sharing make 512 copies of a 1 MiB string, and thirty over a
// number 2^30 copies: refused with
// RangeError from what a first walk counts, before any text is built, for
// script objects and for runtime arrays alike (which go through the data
// encoder). A parse whose objects would pass the bound stops as it reads.
TEST_F(JsonTest, TextsPastTheAllocationBoundAreRefusedWithRangeError) {
    // Define and Run take the values they are given: they get copies.
    auto copy = [](const RValue& v) {
        RValue c = RValue_Undefined();
        COPY_RValue(&c, &v);
        return c;
    };
    RValue big = Str(std::string(1 << 20, 'x').c_str());
    ZQObjectBase* object = NewObject();
    Define(object, "s", copy(big));
    RValue array = RValue_Undefined();
    SET_RValue(&array, &big, 0);
    for (int level = 0; level < 9; ++level) {
        ZQObjectBase* parent = NewObject();
        Define(parent, "a", ObjectValue(object));
        Define(parent, "b", ObjectValue(object));
        object = parent;
        RValue pair = RValue_Undefined();
        SET_RValue(&pair, &array, 0);
        SET_RValue(&pair, &array, 1);
        FREE_RValue(&array);
        array = pair;
    }
    // Thirty levels over one number: 2^30 copies, each level walked once.
    ZQObjectBase* deep = NewObject();
    Define(deep, "v", Real(1));
    for (int level = 0; level < 30; ++level) {
        ZQObjectBase* parent = NewObject();
        Define(parent, "a", ObjectValue(deep));
        Define(parent, "b", ObjectValue(deep));
        deep = parent;
    }
    const std::string refused = "RangeError: JSON.stringify - the text would take more than 268435456 bytes";
    EXPECT_EQ(Stringify(ObjectValue(deep)), refused);
    EXPECT_EQ(Stringify(ObjectValue(object)), refused);
    EXPECT_EQ(Stringify(copy(array)), refused);
    // The objects reached through the data encoder count too: in a runtime
    // array, and in a map that json_encode writes.
    RValue holder = RValue_Undefined();
    RValue objectValue = ObjectValue(object);
    SET_RValue(&holder, &objectValue, 0);
    EXPECT_EQ(Stringify(holder), refused);
    CDS_Map* map = new CDS_Map;
    RValue key = Str("o");
    map->Add(key, objectValue);
    FREE_RValue(&key);
    RValue index = Real(themaps.Add(map));
    RValue encoded = RValue_Undefined();
    ErrorCapture errors;
    F_JsonEncode(encoded, nullptr, nullptr, 1, &index);
    EXPECT_EQ(Out(encoded), "");
    EXPECT_TRUE(errors.ShownContains("json_encode : the map's JSON would take more than 268435456 bytes"))
        << errors.LastShown();
    FREE_RValue(&encoded);
    DS_DestroyAll();
    FREE_RValue(&array);
    FREE_RValue(&big);

    std::string text = "[";
    for (int i = 0; i < 300000; ++i) text += "{},";
    text += "{}]";
    Parse(text.c_str());
    EXPECT_EQ(Thrown(), "RangeError: JSON.parse - the text's objects would take more than 268435456 bytes");
}

// `count` items, each made by `item` from its index, between commas.
std::string Joined(int count, const std::function<std::string(int)>& item) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i > 0 ? ", " : "") + item(i);
    return text;
}

// Objects and arrays in turn, `depth` levels around a number.
std::string Nested(int depth) {
    if (depth == 0) return "1";
    return depth % 2 != 0 ? "{\"a\": " + Nested(depth - 1) + "}" : "[" + Nested(depth - 1) + "]";
}

// What the reader charges for the text under JSON.parse's costs, counted
// without a bound.
int64_t Charged(const std::string& text) {
    zqjson::json_tokener* reader = zqjson::json_tokener_new();
    reader->cost = JS_JSON_ParseCost();
    reader->cost.bound = INT64_MAX;
    json_object_put(zqjson::json_tokener_parse_ex(reader, text.c_str(), static_cast<int64_t>(text.size())));
    const int64_t held = reader->held;
    zqjson::json_tokener_free(reader);
    return held;
}

// The variables of every registered object.
int64_t Variables() {
    int64_t count = 0;
    for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
        if (ZQObjectBase* object = g_slotObjects.Get(i); object != nullptr && object->m_pVarMap != nullptr)
            count += object->m_pVarMap->Count();
    return count;
}

// What parse allocates at its height, the tree and the objects made of it
// from every allocator (the sanitizer's hooks see the memory manager's
// blocks with their headers, as its pools are off there), is at most what
// the reader charged for the text, so the bound holds; and no more than
// 2.5 times less, so that texts well within the bound are not refused. A
// member is charged as if its name were new and both maps it enters were
// moving (248 bytes), which a name met before in a settled map takes 32 of:
// objects of a few names each, met again and again, come farthest from
// their charge, at some 2.2 times.
TEST_F(JsonTest, ParseChargesAtLeastWhatItsObjectsTake) {
    if (!AllocationWatch::Available()) GTEST_SKIP() << "needs the sanitizer's allocation hooks";
    auto name = [](const char* prefix, int i) {
        return "\"" + std::string(prefix) + std::to_string(i) + "\"";
    };
    const std::string longName(100, 'n');
    auto twelve = [&](int) { return "{" + Joined(12, [&](int k) { return name("w", k) + ": 1"; }) + "}"; };
    auto member = [&](int i) {
        return name("k", i) + ": [" + std::to_string(i) + ", \"abcdef\", {\"d\": [1, 2, 3]}]";
    };
    const struct {
        const char* shape;
        std::string text;
    } cases[] = {
        {"one object of many members",
         "{" + Joined(10000, [&](int i) { return name("m", i) + ": 1"; }) + "}"},
        {"members of long names",
         "{" + Joined(2000, [&](int i) { return name(longName.c_str(), i) + ": 1"; }) + "}"},
        {"empty objects", "[" + Joined(10000, [](int) { return "{}"; }) + "]"},
        {"empty arrays", "[" + Joined(2000, [](int) { return "[]"; }) + "]"},
        {"a long array of numbers", "[" + Joined(100000, [](int i) { return std::to_string(i); }) + "]"},
        {"short strings", "[" + Joined(20000, [](int) { return "\"abcdef\""; }) + "]"},
        {"strings of 129 bytes",
         "[" + Joined(5000, [](int) { return "\"" + std::string(129, 's') + "\""; }) + "]"},
        {"objects of a few names",
         "[" + Joined(5000, [](int) { return "{\"x\": 1, \"y\": 2, \"z\": \"s\"}"; }) + "]"},
        {"objects of twelve names", "[" + Joined(1000, twelve) + "]"},
        {"deep nesting", "[" + Joined(200, [](int) { return Nested(30); }) + "]"},
        {"arrays of strings and objects", "{" + Joined(2000, member) + "}"},
    };
    for (const auto& c : cases) {
        // Every name new, every object made afresh.
        Code_Variable_Init(0, 0, 0);
        ZQObjectBase::FreeAll();
        const int64_t charged = Charged(c.text);
        RValue text = Str(c.text.c_str());
        const int64_t variables = Variables();
        int64_t peak = 0;
        {
            AllocationWatch watch;
            Run(JS_JSON_parse, {text});
            peak = watch.Peak();
        }
        ASSERT_EQ(Thrown(), "") << c.shape;
        // Variables come from a pool of pages of their own, which no hook sees.
        const int64_t made = peak + (Variables() - variables) * static_cast<int64_t>(sizeof(RValue));
        EXPECT_LE(made, charged) << c.shape;
        EXPECT_LE(charged, made * 5 / 2) << c.shape;
    }
}

} // namespace
