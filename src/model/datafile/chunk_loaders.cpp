// The chunk-loader registry: a short list of tags searched in order (a data
// file has a few dozen chunks, and a loader is looked up once per chunk),
// and one reset per table slot.
#include "model/datafile/chunk_loaders.h"

#include <array>
#include <vector>

namespace {

struct Registration {
    uint32_t tag;
    ChunkLoader loader;
};

std::vector<Registration> g_loaders;
std::array<TableReset, static_cast<size_t>(TableResetSlot::Count)> g_resets{};

} // namespace

void GameData_RegisterChunkLoader(uint32_t tag, ChunkLoader loader) {
    for (Registration& r : g_loaders)
        if (r.tag == tag) {
            r.loader = loader;
            return;
        }
    g_loaders.push_back({tag, loader});
}

void GameData_RegisterTableReset(TableResetSlot slot, TableReset reset) {
    const auto i = static_cast<size_t>(slot);
    if (i < g_resets.size()) g_resets[i] = reset;
}

void GameData_ClearChunkLoaders() {
    g_loaders.clear();
    g_resets.fill(nullptr);
}

ChunkLoader GameData_ChunkLoader(uint32_t tag) {
    for (const Registration& r : g_loaders)
        if (r.tag == tag) return r.loader;
    return nullptr;
}

void GameData_ResetTable(TableResetSlot slot) {
    const auto i = static_cast<size_t>(slot);
    if (i < g_resets.size() && g_resets[i] != nullptr) g_resets[i]();
}
