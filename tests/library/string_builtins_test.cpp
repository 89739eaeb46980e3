// String built-ins: text forms, character positions over UTF-8 ("héllo" has
// a two-byte character), byte access, the search and replace walks, and the
// bounds a script cannot push a result past.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "builtin_call.h"
#include "core/base/memory_manager.h"
#include "error_capture.h"
#include "library/string_builtins.h"

namespace {

// Five characters in six bytes, because é is the two bytes C3 A9, so character counts and byte
// counts differ by one for this text.
const char* const kHello = "h\xC3\xA9llo"; // h, é, l, l, o

// Calls the built-in by its script name and returns the result's text through Text.
std::string Str(const char* name, std::vector<ZQRValue> args) {
    return Text(CallBuiltin(name, std::move(args)));
}
// Checks that the result is a real, naming the built-in on failure, but still returns its val so
// the caller's own comparison also runs.
double Real(const char* name, std::vector<ZQRValue> args) {
    ZQRValue r = CallBuiltin(name, std::move(args));
    EXPECT_EQ(r.Kind(), VALUE_REAL) << name;
    return r.val;
}

// Whole numbers print with no decimals and others with two (3.14159 gives 3.14, 2.5 gives 2.50);
// -0 prints as 0, true as 1, and a default ZQRValue as undefined.
TEST(StringBuiltins, TextForms) {
    EXPECT_EQ(Str("string", {3.0}), "3");
    EXPECT_EQ(Str("string", {-0.0}), "0");
    EXPECT_EQ(Str("string", {3.14159}), "3.14");
    EXPECT_EQ(Str("string", {2.5}), "2.50");
    EXPECT_EQ(Str("string", {1e20}), "100000000000000000000.00");
    EXPECT_EQ(Str("string", {Bool(true)}), "1");
    EXPECT_EQ(Str("string", {ZQRValue()}), "undefined");
    EXPECT_EQ(Str("string", {ZQRValue("text")}), "text");

    // real skips leading spaces and reads the number at the front, ignoring trailing text; a text
    // with no number gives 0.
    EXPECT_EQ(Real("real", {ZQRValue("  12.5xyz")}), 12.5);
    EXPECT_EQ(Real("real", {ZQRValue("abc")}), 0.0);
    ZQRValue i = CallBuiltin("int64", {ZQRValue("-42")});
    EXPECT_EQ(i.Kind(), VALUE_INT64);
    EXPECT_EQ(i.v64, -42);
    // ptr reads its text as hexadecimal, so "ff" becomes the address 255.
    ZQRValue p = CallBuiltin("ptr", {ZQRValue("ff")});
    EXPECT_EQ(p.Kind(), VALUE_PTR);
    EXPECT_EQ(reinterpret_cast<intptr_t>(p.ptr), 0xff);

    // The direct C entry returns a buffer that the caller releases with ZQ_Free.
    char* direct = ZQVTL_string(ZQRValue(3.14159));
    EXPECT_STREQ(direct, "3.14");
    ZQ_Free(direct);
}

// The arguments are value, width and decimals, and the padded width is width plus decimals.
TEST(StringBuiltins, FormatSizesItsTextForAnyWidth) {
    // Width 3 plus 2 decimals pads to 5 characters, so the four-character 3.14 gets one leading
    // space.
    EXPECT_EQ(Str("string_format", {3.14159, 3.0, 2.0}), " 3.14") << "width total + decimals";
    // Width 5 plus 2 gives 7 characters: three spaces before 3.14.
    EXPECT_EQ(Str("string_format", {3.14159, 5.0, 2.0}), "   3.14");
    // A text value is returned unchanged, with no padding or rounding.
    EXPECT_EQ(Str("string_format", {ZQRValue("as is"), 30.0, 2.0}), "as is");
    // Width -9 plus 2 gives -7, so -3.14 is padded on the right to 7 characters.
    EXPECT_EQ(Str("string_format", {-3.14159, -9.0, 2.0}), "-3.14  ") << "a negative width left-justifies";
    // 2.5 printed with no decimals gives 2, here padded on the right to two characters.
    EXPECT_EQ(Str("string_format", {2.5, 1.0, -3.0}), "2 ") << "a negative precision counts as 0";
    // Widths and values far past any fixed buffer.
    EXPECT_EQ(Str("string_format", {1.0, 1000.0, 0.0}).size(), 1000u);
    // 1e300 prints as 301 digits plus ".00", 304 characters, far past a fixed-size buffer.
    EXPECT_EQ(Str("string_format", {1e300, 0.0, 2.0}).size(), 304u);
    // The width is held to 1 << 20, which is 1048576 characters.
    EXPECT_EQ(Str("string_format", {1.0, 2147483647.0, 2147483647.0}).size(), 1u << 20)
        << "an absurd width is held to the widest text allowed";
}

// chr encodes a code as UTF-8, so 0x20AC becomes the three bytes E2 82 AC.
TEST(StringBuiltins, CharactersCodesAndBytes) {
    EXPECT_EQ(Str("chr", {0x20AC}), "\xE2\x82\xAC");
    EXPECT_EQ(Str("chr", {0xE9}), "\xC3\xA9");
    EXPECT_EQ(Str("chr", {0x41}), "A");
    // Code 0 gives an empty text rather than a text holding a zero byte.
    EXPECT_EQ(Str("chr", {0}), "");
    EXPECT_EQ(Str("chr", {-1}), "\x7F") << "a negative code keeps its low 7 bits";
    EXPECT_EQ(Str("chr", {0x1F600}), "\xF0\x9F\x98\x80") << "a code above 0xFFFF is its four-byte character";
    // 0x110041 keeps its low 16 bits, 0x0041, which is 'A'.
    EXPECT_EQ(Str("chr", {0x110041}), "A")
        << "past 0x10FFFF a code keeps its low 16 bits, never an overlong form";
    // ansi_char keeps only the low byte, giving the single byte E9, which is not UTF-8.
    EXPECT_EQ(Str("ansi_char", {0x1E9}), "\xE9");
    // ord decodes the first UTF-8 character: E2 82 AC is 0x20AC, or 8364.
    EXPECT_EQ(Real("ord", {ZQRValue("\xE2\x82\xAC")}), 8364.0);
    EXPECT_EQ(Real("ord", {ZQRValue("")}), 0.0);
    // A null text gives 0 instead of being read.
    EXPECT_EQ(ZQVTL_ord(nullptr), 0);

    EXPECT_EQ(Real("string_length", {ZQRValue(kHello)}), 5.0);
    EXPECT_EQ(Real("string_byte_length", {ZQRValue(kHello)}), 6.0);
    // Bytes read as signed 8-bit numbers; positions clamp to the text.
    EXPECT_EQ(Real("string_byte_at", {ZQRValue("\xC3\xA9"), 1.0}), -61.0);
    // Position 5 clamps to the last byte, A9, which as a signed byte is 169 - 256 = -87 (and C3
    // above is 195 - 256 = -61).
    EXPECT_EQ(Real("string_byte_at", {ZQRValue("\xC3\xA9"), 5.0}), -87.0);
    // A negative position clamps to the first byte, 'a', which is 97.
    EXPECT_EQ(Real("string_byte_at", {ZQRValue("abc"), -4.0}), 97.0);
    EXPECT_EQ(Real("string_byte_at", {ZQRValue(""), 1.0}), 0.0) << "an empty text has no byte to read";
    // The direct entry also counts from 1, so position 2 is the byte A9.
    EXPECT_EQ(ZQVTL_StringByteAt("\xC3\xA9", 2), -87.0);
    EXPECT_EQ(ZQVTL_StringByteAt("", 0), 0.0);

    // Collects the errors shown while it is alive, so the checks below can tell silent calls from
    // reported ones.
    ErrorCapture errors;
    // Only the low byte of 0x158 is stored, 0x58, which is 'X'.
    EXPECT_EQ(Str("string_set_byte_at", {ZQRValue("abc"), 2.0, 0x158}), "aXc");
    // The zero byte ends the text, so only "a" is left.
    EXPECT_EQ(Str("string_set_byte_at", {ZQRValue("abc"), 2.0, 0.0}), "a") << "a zero byte cuts the text";
    EXPECT_TRUE(errors.Shown().empty());
    // A position past the end leaves the text unchanged and shows an error naming the built-in.
    EXPECT_EQ(Str("string_set_byte_at", {ZQRValue("abc"), 4.0, 65.0}), "abc");
    EXPECT_TRUE(errors.ShownContains("string_set_byte_at : index beyond end of string"));
}

TEST(StringBuiltins, PositionsCountCharactersFromOne) {
    struct Case {
        const char* name;
        std::vector<ZQRValue> args;
        const char* expected;
    };
    // Position 0 counts as 1 for copy, char_at and insert, but delete at 0 or past the end changes
    // nothing. Copy from a start past the end, or with a negative count, is empty, and a count
    // past the end stops at the end. Replace changes only the first match. Replace_all scans left
    // to right without overlaps or rescanning what it inserted: "aaa" with "aa" gives "ba". An
    // empty search text leaves the text as is, and "\#" is not turned into a newline.
    Case cases[] = {
        {"string_copy", {ZQRValue(kHello), 2.0, 3.0}, "\xC3\xA9ll"},
        {"string_copy", {ZQRValue(kHello), 0.0, 2.0}, "h\xC3\xA9"},
        {"string_copy", {ZQRValue(kHello), 9.0, 2.0}, ""},
        {"string_copy", {ZQRValue(kHello), 4.0, -1.0}, ""},
        {"string_copy", {ZQRValue(kHello), 4.0, 100.0}, "lo"},
        {"string_copy", {ZQRValue("ab\xE2\x82"), 3.0, 5.0}, "\xE2\x82"}, // cut short: bytes kept as they are
        {"string_char_at", {ZQRValue("abc"), 0.0}, "a"},
        {"string_char_at", {ZQRValue("abc"), 3.0}, "c"},
        {"string_char_at", {ZQRValue("abc"), 4.0}, ""},
        {"string_char_at", {ZQRValue(kHello), 2.0}, "\xC3\xA9"},
        {"string_char_at", {ZQRValue(""), 1.0}, ""},
        {"string_delete", {ZQRValue("abcdef"), 3.0, 10.0}, "ab"},
        {"string_delete", {ZQRValue("abcdef"), 7.0, 1.0}, "abcdef"},
        {"string_delete", {ZQRValue("abcdef"), 0.0, 1.0}, "abcdef"},
        {"string_delete", {ZQRValue(kHello), 2.0, 1.0}, "hllo"},
        {"string_insert", {ZQRValue("X"), ZQRValue("abc"), 0.0}, "Xabc"},
        {"string_insert", {ZQRValue("X"), ZQRValue("abc"), 2.0}, "aXbc"},
        {"string_insert", {ZQRValue("X"), ZQRValue("abc"), 9.0}, "abcX"},
        {"string_insert", {ZQRValue("\xE2\x82\xAC"), ZQRValue(kHello), 3.0}, "h\xC3\xA9\xE2\x82\xACllo"},
        {"string_replace", {ZQRValue("aaa"), ZQRValue("a"), ZQRValue("b")}, "baa"},
        {"string_replace_all", {ZQRValue("aaa"), ZQRValue("aa"), ZQRValue("b")}, "ba"},
        {"string_replace_all", {ZQRValue("abab"), ZQRValue("b"), ZQRValue("bb")}, "abbabb"},
        {"string_replace_all", {ZQRValue(kHello), ZQRValue("\xC3\xA9"), ZQRValue("e")}, "hello"},
        {"string_replace_all", {ZQRValue("abc"), ZQRValue(""), ZQRValue("x")}, "abc"},
        {"string_replace_all", {ZQRValue(""), ZQRValue("a"), ZQRValue("x")}, ""},
        {"string_hash_to_newline", {ZQRValue("a#b")}, "a\r\nb"},
        {"string_hash_to_newline", {ZQRValue("a\\#b")}, "a\\#b"},
        {"string_hash_to_newline", {ZQRValue("#")}, "\r\n"},
        {"string_hash_to_newline", {12.0}, "12"},
        {"string_letters", {ZQRValue("a1-B\xC3\xA9z9")}, "aBz"},
        {"string_digits", {ZQRValue("a1-B\xC3\xA9z9")}, "19"},
        {"string_lettersdigits", {ZQRValue("a1-B\xC3\xA9z9")}, "a1Bz9"},
        {"string_repeat", {ZQRValue("ab"), 3.0}, "ababab"},
        {"string_repeat", {ZQRValue("ab"), -1.0}, ""},
        {"string_lower", {ZQRValue("AbC1")}, "abc1"},
        {"string_upper", {ZQRValue("AbC1")}, "ABC1"},
    };
    // Each case runs once, so its arguments can be moved into the call.
    for (Case& c : cases) {
        // Labels any failure with the built-in and the text it should have returned.
        SCOPED_TRACE(testing::Message() << c.name << " expecting \"" << c.expected << "\"");
        EXPECT_EQ(Str(c.name, std::move(c.args)), c.expected);
    }
}

// Every kind of value reaches the "#" scan as its text, the text `string`
// gives it; none is a type error.
TEST(StringBuiltins, HashToNewlineTakesAnyKindAsText) {
    ErrorCapture errors;
    // Gives an array-kind value for the scan below; the assert stops the test if another kind
    // comes back.
    ZQRValue array = CallBuiltin("array_create", {2.0, ZQRValue("a#b")});
    ASSERT_EQ(array.Kind(), VALUE_ARRAY);
    const std::vector<ZQRValue> values = {ZQRValue(), array, CallBuiltin("ptr", {255.0}), Int64(-7),
                                          Bool(true)};
    for (const ZQRValue& v : values) {
        SCOPED_TRACE(testing::Message() << "kind " << v.Kind());
        // The expected text is string's own form of the value with each "#" turned into "\r\n".
        // The next search starts at the inserted '\r', which holds no '#'.
        std::string expected = Str("string", {v});
        for (size_t at = expected.find('#'); at != std::string::npos; at = expected.find('#', at))
            expected.replace(at, 1, "\r\n");
        EXPECT_EQ(Str("string_hash_to_newline", {v}), expected);
    }
    // No kind, including the array and the pointer, may raise or show an error.
    EXPECT_EQ(errors.Count(), 0);
    EXPECT_TRUE(errors.Shown().empty());
}

TEST(StringBuiltins, SearchesAndCounts) {
    // string_pos takes the search text first and gives a character position from 1, with 0 for no
    // match or for an empty search text or empty text.
    EXPECT_EQ(Real("string_pos", {ZQRValue("b"), ZQRValue("abc")}), 2.0);
    EXPECT_EQ(Real("string_pos", {ZQRValue(""), ZQRValue("abc")}), 0.0);
    EXPECT_EQ(Real("string_pos", {ZQRValue("a"), ZQRValue("")}), 0.0);
    // The first "l" is byte 4 of kHello but character 3.
    EXPECT_EQ(Real("string_pos", {ZQRValue("l"), ZQRValue(kHello)}), 3.0) << "characters, not bytes";
    EXPECT_EQ(Real("string_pos", {ZQRValue("x"), ZQRValue("abc")}), 0.0);
    // A position past the end gives -1, not 0.
    EXPECT_EQ(Real("string_ord_at", {ZQRValue("abc"), 4.0}), -1.0);
    EXPECT_EQ(Real("string_ord_at", {ZQRValue(kHello), 2.0}), 0xE9);
    EXPECT_EQ(Real("string_ord_at", {ZQRValue(""), 1.0}), -1.0);
    // Matches may overlap: "aa" is found at positions 1 and 2 of "aaa".
    EXPECT_EQ(Real("string_count", {ZQRValue("aa"), ZQRValue("aaa")}), 2.0);
    // An empty search text counts once for each of the three bytes of "abc".
    EXPECT_EQ(Real("string_count", {ZQRValue(""), ZQRValue("abc")}), 3.0) << "once per byte";
    EXPECT_EQ(Real("string_count", {ZQRValue("a"), ZQRValue("")}), 0.0);
    EXPECT_EQ(Real("string_count", {ZQRValue("\xC3\xA9"), ZQRValue(kHello)}), 1.0);
}

TEST(StringBuiltins, RepeatRefusesAResultTooLongForAString) {
    ErrorCapture errors;
    // Eight bytes repeated 2147483647 times is too long, so the result is empty and an error
    // naming string_repeat is shown.
    EXPECT_EQ(Str("string_repeat", {ZQRValue("abcdefgh"), 2147483647.0}), "");
    EXPECT_TRUE(errors.ShownContains("string_repeat"));
}

// Case mapping follows the user's environment locale for the call only.
TEST(StringBuiltins, CaseMappingUsesTheEnvironmentLocale) {
    {
        // ScopedEnv sets LC_ALL only until the end of this block, and in the C locale the two
        // bytes of é are left as they are.
        ScopedEnv locale("LC_ALL", "C");
        EXPECT_EQ(Str("string_upper", {ZQRValue(kHello)}), "H\xC3\xA9LLO") << "the C locale maps A-Z only";
    }
    // In C.UTF-8, é (C3 A9) maps to É (C3 89).
    ScopedEnv locale("LC_ALL", "C.UTF-8");
    EXPECT_EQ(Str("string_upper", {ZQRValue(kHello)}), "H\xC3\x89LLO");
    EXPECT_EQ(Str("string_lower", {ZQRValue("\xC3\x89T\xC3\x89")}), "\xC3\xA9t\xC3\xA9");
    // The euro sign has no case and passes through unchanged.
    EXPECT_EQ(Str("string_lower", {ZQRValue("\xE2\x82\xAC")}), "\xE2\x82\xAC");
    // Asks the C library for the process locale, which must still be "C" after the calls above.
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C") << "the process locale is untouched";
}

// A character above U+FFFF takes two positions and its text belongs to the
// first: a cut between them moves past it, so nothing a position cuts is
// ever invalid UTF-8, and case mapping passes it through unchanged.
#define ZQ_SMILE "\xF0\x9F\x98\x80" // U+1F600, surrogates D83D DE00

// Checks only the lead-byte ranges, the length of each sequence and that each follow-on byte has
// the form 10xxxxxx.
bool IsValidUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // A lead of 80-BF (a follow-on byte), C0, C1 or F5 and up gets length 0 and is rejected.
        const size_t length = lead < 0x80                    ? 1
                              : lead >= 0xC2 && lead <= 0xDF ? 2
                              : lead >= 0xE0 && lead <= 0xEF ? 3
                              : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                             : 0;
        // A sequence that runs past the end of the text is also invalid.
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

TEST(StringBuiltins, CharactersAboveTheBasicPlaneAreNeverCut) {
    struct Case {
        const char* name;
        std::vector<ZQRValue> args;
        const char* expected;
    };
    // A position on the second surrogate belongs to the character before it: a copy starting there
    // leaves that half out, and a char_at there is empty.
    Case cases[] = {
        // At the start: positions 1-2 are the smile, 3 is x.
        {"string_copy", {ZQRValue(ZQ_SMILE "xy"), 1.0, 1.0}, ZQ_SMILE},
        {"string_copy", {ZQRValue(ZQ_SMILE "xy"), 2.0, 1.0}, ""},
        {"string_copy", {ZQRValue(ZQ_SMILE "xy"), 2.0, 2.0}, "x"},
        {"string_copy", {ZQRValue(ZQ_SMILE "xy"), 0.0, 3.0}, ZQ_SMILE "x"},
        {"string_char_at", {ZQRValue(ZQ_SMILE "x"), 1.0}, ZQ_SMILE},
        {"string_char_at", {ZQRValue(ZQ_SMILE "x"), 2.0}, ""},
        {"string_char_at", {ZQRValue(ZQ_SMILE "x"), 3.0}, "x"},
        {"string_delete", {ZQRValue(ZQ_SMILE "x"), 1.0, 1.0}, "x"},
        {"string_insert", {ZQRValue("-"), ZQRValue(ZQ_SMILE "x"), 2.0}, ZQ_SMILE "-x"},
        // In the middle: a is 1, the smile 2-3, b is 4.
        {"string_copy", {ZQRValue("a" ZQ_SMILE "b"), 1.0, 2.0}, "a" ZQ_SMILE},
        {"string_copy", {ZQRValue("a" ZQ_SMILE "b"), 3.0, 2.0}, "b"},
        {"string_delete", {ZQRValue("a" ZQ_SMILE "b"), 2.0, 1.0}, "ab"},
        {"string_delete", {ZQRValue("a" ZQ_SMILE "b"), 3.0, 1.0}, "a" ZQ_SMILE "b"},
        {"string_delete", {ZQRValue("a" ZQ_SMILE "b"), 3.0, 2.0}, "a" ZQ_SMILE},
        {"string_insert", {ZQRValue("-"), ZQRValue("a" ZQ_SMILE "b"), 2.0}, "a-" ZQ_SMILE "b"},
        {"string_insert", {ZQRValue("-"), ZQRValue("a" ZQ_SMILE "b"), 3.0}, "a" ZQ_SMILE "-b"},
        {"string_replace_all",
         {ZQRValue("a" ZQ_SMILE "b" ZQ_SMILE), ZQRValue(ZQ_SMILE), ZQRValue("!")},
         "a!b!"},
        {"string_replace",
         {ZQRValue("a" ZQ_SMILE "b"), ZQRValue("b"), ZQRValue(ZQ_SMILE)},
         "a" ZQ_SMILE ZQ_SMILE},
        {"string_hash_to_newline", {ZQRValue(ZQ_SMILE "#")}, ZQ_SMILE "\r\n"},
        {"string_letters", {ZQRValue("a" ZQ_SMILE "b")}, "ab"},
        // At the end: a is 1, b is 2, the smile 3-4.
        {"string_copy", {ZQRValue("ab" ZQ_SMILE), 3.0, 100.0}, ZQ_SMILE},
        {"string_copy", {ZQRValue("ab" ZQ_SMILE), 4.0, 1.0}, ""},
        {"string_char_at", {ZQRValue("ab" ZQ_SMILE), 4.0}, ""},
        {"string_delete", {ZQRValue("ab" ZQ_SMILE), 2.0, 2.0}, "a"},
        {"string_delete", {ZQRValue("ab" ZQ_SMILE), 4.0, 1.0}, "ab" ZQ_SMILE},
        {"string_insert", {ZQRValue("-"), ZQRValue("ab" ZQ_SMILE), 4.0}, "ab" ZQ_SMILE "-"},
        // Case mapping of mixed text, in the C locale and a UTF-8 one.
        {"string_upper", {ZQRValue(ZQ_SMILE "x")}, ZQ_SMILE "X"},
        {"string_upper", {ZQRValue("a" ZQ_SMILE ZQ_SMILE "b")}, "A" ZQ_SMILE ZQ_SMILE "B"},
        {"string_lower", {ZQRValue("A" ZQ_SMILE "B")}, "a" ZQ_SMILE "b"},
    };
    // Every case runs under both locales, and each result must be valid UTF-8.
    for (const char* locale : {"C", "C.UTF-8"}) {
        ScopedEnv environment("LC_ALL", locale);
        for (Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.name << " in " << locale << " expecting \"" << c.expected << "\"");
            // The arguments are copied, not moved, because the same cases run again in the second
            // locale.
            const std::string got = Str(c.name, c.args);
            EXPECT_EQ(got, c.expected);
            EXPECT_TRUE(IsValidUtf8(got));
        }
    }
    // In C.UTF-8 the é on both sides of the smile are upper-cased and the smile passes through
    // unchanged.
    ScopedEnv environment("LC_ALL", "C.UTF-8");
    EXPECT_EQ(Str("string_upper", {ZQRValue("\xC3\xA9" ZQ_SMILE "\xC3\xA9")}),
              "\xC3\x89" ZQ_SMILE "\xC3\x89");

