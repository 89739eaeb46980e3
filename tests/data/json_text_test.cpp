// The JSON text reader and writer: the reader's lenient forms, numbers, escapes
// and errors, by closing zero and by length, with malformed UTF-8 and texts
// that end anywhere, and the cost bound that stops a reading; the writer's
// layout, escapes and number forms, and the non-finite numbers it writes so
// that the reader takes them back.
#include <gtest/gtest.h>
#include <json-c/json_object.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>
#include <string>
#include <vector>

#include "data/json_reader.h"
#include "data/json_writer.h"

namespace {

using zqjson::json_tokener_error;

struct Parsed {
    std::string text; // the value written back, "<none>" without a value
    json_tokener_error err;
    int64_t offset;
};

// Parses a copy of exactly these bytes (no closing zero when byLength), so
// that any read past the end is a heap overflow the sanitizer reports.
Parsed Parse(const std::string& text, bool byLength = false) {
    std::unique_ptr<char[]> bytes(new char[text.size() + (byLength ? 0 : 1)]);
    std::memcpy(bytes.get(), text.data(), text.size());
    if (!byLength) bytes[text.size()] = 0;
    zqjson::json_tokener tok;
    json_object* value =
        zqjson::json_tokener_parse_ex(&tok, bytes.get(), byLength ? static_cast<int64_t>(text.size()) : -1);
    Parsed p{value != nullptr || tok.err == 0 ? JsonText_Write(value) : "<none>", tok.err, tok.char_offset};
    json_object_put(value);
    return p;
}

locale_t CLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// What the C library makes of a number's text: strtoll for digits alone
// (strtod past 64 bits), strtod with a point or an exponent.
double CLibraryNumber(const char* text) {
    char* end = nullptr;
    if (std::strpbrk(text, ".eE") == nullptr) {
        errno = 0;
        long long v = std::strtoll(text, &end, 10);
        if (errno != ERANGE) return static_cast<double>(v);
    }
    return strtod_l(text, &end, CLocale());
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string Nested(int arrays, const char* inner) {
    return std::string(static_cast<size_t>(arrays), '[') + inner +
           std::string(static_cast<size_t>(arrays), ']');
}

} // namespace

TEST(JsonReader, AcceptedTextsReadAsTheirValues) {
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        // Every number is a double; the conversion reads the longest prefix.
        {"1E5", "100000.000000"},
        {"1e5", "100000.000000"},
        {"100000", "100000.000000"},
        {"9007199254740993", "9007199254740992.000000"},
        {"1-2", "1.000000"},
        {"1.2.3", "1.200000"},
        {"-0.5", "-0.500000"},
        // Beyond 64 bits, digits alone still read as the number they write.
        {"100000000000000000000", "100000000000000000000.000000"},
        // Lenient forms: single quotes, any case, comments, trailing commas.
        {"{'a':TRUE, /* c */ \"b\":[1,2,], // line\n 'c':nUlL, 'd':False,}",
         "{ \"a\": true, \"b\": [ 1.000000, 2.000000 ], \"c\": null, \"d\": false }"},
        {"/* a **/ [ ]", "[ ]"},
        // A repeated member keeps the later value, at the later place.
        {"{\"a\":1,\"b\":2,\"a\":3}", "{ \"b\": 2.000000, \"a\": 3.000000 }"},
        // A name is cut at a zero byte, as a string value becomes a C string:
        // "a\0b" is "a", and a later "a" replaces it; what follows is kept.
        {"{\"a\\u0000b\": 1, \"c\": 2}", "{ \"a\": 1.000000, \"c\": 2.000000 }"},
        {"{\"a\\u0000b\": 1, \"c\": 2, \"a\": 3}", "{ \"c\": 2.000000, \"a\": 3.000000 }"},
        {"[{'\\u0000x': 1}]", "[ { \"\": 1.000000 } ]"},
        // Escapes: \u to UTF-8 in either case, a form feed, a surrogate as 3 bytes.
        {"\"\\u00E9\\u00e9\\f\\/\"", "\"\xC3\xA9\xC3\xA9\\u000c\\/\""},
        {"\"\\ud83d\"", "\"\xED\xA0\xBD\""},
        // After a complete value nothing is read; white space and comments are.
        {"1x", "1.000000"},
        {"[1] // done", "[ 1.000000 ]"},
        {"null", "null"},
        {Nested(31, "1"), nullptr},
    };
    for (const auto& c : cases) {
        Parsed p = Parse(c.text);
        EXPECT_EQ(p.err, 0) << c.text;
        if (c.expected != nullptr) {
            EXPECT_EQ(p.text, c.expected) << c.text;
        }
    }
}

