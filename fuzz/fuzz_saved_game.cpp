// Loading a saved game from arbitrary bytes into a running writer-made game
// (two objects, a room with instance, tilemap and background layers, legacy
// tiles, a persistent room visited): never crashes or reads out of bounds; a
// refused save leaves the run exactly as it was (what it saves is
// unchanged); an accepted one saves bytes that load again to the same bytes.
//
// An input that begins with the format's version is loaded as it stands; any
// other input edits the game's own save (a length to cut it to, then pairs of
// offset and byte), so that the fuzzer starts deep inside valid saves.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/settings/run_globals.h"
#include "core/settings/run_state.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "engine/game_prepare.h"
#include "engine/room_transitions.h"
#include "engine/runtime.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "io/saved_games.h"
#include "model/datafile/game_file.h"
#include "object_chunk.h"
#include "platform/hook_install.h"
#include "room/room.h"
#include "room_chunk.h"
#include "world/builtins/saved_game_hooks.h"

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

std::vector<uint8_t> GameImage() {
    wad::GameDataWriter w;
    wad::HeaderFields header;
    header.roomOrder = {0, 1};
    wad::WriteHeader(w, header);
    wad::ObjectFields a;
    a.name = "obj_a";
    wad::ObjectFields b;
    b.name = "obj_b";
    wad::WriteObjects(w, {a, b}, header.version);
    wad::RoomFields main;
    main.flags = 0x00020000;
    main.instances = std::vector<wad::RoomInstanceFields>{{10, 10, 0, 100001}, {20, 20, 1, 100002}};
    main.tiles = std::vector<wad::RoomTileFields>{wad::RoomTileFields{}};
    wad::RoomLayerFields instances;
    instances.id = 1;
    instances.instances = {100001, 100002};
    wad::RoomLayerFields map;
    map.id = 2;
    map.type = 4;
    map.tileset = -1;
    map.mapWidth = 2;
    map.mapHeight = 2;
    map.cells = {1, 2, 3, 4};
    wad::RoomLayerFields back;
    back.id = 3;
    back.type = 1;
    main.layers = std::vector<wad::RoomLayerFields>{instances, map, back};
    wad::RoomFields kept;
    kept.persistent = 1;
    kept.instances = std::vector<wad::RoomInstanceFields>{{40, 40, 0, 100003}};
    wad::WriteRooms(w, {main, kept});
    return w.Build();
}

// The game started, the persistent room visited; its save.
std::vector<unsigned char> StartTheGame() {
    Platform_InstallHooks();
    static std::vector<uint8_t> image = GameImage(); // the loader takes the image by pointer and keeps it
    if (!GetResolution(image.data(), image.size()) || !LoadGameData(image.data(), image.size()) ||
        !PrepareGame())
        std::abort();
    INITIALIZE_Run_Global();
    Run_SetHeadlessExit([](int) {});
    StartGame();
    SwitchRoom(1);
    SwitchRoom(0);
    // The rooms go before the list that holds them is destroyed at exit.
    std::atexit([] { Run_EndGame(); });
    return Save();
}

std::vector<unsigned char> Edited(const std::vector<unsigned char>& save, const uint8_t* data, size_t size) {
    if (size >= 4 && data[0] == 0x53 && data[1] == 0x03 && data[2] == 0 && data[3] == 0)
        return std::vector<unsigned char>(data, data + size);
    std::vector<unsigned char> bytes = save;
    if (size >= 2) bytes.resize(bytes.size() - (data[0] | data[1] << 8) % (bytes.size() + 1));
    for (size_t i = 2; i + 2 < size && !bytes.empty(); i += 3)
        bytes[(data[i] | data[i + 1] << 8) % bytes.size()] = data[i + 2];
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<unsigned char> start = StartTheGame();
    // Every input starts from the same game.
    if (!Load(start) || Save() != start) std::abort();
    const int32_t newRoom = New_Room;
    if (!Load(Edited(start, data, size))) {
        // An error shown outside a window asks the run to stop (New_Room);
        // that is the error report's doing, not the load's.
        New_Room = newRoom;
        if (Save() != start) std::abort();
        return 0;
    }
    const std::vector<unsigned char> first = Save();
    if (!Load(first) || Save() != first) std::abort();
    return 0;
}
