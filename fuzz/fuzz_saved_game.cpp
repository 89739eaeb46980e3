// Loading a saved game from arbitrary bytes: never crashes or reads out of
// bounds; a refused save leaves the run exactly as it was (what it saves is
// unchanged); an accepted one saves bytes that load again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/settings/run_state.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "engine/runtime.h"
#include "io/saved_games.h"
#include "platform/platform_hooks.h"
#include "world/builtins/game_builtin_hooks.h"

namespace {

std::vector<unsigned char> Save() {
    const int buffer = CreateBuffer(16, eBuffer_Format_Grow, 1);
    Command_SaveGame(buffer);
    IBuffer* b = GetIBuffer(buffer);
    std::vector<unsigned char> bytes(b->Data(), b->Data() + b->Tell());
    FreeIBuffer(buffer);
    return bytes;
}

bool Load(const std::vector<unsigned char>& bytes) {
    const int buffer = CreateBuffer(static_cast<int>(bytes.size()), eBuffer_Format_Grow, 1);
    if (!bytes.empty()) GetIBuffer(buffer)->Write(bytes.data(), 1, bytes.size());
    GetIBuffer(buffer)->Seek(eBuffer_Start, 0);
    Command_LoadGame(buffer);
    const bool loaded = Check_LoadGameState();
    FreeIBuffer(buffer);
    return loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        Platform_InstallHooks();
        return true;
    }();
    (void)installed;
    const std::vector<unsigned char> before = Save();
    const int32_t newRoom = New_Room;
    if (!Load(std::vector<unsigned char>(data, data + size))) {
        // An error shown outside a window asks the run to stop (New_Room);
        // that is the error report's doing, not the load's.
        New_Room = newRoom;
        if (Save() != before) std::abort();
        return 0;
    }
    const std::vector<unsigned char> first = Save();
    if (!Load(first) || Save() != first) std::abort();
    Runtime_ResetAll(RuntimeReset::Fresh);
    Platform_InstallHooks();
    return 0;
}