    // Lengths, searches and codes count the smile as its two surrogates.
    EXPECT_EQ(Real("string_length", {ZQRValue(ZQ_SMILE "x")}), 3.0);
    // The length of "a", the two-unit smile and "b" is 1 + 2 + 1 = 4.
    EXPECT_EQ(Real("string_length", {ZQRValue("a" ZQ_SMILE "b")}), 4.0);
    EXPECT_EQ(Real("string_pos", {ZQRValue("b"), ZQRValue("a" ZQ_SMILE "b")}), 4.0);
    EXPECT_EQ(Real("string_pos", {ZQRValue(ZQ_SMILE), ZQRValue("a" ZQ_SMILE "b")}), 2.0);
    // Position 2 gives the high surrogate 0xD83D, not the code 0x1F600 that chr encodes as four
    // bytes.
    EXPECT_EQ(Real("string_ord_at", {ZQRValue("a" ZQ_SMILE "b"), 2.0}), 0xD83D);
    EXPECT_EQ(Real("string_ord_at", {ZQRValue("a" ZQ_SMILE "b"), 3.0}), 0xDE00);
    EXPECT_EQ(Real("string_ord_at", {ZQRValue("a" ZQ_SMILE "b"), 4.0}), 'b');
    // "a" plus the smile is 3 units long, so position 4 is past the end.
    EXPECT_EQ(Real("string_ord_at", {ZQRValue("a" ZQ_SMILE), 4.0}), -1.0);
    // ord also gives only the high surrogate of a character above U+FFFF.
    EXPECT_EQ(Real("ord", {ZQRValue(ZQ_SMILE)}), 0xD83D);

