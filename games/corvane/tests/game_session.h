// The game loaded and run in this process, as its tests (game_fixture.h)
// and its bytecode benchmark (games/corvane/bench) both run it: the load
// from one of its two data files into a fresh graphics device, the keys as
// the window presses them, the input record file, the live instances of an
// object and the teardown. Without gtest, which the benchmark does not link:
// each function says what failed and the caller decides how to stop.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/registries/function_table.h"
#include "core/settings/run_globals.h"
#include "core/values/code.h"
#include "core/values/variables.h"
#include "engine/game_prepare.h"
#include "engine/main_loop.h"
#include "engine/room_transitions.h"
#include "engine/startup.h"
#include "game/game_code.h"
#include "headless_gl.h"
#include "model/datafile/code_binding.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "model/instances/instance.h"
#include "model/objects/object_type.h"
#include "platform/gl_view.h"
#include "render/graphics_device.h"
#include "render/render_context.h"
#include "render/render_state.h"
#include "room/room.h"
#include "room/room_table.h"
#include "world/input/input_recording.h"
#include "world/input/input_state.h"

// Loads the game from `image` (the data file `path` read whole) and
// prepares it, not yet started: with the game's compiled record installed
// (`compiled`), or without it, so that every code entry runs through the
// interpreter as in corvane-runner, after the verifier has accepted them
// all. The device is made at the headless context's size. Returns "" or what
// failed; the image must outlive the game.
inline std::string GameSession_Load(const HeadlessGL& gl, std::vector<uint8_t>& image,
                                    const std::string& path, bool compiled) {
    // The device first: the pages become textures as they load. A test that
    // opened a window keeps the sizes its view recorded (the drawable and
    // the display's desktop mode), as the shell does: the headless
    // context's size stands in for them only without one.
    if (ZQGLView::Main() == nullptr) {
        g_DeviceWidth = g_DisplayWidth = gl.Width();
        g_DeviceHeight = g_DisplayHeight = gl.Height();
    }
    if (!GR_D3D_Init(nullptr, gl.Width(), gl.Height(), 0)) return "no graphics device";
    g_States.Flush();
    Header_Reset();
    if (!Init()) return "start-up failed";
    InitVTLFunctions();
    Code_LoadCompiledRecord(compiled ? InitLLVM : nullptr);
    g_fZQC = compiled;
    if (image.empty()) return "no " + path;
    if (!GetResolution(image.data(), image.size()) || !LoadGameData(image.data(), image.size()))
        return path + ": " + GameData_LastError();
    if (!compiled) {
        const std::string refused = Code_VerifyEntries();
        if (!refused.empty()) return path + ": " + refused;
    }
    if (!PrepareGame()) return "the game could not be prepared";
    INITIALIZE_Run_Global();
    Run_SetHeadlessExit([](int) {});
    return "";
}

// The input record file as the command line names it ("-playback" or
// "-record"), opened as the input start-up opens it; false when it could not
// be opened.
inline bool GameSession_OpenInputFile(const std::string& path, bool playback) {
    g_pIO_RecordFileName = static_cast<char*>(ZQ_Alloc(path.size() + 1));
    std::memcpy(g_pIO_RecordFileName, path.c_str(), path.size() + 1);
    (playback ? g_IO_Playback : g_IO_Record) = true;
    IO_Record_Open();
    return g_hIOFile != nullptr;
}
inline void GameSession_CloseInputFile() {
    IO_Record_Close();
    g_IO_Record = g_IO_Playback = false;
    if (g_pIO_RecordFileName != nullptr) ZQ_Free(g_pIO_RecordFileName);
    g_pIO_RecordFileName = nullptr;
}

// Keys through the platform copy of the input state, as the window sets it.
inline void GameSession_PressKey(int key) {
    g_mac_keysDown[key] = 1;
    g_mac_keysDownEdge[key] = 1;
    g_mac_curkey = g_mac_lastkey = key;
}
inline void GameSession_ReleaseKey(int key) {
    g_mac_keysDown[key] = 0;
    g_mac_keysUpEdge[key] = 1;
    g_mac_curkey = 0;
}
inline void GameSession_ReleaseAllKeys() {
    for (int key = 0; key < kIOKeyCount; ++key) g_mac_keysDown[key] = 0;
    g_mac_curkey = 0;
}

// The live instances of an object, in the room's order.
inline std::vector<CInstance*> GameSession_InstancesOf(int object) {
    std::vector<CInstance*> found;
    if (Run_Room == nullptr) return found;
    for (CInstance* i = Run_Room->m_pFirstActive; i != nullptr; i = i->m_pNext)
        if (!i->i_marked && i->m_pObject != nullptr && i->m_pObject->m_index == object) found.push_back(i);
    return found;
}

// Ends the game (when it was loaded) and undoes the load, down to the
// graphics context, leaving the runtime as a fresh one for the next load.
inline void GameSession_Close(bool loaded) {
    GameSession_CloseInputFile();
    GameSession_ReleaseAllKeys();
    if (loaded) Run_EndGame();
    New_Room = ROOM_NONE;
    Room_Free();
    Code_UnbindGameData();
    Object_Init();
    FINALIZE_Instance_Class();
    FINALIZE_Variable_Main();
    FINALIZE_Code_Function();
    FINALIZE_Run_Global();
    Quit();
    Code_LoadCompiledRecord(nullptr);
    Run_SetHeadlessExit(nullptr);
    RenderContext_Close();
}
