// Names given to the window: a pair of surrounding double quotes is
// stripped, texts of any length are kept whole, and a short output buffer is
// never overrun nor left ending in part of a character.
#include <gtest/gtest.h>

#include <string>

#include "platform/runner_app.h"

TEST(GameNames, OnlyAPairOfQuotesIsStrippedAndNoCharacterIsCut) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"\"My Game\"", "My Game"},
        {"\"My Game", "\"My Game"},
        {"My Game\"", "My Game\""},
        {"\"€", "\"€"},
        {"\"€\"", "€"},
        {"\"", "\""},
        {"\"\"", ""},
        {"Plain", "Plain"},
        {"", ""},
    };
    for (const auto& c : cases) {
        char out[64];
        RemoveBeginingAndEndQuotes(c.text, out, sizeof out);
        EXPECT_STREQ(out, c.expected) << c.text;
    }
    const std::string longName = "\"" + std::string(600, 'n') + "\"";
    char small[8];
    RemoveBeginingAndEndQuotes(longName.c_str(), small, sizeof small);
    EXPECT_STREQ(small, "nnnnnnn");
    // Seven bytes fit: "nnnnnn" and the first of the euro sign's three.
    RemoveBeginingAndEndQuotes("\"nnnnnn€\"", small, sizeof small);
    EXPECT_STREQ(small, "nnnnnn");
}