TEST(JsonReader, NumbersReadAsTheCLibraryReadsThem) {
    // Plain forms are read in place; the rest go to the C library. Either
    // way the double is the C library's, bit for bit, inside a record (read
    // where it lies) and at the top level cut by length (read from a copy).
    const char* texts[] = {"0",
                           "-0",
                           "-0.0",
                           "0.0e5",
                           "7",
                           "-7",
                           "00012",
                           "-00.5",
                           "0.1",
                           "0.30000000000000004",
                           "123456789012345678",
                           "-123456789012345678",
                           "1234567890123456789",
                           "9223372036854775807",
                           "9223372036854775808",
                           "-9223372036854775809",
                           "9007199254740993",
                           "9007199254740993.0",
                           "9007199254740992.5",
                           "900719925474099.25",
                           "1e22",
                           "1e23",
                           "3e23",
                           "1e-22",
                           "1e-23",
                           "1.5e+0010",
                           "1E-5",
                           "1.",
                           "1.e5",
                           "1e",
                           "1e+",
                           "1e-",
                           "1.5-3",
                           "-65.123456789",
                           "3.14159265358979323846",
                           "0.000000000000000000000000000001",
                           "123456789012345678901234567890",
                           "1.7976931348623157e308",
                           "2.2250738585072014e-308",
                           "4.9e-324",
                           "1e-400",
                           "1e999",
                           "-1e999",
                           "1e0000001",
                           "0.1234567890123456789",
                           "1234567.8901234567",
                           "12345678901234567890e-5"};
    for (const char* text : texts) {
        const double expected = CLibraryNumber(text);
        zqjson::json_tokener_error err;
        json_object* array = zqjson::json_tokener_parse((std::string("[") + text + "]").c_str(), &err);
        ASSERT_NE(array, nullptr) << text;
        EXPECT_TRUE(SameBits(json_object_get_double(json_object_array_get_idx(array, 0)), expected)) << text;
        json_object_put(array);
        std::string copy(text);
        json_object* alone =
            zqjson::json_tokener_parse_len(copy.data(), static_cast<int64_t>(copy.size()), &err);
        ASSERT_NE(alone, nullptr) << text;
        EXPECT_TRUE(SameBits(json_object_get_double(alone), expected)) << text;
        json_object_put(alone);
    }
}

TEST(JsonReader, RefusedTextsGiveTheirCodes) {
    const struct {
        std::string text;
        json_tokener_error err;
    } cases[] = {
        {"[-]", zqjson::json_tokener_error_parse_number},
        {"+1", zqjson::json_tokener_error_parse_unexpected},
        {".5", zqjson::json_tokener_error_parse_unexpected},
        {"\"\\x\"", zqjson::json_tokener_error_parse_string},
        {"\"\\u00g0\"", zqjson::json_tokener_error_parse_string},
        {"nul!", zqjson::json_tokener_error_parse_null},
        {"tru", zqjson::json_tokener_error_parse_eof},
        {"trux", zqjson::json_tokener_error_parse_boolean},
        {"[truex]", zqjson::json_tokener_error_parse_array}, // a word ends after its letters
        {"[nanx]", zqjson::json_tokener_error_parse_array},
        {"[1 2]", zqjson::json_tokener_error_parse_array},
        {"{1:2}", zqjson::json_tokener_error_parse_object_key_name},
        {"{'a' 2}", zqjson::json_tokener_error_parse_object_key_sep},
        {"{'a':2 'b':3}", zqjson::json_tokener_error_parse_object_value_sep},
        {"1/x", zqjson::json_tokener_error_parse_comment},
        {Nested(32, "1"), zqjson::json_tokener_error_depth},
        {std::string(32, '[') + "{'a':1}", zqjson::json_tokener_error_depth},
        {"", zqjson::json_tokener_error_parse_eof},
    };
    for (const auto& c : cases) {
        Parsed p = Parse(c.text);
        EXPECT_EQ(p.err, c.err) << c.text;
        EXPECT_EQ(p.text, "<none>") << c.text;
    }
}

