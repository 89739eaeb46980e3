// Reading the virtual keys' piece of a saved game from arbitrary bytes: never
// crashes or reads out of bounds; a refused piece leaves the table as it was;
// an accepted one keeps the count within the 128 slots, writes back to bytes
// that read back to the same piece, and then merges and draws without
// indexing past any input array.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/values/buffer.h"
#include "platform/input_capture.h"
#include "platform/virtual_keys.h"

namespace {

std::vector<unsigned char> Save() {
    Buffer_Standard buffer(0, eBuffer_Format_Grow, 1);
    VirtualKeys_WritePiece(&buffer);
    return std::vector<unsigned char>(buffer.Data(), buffer.Data() + buffer.Tell());
}

bool Load(std::vector<unsigned char>& bytes) {
    Buffer_Standard buffer(bytes.data(), static_cast<int>(bytes.size()), eBuffer_Format_Fixed, 1, false);
    return VirtualKeys_ReadPiece(&buffer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<unsigned char> input(data, data + size);
    VirtualKeys_Reset();
    VirtualKeys_CreateTable();
    SVirtualKeyDef* key = AllocateVirtualKey();
    *key = {kVirtualKeyActive, key->index, 0, 0, 10, 10, 10, 10, 0, 0, 65, 0};
    const std::vector<unsigned char> before = Save();
    if (!Load(input)) {
        if (Save() != before) std::abort();
        return 0;
    }
    if (g_NumSoftwareKeys < 0 || g_NumSoftwareKeys > kVirtualKeySlots) std::abort();
    std::vector<unsigned char> first = Save();
    if (!Load(first) || Save() != first) std::abort();
    // Every slot hit, then let go: the merge meets whatever codes were read.
    for (int step = 0; step < 2; ++step) {
        for (SInputEvent& e : g_InputEvents) e = {step == 0 ? 0x80000002u : 0u, 5, 5, {0, 0}};
        VirtualKeys_Process();
    }
    return 0;
}
