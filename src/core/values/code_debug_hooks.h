// What a code entry (core/values/code.h) asks of the debug-information file
// read beside the data file (world/run/debug_info.h, above core): a code
// index's line table and source text. Filled by the file's reader
// (DebugInfo_InstallCodeDebugHooks); unset, no code has debug information.
#pragma once

#include <cstdint>

struct CodeDebugHooks {
    // The words of code entry `codeIndex`'s line table (pairs of code offset
    // and source offset) and their count, or null when it has none.
    const uint32_t* (*lineWords)(int codeIndex, int* count);
    // The entry's source text, or null when it has none.
    const char* (*scriptText)(int codeIndex);
};
extern CodeDebugHooks g_codeDebugHooks;
