// Buffers side by side with what they stand for: typed u32 writes and reads
// against plain little-endian stores and loads into an array, Fill against
// memset (u8) and a store loop (u32 at alignment 4), Copy against memcpy of
// the same bytes; and MD5, SHA-1 and Base64 against OpenSSL's on the same
// 1 MiB. Each pair processes the same bytes, so the bytes/second columns
// compare directly.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/base/base64.h"
#include "core/base/digest.h"
#include "core/base/memory_manager.h"
#include "core/values/buffer.h"

namespace {

// Every row works on this many bytes, 1 MiB, and reports that figure through SetBytesProcessed, so
// rows that need different numbers of calls to cover it still compare in bytes per second.
constexpr int kBytes = 1 << 20;

// Builds the shared input once, on the first call, and returns the same vector after that. A
// function-local static is initialised only once, and its contents depend only on the seed, so
// every row and every run sees identical bytes.
const std::vector<unsigned char>& Block() {
    static const std::vector<unsigned char> block = [] {
        std::vector<unsigned char> b(kBytes);
        uint32_t x = 2101988;
        for (auto& c : b) {
            // This is a 32-bit linear congruential step; unsigned arithmetic wraps modulo 2^32.
            // The top byte is kept because the low bits of such a generator repeat with short
            // periods.
            x = x * 1664525u + 1013904223u;
            c = static_cast<unsigned char>(x >> 24);
        }
        return b;
    }();
    return block;
}

// ---------------------------------------------------------------------------
// Typed writes and reads

void BM_BufferWriteU32(benchmark::State& state) {
    // Each buffer row calls this before constructing a Buffer_Standard; the plain peers use
    // std::vector and do not call it.
    MemoryManager::Init();
    // Fixed format at alignment 4. kBytes / 4 = 262,144 u32 writes of four bytes each fill it
    // exactly.
    Buffer_Standard b(kBytes, eBuffer_Format_Fixed, 4);
    // One value is reused for every write and the loop only overwrites its real, so no value is
    // built per element.
    RValue v = RValue_Real(0);
    for (auto _ : state) {
        // Rewinds to the start each iteration, so every pass writes the same 262,144 values from
        // offset 0.
        b.Seek(eBuffer_Start, 0);
        for (int i = 0; i < kBytes / 4; ++i) {
            v.val = i;
            b.Write(eBuffer_U32, &v);
        }
        benchmark::DoNotOptimize(b.Data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBytes});
}

void BM_PlainStoreU32(benchmark::State& state) {
    std::vector<unsigned char> out(kBytes);
    for (auto _ : state) {
        for (int i = 0; i < kBytes / 4; ++i) {
            // Goes through double and back to mirror the buffer row, where i is stored as a real
            // before it is written as a u32.
            const auto n = static_cast<uint32_t>(static_cast<double>(i));
            // A four-byte memcpy is the portable way to store a u32 at any address; it writes in
            // host byte order.
            std::memcpy(out.data() + 4 * i, &n, 4);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBytes});
}

void BM_BufferReadU32(benchmark::State& state) {
    MemoryManager::Init();
    Buffer_Standard b(kBytes, eBuffer_Format_Fixed, 4);
    // Loaded with the shared block, so the reads see the same bytes as BM_PlainLoadU32.
    std::memcpy(b.Data(), Block().data(), kBytes);
    RValue v = RValue_Undefined();
    for (auto _ : state) {
        // Rewound each iteration, so every pass reads the same 262,144 values from the start.
        b.Seek(eBuffer_Start, 0);
        int64_t sum = 0;
        for (int i = 0; i < kBytes / 4; ++i) {
            b.Read(eBuffer_U32, &v);
            sum += v.v64;
        }
        // Consuming the sum keeps the reads from being discarded as dead code.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBytes});
}

void BM_PlainLoadU32(benchmark::State& state) {
    const auto& block = Block();
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i = 0; i < kBytes / 4; ++i) {
            uint32_t n;
            std::memcpy(&n, block.data() + 4 * i, 4);
            // Forces each loaded value to be materialised, so this loop performs one load per
            // element, like the Read loop above, and is not folded into a single vector sum.
            benchmark::DoNotOptimize(n);
            sum += n;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBytes});
}

// ---------------------------------------------------------------------------
// Fill and Copy

void BM_BufferFillU8(benchmark::State& state) {
    MemoryManager::Init();
    Buffer_Standard b(kBytes, eBuffer_Format_Fixed, 1);
    // Byte value 7, the same value BM_Memset writes.
    RValue v = RValue_Real(7);
    for (auto _ : state) {
        // Fills the whole buffer with one u8 pattern. The u32 row below passes the same arguments;
        // only the type and the buffer's alignment differ.
        b.Fill(0, -1, eBuffer_U8, &v, -1, true);
        benchmark::DoNotOptimize(b.Data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBytes});
}

void BM_Memset(benchmark::State& state) {
    std::vector<unsigned char> out(kBytes);
    for (auto _ : state) {
        std::memset(out.data(), 7, kBytes);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBytes});
}

void BM_BufferFillU32(benchmark::State& state) {
    MemoryManager::Init();
    Buffer_Standard b(kBytes, eBuffer_Format_Fixed, 4);
    // The four bytes of this value all differ, so no single-byte memset can produce this pattern.
    // BM_StoreLoopU32 stores the same value.
    RValue v = RValue_Real(0x01020304);
    for (auto _ : state) {
        b.Fill(0, -1, eBuffer_U32, &v, -1, true);
        benchmark::DoNotOptimize(b.Data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBytes});
}

void BM_StoreLoopU32(benchmark::State& state) {
    // kBytes / 4 = 262,144 u32 elements, the same 1 MiB that the u32 fill writes.
    std::vector<uint32_t> out(kBytes / 4);
    for (auto _ : state) {
        for (uint32_t& n : out) n = 0x01020304;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBytes});
}

