// The JSON bridge: maps encoded in bucket order with their keys and values of
// every kind, nested and self-holding structures, json_encode of a missing
// map; decoding into nested maps and lists, json_decode's wrapping of texts
// that are not objects, and the secure files' DSMapToJSON / JSONToDSMap.
#include <json-c/json_object.h>

#include <string>

#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/json_convert.h"
#include "data/json_writer.h"
#include "ds_fixture.h"

namespace {

class Json : public DsTest {
protected:
    int NewMap() { return static_cast<int>(Call("ds_map_create").val); }
    int NewList() { return static_cast<int>(Call("ds_list_create").val); }

    static std::string Encode(double map) {
        RValue arg = Real(map);
        RValue result = OfKind(VALUE_UNDEFINED);
        F_JsonEncode(result, nullptr, nullptr, 1, &arg);
        std::string text = Describe(result);
        FREE_RValue(&result);
        return text;
    }
    static double Decode(RValue arg) {
        RValue result = OfKind(VALUE_UNDEFINED);
        F_JsonDecode(result, nullptr, nullptr, 1, &arg);
        FREE_RValue(&arg);
        return result.val;
    }
    // The value stored under a string key, marks included.
    static const RValue* Member(double map, const char* key) {
        CDS_Map* found = GetDsMap(static_cast<int>(map));
        if (found == nullptr) return nullptr;
        RValue k = Str(key);
        DsMapEntry* entry = found->Find(k);
        FREE_RValue(&k);
        return entry != nullptr ? &entry->value : nullptr;
    }
};

} // namespace

TEST_F(Json, MapsEncodeInBucketOrderWithEveryKind) {
    int map = NewMap();
    Call("ds_map_add", {map, "a", 1.0});
    Call("ds_map_add", {map, "b", 2.0});
    Call("ds_map_add", {map, "c", 3.0});
    EXPECT_EQ(Encode(map), "string:{ \"b\": 2.000000, \"c\": 3.000000, \"a\": 1.000000 }");

    int keys = NewMap();
    Call("ds_map_add", {keys, 2.7, "a/b"});
    EXPECT_EQ(Encode(keys), "string:{ \"2\": \"a\\/b\" }");

    // Values of each kind; an int64 is written whole. Keys without a member
    // name (here an int32) are left out.
    int kinds = NewMap();
    Call("ds_map_add", {kinds, "i64", I64(4294967297LL)});
    Call("ds_map_add", {kinds, "i32", I32(-7)});
    Call("ds_map_add", {kinds, "half", 0.5});
    Call("ds_map_add", {kinds, I32(9), "no name"});
    CDS_Map* raw = GetDsMap(kinds);
    RValue key = Str("none");
    RValue undefined = OfKind(VALUE_UNDEFINED);
    raw->Add(key, undefined);
    FREE_RValue(&key);
    key = Str("yes");
    raw->Add(key, Bool(true));
    FREE_RValue(&key);
    std::string text = Encode(kinds);
    for (const char* member :
         {"\"i64\": 4294967297", "\"i32\": -7", "\"half\": 0.500000", "\"yes\": true", "\"none\": null"})
        EXPECT_NE(text.find(member), std::string::npos) << member << " in " << text;
    EXPECT_EQ(text.find("no name"), std::string::npos);

    // No map: the empty string, without a message.
    EXPECT_EQ(Encode(99), "string:");
    EXPECT_EQ(Output(), "");
}

TEST_F(Json, NestedStructuresEncodeInPlaceAndCyclesAreCut) {
    int outer = NewMap();
    int inner = NewMap();
    int list = NewList();
    Call("ds_list_add", {list, 1.0, "x"});
    Call("ds_map_add", {inner, "k", "v"});
    Call("ds_map_add_list", {outer, "l", list});
    Call("ds_map_add_map", {outer, "m", inner});
    // The inner map names the outer one, which holds it: cut there.
    Call("ds_map_add_map", {inner, "up", outer});
    // The list holds itself.
    Call("ds_list_add", {list, list});
    Call("ds_list_mark_as_list", {list, 2});
    EXPECT_EQ(Encode(outer),
              "string:{ \"l\": [ 1.000000, \"x\", null ], \"m\": { \"up\": null, \"k\": \"v\" } }");
}

