// The sync group's block mix: each track's decoded block added into the
// group's block, its gain ramping linearly over the block.
#pragma once

#include <cstdint>

// Adds `n` decoded samples to `mixed`, their gain ramping linearly from g0
// at the first sample towards g1, truncated toward zero and saturated to
// ±32767.
void SyncGroup_MixBlock(int16_t* mixed, const int16_t* decoded, int n, float g0, float g1);