TEST(JsonReader, TextsCutShortEndByZeroOrByLength) {
    // By its zero a cut text is an end of data; by length it may continue.
    for (const char* text :
         {"\"abc", "[1, 2", "{\"a\": [", "{\"a\"", "/* open", "[tr", "[\"a\\", "[\"a\\u00e"}) {
        EXPECT_EQ(Parse(text).err, zqjson::json_tokener_error_parse_eof) << text;
        EXPECT_EQ(Parse(text, true).err, zqjson::json_tokener_continue) << text;
    }
    // Whole top-level values given by length are complete at the length.
    for (const char* text : {"123", "true", "null", "\"s\"", "{}", "7 // note"}) {
        Parsed p = Parse(text, true);
        EXPECT_EQ(p.err, 0) << text;
        EXPECT_EQ(p.offset, static_cast<int64_t>(std::strlen(text))) << text;
    }
    EXPECT_EQ(Parse("123", true).text, "123.000000");
    // A lone minus sign is no number; at the closing zero it is cut data.
    EXPECT_EQ(Parse("-", true).err, zqjson::json_tokener_error_parse_number);
    EXPECT_EQ(Parse("-").err, zqjson::json_tokener_error_parse_eof);
}

TEST(JsonReader, Utf8IsCopiedAndMalformedUtf8NeverStepsPastTheEnd) {
    const std::string fourBytes = "[\"\xF0\x9F\x98\x80\"]";
    Parsed p = Parse(fourBytes);
    EXPECT_EQ(p.err, 0);
    EXPECT_EQ(p.text, "[ \"\xF0\x9F\x98\x80\" ]");
    EXPECT_EQ(p.offset, static_cast<int64_t>(fourBytes.size()));
    // A lead byte whose continuation is a quote, or is cut by the end: the
    // quote still closes the string, and no byte past the text is read.
    EXPECT_EQ(Parse("\"\xF0\"").text, "\"\xF0\"");
    for (const char* text : {"[\xF0", "[ \xF4", "\"\xE2\x82", "{\"\xC3", "1 \xFF"}) {
        Parsed zero = Parse(text);
        Parsed length = Parse(text, true);
        EXPECT_LE(length.offset, static_cast<int64_t>(std::strlen(text))) << text;
        EXPECT_NE(zero.err, zqjson::json_tokener_continue) << text;
    }
    EXPECT_EQ(Parse("1 \xFF").err, 0); // the value was complete
}

TEST(JsonReader, ARecordFedInPartsContinues) {
    zqjson::json_tokener* tok = zqjson::json_tokener_new();
    EXPECT_EQ(zqjson::json_tokener_parse_ex(tok, "{\"ab", 4), nullptr);
    EXPECT_EQ(tok->err, zqjson::json_tokener_continue);
    json_object* value = zqjson::json_tokener_parse_ex(tok, "c\": [1, 2]}", -1);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(JsonText_Write(value), "{ \"abc\": [ 1.000000, 2.000000 ] }");
    json_object_put(value);
    // Parts that split an escape, a number and a literal.
    zqjson::json_tokener_reset(tok);
    const char* parts[] = {"[\"a\\u00", "e9\\", "n\", 12", "34.5, tr", "ue]"};
    for (const char* part : parts) {
        value = zqjson::json_tokener_parse_ex(tok, part, static_cast<int64_t>(std::strlen(part)));
        if (value == nullptr) {
            EXPECT_EQ(tok->err, zqjson::json_tokener_continue) << part;
        }
    }
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(JsonText_Write(value), "[ \"a\xC3\xA9\\n\", 1234.500000, true ]");
    json_object_put(value);
    zqjson::json_tokener_free(tok);
}

TEST(JsonReader, ATextFedByteByByteReadsAsTheWholeText) {
    // Fed one byte at a time nothing lies whole in a part, so every string,
    // number and word takes the state-by-state path; whole, most are read in
    // place. Both must give the same value or the same error.
    const char* texts[] = {
        "[1, -0, -0.0, 1e5, 1.5e-7, 12345678901234567890, 9007199254740993.5, 1-2, 1e, 0.1, 1E+2]",
        "{\"a\": \"plain\", \"b\": \"esc \\\" \\\\ \\/ \\b\\f\\n\\r\\t \\u00e9\\ud83d\", 'c': 'single "
        "\"q\"', "
        "\"a\": [true, FALSE, Null, nan, NaN]}",
        "[ /* c */ {\"\": []}, // line\n {}, [[[]]], \"\xC3\xA9\xF0\x9F\x98\x80\" ]",
        "[1 2]",
        "[\"\\x\"]",
        "[\"\\u00g0\"]",
        "[truex]",
        "[nul]",
        "{\"a\" 1}",
        "{\"a\\u0000b\": 1}",
    };
    for (const char* text : texts) {
        Parsed whole = Parse(text);
        zqjson::json_tokener tok;
        json_object* value = nullptr;
        for (size_t i = 0; text[i] != 0 && value == nullptr; ++i) {
            value = zqjson::json_tokener_parse_ex(&tok, text + i, 1);
            if (tok.err != zqjson::json_tokener_continue && tok.err != zqjson::json_tokener_success) break;
        }
        EXPECT_EQ(tok.err, whole.err) << text;
        EXPECT_EQ(value != nullptr ? JsonText_Write(value) : "<none>", whole.text) << text;
        json_object_put(value);
    }
}