    // Every position's text, and any two adjacent copies, join into the whole.
    for (const char* text : {ZQ_SMILE "xy", "a" ZQ_SMILE "b", "ab" ZQ_SMILE, ZQ_SMILE ZQ_SMILE}) {
        SCOPED_TRACE(text);
        // The length in positions, with the smile counted twice.
        const int length = static_cast<int>(Real("string_length", {ZQRValue(text)}));
        std::string joined;
        // The second position of a smile gives empty text, so joining every position rebuilds the
        // text exactly once.
        for (int i = 1; i <= length; ++i) joined += Str("string_char_at", {ZQRValue(text), double(i)});
        EXPECT_EQ(joined, text);
        // k runs from 0 (empty first part) to length (empty second part). The second copy asks for
        // length characters and is cut at the end of the text.
        for (int k = 0; k <= length; ++k)
            EXPECT_EQ(Str("string_copy", {ZQRValue(text), 1.0, double(k)}) +
                          Str("string_copy", {ZQRValue(text), double(k + 1), double(length)}),
                      text)
                << "cut after position " << k;
    }
}
#undef ZQ_SMILE

TEST(StringBuiltins, AsciiOnlyCopy) {
    // Bytes of 80 and above are dropped, so both bytes of é go and "hllo" is left.
    char* ascii = UTF8ToASCII(kHello);
    EXPECT_STREQ(ascii, "hllo");
    ZQ_Free(ascii);
    // An empty input gives a null pointer, not an empty text.
    EXPECT_EQ(UTF8ToASCII(""), nullptr);
    EXPECT_EQ(UTF8ToASCII(nullptr), nullptr);
}

} // namespace