void BM_BufferCopy(benchmark::State& state) {
    MemoryManager::Init();
    // Both buffers use alignment 1, and the source holds the shared block, which matches
    // BM_Memcpy's byte copy.
    Buffer_Standard source(kBytes, eBuffer_Format_Fixed, 1);
    std::memcpy(source.Data(), Block().data(), kBytes);
    Buffer_Standard dest(kBytes, eBuffer_Format_Fixed, 1);
    for (auto _ : state) {
        // Copies the source into dest at offset 0; dest is the same size, so all 1 MiB fits.
        source.Copy(0, -1, &dest, 0);
        benchmark::DoNotOptimize(dest.Data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBytes});
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<unsigned char> out(kBytes);
    for (auto _ : state) {
        // Reads from the shared block, as the buffer Copy row does.
        std::memcpy(out.data(), Block().data(), kBytes);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBytes});
}

// ---------------------------------------------------------------------------
// Digests and Base64

void BM_MD5(benchmark::State& state) {
    for (auto _ : state) {
        // The context is declared inside the loop, so every iteration hashes from a fresh state,
        // as EVP_Digest does in its row.
        MD5_CTX context;
        MD5Init(&context);
        MD5Update(&context, Block().data(), kBytes);
        MD5Final(&context);
        benchmark::DoNotOptimize(context.digest);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBytes});
}

void BM_OpenSSL_MD5(benchmark::State& state) {
    // EVP_MAX_MD_SIZE holds any digest OpenSSL offers; length receives the actual size, 16 bytes
    // for MD5 and 20 for SHA-1.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        // One call does the init, update and final over the whole block; the null engine argument
        // selects the default implementation.
        EVP_Digest(Block().data(), kBytes, digest, &length, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBytes});
}

void BM_SHA1(benchmark::State& state) {
    for (auto _ : state) {
        SHA1Context context;
        SHA1Reset(&context);
        SHA1Input(&context, Block().data(), kBytes);
        SHA1Result(&context);
        benchmark::DoNotOptimize(context.messageDigest);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBytes});
}

void BM_OpenSSL_SHA1(benchmark::State& state) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_Digest(Block().data(), kBytes, digest, &length, EVP_sha1(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBytes});
}

void BM_Base64Encode(benchmark::State& state) {
    // Sized for the encoded text plus a terminator. 1,048,576 bytes are 349,525 full groups of
    // three plus one leftover byte, so padded Base64 is 349,526 × 4 = 1,398,104 characters.
    std::vector<char> out(Base64_EncodedLength(kBytes) + 1);
    for (auto _ : state) {
        base64_encode(reinterpret_cast<const char*>(Block().data()), kBytes, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBytes});
}

void BM_OpenSSL_Base64Encode(benchmark::State& state) {
    std::vector<unsigned char> out(Base64_EncodedLength(kBytes) + 1);
    for (auto _ : state) {
        // EVP_EncodeBlock writes padded output followed by a NUL, which uses the extra byte.
        EVP_EncodeBlock(out.data(), Block().data(), kBytes);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBytes});
}

// Encodes the block once with the project's encoder and shares the text with both decode rows, so
// only decoding is timed.
const std::vector<char>& Encoded() {
    static const std::vector<char> text = [] {
        std::vector<char> t(Base64_EncodedLength(kBytes) + 1);
        base64_encode(reinterpret_cast<const char*>(Block().data()), kBytes, t.data());
        return t;
    }();
    return text;
}

// Bytes processed are the decoded bytes on both sides.
void BM_Base64Decode(benchmark::State& state) {
    std::vector<char> out(kBytes + 1);
    for (auto _ : state) {
        const size_t n = base64_decode(Encoded().data(), kBytes + 1, out.data(), false);
        // A wrong length marks the row as failed, so no rate is reported for incomplete work.
        if (n != kBytes) state.SkipWithError("short decode");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBytes});
}

void BM_OpenSSL_Base64Decode(benchmark::State& state) {
    // EVP_DecodeBlock writes three bytes for every four characters, padding included. 1,398,104 /
    // 4 × 3 = 1,048,578, which is two more than kBytes, so the output needs the extra room.
    std::vector<unsigned char> out(kBytes + 3);
    // Leaves out the terminator slot that Encoded() reserves, so only the Base64 characters are
    // passed.
    const int length = static_cast<int>(Encoded().size() - 1);
    for (auto _ : state) {
        // Compared with < rather than != because the count includes the zero bytes decoded from
        // padding: 1,048,578 here.
        if (EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(Encoded().data()), length) <
            kBytes)
            state.SkipWithError("short decode");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBytes});
}

} // namespace

// Registered in pairs, each project row just before its peer, so the report lists them side by
// side.
BENCHMARK(BM_BufferWriteU32);
BENCHMARK(BM_PlainStoreU32);
BENCHMARK(BM_BufferReadU32);
BENCHMARK(BM_PlainLoadU32);
BENCHMARK(BM_BufferFillU8);
BENCHMARK(BM_Memset);
BENCHMARK(BM_BufferFillU32);
BENCHMARK(BM_StoreLoopU32);
BENCHMARK(BM_BufferCopy);
BENCHMARK(BM_Memcpy);
BENCHMARK(BM_MD5);
BENCHMARK(BM_OpenSSL_MD5);
BENCHMARK(BM_SHA1);
BENCHMARK(BM_OpenSSL_SHA1);
BENCHMARK(BM_Base64Encode);
BENCHMARK(BM_OpenSSL_Base64Encode);
BENCHMARK(BM_Base64Decode);
BENCHMARK(BM_OpenSSL_Base64Decode);
