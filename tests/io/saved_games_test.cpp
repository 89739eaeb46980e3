// Saved games on a writer-made game played mid-room: saved to a buffer and to
// a file and loaded back (layers, tilemaps, legacy tiles, a persistent room
// visited, virtual keys), save-load-save giving the same bytes; loads queued
// until the next step; truncated, damaged and wrong-version saves leaving the
// running game exactly as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/os/load_save.h"
#include "core/settings/run_globals.h"
#include "core/settings/run_state.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "core/values/code.h"
#include "core/values/variables.h"
#include "engine/game_prepare.h"
#include "engine/room_transitions.h"
#include "error_capture.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "io/saved_games.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "model/instances/instance.h"
#include "model/objects/object_type.h"
#include "object_chunk.h"
#include "platform/virtual_keys.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/room_table.h"
#include "room_chunk.h"
#include "runtime_fixture.h"
#include "temp_save_area.h"
#include "world/builtins/saved_game_hooks.h"

namespace {

constexpr int32_t kFirst = 100001;
constexpr int32_t kSecond = 100002;
constexpr int32_t kKept = 100003;

// Two objects; room 0 with an instance layer, a tilemap layer and a
// background layer; room 1, persistent, with one instance of its own.
wad::GameDataWriter GameData() {
    wad::GameDataWriter w;
    wad::HeaderFields header;
    header.roomOrder = {0, 1};
    wad::WriteHeader(w, header);
    wad::ObjectFields a;
    a.name = "obj_a";
    wad::ObjectFields b;
    b.name = "obj_b";
    b.depth = 5;
    wad::WriteObjects(w, {a, b}, header.version);

    wad::RoomFields main;
    main.name = "rm_main";
    main.flags = 0x00020000;
    main.instances = std::vector<wad::RoomInstanceFields>{{10, 10, 0, kFirst}, {20, 20, 1, kSecond}};
    wad::RoomLayerFields instances;
    instances.name = std::string("Instances");
    instances.id = 1;
    instances.type = 2;
    instances.instances = {kFirst, kSecond};
    wad::RoomLayerFields map;
    map.name = std::string("Map");
    map.id = 2;
    map.type = 4;
    map.depth = 100;
    map.tileset = -1;
    map.mapWidth = 3;
    map.mapHeight = 2;
    map.cells = {1, 2, 3, 4, 5, 6};
    wad::RoomLayerFields back;
    back.name = std::string("Back");
    back.id = 3;
    back.type = 1;
    back.depth = 200;
    main.layers = std::vector<wad::RoomLayerFields>{instances, map, back};
    wad::RoomFields kept;
    kept.name = "rm_kept";
    kept.persistent = 1;
    kept.instances = std::vector<wad::RoomInstanceFields>{{40, 40, 0, kKept}};
    wad::WriteRooms(w, {main, kept});
    return w;
}

std::vector<unsigned char> Bytes(int buffer) {
    IBuffer* b = GetIBuffer(buffer);
    return {b->Data(), b->Data() + b->Tell()};
}

class SavedGames : public RuntimeTest {
protected:
    void SetUp() override {
        Header_Reset();
        m_image = GameData().Build();
        ASSERT_TRUE(GetResolution(m_image.data(), m_image.size())) << GameData_LastError();
        ASSERT_TRUE(LoadGameData(m_image.data(), m_image.size())) << GameData_LastError();
        ASSERT_TRUE(PrepareGame());
        INITIALIZE_Run_Global();
        Run_SetHeadlessExit([](int) {});
        StartGame();
        // Visit the persistent room, then play on in the first one.
        SwitchRoom(1);
        SwitchRoom(0);
        ASSERT_NE(Run_Room, nullptr);
        PlayOn();
    }
    void TearDown() override {
        // The game ends as a run does, its Game End events with it.
        Run_EndGame();
        RuntimeTest::TearDown();
        // The set-up's game-wide values and headless exit, undone as made.
        FINALIZE_Run_Global();
        Run_SetHeadlessExit(nullptr);
    }