// A map named from two members of its parent is written at each, so a chain
// of such maps doubles its text with every level: shallow, as the design
// writes it; past the allocation bound of built-ins, refused with
// json_encode's error and the empty string, at once rather than after
// minutes.
TEST_F(Json, SharedChildrenAreWrittenAtEachPlaceUpToABound) {
    // Level 0 is {"v": 1}; level n names level n - 1 as "a" and as "b".
    auto chain = [this](int depth) {
        int map = NewMap();
        Call("ds_map_add", {map, "v", 1.0});
        for (int level = 1; level <= depth; ++level) {
            int parent = NewMap();
            Call("ds_map_add_map", {parent, "a", map});
            Call("ds_map_add_map", {parent, "b", map});
            map = parent;
        }
        return map;
    };
    const std::string shallow = Encode(chain(3));
    size_t leaves = 0;
    for (size_t at = shallow.find("\"v\": 1.000000"); at != std::string::npos;
         at = shallow.find("\"v\": 1.000000", at + 1))
        ++leaves;
    EXPECT_EQ(leaves, 8u) << shallow;
    EXPECT_TRUE(m_errors.Shown().empty());
    // 2^21 maps at depth 21 would take some 1.4 GB of tree.
    EXPECT_EQ(Encode(chain(21)), "string:");
    EXPECT_TRUE(m_errors.ShownContains("json_encode : the map's JSON would take more than 268435456 bytes"))
        << m_errors.LastShown();
}

// Three bytes of text, "{},", make a tree node and a map of some 3 KB: a
// text of a million of them is refused once what it would make passes the
// allocation bound of built-ins, with the error of the built-in that reads
// it, before any map is made and without being read again as a string.
TEST_F(Json, TextsWhoseMapsWouldPassTheBoundAreRefusedBeforeAnyIsMade) {
    std::string text = "{\"a\":[";
    for (int i = 0; i < 1000000; ++i) text += "{},";
    text += "{}]}";
    const struct {
        const char* builtin;
        double (*read)(const std::string&);
    } readers[] = {
        {"json_decode", [](const std::string& t) { return Decode(Str(t.c_str())); }},
        {"ds_map_secure_load",
         [](const std::string& t) { return static_cast<double>(JSONToDSMap(t.c_str(), -1)); }},
    };
    for (const auto& r : readers) {
        m_errors.Clear();
        EXPECT_EQ(r.read(text), -1) << r.builtin;
        EXPECT_EQ(themaps.Count(), 0) << r.builtin;
        EXPECT_TRUE(m_errors.ShownContains(
            std::string(r.builtin) + " : the text's maps and lists would take more than 268435456 bytes"))
            << m_errors.LastShown();
    }
    // A smaller text of the same shape is decoded whole.
    double map = Decode(Str("{\"a\":[{},{},{}]}"));
    ASSERT_GE(map, 0);
    ASSERT_NE(Member(map, "a"), nullptr);
    EXPECT_EQ(thelists.Get(static_cast<int>(Member(map, "a")->val))->Size(), 3);
}

TEST_F(Json, DecodingMakesNestedMapsAndLists) {
    double map = Decode(Str("{\"a\":[1,{\"b\":null}],\"c\":true, \"n\": 1E5}"));
    ASSERT_GE(map, 0);
    const RValue* a = Member(map, "a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->kind, VALUE_REAL | DS_MARK_LIST);
    CDS_List* list = thelists.Get(static_cast<int>(a->val));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Size(), 2);
    EXPECT_EQ(Describe(*list->GetValue(0)), "number:1");
    const RValue* nested = list->GetValue(1);
    ASSERT_EQ(nested->kind, VALUE_REAL | DS_MARK_MAP);
    ASSERT_NE(GetDsMap(static_cast<int>(nested->val)), nullptr);
    EXPECT_EQ(GetDsMap(static_cast<int>(nested->val))->Size(), 0); // b was null
    EXPECT_EQ(Describe(*Member(map, "c")), "number:1");
    EXPECT_EQ(Member(map, "n")->val, 100000);
    // Destroying the map takes what it made with it.
    int listIndex = static_cast<int>(a->val);
    Call("ds_map_destroy", {map});
    EXPECT_EQ(thelists.Get(listIndex), nullptr);
}