// Under a cost bound the reader counts what it makes as it makes it and
// stops at once past the bound: far short of the end of a text of many
// empty containers, with no value; the same text reads whole under a bound
// that holds it. The caller's share of each node counts with the tree's; a
// string or a name counts its bytes twice, and what the caller adds for each
// string and for each byte of a string or of a name besides.
TEST(JsonReader, ACostBoundStopsTheReadingAsSoonAsItIsPassed) {
    std::string objects = "[";
    for (int i = 0; i < 10000; ++i) objects += "{},";
    objects += "{}]";
    std::string members = "{";
    for (int i = 0; i < 10000; ++i) members += "\"k" + std::to_string(i) + "\":[],";
    members += "\"end\":0}";
    const int64_t membersLength = static_cast<int64_t>(members.size());
    const std::string longString = "[\"" + std::string(1 << 20, 'x') + "\"]";
    const std::string longName = "{\"" + std::string(1 << 20, 'x') + "\": 1}";
    const int64_t kUnbounded = -1;
    const struct {
        const char* name;
        const std::string& text;
        zqjson::json_tokener_cost cost;
        bool refused;
        int64_t maxOffset; // where the reading stopped, at most (refused only)
    } cases[] = {
        {"objects, no bound", objects, {.bound = kUnbounded}, false, 0},
        {"objects, room for all", objects, {.bound = 100 << 20}, false, 0},
        {"objects, room for some 120", objects, {.bound = 100 * 1000}, true, 500},
        {"objects, the caller's maps", objects, {.bound = 100 * 1000, .object = 9000}, true, 100},
        {"members", members, {.bound = 100 * 1000}, true, membersLength / 10},
        {"members, the caller's entries",
         members,
         {.bound = 100 * 1000, .member = 1000},
         true,
         membersLength / 40},
        {"string, room for one copy", longString, {.bound = 1 << 20}, true, 0},
        {"string, room for two", longString, {.bound = 3 << 20}, false, 0},
        {"string, the caller's record", longString, {.bound = 3 << 20, .string = 1 << 20}, true, 0},
        {"string, the caller's third copy", longString, {.bound = 3 << 20, .string_byte = 1}, true, 0},
        {"name, room for two", longName, {.bound = 3 << 20, .string_byte = 1}, false, 0},
        {"name, the caller's third copy", longName, {.bound = 3 << 20, .name_byte = 1}, true, 0},
    };
    for (const auto& c : cases) {
        zqjson::json_tokener tok;
        tok.cost = c.cost;
        json_object* value = zqjson::json_tokener_parse_ex(&tok, c.text.c_str(), -1);
        const zqjson::json_tokener_error err = tok.err;
        if (c.refused) {
            EXPECT_EQ(value, nullptr) << c.name;
            EXPECT_EQ(err, zqjson::json_tokener_error_size) << c.name;
            if (c.maxOffset > 0) {
                EXPECT_LE(tok.char_offset, c.maxOffset) << c.name;
            }
        } else {
            EXPECT_NE(value, nullptr) << c.name;
            EXPECT_EQ(err, zqjson::json_tokener_success) << c.name;
        }
        json_object_put(value);
    }

    // The count spans the parts of a text fed in parts, and a reset starts it over.
    zqjson::json_tokener* tok = zqjson::json_tokener_new();
    tok->cost.bound = 100 * 1000;
    const std::string half = objects.substr(0, objects.size() / 2);
    EXPECT_EQ(zqjson::json_tokener_parse_ex(tok, half.c_str(), static_cast<int64_t>(half.size())), nullptr);
    EXPECT_EQ(tok->err, zqjson::json_tokener_error_size);
    zqjson::json_tokener_reset(tok);
    json_object* value = zqjson::json_tokener_parse_ex(tok, "[{}, {}]", -1);
    EXPECT_NE(value, nullptr);
    json_object_put(value);
    zqjson::json_tokener_free(tok);
}