    // What a game does mid-room: score and captions, an instance moved, a
    // legacy tile and a dynamic layer with a sprite added, a virtual key.
    static void PlayOn() {
        Score = 1234;
        Lives = 3;
        Health = 62.5;
        CInstance::Find(kFirst)->SetPosition(77.0f, 88.0f);
        RTile tile;
        tile.x = 12.0f;
        tile.depth = 3.0f;
        Run_Room->AddTile(tile);
        CLayer* layer = CLayerManager::AddDynamicLayer(Run_Room, -50);
        CLayerSpriteElement* sprite = CLayerManager::GetNewSpriteElement();
        sprite->m_x = 5.0f;
        CLayerManager::AddNewElement(Run_Room, layer, sprite, true);
        VirtualKeys_CreateTable();
        SVirtualKeyDef* key = AllocateVirtualKey();
        *key = {1, key->index, 1, 2, 11, 12, 10, 10, 0, 0, 65, 0};
    }

    static std::vector<unsigned char> SaveNow() {
        const int buffer = CreateBuffer(16, eBuffer_Format_Grow, 1);
        EXPECT_TRUE(Command_SaveGame(buffer));
        std::vector<unsigned char> bytes = Bytes(buffer);
        FreeIBuffer(buffer);
        return bytes;
    }

    // Queues the bytes from a buffer of their own and applies them.
    static bool LoadNow(const std::vector<unsigned char>& bytes) {
        const int buffer = CreateBuffer(static_cast<int>(bytes.size()), eBuffer_Format_Grow, 1);
        if (!bytes.empty()) GetIBuffer(buffer)->Write(bytes.data(), 1, bytes.size());
        GetIBuffer(buffer)->Seek(eBuffer_Start, 0);
        EXPECT_TRUE(Command_LoadGame(buffer));
        const bool loaded = Check_LoadGameState();
        FreeIBuffer(buffer);
        return loaded;
    }

    std::vector<uint8_t> m_image;
};

TEST_F(SavedGames, BufferRoundTripRestoresTheGameAndSavesTheSameBytes) {
    const std::vector<unsigned char> saved = SaveNow();
    ASSERT_GT(saved.size(), 100u);
    int32_t version = 0;
    std::memcpy(&version, saved.data(), 4);
    EXPECT_EQ(version, 851);

    // Change everything the save holds, then load.
    Score = 0;
    CInstance::Find(kFirst)->SetPosition(0.0f, 0.0f);
    Run_Room->ClearTiles();
    FreeVirtualKey(0);
    SwitchRoom(1);
    ASSERT_EQ(Current_Room, 1);

    ASSERT_TRUE(LoadNow(saved));
    EXPECT_EQ(Current_Room, 0);
    ASSERT_EQ(Run_Room, Run_Room_At(0));
    EXPECT_EQ(Score, 1234);
    EXPECT_EQ(Lives, 3);
    EXPECT_EQ(Health, 62.5);
    CInstance* first = CInstance::Find(kFirst);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->i_x, 77.0f);
    EXPECT_NE(CInstance::Find(kSecond), nullptr);
    EXPECT_EQ(CInstance::Find(kKept), nullptr); // kept in its persistent room, off the table
    ASSERT_NE(Run_Room_At(1), nullptr);
    EXPECT_EQ(Run_Room_At(1)->m_activeCount, 1);
    EXPECT_EQ(Run_Room->TileCount(), 1);
    EXPECT_EQ(CLayerManager::GetNumLayersInRoom(Run_Room), 4);
    EXPECT_EQ(CLayerManager::GetLayerIDForInstance(Run_Room, kFirst), 1);
    EXPECT_EQ(Object_Data(0)->m_Instances.m_count, 1); // rejoined its object's list
    EXPECT_EQ(g_NumSoftwareKeys > 0 && g_pVirtualKeys[0].flags != 0, true);
    EXPECT_EQ(SaveNow(), saved);
}

