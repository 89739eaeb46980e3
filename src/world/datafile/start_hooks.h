// What reading the data file asks of the start-up above it: "options.ini"
// and the debug-information file beside the data file, and the built-ins'
// registration once the header has said which generation the data is. The
// engine fills these (Engine_InstallGameFileHooks, from Runtime_InstallHooks);
// unset, nothing beside the file is read and nothing is registered.
#pragma once

struct GameFileHooks {
    void (*loadGameIni)(const char* path) = nullptr;
    void (*loadDebugInfo)(const char* path) = nullptr;
    void (*registerBuiltins)() = nullptr;
};
extern GameFileHooks g_gameFileHooks;

inline void GameFile_LoadIni(const char* path) {
    if (g_gameFileHooks.loadGameIni) g_gameFileHooks.loadGameIni(path);
}
inline void GameFile_LoadDebugInfo(const char* path) {
    if (g_gameFileHooks.loadDebugInfo) g_gameFileHooks.loadDebugInfo(path);
}
inline void GameFile_RegisterBuiltins() {
    if (g_gameFileHooks.registerBuiltins) g_gameFileHooks.registerBuiltins();
}