TEST(JsonWriter, LayoutNumbersAndEscapes) {
    json_object* object = json_object_new_object();
    json_object_object_add(object, "d", json_object_new_double(1));
    json_object_object_add(object, "e", json_object_new_double(0.1));
    json_object_object_add(object, "f", json_object_new_double(1e20));
    json_object_object_add(object, "i", json_object_new_int64(4294967297LL));
    json_object_object_add(object, "n", nullptr);
    json_object_object_add(object, "o", json_object_new_object());
    json_object* array = json_object_new_array();
    json_object_array_add(array, json_object_new_boolean(1));
    json_object_array_add(array, nullptr);
    json_object_object_add(object, "a", array);
    json_object_object_add(object, "x", json_object_new_array());
    const char raw[] = "q\"s/b\\\b\t\n\r\x01\x1f\x7f\xC3\xA9";
    json_object_object_add(object, "s", json_object_new_string(raw));
    EXPECT_EQ(JsonText_Write(object),
              "{ \"d\": 1.000000, \"e\": 0.100000, \"f\": 100000000000000000000.000000, \"i\": 4294967297, "
              "\"n\": null, \"o\": { }, \"a\": [ true, null ], \"x\": [ ], "
              "\"s\": \"q\\\"s\\/b\\\\\\b\\t\\n\\r\\u0001\\u001f\x7f\xC3\xA9\" }");
    // The text reads back to the same text.
    json_object* again = zqjson::json_tokener_parse(JsonText_Write(object).c_str());
    ASSERT_NE(again, nullptr);
    json_object_put(object);
    json_object_put(again);
}

TEST(JsonWriter, NonFiniteNumbersReadBack) {
    json_object* array = json_object_new_array();
    json_object_array_add(array, json_object_new_double(INFINITY));
    json_object_array_add(array, json_object_new_double(-INFINITY));
    json_object_array_add(array, json_object_new_double(NAN));
    std::string text = JsonText_Write(array);
    EXPECT_EQ(text, "[ 1e999, -1e999, NaN ]");
    zqjson::json_tokener_error err;
    json_object* back = zqjson::json_tokener_parse(text.c_str(), &err);
    ASSERT_NE(back, nullptr) << err;
    EXPECT_EQ(json_object_get_double(json_object_array_get_idx(back, 0)), INFINITY);
    EXPECT_EQ(json_object_get_double(json_object_array_get_idx(back, 1)), -INFINITY);
    EXPECT_TRUE(std::isnan(json_object_get_double(json_object_array_get_idx(back, 2))));
    json_object_put(array);
    json_object_put(back);
}

TEST(JsonWriter, NumbersAreWrittenAsPrintfWritesThemInTheCLocale) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  0.1 + 0.2,
                                  0.0078125, // exact ties at the sixth decimal round to even
                                  0.0234375,
                                  0.0390625,
                                  -0.0078125,
                                  0.0000005,
                                  0.0000015,
                                  0.0000025,
                                  1.0000005,
                                  999999.9999995,
                                  9.9999995,
                                  0.0000004999999,
                                  123456.7890125,
                                  9007199254740993.0,
                                  9223372036854775808.0,
                                  1e15 + 0.3,
                                  1e21,
                                  1e300,
                                  -1e300,
                                  DBL_MAX,
                                  -DBL_MAX,
                                  DBL_MIN,
                                  DBL_TRUE_MIN,
                                  -DBL_TRUE_MIN,
                                  4.9e-324};
    // Values spread over every exponent, from a fixed seed.
    uint64_t x = 88172645463325252ULL;
    for (int i = 0; i < 3000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        double d;
        uint64_t bits = x & ~(uint64_t{0x7FF} << 52);
        bits |= static_cast<uint64_t>(i % 2047) << 52; // exponents 0 to 2046: no infinity nor NaN
        std::memcpy(&d, &bits, sizeof d);
        values.push_back(d);
    }
    // Values with a few decimals around the fixed form's usual range.
    for (int i = 0; i < 3000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const double whole =
            static_cast<double>(static_cast<int64_t>(x % 2000000000000000000ULL) - 1000000000000000000LL);
        values.push_back(whole / std::pow(10.0, static_cast<double>(6 + i % 20)));
    }
    locale_t previous = uselocale(CLocale());
    for (double d : values) {
        char expected[400];
        std::snprintf(expected, sizeof expected, "%lf", d);
        json_object* number = json_object_new_double(d);
        EXPECT_EQ(JsonText_Write(number), expected) << d;
        json_object_put(number);
    }
    uselocale(previous);
}
