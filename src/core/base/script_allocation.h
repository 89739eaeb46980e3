// The one bound on what a single built-in (or operator) may allocate at a
// script's request: an array's elements, a string's bytes, a buffer's bytes,
// a grid's or another data structure's cells. A data file's code is a
// program from elsewhere; without a bound one call could take gigabytes, or
// fill cells for minutes, before anything says why. Below the bound every
// built-in behaves as its description says; beyond it the request is refused
// before anything is allocated, with the built-in's error naming the size.
#pragma once

#include <cstdint>

// 256 MiB: sixteen million 16-byte values, or an 8192 x 8192 RGBA picture.
inline constexpr int64_t kScriptAllocationBytes = int64_t{256} << 20;

// True when `count` items of `itemBytes` each stay within the bound (a
// negative count asks for nothing).
inline bool ScriptAllocation_Fits(int64_t count, int64_t itemBytes) {
    return count <= 0 || itemBytes <= 0 || count <= kScriptAllocationBytes / itemBytes;
}

// Reports the refusal as the built-in's error, without stopping the script:
// "<builtin> : <what> of <count> is refused (<bytes> bytes; a built-in may
// allocate at most 268435456)". The error report names the script.
void ScriptAllocation_Refuse(const char* builtin, const char* what, int64_t count, int64_t itemBytes);
