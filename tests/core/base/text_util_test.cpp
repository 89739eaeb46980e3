// The legacy "#" line breaks of display texts.
#include <gtest/gtest.h>

#include <cstring>

#include "core/base/text_util.h"
#include "core/settings/header_globals.h"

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
    };
    g_isNimbar = false;
    for (const Case& c : cases) {
        char buffer[32];
        std::strcpy(buffer, c.in);
        EXPECT_EQ(String_Replace_Hash(buffer), c.characters) << c.in;
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
    // A sequence cut short by the terminator is kept, never grown past the buffer.
    char cut[] = {'a', '\xE2', '\0'};
    EXPECT_EQ(String_Replace_Hash(cut), 2);
    EXPECT_STREQ(cut, "a\xE2");

    g_isNimbar = true;
    char modern[] = "a#b";
    EXPECT_EQ(String_Replace_Hash(modern), 3);
    EXPECT_STREQ(modern, "a#b");
    g_isNimbar = false;
    EXPECT_EQ(String_Replace_Hash(nullptr), 0);
}
