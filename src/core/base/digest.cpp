// MD5 and SHA-1, written from RFC 1321 and FIPS 180-1.
//
// Both keep a 64-byte block and a bit count: bytes are gathered into the
// block and each full block is run through the compression function; the
// finishing call pads with 0x80, zeros up to 56 bytes mod 64, and the bit
// count (MD5 little-endian, SHA-1 big-endian). MD5's words are little-endian,
// SHA-1's big-endian: the loads and stores below spell the byte order out,
// so the portable code is the same on any processor. SHA-1's blocks run on
// the x86 SHA instructions instead where the processor has them.
#include "core/base/digest.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#endif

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

// Eighty steps in four rounds of twenty, each step rotating the five words
// one place; the message schedule is kept as a ring of sixteen words
// (W[t] = (W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16]) <<< 1). The steps are
// unrolled five at a time, renaming the words instead of moving them.
#define SHA1_STEP(f, k, a, b, c, d, e, word)                                                                 \
    e += Rotl(a, 5) + f(b, c, d) + (k) + (word);                                                             \
    b = Rotl(b, 30);

constexpr uint32_t Choose(uint32_t b, uint32_t c, uint32_t d) {
    return d ^ (b & (c ^ d));
}
constexpr uint32_t Parity(uint32_t b, uint32_t c, uint32_t d) {
    return b ^ c ^ d;
}
constexpr uint32_t Majority(uint32_t b, uint32_t c, uint32_t d) {
    return (b & c) | (d & (b | c));
}