// A zero byte ("\u0000") cuts a member name as it cuts a string value, and
// the rest of the document is kept.
TEST_F(Json, ZeroBytesCutNamesAndValuesAlikeAndTheRestIsKept) {
    double map = Decode(Str("{\"a\\u0000b\":1,\"c\":2,\"s\":\"x\\u0000y\"}"));
    ASSERT_GE(map, 0);
    ASSERT_NE(Member(map, "a"), nullptr);
    EXPECT_EQ(Describe(*Member(map, "a")), "number:1");
    ASSERT_NE(Member(map, "c"), nullptr);
    EXPECT_EQ(Describe(*Member(map, "c")), "number:2");
    ASSERT_NE(Member(map, "s"), nullptr);
    EXPECT_EQ(Describe(*Member(map, "s")), "string:x");
}

TEST_F(Json, DecodeWrapsTextsThatAreNotObjects) {
    double array = Decode(Str("  [1,2]  "));
    const RValue* list = Member(array, "default");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->kind, VALUE_REAL | DS_MARK_LIST);
    ASSERT_NE(thelists.Get(static_cast<int>(list->val)), nullptr);
    EXPECT_EQ(thelists.Get(static_cast<int>(list->val))->Size(), 2);

    const struct {
        RValue arg;
        const char* expected; // the "default" member
    } cases[] = {
        {Str("12"), "string:12"},
        {Real(3.14159), "string:3.14"},
        {Str("{bad}"), "string:{bad}"}, // shaped like an object, but no JSON: wrapped once more
        {Str(""), "string:"},
    };
    for (const auto& c : cases) {
        std::string described = Describe(c.arg);
        double map = Decode(c.arg);
        ASSERT_GE(map, 0) << described;
        ASSERT_NE(Member(map, "default"), nullptr) << described;
        EXPECT_EQ(Describe(*Member(map, "default")), c.expected) << described;
    }
    // A quoted JSON string cannot be wrapped into an object, even twice.
    EXPECT_EQ(Decode(Str("\"abc\"")), -1);
}

TEST_F(Json, MapTextsRoundTripForSecureFiles) {
    int map = NewMap();
    Call("ds_map_add", {map, "s", "q\"/\n"});
    Call("ds_map_add", {map, "x", 1.5});
    char* text = nullptr;
    DSMapToJSON(map, &text);
    ASSERT_NE(text, nullptr);
    DSMapToJSON(12345, &text); // no such map: left as it was
    ASSERT_NE(text, nullptr);
    int back = JSONToDSMap(text, -1);
    ASSERT_GE(back, 0);
    EXPECT_EQ(Describe(*Member(back, "s")), "string:q\"/\n");
    EXPECT_EQ(Member(back, "x")->val, 1.5);
    // Into an existing map: present keys keep their values.
    int into = NewMap();
    Call("ds_map_add", {into, "x", 7.0});
    EXPECT_EQ(JSONToDSMap(text, into), -1);
    EXPECT_EQ(Member(into, "x")->val, 7);
    EXPECT_EQ(Describe(*Member(into, "s")), "string:q\"/\n");
    ZQ_Free(text);
    // Roots that are not objects and texts that do not parse make nothing.
    for (const char* bad : {"[1]", "null", "{", "3"}) EXPECT_EQ(JSONToDSMap(bad, -1), -1) << bad;

    int list = JSONToDSList("{\"k\": [1, \"two\"], \"e\": []}", "k", -1);
    ASSERT_GE(list, 0);
    EXPECT_EQ(thelists.Get(list)->Size(), 2);
    EXPECT_EQ(JSONToDSList("{\"e\": []}", "e", -1), -1);
    EXPECT_EQ(JSONToDSList("{\"k\": [1]}", "k", list), -1);
    EXPECT_EQ(thelists.Get(list)->Size(), 3);
}
