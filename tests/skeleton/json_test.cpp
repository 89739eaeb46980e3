// The skeletal runtime's JSON reader: its lenient grammar, escapes, lookups
// without case, failure positions and the depth cap.
#include <gtest/gtest.h>

#include <string>

#include "comma_locale.h"
#include "console_capture.h"
#include "skeleton/runtime/json.h"

namespace {

// Owns one parsed tree: the constructor parses the text and the destructor disposes the root, so
// each case frees its tree even when an ASSERT ends the test early. Copying is deleted because two
// copies would dispose the same root. root is null when the text does not parse, so tests check it
// before reading fields.
struct JsonTree {
    explicit JsonTree(const std::string& text) : root(Json_create(text.c_str())) {}
    ~JsonTree() { Json_dispose(root); }
    JsonTree(const JsonTree&) = delete;
    JsonTree& operator=(const JsonTree&) = delete;
    Json* root;
};

TEST(SkeletonJson, ScalarsAndNumbers) {
    struct Case {
        const char* text;
        int type;
        int valueInt;
        float valueFloat;
    };
    const Case cases[] = {
        {"true", Json_True, 1, 0},
        {"false", Json_False, 0, 0},
        {"null", Json_NULL, 0, 0},
        {"1e3", Json_Number, 1000, 1000},
        {"-0", Json_Number, 0, -0.0f},
        {"-2.75", Json_Number, -2, -2.75f},
        {"7.9", Json_Number, 7, 7.9f},
        {"1e30", Json_Number, INT32_MIN, 1e30f}, // out of int range: the defined truncation
        {"\x01\x05 \t\n 12 trailing text", Json_Number, 12, 12},
        {"{\"a\":1} ]]] not json", Json_Object, 0, 0},
    };
    for (const Case& c : cases) {
        JsonTree tree(c.text);
        ASSERT_NE(tree.root, nullptr) << c.text;
        EXPECT_EQ(tree.root->type, c.type) << c.text;
        EXPECT_EQ(tree.root->valueInt, c.valueInt) << c.text;
        EXPECT_FLOAT_EQ(tree.root->valueFloat, c.valueFloat) << c.text;
    }
}

// Json_getError points into the parsed text, so subtracting the text's start gives the offset
// where parsing stopped. For "[1 2]" that offset is 3, the 2 where a comma or closing bracket was
// due. For "  @" it is 2, after the spaces. The texts are kept as std::string so c_str() stays
// valid while the pointers are compared.
TEST(SkeletonJson, FailuresLeaveTheirPosition) {
    struct Case {
        std::string text;
        size_t errorAt;
    };
    const Case cases[] = {
        {"tru", 0},       {"-", 0},   {"[1, 2", 5}, // the end of the text is neither , nor ]
        {"{\"a\" 1}", 5},                           // no colon
        {"{1: 2}", 1},                              // a member name must be a string
        {"[1 2]", 3},     {"  @", 2}, {"", 0},
    };
    for (const Case& c : cases) {
        Json* root = Json_create(c.text.c_str());
        EXPECT_EQ(root, nullptr) << c.text;
        ASSERT_NE(Json_getError(), nullptr) << c.text;
        EXPECT_EQ(static_cast<size_t>(Json_getError() - c.text.c_str()), c.errorAt) << c.text;
    }
    // A good parse must clear the position left by the failures above. A null text yields a null
    // tree.
    JsonTree good("[]");
    EXPECT_NE(good.root, nullptr);
    EXPECT_EQ(Json_getError(), nullptr);
    EXPECT_EQ(Json_create(nullptr), nullptr);
}

TEST(SkeletonJson, StringsAndEscapes) {
    struct Case {
        std::string text;
        std::string value;
    };
    const Case cases[] = {
        {R"("a\"b\\c\/d")", "a\"b\\c/d"},
        {R"("\b\f\n\r\t\q")", "\b\f\n\r\tq"},
        {R"("\u00e9")", "\xC3\xA9"},
        {R"("\u20AC")", "\xE2\x82\xAC"},
        {R"("\u0041\u0000B")", "AB"},              // code 0 writes nothing
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"}, // a surrogate pair
        {R"("x\udc00y")", "xy"},                   // a lone low surrogate
        {R"("x\ud83dy")", "xy"},                   // a high surrogate without a second escape
        {R"("x\ud83d\u0041y")", "xy"},             // a second code that is no low surrogate
        {R"("\u4x")", "\x04"},                     // digits as far as they go, four characters skipped
        {R"("a\u00e")", "a\x0E"},                  // the closing quote cuts the escape short
        {"\"open to the end", "open to the end"},
        {"\"ends in a backslash\\", "ends in a backslash"},
        {"\"cut \\u00", "cut "},
        {"\"cut pair \\ud83d\\u", "cut pair "},
    };
    for (const Case& c : cases) {
        JsonTree tree(c.text);
        ASSERT_NE(tree.root, nullptr) << c.text;
        EXPECT_EQ(tree.root->type, Json_String);
        EXPECT_EQ(std::string(tree.root->valueString), c.value) << c.text;
    }
}