void SHA1BlockPortable(uint32_t state[5], const unsigned char* block) {
    uint32_t w[16];
    for (int t = 0; t < 16; ++t) w[t] = LoadBE(block + 4 * t);
    auto schedule = [&w](int t) {
        const uint32_t next = Rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
        w[t & 15] = next;
        return next;
    };
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    int t = 0;
    for (; t < 15; t += 5) {
        SHA1_STEP(Choose, 0x5A827999, a, b, c, d, e, w[t])
        SHA1_STEP(Choose, 0x5A827999, e, a, b, c, d, w[t + 1])
        SHA1_STEP(Choose, 0x5A827999, d, e, a, b, c, w[t + 2])
        SHA1_STEP(Choose, 0x5A827999, c, d, e, a, b, w[t + 3])
        SHA1_STEP(Choose, 0x5A827999, b, c, d, e, a, w[t + 4])
    }
    // Step 15 still reads the block; 16 to 19 begin the schedule.
    SHA1_STEP(Choose, 0x5A827999, a, b, c, d, e, w[15])
    SHA1_STEP(Choose, 0x5A827999, e, a, b, c, d, schedule(16))
    SHA1_STEP(Choose, 0x5A827999, d, e, a, b, c, schedule(17))
    SHA1_STEP(Choose, 0x5A827999, c, d, e, a, b, schedule(18))
    SHA1_STEP(Choose, 0x5A827999, b, c, d, e, a, schedule(19))
    for (t = 20; t < 40; t += 5) {
        SHA1_STEP(Parity, 0x6ED9EBA1, a, b, c, d, e, schedule(t))
        SHA1_STEP(Parity, 0x6ED9EBA1, e, a, b, c, d, schedule(t + 1))
        SHA1_STEP(Parity, 0x6ED9EBA1, d, e, a, b, c, schedule(t + 2))
        SHA1_STEP(Parity, 0x6ED9EBA1, c, d, e, a, b, schedule(t + 3))
        SHA1_STEP(Parity, 0x6ED9EBA1, b, c, d, e, a, schedule(t + 4))
    }
    for (; t < 60; t += 5) {
        SHA1_STEP(Majority, 0x8F1BBCDC, a, b, c, d, e, schedule(t))
        SHA1_STEP(Majority, 0x8F1BBCDC, e, a, b, c, d, schedule(t + 1))
        SHA1_STEP(Majority, 0x8F1BBCDC, d, e, a, b, c, schedule(t + 2))
        SHA1_STEP(Majority, 0x8F1BBCDC, c, d, e, a, b, schedule(t + 3))
        SHA1_STEP(Majority, 0x8F1BBCDC, b, c, d, e, a, schedule(t + 4))
    }
    for (; t < 80; t += 5) {
        SHA1_STEP(Parity, 0xCA62C1D6, a, b, c, d, e, schedule(t))
        SHA1_STEP(Parity, 0xCA62C1D6, e, a, b, c, d, schedule(t + 1))
        SHA1_STEP(Parity, 0xCA62C1D6, d, e, a, b, c, schedule(t + 2))
        SHA1_STEP(Parity, 0xCA62C1D6, c, d, e, a, b, schedule(t + 3))
        SHA1_STEP(Parity, 0xCA62C1D6, b, c, d, e, a, schedule(t + 4))
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

#undef SHA1_STEP

void SHA1BlocksPortable(uint32_t state[5], const unsigned char* blocks, size_t count) {
    for (size_t i = 0; i < count; ++i) SHA1BlockPortable(state, blocks + 64 * i);
}

#if defined(__x86_64__) || defined(__i386__)
#define ZQ_SHA1_PROCESSOR_INSTRUCTIONS 1

// The same blocks through the processor's SHA extensions. The state is held
// as ABCD in one register (A in the top lane) and E in the top lane of
// another; each sha1rnds4 does four steps of one round function, sha1nexte
// adds E (rotated) to the next four schedule words, and sha1msg1, an xor and
// sha1msg2 build schedule words t+16..t+19 from the four groups before them.
// The group macro below is step group g (steps 4g to 4g + 3) with its share
// of that schedule work; groups alternate E between two registers.
#define SHA1_GROUP(g, eUse, eSave)                                                                           \
    if ((g) > 0) eUse = _mm_sha1nexte_epu32(eUse, m[(g) % 4]);                                               \
    eSave = abcd;                                                                                            \
    if ((g) >= 3 && (g) <= 18) m[((g) + 1) % 4] = _mm_sha1msg2_epu32(m[((g) + 1) % 4], m[(g) % 4]);          \
    abcd = _mm_sha1rnds4_epu32(abcd, eUse, (g) / 5);                                                         \
    if ((g) >= 1 && (g) <= 16) m[((g) + 3) % 4] = _mm_sha1msg1_epu32(m[((g) + 3) % 4], m[(g) % 4]);          \
    if ((g) >= 2 && (g) <= 17) m[((g) + 2) % 4] = _mm_xor_si128(m[((g) + 2) % 4], m[(g) % 4]);

__attribute__((target("sha,sse4.1"))) void SHA1BlocksProcessor(uint32_t state[5], const unsigned char* blocks,
                                                               size_t count) {
    // Reverses the bytes of each 16-byte load: big-endian words, first word in the top lane.
    const __m128i reverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    __m128i e1;
    __m128i m[4];
    for (size_t i = 0; i < count; ++i, blocks += 64) {
        const __m128i abcdSaved = abcd;
        const __m128i eSaved = e0;
        for (int j = 0; j < 4; ++j)
            m[j] =
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * j)), reverse);
        e0 = _mm_add_epi32(e0, m[0]);
        SHA1_GROUP(0, e0, e1)
        SHA1_GROUP(1, e1, e0)
        SHA1_GROUP(2, e0, e1)
        SHA1_GROUP(3, e1, e0)
        SHA1_GROUP(4, e0, e1)
        SHA1_GROUP(5, e1, e0)
        SHA1_GROUP(6, e0, e1)
        SHA1_GROUP(7, e1, e0)
        SHA1_GROUP(8, e0, e1)
        SHA1_GROUP(9, e1, e0)
        SHA1_GROUP(10, e0, e1)
        SHA1_GROUP(11, e1, e0)
        SHA1_GROUP(12, e0, e1)
        SHA1_GROUP(13, e1, e0)
        SHA1_GROUP(14, e0, e1)
        SHA1_GROUP(15, e1, e0)
        SHA1_GROUP(16, e0, e1)
        SHA1_GROUP(17, e1, e0)
        SHA1_GROUP(18, e0, e1)
        SHA1_GROUP(19, e1, e0)
        e0 = _mm_sha1nexte_epu32(e0, eSaved);
        abcd = _mm_add_epi32(abcd, abcdSaved);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

#undef SHA1_GROUP

bool ProcessorHasSHA() {
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
    const bool ssse3 = (c & (1u << 9)) != 0, sse41 = (c & (1u << 19)) != 0;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    return ssse3 && sse41 && (b & (1u << 29)) != 0;
}
#else
bool ProcessorHasSHA() {
    return false;
}
#endif

using SHA1Blocks = void (*)(uint32_t state[5], const unsigned char* blocks, size_t count);

// The block function in use: chosen once from what the processor offers,
// replaced only by tests (SHA1_SetEngine).
std::atomic<SHA1Blocks>& SHA1Engine() {
#ifdef ZQ_SHA1_PROCESSOR_INSTRUCTIONS
    static std::atomic<SHA1Blocks> engine{ProcessorHasSHA() ? SHA1BlocksProcessor : SHA1BlocksPortable};
#else
    static std::atomic<SHA1Blocks> engine{SHA1BlocksPortable};
#endif
    return engine;
}

void SHA1ProcessBlock(SHA1Context* context) {
    SHA1Engine().load(std::memory_order_relaxed)(context->messageDigest, context->block, 1);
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
    const SHA1Blocks blocks = SHA1Engine().load(std::memory_order_relaxed);
    while (length > 0) {
        // Whole blocks go straight from the input.
        if (context->blockIndex == 0 && length >= 64) {
            const unsigned int count = length / 64;
            blocks(context->messageDigest, bytes, count);
            bytes += 64 * size_t{count};
            length -= 64 * count;
            continue;
        }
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

bool SHA1_EngineAvailable(eSHA1_Engine engine) {
    return engine == eSHA1_Portable || (engine == eSHA1_ProcessorInstructions && ProcessorHasSHA());
}

bool SHA1_SetEngine(eSHA1_Engine engine) {
    if (!SHA1_EngineAvailable(engine)) return false;
#ifdef ZQ_SHA1_PROCESSOR_INSTRUCTIONS
    if (engine == eSHA1_ProcessorInstructions) {
        SHA1Engine().store(SHA1BlocksProcessor);
        return true;
    }
#endif
    SHA1Engine().store(SHA1BlocksPortable);
    return true;
}

eSHA1_Engine SHA1_CurrentEngine() {
    return SHA1Engine().load() == SHA1BlocksPortable ? eSHA1_Portable : eSHA1_ProcessorInstructions;
}

void SHA1_DigestText(const SHA1Context* context, char out[41]) {
    for (int i = 0; i < 5; ++i)
        std::snprintf(out + 8 * i, 9, "%08x", static_cast<unsigned int>(context->messageDigest[i]));
}
