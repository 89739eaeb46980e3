// The key that hides the skeleton texts inside a game data file. The engine
// reads with it and our data-file writer (tools/lib) writes with it, so both
// take it from here.
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte of every section's key stream.
inline constexpr uint8_t kSkeletonTextSeed = 0x5B;

// Each byte n of a section is stored as plain + k(n), k(0) = the seed and
// k(n+1) = k(n) × (k(n) + 1), all modulo 256; every section starts at k(0).
inline void SkeletonText_Scramble(uint8_t* data, size_t length) {
    uint8_t key = kSkeletonTextSeed;
    for (size_t i = 0; i < length; ++i) {
        data[i] = static_cast<uint8_t>(data[i] + key);
        key = static_cast<uint8_t>(key * (key + 1));
    }
}

inline void SkeletonText_Descramble(uint8_t* data, size_t length) {
    uint8_t key = kSkeletonTextSeed;
    for (size_t i = 0; i < length; ++i) {
        data[i] = static_cast<uint8_t>(data[i] - key);
        key = static_cast<uint8_t>(key * (key + 1));
    }
}