// An escape cut short by a quote must stop at that quote rather than consume it. Otherwise the
// value of "0" would run on into the following members, and the object could not have three.
TEST(SkeletonJson, AnEscapeCutShortEndsAtTheClosingQuote) {
    JsonTree tree(R"({"0": "\u0", "1": "x\ud83d", "2": "y"})");
    ASSERT_NE(tree.root, nullptr);
    EXPECT_EQ(tree.root->size, 3);
    EXPECT_STREQ(Json_getString(tree.root, "0", nullptr), "");
    EXPECT_STREQ(Json_getString(tree.root, "1", nullptr), "x");
    EXPECT_STREQ(Json_getString(tree.root, "2", nullptr), "y");
}

// Json_getItem compares member names without case, so "bones" finds "Bones". The typed getters
// read the fields the parser filled. For "flag", true has valueInt 1 and valueFloat 0, so getInt
// gives 1 and getFloat gives 0. A default comes back only for a missing member.
TEST(SkeletonJson, MembersMatchWithoutCase) {
    JsonTree tree(R"({"Bones": [1, 2, 3], "name": "x", "n": 2.5, "flag": true, "off": false, "empty": {}})");
    ASSERT_NE(tree.root, nullptr);
    EXPECT_EQ(tree.root->size, 6);
    Json* bones = Json_getItem(tree.root, "bones");
    ASSERT_NE(bones, nullptr);
    EXPECT_EQ(bones->type, Json_Array);
    EXPECT_EQ(bones->size, 3);
    // Children form a list linked through next; two steps from the first element reach the third.
    EXPECT_EQ(bones->child->next->next->valueInt, 3);
    EXPECT_EQ(Json_getItem(tree.root, "missing"), nullptr);
    EXPECT_STREQ(Json_getString(tree.root, "NAME", "d"), "x");
    EXPECT_STREQ(Json_getString(tree.root, "missing", "d"), "d");
    EXPECT_EQ(Json_getString(tree.root, "n", "d"), nullptr); // a number is no string, and no default
    EXPECT_FLOAT_EQ(Json_getFloat(tree.root, "n", 9), 2.5f);
    EXPECT_FLOAT_EQ(Json_getFloat(tree.root, "flag", 9), 0.0f);
    EXPECT_EQ(Json_getInt(tree.root, "flag", 9), 1);
    EXPECT_EQ(Json_getInt(tree.root, "off", 9), 0);
    EXPECT_EQ(Json_getInt(tree.root, "missing", 9), 9);
    EXPECT_EQ(Json_getItem(Json_getItem(tree.root, "empty"), "x"), nullptr);
    // A null name finds the first child without a name: an array's element.
    EXPECT_EQ(Json_getItem(bones, nullptr), bones->child);
    EXPECT_EQ(Json_getItem(tree.root, nullptr), nullptr);
}

// kJsonMaxDepth nested arrays fit. The object inside them opens one level too many, and the error
// points at offset kJsonMaxDepth: that is the brace, because the brackets before it fill offsets 0
// to kJsonMaxDepth - 1.
TEST(SkeletonJson, NestingBeyondTheCapFailsWithAMessage) {
    ConsoleCapture console;
    const std::string fits = std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']');
    JsonTree ok(fits);
    EXPECT_NE(ok.root, nullptr);

    const std::string deep = std::string(kJsonMaxDepth, '[') + "{\"a\":1}" + std::string(kJsonMaxDepth, ']');
    EXPECT_EQ(Json_create(deep.c_str()), nullptr);
    EXPECT_EQ(Json_getError() - deep.c_str(), kJsonMaxDepth);
    // 1 << 20 is 1048576 unclosed brackets; the parse must still end with a null tree and the
    // depth message.
    const std::string hostile(1 << 20, '[');
    EXPECT_EQ(Json_create(hostile.c_str()), nullptr);
    EXPECT_NE(std::string(console.Text()).find("Skeleton Error:JSON nested too deeply"), std::string::npos);
}

TEST(SkeletonJson, NumbersIgnoreTheLocale) {
    CommaDecimalLocale comma;
    if (!comma.Active()) GTEST_SKIP() << comma.Why();
    JsonTree tree("[1.5, -0.25, 2e-1, 3,5]");
    ASSERT_NE(tree.root, nullptr);
    const float expected[] = {1.5f, -0.25f, 0.2f, 3, 5};
    int i = 0;
    for (Json* item = tree.root->child; item != nullptr; item = item->next)
        EXPECT_FLOAT_EQ(item->valueFloat, expected[i++]);
    // The count confirms the walk met exactly five elements.
    EXPECT_EQ(i, 5);
}

} // namespace
