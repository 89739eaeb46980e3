// The sync group's block mix of 32 tracks into one block against a plain
// scalar loop over the same samples: each track's 8192 decoded samples
// multiplied by a constant gain, added and saturated to ±32767. The group's
// mix ramps the gain across the block and converts through the runtime's
// checked real-to-integer helper; the peer does neither, so the gap is the
// price of the ramp and the checked conversion. "samples_per_second" counts
// track samples mixed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/ogg_audio.h"
#include "audio/sync_mix.h"

namespace {

constexpr int kTracks = 32;
constexpr int kSamples = OGG_BLOCK_BYTES / 2;

// Decoded blocks of loud sines, so that the sum of 32 saturates often.
const std::vector<std::vector<int16_t>>& Tracks() {
    static const std::vector<std::vector<int16_t>> tracks = [] {
        std::vector<std::vector<int16_t>> t(kTracks, std::vector<int16_t>(kSamples));
        for (int k = 0; k < kTracks; ++k)
            for (int i = 0; i < kSamples; ++i)
                t[static_cast<size_t>(k)][static_cast<size_t>(i)] =
                    static_cast<int16_t>(20000 * std::sin(0.003 * (k + 1) * i));
        return t;
    }();
    return tracks;
}

void Report(benchmark::State& state) {
    state.counters["samples_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kTracks * kSamples, benchmark::Counter::kIsRate);
}

void BM_SyncGroupBlockMix(benchmark::State& state) {
    const auto& tracks = Tracks();
    std::vector<int16_t> mixed(kSamples);
    for (auto _ : state) {
        std::fill(mixed.begin(), mixed.end(), 0);
        for (int k = 0; k < kTracks; ++k)
            SyncGroup_MixBlock(mixed.data(), tracks[static_cast<size_t>(k)].data(), kSamples, 0.8f, 0.8f);
        benchmark::DoNotOptimize(mixed.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}

// The peer: one multiply, one add and a saturation per sample, nothing else.
void BM_ScalarMultiplyAddSaturate(benchmark::State& state) {
    const auto& tracks = Tracks();
    std::vector<int16_t> mixed(kSamples);
    for (auto _ : state) {
        std::fill(mixed.begin(), mixed.end(), 0);
        for (int k = 0; k < kTracks; ++k) {
            const int16_t* in = tracks[static_cast<size_t>(k)].data();
            for (int i = 0; i < kSamples; ++i) {
                const float v = static_cast<float>(in[i]) * 0.8f + static_cast<float>(mixed[i]);
                mixed[i] = static_cast<int16_t>(std::clamp(v, -32767.0f, 32767.0f));
            }
        }
        benchmark::DoNotOptimize(mixed.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}

} // namespace

BENCHMARK(BM_SyncGroupBlockMix);
BENCHMARK(BM_ScalarMultiplyAddSaturate);
