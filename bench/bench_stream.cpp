// The memory stream's zlib round trip (WriteCompressedStream, then
// ReadCompressedStream) of a 16 MiB block against zlib's own compress2 and
// uncompress on the same bytes at the same level. The stream works in 16 KiB
// chunks through the memory manager and grows its output by doubling; the
// peer works in one call into blocks sized up front. Most of the gap is that
// growth: each doubling takes a fresh zero-filled block (the stream's size is
// its capacity, so the bytes past the last write must read as zero).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/values/stream.h"

namespace {

constexpr int kBlock = 16 << 20;

// Text-like bytes: a small alphabet from a fixed generator, so both sides
// see the same data compressing about 2:1.
const std::vector<unsigned char>& Block() {
    static const std::vector<unsigned char> block = [] {
        std::vector<unsigned char> b(kBlock);
        uint32_t x = 2101988;
        for (auto& c : b) {
            x = x * 1664525u + 1013904223u;
            c = static_cast<unsigned char>("etaoin shrdlu,.\n"[(x >> 24) & 15]);
        }
        return b;
    }();
    return block;
}

void BM_StreamRoundTrip(benchmark::State& state) {
    MemoryManager::Init();
    dbg_csol = &g_dummyConsole; // the reader's progress lines
    const auto& block = Block();
    CStream source(kBlock);
    std::memcpy(source.GetMemory(), block.data(), block.size());
    int64_t packedSize = 0;
    for (auto _ : state) {
        CStream packed(0);
        packed.WriteCompressedStream(&source);
        packedSize = packed.GetPosition(); // the record; the block itself grows by doubling
        packed.SetPosition(0);
        CStream* back = packed.ReadCompressedStream();
        if (back == nullptr || back->GetSize() != kBlock) state.SkipWithError("round trip failed");
        delete back;
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBlock});
    state.counters["stored_bytes"] = static_cast<double>(packedSize);
}

void BM_ZlibRoundTrip(benchmark::State& state) {
    const auto& block = Block();
    std::vector<unsigned char> packed(compressBound(kBlock));
    std::vector<unsigned char> back(kBlock);
    uLongf packedSize = 0;
    for (auto _ : state) {
        packedSize = static_cast<uLongf>(packed.size());
        compress2(packed.data(), &packedSize, block.data(), kBlock, Z_DEFAULT_COMPRESSION);
        uLongf backSize = kBlock;
        if (uncompress(back.data(), &backSize, packed.data(), packedSize) != Z_OK || backSize != kBlock)
            state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBlock});
    state.counters["stored_bytes"] = static_cast<double>(packedSize);
}

} // namespace

BENCHMARK(BM_StreamRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibRoundTrip)->Unit(benchmark::kMillisecond);
