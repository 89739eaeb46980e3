// Arbitrary bytes as the debug-information file beside a data file: the load
// walks its chunks and keeps only the tables it could check, every answer of
// the three lookups then stays inside the file, and the line lookups read
// each entry's text safely at any offset.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "vm/bytecode.h"
#include "world/run/debug_info.h"

namespace {

bool SetUpOnce() {
    g_fHeadless = true;
    return true;
}

// The line number (with its marker's name) and the line's text at one
// source offset of an entry's text, as an error report asks them.
size_t AskLine(int32_t sourceOffset, const char* text) {
    const VMDebugInfo pair{0, sourceOffset};
    char* name = nullptr;
    size_t total = static_cast<size_t>(VM::DebugLineNumber(&pair, text, &name));
    if (name != nullptr) total += std::strlen(name);
    ZQ_Free(name);
    return total + std::strlen(VM::DebugLine(&pair, text));
}

// Each entry's text asked at its line table's source offsets (the first
// 64 pairs), which may lie anywhere, and at offsets inside and past it.
size_t AskLines(const uint32_t* words, int count, const char* text) {
    size_t total = 0;
    for (int w = 0; w + 1 < count && w < 128; w += 2) {
        int32_t sourceOffset = 0;
        std::memcpy(&sourceOffset, &words[w + 1], 4);
        total += AskLine(sourceOffset, text);
    }
    const int32_t length = text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0;
    const int32_t offsets[] = {-1, 0, 1, length / 2, length - 1, length, length + 1, INT32_MAX};
    for (int32_t offset : offsets) total += AskLine(offset, text);
    return total;
}

size_t TouchAll() {
    size_t total = 0;
    const int most = g_DebugInfoCount > g_DebugInstNameCount ? g_DebugInfoCount : g_DebugInstNameCount;
    const int entries = (most > g_DebugScriptCount ? most : g_DebugScriptCount) + 2;
    for (int i = -1; i < entries && i < 4096; ++i) {
        int count = 0;
        const uint32_t* words = DebugInfo_Words(i, &count);
        if (words != nullptr)
            for (int w = 0; w < count; ++w) total += words[w];
        if (const char* name = DebugInfo_InstanceName(i)) total += std::strlen(name);
        const char* text = DebugInfo_ScriptText(i);
        if (text != nullptr) total += std::strlen(text);
        if (words != nullptr || text != nullptr) total += AskLines(words, words != nullptr ? count : 0, text);
    }
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = SetUpOnce();
    (void)ready;
    // The load takes the block over, as it does the file read from disk.
    auto* block = static_cast<uint8_t*>(ZQ_AllocNoClear(size == 0 ? 1 : size));
    if (size != 0) std::memcpy(block, data, size);
    LoadDebugInfo(block, static_cast<unsigned>(size));
    volatile size_t sink = TouchAll();
    (void)sink;
    DebugInfo_Free();
    return 0;
}
