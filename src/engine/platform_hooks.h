// What the engine asks of the platform shell above it: the registrars of the
// platform's built-ins and the rows of those among the library's
// (engine/misc_builtins.cpp), its settings from "options.ini", the window's cursor,
// the virtual keys and gamepads, the vertical blank, and the per-step and
// end-of-game services. The platform fills these before the game starts
// (Platform_InstallEngineHooks); unset, each answers as a platform without
// that service: nothing registered, nothing done, no vertical blank.
#pragma once

#include <span>

#include "core/registries/function_table.h"

class IniFile;

struct PlatformHooks {
    // ---- start-up
    void (*romDiskInit)() = nullptr;
    void (*initGamepadFunctions)() = nullptr;
    void (*initSteamFunctions)() = nullptr;
    void (*initPushFunctions)() = nullptr;
    void (*initTarvoFunctions)() = nullptr;
    void (*initMetroFunctions)() = nullptr;
    // The window, priority, title and clipboard built-ins, in the order of
    // their ids; unset, none.
    std::span<const BuiltinRow> (*windowBuiltins)() = nullptr;
    // Hands "options.ini" to the platform's input settings.
    void (*setup)(IniFile* ini) = nullptr;
    // The application's display name, copyright and allowed orientations.
    void (*propagateGameName)(const char* name) = nullptr;
    void (*propagateCopyright)(const char* text) = nullptr;
    void (*restrictOrientation)(bool landscape, bool portrait, bool landscapeFlipped,
                                bool portraitFlipped) = nullptr;
    // ---- room changes and the main loop
    // 0 shows the window's cursor, -1 hides it.
    void (*setCursor)(int cursor) = nullptr;
    void (*deleteAllVirtualKeys)() = nullptr;
    // Draws the virtual keys after the step.
    void (*renderVirtualKeys)() = nullptr;
    // Re-opens the gamepads (game restart).
    void (*gamePadRestart)() = nullptr;
    // Whether the buffer swap can wait `blanks` (1 or more) vertical blanks.
    bool (*canWaitVBlanks)(int blanks) = nullptr;
    // ---- the step
    // Per-step servicing of the platform's functions, and Steam callbacks.
    void (*updateTarvoFunctions)() = nullptr;
    void (*steamProcess)() = nullptr;
    // ---- end of the game
    void (*quitTarvoFunctions)() = nullptr;
    void (*steamShutdown)() = nullptr;
    // ---- tests
    // The platform's state back to a fresh program's (Runtime_ResetAll).
    void (*reset)() = nullptr;
};
extern PlatformHooks g_platformHooks;

// The call sites keep their names.
inline void RomDisk_Init() {
    if (g_platformHooks.romDiskInit) g_platformHooks.romDiskInit();
}
inline void InitGamepadFunctions() {
    if (g_platformHooks.initGamepadFunctions) g_platformHooks.initGamepadFunctions();
}
inline void InitSteamFunctions() {
    if (g_platformHooks.initSteamFunctions) g_platformHooks.initSteamFunctions();
}
inline void InitPushFunctions() {
    if (g_platformHooks.initPushFunctions) g_platformHooks.initPushFunctions();
}
inline void InitTarvoFunctions() {
    if (g_platformHooks.initTarvoFunctions) g_platformHooks.initTarvoFunctions();
}
inline void InitMetroFunctions() {
    if (g_platformHooks.initMetroFunctions) g_platformHooks.initMetroFunctions();
}
inline std::span<const BuiltinRow> Platform_WindowBuiltins() {
    return g_platformHooks.windowBuiltins ? g_platformHooks.windowBuiltins() : std::span<const BuiltinRow>{};
}
inline void IO_Setup(IniFile* ini) {
    if (g_platformHooks.setup) g_platformHooks.setup(ini);
}
inline void PropagateGameName(const char* name) {
    if (g_platformHooks.propagateGameName) g_platformHooks.propagateGameName(name);
}
inline void PropagateCopyright(const char* text) {
    if (g_platformHooks.propagateCopyright) g_platformHooks.propagateCopyright(text);
}
inline void Platform_RestrictOrientation(bool landscape, bool portrait, bool landscapeFlipped,
                                         bool portraitFlipped) {
    if (g_platformHooks.restrictOrientation)
        g_platformHooks.restrictOrientation(landscape, portrait, landscapeFlipped, portraitFlipped);
}
inline void Platform_SetCursor(int cursor) {
    if (g_platformHooks.setCursor) g_platformHooks.setCursor(cursor);
}
inline void DeleteAllVirtualKeys() {
    if (g_platformHooks.deleteAllVirtualKeys) g_platformHooks.deleteAllVirtualKeys();
}
inline void IO_Render() {
    if (g_platformHooks.renderVirtualKeys) g_platformHooks.renderVirtualKeys();
}
inline void GamePadRestart() {
    if (g_platformHooks.gamePadRestart) g_platformHooks.gamePadRestart();
}
// False with no vertical blank at all (software rendering, no window,
// headless) and when the driver refuses that swap interval.
inline bool Platform_CanWaitVBlanks(int blanks) {
    return g_platformHooks.canWaitVBlanks ? g_platformHooks.canWaitVBlanks(blanks) : false;
}
inline void UpdateTarvoFunctions() {
    if (g_platformHooks.updateTarvoFunctions) g_platformHooks.updateTarvoFunctions();
}
inline void Steam_Process() {
    if (g_platformHooks.steamProcess) g_platformHooks.steamProcess();
}
inline void QuitTarvoFunctions() {
    if (g_platformHooks.quitTarvoFunctions) g_platformHooks.quitTarvoFunctions();
}
inline void Steam_Shutdown() {
    if (g_platformHooks.steamShutdown) g_platformHooks.steamShutdown();
}
