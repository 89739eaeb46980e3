// MD5 and SHA-1: the standards' own test messages, fed whole and in pieces
// of every size across the block boundary, and SHA-1's corrupted state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/digest.h"

namespace {

// The message `repeat` times over, fed in pieces of `piece` bytes (0: all at once).
std::string MD5Of(const std::string& message, int repeat, size_t piece) {
    MD5_CTX context;
    MD5Init(&context);
    std::string all;
    for (int i = 0; i < repeat; ++i) all += message;
    const auto* bytes = reinterpret_cast<const unsigned char*>(all.data());
    if (piece == 0) piece = all.size() + 1;
    for (size_t at = 0; at < all.size(); at += piece)
        MD5Update(&context, bytes + at, static_cast<unsigned int>(std::min(piece, all.size() - at)));
    MD5Final(&context);
    char text[33];
    MD5_DigestText(&context, text);
    return text;
}

std::string SHA1Of(const std::string& message, int repeat, size_t piece) {
    SHA1Context context;
    SHA1Reset(&context);
    std::string all;
    for (int i = 0; i < repeat; ++i) all += message;
    const auto* bytes = reinterpret_cast<const unsigned char*>(all.data());
    if (piece == 0) piece = all.size() + 1;
    for (size_t at = 0; at < all.size(); at += piece)
        SHA1Input(&context, bytes + at, static_cast<unsigned int>(std::min(piece, all.size() - at)));
    EXPECT_EQ(SHA1Result(&context), 1);
    char text[41];
    SHA1_DigestText(&context, text);
    return text;
}

struct Vector {
    const char* message;
    int repeat;
    const char* digest;
};

} // namespace

TEST(Digest, MD5OfTheStandardMessages) {
    const Vector vectors[] = {
        {"", 1, "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", 1, "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", 1, "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", 1, "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", 1, "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 1,
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890", 8, "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Vector& v : vectors)
        for (size_t piece : {0, 1, 3, 55, 63, 64, 65})
            EXPECT_EQ(MD5Of(v.message, v.repeat, piece), v.digest) << v.message << " in pieces of " << piece;
}

TEST(Digest, SHA1OfTheStandardMessages) {
    const Vector vectors[] = {
        {"", 1, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"01234567", 80, "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
    };
    for (const Vector& v : vectors)
        for (size_t piece : {0, 1, 3, 55, 63, 64, 65})
            EXPECT_EQ(SHA1Of(v.message, v.repeat, piece), v.digest) << v.message << " in pieces of " << piece;
    // A million "a": the long message of both standards' test suites.
    EXPECT_EQ(SHA1Of("a", 1000000, 4096), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(MD5Of("a", 1000000, 4096), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Digest, SHA1RefusesInputAfterItsResult) {
    SHA1Context context;
    SHA1Reset(&context);
    SHA1Input(&context, reinterpret_cast<const unsigned char*>("abc"), 3);
    ASSERT_EQ(SHA1Result(&context), 1);
    EXPECT_EQ(SHA1Result(&context), 1) << "finishing twice pads once";
    char text[41];
    SHA1_DigestText(&context, text);
    EXPECT_STREQ(text, "a9993e364706816aba3e25717850c26c9cd0d89d");
    SHA1Input(&context, reinterpret_cast<const unsigned char*>("d"), 1);
    EXPECT_EQ(SHA1Result(&context), 0);

    SHA1Reset(&context);
    context.lengthLow = context.lengthHigh = 0xFFFFFFFFu;
    SHA1Input(&context, reinterpret_cast<const unsigned char*>("d"), 1);
    EXPECT_EQ(SHA1Result(&context), 0) << "a message beyond 2^64 bits";
}
