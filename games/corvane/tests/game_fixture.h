// The game itself, loaded in-process from the data file the build writes
// (assets/game.ios beside the corvane executable) with the game's real
// binding record (by game_session.h, as the game's benchmark loads it),
// started headless (no drawing) and stepped one step at a time; keys are pressed and released through the
// platform copy of the input state, as the window would. Graphics are open on Mesa's software renderer
// (headless EGL): the pile samples its picture through a surface, which a game without graphics refuses with
// an error that ends the game.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/base/random.h"
#include "core/registries/function_table.h"
#include "core/settings/run_globals.h"
#include "core/settings/run_state.h"
#include "core/values/code.h"
#include "core/values/rvalue.h"
#include "core/values/variables.h"
#include "engine/game_prepare.h"
#include "engine/main_loop.h"
#include "engine/room_transitions.h"
#include "engine/startup.h"
#include "game/game_code.h"
#include "game_session.h"
#include "gl_driver.h"
#include "headless_gl.h"
#include "model/datafile/code_binding.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "model/instances/instance.h"
#include "model/objects/object_type.h"
#include "platform/gl_view.h"
#include "render/gl_api.h"
#include "render/gl_layer.h"
#include "render/graphics_device.h"
#include "render/render_context.h"
#include "render/render_state.h"
#include "render/surface.h"
#include "render/texture.h"
#include "render/texture_table.h"
#include "room/room.h"
#include "room/room_table.h"
#include "world/input/input_recording.h"
#include "world/input/input_state.h"

// The game's tests open SDL GL windows: the driver stays loaded throughout.
inline const bool g_GameTestsKeepGLDriver = KeepGLDriverLoaded();

// The built data file.
inline std::string GameDataPath() {
    std::string exe = CORVANE_BINARY;
    return exe.substr(0, exe.rfind('/')) + "/assets/game.ios";
}

// The same game with its code as bytecode, built beside it.
inline std::string GameBytecodePath() {
    std::string exe = CORVANE_BINARY;
    return exe.substr(0, exe.rfind('/')) + "/assets/game-bytecode.ios";
}

inline std::vector<uint8_t> ReadGameData() {
    std::ifstream in(GameDataPath(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `randomize` rebound by FixRandomize: seeds the generator with this.
inline uint32_t g_GameTestSeed = 1;
inline bool g_GameTestSeedFixed = false;
inline BUILTIN(F_GameTest_FixedRandomize) {
    InitRandom(g_GameTestSeed);
    result = RValue_Real(0);
}

class GameRun : public ::testing::Test {
protected:
    static constexpr int kWidth = 640, kHeight = 360;

    GameRun() = default;
    // A default framebuffer (the headless stand-in for the window's
    // drawable) of another size than the design area's.
    GameRun(int width, int height) : m_gl{width, height} {}

    void SetUp() override {
        ASSERT_TRUE(m_gl.Ok()) << m_gl.Error();
        m_image = ReadGameData();
        const std::string failed = GameSession_Load(m_gl, m_image, GameDataPath(), true);
        ASSERT_EQ(failed, "");
        Draw_Automatic = false;
        m_loaded = true;
        g_GameTestSeedFixed = false;
    }
    void TearDown() override {
        Draw_Automatic = true;
        GameSession_Close(m_loaded);
    }

    // Makes `randomize` (the controller's, at the game room's start) seed
    // the generator with `seed`, so that a run repeats. A game started by
    // StartIn without it has seed 1: the clock's seed would make each run
    // another game.
    static void FixRandomize(uint32_t seed) {
        g_GameTestSeed = seed;
        g_GameTestSeedFixed = true;
        int id = -1;
        if (!Code_Function_Find("game_test_randomize", &id)) {
            Function_Add("game_test_randomize", F_GameTest_FixedRandomize, 0, false);
            ASSERT_TRUE(Code_Function_Find("game_test_randomize", &id));
        }
        g_GameFuncRecords[FN_randomize].id = id;
    }

    // Starts the game in `room` (0 the title, 2 the game room).
    void StartIn(int room) {
        if (!g_GameTestSeedFixed) FixRandomize(1);
        StartGame();
        if (room != Current_Room) SwitchRoom(room);
        ASSERT_EQ(Current_Room, room);
    }
    // One step and the room change it asked for.
    void Step(int steps = 1) {
        for (int i = 0; i < steps; ++i) SingleStep();
    }

    // The input record file as the command line names it ("-playback" or
    // "-record"), opened as the input start-up opens it.
    static void OpenInputFile(const std::string& path, bool playback) {
        ASSERT_TRUE(GameSession_OpenInputFile(path, playback)) << path;
    }
    static void CloseInputFile() { GameSession_CloseInputFile(); }

    static void PressKey(int key) { GameSession_PressKey(key); }
    static void ReleaseKey(int key) { GameSession_ReleaseKey(key); }
    static void ReleaseAllKeys() { GameSession_ReleaseAllKeys(); }

    // The live instances of an object, in the room's order.
    static std::vector<CInstance*> InstancesOf(int object) { return GameSession_InstancesOf(object); }
    static CInstance* The(int object) {
        std::vector<CInstance*> found = InstancesOf(object);
        return found.empty() ? nullptr : found.front();
    }
    static double Slot(CInstance* instance, int slot) { return REAL_RValue(&Game_Slot(instance, slot)); }
    static int Alarm(CInstance* instance, int alarm) { return instance->GetTimer(alarm); }

    HeadlessGL m_gl{kWidth, kHeight};
    std::vector<uint8_t> m_image;
    bool m_loaded = false;
};
