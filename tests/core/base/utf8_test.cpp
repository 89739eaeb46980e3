// UTF-8 decoding, measuring, comparing and searching.
#include <gtest/gtest.h>

#include <cstring>

#include "core/base/utf8.h"

TEST(Utf8, DecodesAndEncodesBmpCharacters) {
    struct Case {
        const char* bytes;
        uint16_t code;
        int size;
    } cases[] = {{"A", 0x41, 1}, {"\xC3\xA9", 0xE9, 2}, {"\xE2\x82\xAC", 0x20AC, 3}, {"\x7F", 0x7F, 1}};
    for (const Case& c : cases) {
        const char* cursor = c.bytes;
        // The cursor moves past the whole sequence, so it ends at bytes + size.
        EXPECT_EQ(utf8_extract_char(&cursor), c.code) << c.bytes;
        EXPECT_EQ(cursor, c.bytes + c.size);
        char out[4] = {};
        char* w = out;
        // utf8_add_char moves w by the number of bytes it writes. The zero-filled 4-byte buffer
        // can hold the longest case, which is three bytes.
        utf8_add_char(&w, c.code);
        EXPECT_EQ(w - out, c.size);
        EXPECT_EQ(std::memcmp(out, c.bytes, static_cast<size_t>(c.size)), 0);
    }
    // These are the size boundaries: up to 0x7F takes one byte, 0x80 to 0x7FF takes two, and 0x800
    // and up takes three.
    EXPECT_EQ(utf8_char_size(0x7F), 1);
    EXPECT_EQ(utf8_char_size(0x80), 2);
    EXPECT_EQ(utf8_char_size(0x7FF), 2);
    EXPECT_EQ(utf8_char_size(0x800), 3);
}

