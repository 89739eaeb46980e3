// The legacy "#" line breaks of display texts, URL encoding and quote removal.
#include <gtest/gtest.h>

#include <cstring>

#include "core/base/memory_manager.h"
#include "core/base/text_util.h"
#include "core/settings/header_globals.h"

// With g_isNimbar false, each unescaped '#' becomes a line feed and each backslash-escaped one
// becomes a plain '#'. The return value counts characters, not bytes: "\xC3\xA9#" is three bytes
// but gives 2, and the four-byte emoji counts as two, so with its '#' and 'x' it gives 4.
TEST(StringReplaceHash, LegacyHashesBecomeLineFeeds) {
    struct Case {
        const char* in;
        const char* out;
        int characters;
    } cases[] = {
        {"a#b", "a\nb", 3},
        {"a\\#b", "a#b", 3},
        {"#x", "\nx", 2},
        {"\\##", "#\n", 2},
        {"\xC3\xA9#", "\xC3\xA9\n", 2},
        {"\xF0\x9F\x98\x80#x", "\xF0\x9F\x98\x80\nx", 4}, // U+1F600 kept whole, counted as two
    };
    g_isNimbar = false;
    for (const Case& c : cases) {
        // Every case fits in 32 bytes, and the output is never longer than the input ("a\\#b"
        // shrinks to "a#b").
        char buffer[32];
        std::strcpy(buffer, c.in);
        EXPECT_EQ(String_Replace_Hash(buffer), c.characters) << c.in;
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
    // A sequence cut short by the terminator is kept, never grown past the buffer.
    char cut[] = {'a', '\xE2', '\0'};
    // The lone 0xE2 lead before the terminator is counted as one character, so 'a' plus it gives
    // 2.
    EXPECT_EQ(String_Replace_Hash(cut), 2);
    EXPECT_STREQ(cut, "a\xE2");

    // With g_isNimbar true the text is left as it is, and only the characters are counted.
    g_isNimbar = true;
    char modern[] = "a#b";
    EXPECT_EQ(String_Replace_Hash(modern), 3);
    EXPECT_STREQ(modern, "a#b");
    g_isNimbar = false;
    // g_isNimbar is back to false for the tests that follow. A null string counts as 0.
    EXPECT_EQ(String_Replace_Hash(nullptr), 0);
}

TEST(UrlEncode, KeepsUnreservedAsciiAndEscapesEveryOtherByte) {
    struct Case {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"a b", "a%20b"},
        {"\xE9", "%E9"}, // unsigned, upper-case digits
        {"AZaz09-._~", "AZaz09-._~"},
        {"a/b?c=d&e", "a%2Fb%3Fc%3Dd%26e"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // urlEncode returns a new block that the caller releases with ZQ_Free. Each other byte
        // becomes '%' and two upper-case hex digits, for example ' ' (0x20) becomes "%20" and '/'
        // becomes "%2F".
        char* encoded = urlEncode(c.text);
        EXPECT_STREQ(encoded, c.encoded) << c.text;
        ZQ_Free(encoded);
    }
}

TEST(RemoveQuotes, QuotesBecomeBlanksInPlace) {
    char quoted[] = "say \"hi\"";
    // The text is changed in place, with each '"' becoming a blank, so its length stays the same.
    // The return value is the pointer that was passed in.
    EXPECT_EQ(RemoveQuotes(quoted), quoted);
    EXPECT_STREQ(quoted, "say  hi ");
    char plain[] = "no quotes";
    EXPECT_STREQ(RemoveQuotes(plain), "no quotes");
    EXPECT_EQ(RemoveQuotes(nullptr), nullptr);
}
