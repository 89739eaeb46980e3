// MD5 and SHA-1: the standards' own test messages, fed whole and in pieces
// of every size across the block boundary, and SHA-1's corrupted state.
// SHA-1 runs on each engine this processor has (the portable one always),
// and the engines agree over every short length and every split.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/digest.h"

namespace {

// The message `repeat` times over, fed in pieces of `piece` bytes (0: all at once).
std::string MD5Of(const std::string& message, int repeat, size_t piece) {
    // The message is repeated, then fed in pieces of the given size, with a shorter last piece. A
    // piece of 0 becomes size + 1 so everything goes in one call. The digest text takes 32 hex
    // digits and a terminator.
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

// This matches MD5Of, with SHA1Result expected to report 1 for success and 40 hex digits plus a
// terminator.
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

// The cuts are ascending offsets; each call feeds the bytes from the previous cut up to this one,
// and the tail follows. A cut at 0 or at the end feeds an empty piece.
std::string SHA1Pieces(const std::vector<unsigned char>& bytes, std::initializer_list<size_t> cuts) {
    SHA1Context context;
    SHA1Reset(&context);
    size_t at = 0;
    for (size_t cut : cuts) {
        SHA1Input(&context, bytes.data() + at, static_cast<unsigned int>(cut - at));
        at = cut;
    }
    SHA1Input(&context, bytes.data() + at, static_cast<unsigned int>(bytes.size() - at));
    EXPECT_EQ(SHA1Result(&context), 1);
    char text[41];
    SHA1_DigestText(&context, text);
    return text;
}

std::vector<unsigned char> Pattern(size_t n) {
    std::vector<unsigned char> bytes(n);
    // Byte i is (i × 131 + 7) mod 256, so every length gets the same deterministic content.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i * 131 + 7);
    return bytes;
}

// The engines this processor has, and the default restored afterwards.
class SHA1Engines {
public:
    // Records the engine in force and lists the available engines, portable first. The destructor
    // restores the recorded engine so later tests keep the default.
    SHA1Engines() : m_default(SHA1_CurrentEngine()) {
        for (eSHA1_Engine e : {eSHA1_Portable, eSHA1_ProcessorInstructions})
            if (SHA1_EngineAvailable(e)) m_engines.push_back(e);
    }
    ~SHA1Engines() { SHA1_SetEngine(m_default); }
    const std::vector<eSHA1_Engine>& All() const { return m_engines; }

private:
    eSHA1_Engine m_default;
    std::vector<eSHA1_Engine> m_engines;
};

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
    // Piece sizes 55, 63, 64 and 65 put the end of a call on each side of the 64-byte block and of
    // 55, the most bytes that still leave room in one block for the padding byte and the 8-byte
    // length.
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
    SHA1Engines engines;
    for (eSHA1_Engine engine : engines.All()) {
        SCOPED_TRACE("engine " + std::to_string(engine));
        ASSERT_TRUE(SHA1_SetEngine(engine));
        for (const Vector& v : vectors)
            for (size_t piece : {0, 1, 3, 55, 63, 64, 65, 200})
                EXPECT_EQ(SHA1Of(v.message, v.repeat, piece), v.digest)
                    << v.message << " in pieces of " << piece;
        // A million "a": the long message of both standards' test suites.
        EXPECT_EQ(SHA1Of("a", 1000000, 4096), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    }
    // MD5 has a single engine, so its million-"a" vector runs once, outside the engine loop.
    EXPECT_EQ(MD5Of("a", 1000000, 4096), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Digest, SHA1RefusesInputAfterItsResult) {
    SHA1Context context;
    SHA1Reset(&context);
    SHA1Input(&context, reinterpret_cast<const unsigned char*>("abc"), 3);
    ASSERT_EQ(SHA1Result(&context), 1);
    // A second SHA1Result on a finished context still returns 1 and leaves the digest as it was.
    // Input given after the result makes the next SHA1Result return 0.
    EXPECT_EQ(SHA1Result(&context), 1) << "finishing twice pads once";
    char text[41];
    SHA1_DigestText(&context, text);
    EXPECT_STREQ(text, "a9993e364706816aba3e25717850c26c9cd0d89d");
    SHA1Input(&context, reinterpret_cast<const unsigned char*>("d"), 1);
    EXPECT_EQ(SHA1Result(&context), 0);

    SHA1Reset(&context);
    // Both length words are at their maximum, so one more byte overflows the 64-bit bit count and
    // the result reports 0.
    context.lengthLow = context.lengthHigh = 0xFFFFFFFFu;
    SHA1Input(&context, reinterpret_cast<const unsigned char*>("d"), 1);
    EXPECT_EQ(SHA1Result(&context), 0) << "a message beyond 2^64 bits";
}

// Every length from 0 to 200 bytes, whole and cut in two at every point, and
// a few large messages cut around block boundaries: the same digest from
// every engine. The digest of the 201 short digests' text is a known value,
// so the engines cannot agree on a wrong answer.
TEST(Digest, SHA1EnginesAgreeOverEveryLengthAndSplit) {
    SHA1Engines engines;
    // The default is the last engine found, the processor's instructions where they are available.
    EXPECT_EQ(SHA1_CurrentEngine(), engines.All().back()) << "the processor's instructions where present";
    // 7 names no engine, so it is refused.
    EXPECT_FALSE(SHA1_SetEngine(static_cast<eSHA1_Engine>(7)));
    for (eSHA1_Engine engine : engines.All()) {
        SCOPED_TRACE("engine " + std::to_string(engine));
        ASSERT_TRUE(SHA1_SetEngine(engine));
        EXPECT_EQ(SHA1_CurrentEngine(), engine);
        std::string all;
        for (size_t n = 0; n <= 200; ++n) {
            const std::vector<unsigned char> bytes = Pattern(n);
            const std::string whole = SHA1Pieces(bytes, {});
            all += whole;
            // Cuts run from 0 to n, so an empty first piece and an empty last piece are both
            // covered.
            for (size_t cut = 0; cut <= n; ++cut)
                ASSERT_EQ(SHA1Pieces(bytes, {cut}), whole) << n << " cut at " << cut;
        }
        // The 201 whole-message digests are joined as hex text and hashed. One fixed value then
        // checks all of them at once.
        EXPECT_EQ(SHA1Of(all, 1, 0), "c233def2cb62a88b13c5ff76ef6cc5194c5eaf9e");

        const struct {
            size_t size;
            const char* digest;
        } large[] = {{4096 * 3 + 1, "439053f005c51b9ec2638d448518d69ed2876be8"},
                     {1 << 20, "46e7874d12415512f1a8ddd660bc067fbe4f9cd0"},
                     {(1 << 20) + 37, "31eb04bc4d927ebe336cc089afa303cb3d385bbc"}};
        for (const auto& l : large) {
            const std::vector<unsigned char> bytes = Pattern(l.size);
            EXPECT_EQ(SHA1Pieces(bytes, {}), l.digest) << l.size;
            // These ascending cuts stay below l.size / 2 for every size, since even the smallest,
            // 12289, halves to 6144, above 4097.
            EXPECT_EQ(SHA1Pieces(bytes, {1, 63, 64, 65, 4097, l.size / 2}), l.digest) << l.size;
            EXPECT_EQ(SHA1Pieces(bytes, {l.size - 1}), l.digest) << l.size;
        }
    }
    // Switching engine between the inputs of one context changes nothing.
    const std::vector<unsigned char> bytes = Pattern(4096 * 3 + 1);
    SHA1Context context;
    SHA1Reset(&context);
    for (size_t at = 0; at < bytes.size(); at += 1000) {
        // The engine rotates every 1000 bytes within a single context, and the digest must still
        // equal that of the first large message.
        SHA1_SetEngine(engines.All()[(at / 1000) % engines.All().size()]);
        SHA1Input(&context, bytes.data() + at,
                  static_cast<unsigned int>(std::min<size_t>(1000, bytes.size() - at)));
    }
    ASSERT_EQ(SHA1Result(&context), 1);
    char text[41];
    SHA1_DigestText(&context, text);
    EXPECT_STREQ(text, "439053f005c51b9ec2638d448518d69ed2876be8");
}