// A character above U+FFFF is stepped over whole and counts as its two
// surrogates; a lead of 0xF0 and up without three continuation bytes keeps
// the three-byte rule.
TEST(Utf8, FourByteCharactersStayWholeAndCutSequencesStopAtTheTerminator) {
    const char* emoji = "\xF0\x9F\x98\x80x";
    EXPECT_EQ(utf8_strlen(emoji), 3) << "two units, then the x it no longer swallows";
    const char* cursor = emoji;
    // U+1F600 minus 0x10000 is 0xF600. Its top ten bits are 0x3D, and 0xD800 + 0x3D gives 0xD83D.
    EXPECT_EQ(utf8_extract_char(&cursor), 0xD83D) << "the 16-bit routines answer the high surrogate";
    EXPECT_EQ(cursor, emoji + 4);
    cursor = emoji;
    // utf8_extract_code returns the full code point from the same four bytes.
    EXPECT_EQ(utf8_extract_code(&cursor), 0x1F600u);
    EXPECT_EQ(utf8_get_char(emoji + 4), 'x');
    char out[5] = {};
    char* w = out;
    utf8_add_code(&w, 0x1F600);
    EXPECT_EQ(w - out, 4);
    EXPECT_STREQ(out, "\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8_code_size(0x1F600), 4);
    EXPECT_EQ(utf8_code_size(0xFFFF), 3);
    // The 0xF0 lead has no continuation bytes, so the three-byte rule takes "ab" along with it,
    // and the whole string counts as one character.
    EXPECT_EQ(utf8_strlen("\xF0"
                          "ab"),
              1)
        << "no continuation bytes: three bytes as before";
    EXPECT_EQ(utf8_strlen("\xF0\x9F\x98"), 1) << "cut short by the terminator";
    // 0xF4 0x90 is above U+10FFFF. F4 90 80 are read as one three-byte character, and the final
    // 0x80 counts as a second one.
    EXPECT_EQ(utf8_strlen("\xF4\x90\x80\x80"), 2) << "past U+10FFFF: three bytes and a stray byte";

    // Comparisons count the pair as two but never stop inside it.
    EXPECT_EQ(utf8_strncmp("\xF0\x9F\x98\x80"
                           "a",
                           "\xF0\x9F\x98\x80"
                           "b",
                           2),
              0);
    // With a limit of 3, the pair uses two of the counts and the third compares 'a' with 'b'.
    EXPECT_EQ(utf8_strncmp("\xF0\x9F\x98\x80"
                           "a",
                           "\xF0\x9F\x98\x80"
                           "b",
                           3),
              'a' - 'b');
    // A limit of 1 would end inside the pair, so the pair is compared whole and matches.
    EXPECT_EQ(utf8_strncmp("\xF0\x9F\x98\x80"
                           "a",
                           "\xF0\x9F\x98\x80"
                           "b",
                           1),
              0);
    const char* mixed = "a\xF0\x9F\x98\x80"
                        "b";
    // The result is a byte pointer: 1 byte for 'a' plus 4 for the emoji puts 'b' at offset 5.
    EXPECT_EQ(utf8_strstr(mixed, "b"), mixed + 5);

    // A three-byte lead with one byte before the terminator: one character,
    // missing bytes as 0, the cursor on the terminator.
    const char cut[] = {'\xE2', '\x82', '\0', 'X', '\0'};
    cursor = cut;
    // The missing third byte is taken as 0. E2 gives 0x2 << 12 = 0x2000 and 82 gives 0x02 << 6 =
    // 0x80, which add up to 0x2080.
    EXPECT_EQ(utf8_extract_char(&cursor), 0x2080);
    EXPECT_EQ(cursor, cut + 2);
    EXPECT_EQ(utf8_strlen(cut), 1) << "the byte after the terminator is never reached";
}

TEST(Utf8, CompareAndSearch) {
    EXPECT_EQ(utf8_strcmp("abc", "abc"), 0);
    EXPECT_LT(utf8_strcmp("abc", "abd"), 0);
    // The terminator compares as 0, so "ab" against "abc" gives 0 - 'c'.
    EXPECT_EQ(utf8_strcmp("ab", "abc"), -'c');
    EXPECT_EQ(utf8_stricmp("ABC", "abc"), 0);
    EXPECT_EQ(utf8_stricmp("\xC3\x89", "\xC3\xA9"), 0xC9 - 0xE9) << "only A-Z fold";
    EXPECT_EQ(utf8_strncmp("abc", "abd", 2), 0);
    // The first difference is 'c' - 'd', which is -1.
    EXPECT_EQ(utf8_strncmp("abc", "abd", 3), -1);
    EXPECT_EQ(utf8_strncmp("abc", "xyz", 0), 0);
    // A limit of -1 still compares, and the first difference, 'a' - 'x', comes back.
    EXPECT_EQ(utf8_strncmp("abc", "xbc", -1), 'a' - 'x');

    const char* text = "h\xC3\xA9llo w\xC3\xB6rld";
    // The é is two bytes, so "llo" starts at byte 1 + 2 = 3.
    EXPECT_EQ(utf8_strstr(text, "llo"), text + 3);
    // "h", "é", "llo" and the blank take 1 + 2 + 3 + 1 = 7 bytes.
    EXPECT_EQ(utf8_strstr(text, "w\xC3\xB6"), text + 7);
    EXPECT_EQ(utf8_strstr(text, "xyz"), nullptr);
    EXPECT_EQ(utf8_strstr(text, ""), text);
    // An empty needle matches at the start of a non-empty text, but not in an empty one.
    EXPECT_EQ(utf8_strstr("", ""), nullptr);

    const char* path = "dir\\sub/file.txt";
    // Either of the two characters may match, and the last match is returned. "dir\\sub" is 7
    // bytes, so '/' is at offset 7.
    EXPECT_EQ(utf8_strrchr(path, '/', '\\'), path + 7);
    EXPECT_EQ(utf8_strrchr("file.txt", '/', '\\'), nullptr);
    const char* accented = "\xC3\xA9x.y";
    EXPECT_EQ(utf8_strrchr(accented, '.', '.'), accented + 3);
    // é (2 bytes) + x + . + y = 5, which is the offset of the terminator.
    EXPECT_EQ(utf8_strrchr(accented, 0, 0), accented + 5) << "0 finds the terminator";
}
