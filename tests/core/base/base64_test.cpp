// Base64 both ways: padding, where decoding stops, the capacity and the
// count of bytes written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/base64.h"

namespace {

std::string Encode(const std::string& bytes) {
    // One byte past the encoded length is filled with '#'. Finding '\0' there shows the encoder
    // writes its terminator exactly at the encoded length, which is then popped off.
    std::string out(Base64_EncodedLength(bytes.size()) + 1, '#');
    base64_encode(bytes.data(), static_cast<unsigned>(bytes.size()), out.data());
    EXPECT_EQ(out.back(), '\0');
    out.pop_back();
    return out;
}

} // namespace

TEST(Base64, EncodingPadsTheLastGroup) {
    EXPECT_EQ(Encode(""), "");
    EXPECT_EQ(Encode("M"), "TQ==");
    EXPECT_EQ(Encode("Ma"), "TWE=");
    EXPECT_EQ(Encode("Man"), "TWFu");
    // Four bytes make one full group and one byte left over, so "AAQ" ends with two '=': 8
    // characters in all.
    EXPECT_EQ(Encode(std::string("\xFF\xFE\x00\x01", 4)), "//4AAQ==");
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(Encode(all).substr(0, 12), "AAECAwQFBgcI");
    EXPECT_EQ(Encode(all).substr(Encode(all).size() - 8), "/P3+/w==");
}

TEST(Base64, DecodingStopsAtPaddingOrAStrangerAndCountsItsBytes) {
    struct Case {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"TWFu", "Man"},
        {"TWE=", "Ma"},           // three characters and "=": two bytes
        {"TQ", "M"},              // two characters: one byte
        {"T", ""},                // one character: none
        {"TWFuTQ==TWFu", "ManM"}, // the first "=" ends the text
        {"TWFu\nTWFu", "Man"},    // so does a line break
        {"TWF*u", "Ma"},          // the group before the stranger still counts
        {"//4AAQ==", std::string("\xFF\xFE\x00\x01", 4)},
        {"", ""},
    };
    // The 16-byte buffer starts as all '#'. The returned count n must point at the written
    // terminator, and the byte after it must still be '#'.
    for (const Case& c : cases) {
        char out[16];
        std::memset(out, '#', sizeof out);
        const size_t n = base64_decode(c.text, sizeof out, out, true);
        EXPECT_EQ(std::string(out, n), c.bytes) << c.text;
        EXPECT_EQ(out[n], '\0') << c.text;
        EXPECT_EQ(out[n + 1], '#') << c.text << ": nothing after the terminator";
    }
}

TEST(Base64, DecodingKeepsInsideItsCapacity) {
    char out[8];
    std::memset(out, '#', sizeof out);
    // With capacity 0 nothing is written. With capacity 4 and a terminator asked for, 3 bytes fit
    // ("Man") and the terminator takes the fourth.
    EXPECT_EQ(base64_decode("TWFuTWFu", 0, out, true), 0u);
    EXPECT_EQ(out[0], '#') << "capacity 0 writes nothing";
    EXPECT_EQ(base64_decode("TWFuTWFu", 4, out, true), 3u);
    EXPECT_EQ(std::string(out, 4), std::string("Man\0", 4)) << "capacity - 1 bytes and the terminator";
    EXPECT_EQ(out[4], '#');
    std::memset(out, '#', sizeof out);
    // With capacity 3 and no terminator, only 2 bytes are written and the third stays '#'.
    EXPECT_EQ(base64_decode("TWFuTWFu", 3, out, false), 2u);
    EXPECT_EQ(std::string(out, 3), "Ma#") << "no terminator unless asked";
    // A null text returns 0 but still writes the terminator at out[0].
    EXPECT_EQ(base64_decode(nullptr, 3, out, true), 0u);
    EXPECT_EQ(out[0], '\0');
}
