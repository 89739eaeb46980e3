// Mixing: every audible source of the current context summed into one block
// of the device's output, and the sources advanced past it.
#pragma once

#include <atomic>
#include <cstdint>

struct ALbuffer;
struct ALsource;
struct ALCdevice_struct;

// The render thread's one call per block: mixes `frames` frames into `out`
// in the device's format, then moves each playing source past the block
// (following loops and queues, stopping sources that run out), both in one
// hold of the context's lock. A source started, stopped or refilled by
// another thread therefore falls before the block or after it, never between
// its mix and its advance (which would advance a source by a block it was
// never mixed into). Without a current context the block is silence and
// nothing moves; for an output format the mixer has no functions for, the
// block is silence and the sources still move.
void aluMixAndAdvance(ALCdevice_struct* device, void* out, int frames) noexcept;

// For tests: called between the mix and the advance of every block, on the
// render thread with the context's lock held; null for none.
using MixerHalvesHook = void (*)();
void Mixer_SetHalvesHook(MixerHalvesHook hook);

// What the render thread could not mix, counted instead of printed (nothing
// prints from the render thread): blocks for an output channel count without
// functions, and sources skipped for a sample size or channel count without
// one (the buffer entry points refuse such formats, so these stay 0).
struct MixerFaultCounts {
    std::atomic<uint64_t> outputChannels{0};
    std::atomic<uint64_t> sourceSampleBytes{0};
    std::atomic<uint64_t> sourceChannels{0};
};
extern MixerFaultCounts g_mixerFaults;

// One mixing function: adds `count` frames of `source`, read from its
// position in `buffer`, into `out` (interleaved in the output's channel
// count). It writes nothing but `out`.
using MixFunction = void (*)(float* out, int count, ALbuffer* buffer, ALsource* source,
                             ALCdevice_struct* device);
using MixFunctionTable = const MixFunction*;  // by source channel count, 9 entries
using MixTypeTable = const MixFunctionTable*; // by bytes per source sample, 8 entries
// By output channel count (9 entries): 1, 2 and 8 channels have functions.
extern const MixTypeTable g_destChannelFuncs[9];

// The fixed-point step through a buffer for one output frame (14 fraction
// bits) at the source's effective pitch.
uint32_t Mixer_Step(const ALbuffer& buffer, const ALsource& source, const ALCdevice_struct& device);
