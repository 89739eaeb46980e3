// MD5 (RFC 1321) and SHA-1 (FIPS 180-1) in incremental form: a context is
// initialised, fed bytes in any number of pieces, and finished. The buffer
// digests, the string and file digest built-ins and the secure map files'
// device tag use them; scripts see each digest as lowercase hexadecimal text.
#pragma once

#include <cstdint>

struct MD5_CTX {
    uint32_t count[2];        // message length in bits, low word first
    uint32_t state[4];        // A, B, C, D
    unsigned char buffer[64]; // the block being filled
    unsigned char digest[16]; // filled by MD5Final
};

void MD5Init(MD5_CTX* context);
// Feeds bytes; each 64-byte block is transformed as it completes.
void MD5Update(MD5_CTX* context, const unsigned char* bytes, unsigned int length);
// Pads (0x80, zeros to 56 mod 64, the 64-bit little-endian bit count) and
// stores the state as the 16-byte digest, each word little-endian.
void MD5Final(MD5_CTX* context);

struct SHA1Context {
    uint32_t messageDigest[5]; // H0 to H4: the digest once computed
    uint32_t lengthLow;        // message length in bits
    uint32_t lengthHigh;
    int32_t blockIndex; // bytes in the current block
    uint8_t block[64];
    int32_t computed;  // the last block has been padded and processed
    int32_t corrupted; // input after the result, or a length beyond 64 bits
};

void SHA1Reset(SHA1Context* context);
// Feeds bytes. Input after SHA1Result, or into a corrupted context, marks it
// corrupted and is ignored; so is a message longer than 2^64 bits.
void SHA1Input(SHA1Context* context, const unsigned char* bytes, unsigned int length);
// Pads and processes the last block (once) and returns 1; 0 for a corrupted
// context. The digest is then H0 to H4.
int SHA1Result(SHA1Context* context);

// SHA-1's block function runs on the processor's SHA instructions where it
// has them (x86 SHA extensions, checked once at first use), else on portable
// code; both give the same digests. Tests choose each in turn: SetEngine
// returns false, changing nothing, for an engine this processor lacks. Both
// keep the same state, so a change between two inputs of a context is safe.
enum eSHA1_Engine : int32_t {
    eSHA1_Portable = 0,
    eSHA1_ProcessorInstructions = 1,
};
bool SHA1_EngineAvailable(eSHA1_Engine engine);
bool SHA1_SetEngine(eSHA1_Engine engine);
eSHA1_Engine SHA1_CurrentEngine();

// The digests as scripts see them: MD5's 16 bytes in order, two lowercase
// digits each (32 characters); SHA-1's five words in order, eight digits
// each, most significant first (40 characters). Each writes a terminating
// zero after the digits.
void MD5_DigestText(const MD5_CTX* context, char out[33]);
void SHA1_DigestText(const SHA1Context* context, char out[41]);
