// What reading the data file hands on to modules above it: the settings the
// header and options carry, and the files beside the data file. One table
// per owner, each filled at start-up by its owner; unset, nothing is handed
// on, as in a game without that module.
#pragma once

#include <cstdint>

class ImageReader;

// The room module's (Room_InstallRoomLoadHooks): the header's instance and
// tile id counters and room order, and the cameras' reset before a file of
// the newer generation is read.
struct RoomLoadHooks {
    void (*setMaxId)(int id) = nullptr;
    void (*setMaxTileId)(int id) = nullptr;
    void (*loadOrder)(ImageReader& header, int version) = nullptr;
    void (*resetCameras)() = nullptr;
};
extern RoomLoadHooks g_roomLoadHooks;

// The engine's (Engine_InstallGameFileHooks): "options.ini" beside the data
// file, the debug-information file, and the built-in registration the header
// triggers once it has said which function classes the game uses.
struct StartupLoadHooks {
    void (*loadGameIni)(const char* path) = nullptr;
    void (*loadDebugInfo)(const char* path) = nullptr;
    void (*initVTLFunctions)() = nullptr;
};
extern StartupLoadHooks g_startupLoadHooks;

// The script runtime's (VM_InstallScriptRuntimeHooks), for games that
// collect their own garbage: unset, there is nothing to prepare.
struct ScriptRuntimeHooks {
    void (*initRuntime)() = nullptr;
    void (*setupResources)() = nullptr;
};
extern ScriptRuntimeHooks g_scriptRuntimeHooks;

// The renderer's (Frame_InstallOptionHooks): the window colour the options
// give, drawn outside the views.
struct OptionHooks {
    void (*setWindowColour)(uint32_t colour) = nullptr;
};
extern OptionHooks g_optionHooks;

// The platform's message box (Platform_InstallMessageHooks): the error
// window, which also logs the text. Unset, as in a program without the
// platform, the message goes to the release console.
struct MessageHooks {
    void (*show)(const char* text) = nullptr;
};
extern MessageHooks g_messageHooks;

// The call sites' wrappers.
inline void GameLoad_SetMaxId(int id) {
    if (g_roomLoadHooks.setMaxId != nullptr) g_roomLoadHooks.setMaxId(id);
}
inline void GameLoad_SetMaxTileId(int id) {
    if (g_roomLoadHooks.setMaxTileId != nullptr) g_roomLoadHooks.setMaxTileId(id);
}
inline void GameLoad_RoomOrder(ImageReader& header, int version) {
    if (g_roomLoadHooks.loadOrder != nullptr) g_roomLoadHooks.loadOrder(header, version);
}
inline void GameLoad_ResetCameras() {
    if (g_roomLoadHooks.resetCameras != nullptr) g_roomLoadHooks.resetCameras();
}
inline void GameLoad_GameIni(const char* path) {
    if (g_startupLoadHooks.loadGameIni != nullptr) g_startupLoadHooks.loadGameIni(path);
}
inline void GameLoad_DebugInfo(const char* path) {
    if (g_startupLoadHooks.loadDebugInfo != nullptr) g_startupLoadHooks.loadDebugInfo(path);
}
inline void GameLoad_InitVTLFunctions() {
    if (g_startupLoadHooks.initVTLFunctions != nullptr) g_startupLoadHooks.initVTLFunctions();
}
inline void GameLoad_InitScriptRuntime() {
    if (g_scriptRuntimeHooks.initRuntime != nullptr) g_scriptRuntimeHooks.initRuntime();
}
inline void GameLoad_SetupScriptResources() {
    if (g_scriptRuntimeHooks.setupResources != nullptr) g_scriptRuntimeHooks.setupResources();
}
inline void GameLoad_SetWindowColour(uint32_t colour) {
    if (g_optionHooks.setWindowColour != nullptr) g_optionHooks.setWindowColour(colour);
}
// Defined in game_file.cpp: the platform's message box, else the console.
void GameLoad_ShowMessage(const char* text);
