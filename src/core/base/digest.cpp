// MD5 and SHA-1, written from RFC 1321 and FIPS 180-1.
//
// Both keep a 64-byte block and a bit count: bytes are gathered into the
// block and each full block is run through the compression function; the
// finishing call pads with 0x80, zeros up to 56 bytes mod 64, and the bit
// count (MD5 little-endian, SHA-1 big-endian). MD5's words are little-endian,
// SHA-1's big-endian: the loads and stores below spell the byte order out,
// so the code is the same on any processor.
#include "core/base/digest.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t Rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// ---------------------------------------------------------------------------
// MD5

// floor(|sin(i + 1)| × 2^32).
constexpr uint32_t kMD5Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

uint32_t LoadLE(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void StoreLE(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// One step of a round: a = b + ((a + f + x + t) <<< s).
#define MD5_STEP(f, a, b, c, d, x, t, s)                                                                     \
    a += f(b, c, d) + (x) + (t);                                                                             \
    a = Rotl(a, s) + b;

constexpr uint32_t F(uint32_t x, uint32_t y, uint32_t z) {
    return z ^ (x & (y ^ z));
}
constexpr uint32_t G(uint32_t x, uint32_t y, uint32_t z) {
    return y ^ (z & (x ^ y));
}
constexpr uint32_t H(uint32_t x, uint32_t y, uint32_t z) {
    return x ^ y ^ z;
}
constexpr uint32_t I(uint32_t x, uint32_t y, uint32_t z) {
    return y ^ (x | ~z);
}

void MD5Transform(uint32_t state[4], const unsigned char block[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLE(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // Each round takes the sixteen words in its own order (k, 5k + 1, 3k + 5
    // and 7k, modulo 16) with its four shift amounts.
    for (int i = 0; i < 16; i += 4) {
        MD5_STEP(F, a, b, c, d, x[i], kMD5Sine[i], 7)
        MD5_STEP(F, d, a, b, c, x[i + 1], kMD5Sine[i + 1], 12)
        MD5_STEP(F, c, d, a, b, x[i + 2], kMD5Sine[i + 2], 17)
        MD5_STEP(F, b, c, d, a, x[i + 3], kMD5Sine[i + 3], 22)
    }
    for (int i = 0; i < 16; i += 4) {
        MD5_STEP(G, a, b, c, d, x[(5 * i + 1) & 15], kMD5Sine[16 + i], 5)
        MD5_STEP(G, d, a, b, c, x[(5 * i + 6) & 15], kMD5Sine[17 + i], 9)
        MD5_STEP(G, c, d, a, b, x[(5 * i + 11) & 15], kMD5Sine[18 + i], 14)
        MD5_STEP(G, b, c, d, a, x[(5 * i + 16) & 15], kMD5Sine[19 + i], 20)
    }
    for (int i = 0; i < 16; i += 4) {
        MD5_STEP(H, a, b, c, d, x[(3 * i + 5) & 15], kMD5Sine[32 + i], 4)
        MD5_STEP(H, d, a, b, c, x[(3 * i + 8) & 15], kMD5Sine[33 + i], 11)
        MD5_STEP(H, c, d, a, b, x[(3 * i + 11) & 15], kMD5Sine[34 + i], 16)
        MD5_STEP(H, b, c, d, a, x[(3 * i + 14) & 15], kMD5Sine[35 + i], 23)
    }
    for (int i = 0; i < 16; i += 4) {
        MD5_STEP(I, a, b, c, d, x[(7 * i) & 15], kMD5Sine[48 + i], 6)
        MD5_STEP(I, d, a, b, c, x[(7 * i + 7) & 15], kMD5Sine[49 + i], 10)
        MD5_STEP(I, c, d, a, b, x[(7 * i + 14) & 15], kMD5Sine[50 + i], 15)
        MD5_STEP(I, b, c, d, a, x[(7 * i + 21) & 15], kMD5Sine[51 + i], 21)
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef MD5_STEP

// ---------------------------------------------------------------------------
// SHA-1

uint32_t LoadBE(const unsigned char* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

void SHA1ProcessBlock(SHA1Context* context) {
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) w[t] = LoadBE(context->block + 4 * t);
    for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = context->messageDigest[0], b = context->messageDigest[1], c = context->messageDigest[2],
             d = context->messageDigest[3], e = context->messageDigest[4];
    auto step = [&](uint32_t f, uint32_t k, uint32_t word) {
        const uint32_t temp = Rotl(a, 5) + f + e + word + k;
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = temp;
    };
    for (int t = 0; t < 20; ++t) step((b & c) | (~b & d), 0x5A827999, w[t]);
    for (int t = 20; t < 40; ++t) step(b ^ c ^ d, 0x6ED9EBA1, w[t]);
    for (int t = 40; t < 60; ++t) step((b & c) | (b & d) | (c & d), 0x8F1BBCDC, w[t]);
    for (int t = 60; t < 80; ++t) step(b ^ c ^ d, 0xCA62C1D6, w[t]);
    context->messageDigest[0] += a;
    context->messageDigest[1] += b;
    context->messageDigest[2] += c;
    context->messageDigest[3] += d;
    context->messageDigest[4] += e;
    context->blockIndex = 0;
}

void SHA1PadMessage(SHA1Context* context) {
    context->block[context->blockIndex++] = 0x80;
    if (context->blockIndex > 56) {
        std::memset(context->block + context->blockIndex, 0, static_cast<size_t>(64 - context->blockIndex));
        SHA1ProcessBlock(context);
    }
    std::memset(context->block + context->blockIndex, 0, static_cast<size_t>(56 - context->blockIndex));
    for (int i = 0; i < 4; ++i) {
        context->block[56 + i] = static_cast<uint8_t>(context->lengthHigh >> (24 - 8 * i));
        context->block[60 + i] = static_cast<uint8_t>(context->lengthLow >> (24 - 8 * i));
    }
    SHA1ProcessBlock(context);
}

} // namespace

void MD5Init(MD5_CTX* context) {
    context->count[0] = context->count[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    std::memset(context->buffer, 0, sizeof context->buffer);
    std::memset(context->digest, 0, sizeof context->digest);
}

void MD5Update(MD5_CTX* context, const unsigned char* bytes, unsigned int length) {
    if (length == 0) return;
    unsigned int index = (context->count[0] >> 3) & 63;
    const uint32_t bits = static_cast<uint32_t>(length) << 3;
    if ((context->count[0] += bits) < bits) ++context->count[1];
    context->count[1] += static_cast<uint32_t>(length) >> 29;

    unsigned int done = 0;
    if (index != 0) {
        const unsigned int part = 64 - index;
        if (length < part) {
            std::memcpy(context->buffer + index, bytes, length);
            return;
        }
        std::memcpy(context->buffer + index, bytes, part);
        MD5Transform(context->state, context->buffer);
        done = part;
    }
    for (; length - done >= 64; done += 64) MD5Transform(context->state, bytes + done);
    std::memcpy(context->buffer, bytes + done, length - done);
}

void MD5Final(MD5_CTX* context) {
    unsigned char bits[8];
    StoreLE(bits, context->count[0]);
    StoreLE(bits + 4, context->count[1]);
    const unsigned int index = (context->count[0] >> 3) & 63;
    const unsigned int padLength = index < 56 ? 56 - index : 120 - index;
    static const unsigned char kPadding[64] = {0x80};
    MD5Update(context, kPadding, padLength);
    MD5Update(context, bits, 8);
    for (int i = 0; i < 4; ++i) StoreLE(context->digest + 4 * i, context->state[i]);
}

void SHA1Reset(SHA1Context* context) {
    context->lengthLow = context->lengthHigh = 0;
    context->blockIndex = 0;
    context->messageDigest[0] = 0x67452301;
    context->messageDigest[1] = 0xEFCDAB89;
    context->messageDigest[2] = 0x98BADCFE;
    context->messageDigest[3] = 0x10325476;
    context->messageDigest[4] = 0xC3D2E1F0;
    std::memset(context->block, 0, sizeof context->block);
    context->computed = context->corrupted = 0;
}

void SHA1Input(SHA1Context* context, const unsigned char* bytes, unsigned int length) {
    if (length == 0) return;
    if (context->computed || context->corrupted) {
        context->corrupted = 1;
        return;
    }
    // The bit count grows by the whole piece at once; a carry out of the
    // high word means more than 2^64 bits.
    const uint64_t bits = uint64_t{length} << 3;
    const uint64_t low = uint64_t{context->lengthLow} + (bits & 0xFFFFFFFFu);
    const uint64_t high = uint64_t{context->lengthHigh} + (bits >> 32) + (low >> 32);
    if (high > 0xFFFFFFFFu) {
        context->corrupted = 1;
        return;
    }
    context->lengthLow = static_cast<uint32_t>(low);
    context->lengthHigh = static_cast<uint32_t>(high);
    while (length > 0) {
        const unsigned int room = 64 - static_cast<unsigned int>(context->blockIndex);
        const unsigned int piece = length < room ? length : room;
        std::memcpy(context->block + context->blockIndex, bytes, piece);
        context->blockIndex += static_cast<int32_t>(piece);
        bytes += piece;
        length -= piece;
        if (context->blockIndex == 64) SHA1ProcessBlock(context);
    }
}

int SHA1Result(SHA1Context* context) {
    if (context->corrupted) return 0;
    if (!context->computed) {
        SHA1PadMessage(context);
        std::memset(context->block, 0, sizeof context->block);
        context->lengthLow = context->lengthHigh = 0;
        context->computed = 1;
    }
    return 1;
}

void MD5_DigestText(const MD5_CTX* context, char out[33]) {
    for (int i = 0; i < 16; ++i) std::snprintf(out + 2 * i, 3, "%02x", context->digest[i]);
}

void SHA1_DigestText(const SHA1Context* context, char out[41]) {
    for (int i = 0; i < 5; ++i)
        std::snprintf(out + 8 * i, 9, "%08x", static_cast<unsigned int>(context->messageDigest[i]));
}
