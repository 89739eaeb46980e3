// What reading the data file asks of the engine above it: "options.ini"
// beside the data file, the debug-information file, and the built-in
// registration the header triggers once it has said which function classes
// the game uses. Filled by the engine (Engine_InstallGameFileHooks); unset,
// none of them is read or registered.
#pragma once

struct StartupLoadHooks {
    void (*loadGameIni)(const char* path) = nullptr;
    void (*loadDebugInfo)(const char* path) = nullptr;
    void (*initVTLFunctions)() = nullptr;
};
extern StartupLoadHooks g_startupLoadHooks;

inline void GameLoad_GameIni(const char* path) {
    if (g_startupLoadHooks.loadGameIni != nullptr) g_startupLoadHooks.loadGameIni(path);
}
inline void GameLoad_DebugInfo(const char* path) {
    if (g_startupLoadHooks.loadDebugInfo != nullptr) g_startupLoadHooks.loadDebugInfo(path);
}
inline void GameLoad_InitVTLFunctions() {
    if (g_startupLoadHooks.initVTLFunctions != nullptr) g_startupLoadHooks.initVTLFunctions();
}