TEST_F(SavedGames, FileRoundTripInTheSaveArea) {
    TempSaveArea area;
    const std::vector<unsigned char> before = SaveNow();
    ASSERT_TRUE(Command_SaveGame("slot1.sav"));
    ASSERT_TRUE(LoadSave::SaveFileExists("slot1.sav"));
    int length = 0;
    char* file = LoadSave::ReadSaveFile("slot1.sav", &length);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(file, file + length), before);
    ZQ_Free(file);

    Score = 5;
    ASSERT_TRUE(Command_LoadGame("slot1.sav"));
    EXPECT_EQ(Score, 5); // queued, not yet applied
    // A second file load in the same step is ignored.
    ErrorCapture errors;
    EXPECT_FALSE(Command_LoadGame("slot1.sav"));
    EXPECT_TRUE(Check_LoadGameState());
    EXPECT_EQ(Score, 1234);
    EXPECT_EQ(SaveNow(), before);
    EXPECT_FALSE(Check_LoadGameState());                                     // nothing queued any more
    EXPECT_EQ(BufferTable_Serial(0) == 0 || GetIBuffer(0) == nullptr, true); // the file's buffer is freed
    EXPECT_FALSE(Command_LoadGame("missing.sav"));
}

// Every truncation, a wrong version, counts beyond the bytes and a current
// room that is not saved: the load fails and the running game is unchanged.
TEST_F(SavedGames, DamagedSavesChangeNothing) {
    ErrorCapture errors;
    const std::vector<unsigned char> saved = SaveNow();
    Score = 99;
    const std::vector<unsigned char> running = SaveNow();
    const size_t step = saved.size() / 97 + 1;
    for (size_t cut = 0; cut < saved.size(); cut += step) {
        EXPECT_FALSE(LoadNow(std::vector<unsigned char>(saved.begin(), saved.begin() + cut))) << cut;
        const std::vector<unsigned char> now = SaveNow();
        size_t d = 0;
        while (d < now.size() && d < running.size() && now[d] == running[d]) ++d;
        ASSERT_EQ(now, running) << cut << " first difference at " << d << " of " << now.size();
    }
    std::vector<unsigned char> version = saved;
    version[0] = 0x52; // 850
    EXPECT_FALSE(LoadNow(version));
    EXPECT_EQ(Get_SaveGameVersion(), 850);
    std::vector<unsigned char> room = saved;
    room[8] = 7; // Current_Room 7 of two slots
    EXPECT_FALSE(LoadNow(room));
    EXPECT_EQ(SaveNow(), running);
}

// A script's buffer is queued by handle: deleting it cancels the load, and a
// later buffer replaces an earlier one without a warning.
TEST_F(SavedGames, ScriptBuffersAreQueuedByHandle) {
    const int buffer = CreateBuffer(16, eBuffer_Format_Grow, 1);
    ASSERT_TRUE(Command_SaveGame(buffer));
    GetIBuffer(buffer)->Seek(eBuffer_Start, 0);
    Score = 7;
    ASSERT_TRUE(Command_LoadGame(buffer));
    FreeIBuffer(buffer);
    EXPECT_FALSE(Check_LoadGameState());
    EXPECT_EQ(Score, 7);

    const int first = CreateBuffer(16, eBuffer_Format_Grow, 1);
    const int second = CreateBuffer(16, eBuffer_Format_Grow, 1);
    ASSERT_TRUE(Command_SaveGame(first));
    Score = 8;
    ASSERT_TRUE(Command_SaveGame(second));
    GetIBuffer(first)->Seek(eBuffer_Start, 0);
    GetIBuffer(second)->Seek(eBuffer_Start, 0);
    Score = 9;
    ASSERT_TRUE(Command_LoadGame(first));
    ASSERT_TRUE(Command_LoadGame(second));
    EXPECT_TRUE(Check_LoadGameState());
    EXPECT_EQ(Score, 8);
    EXPECT_NE(GetIBuffer(first), nullptr); // the script keeps its buffers
    EXPECT_NE(GetIBuffer(second), nullptr);
    EXPECT_FALSE(Command_LoadGame(12345));
}

} // namespace
