// What the game built-ins ask of modules above them, as hook tables each
// filled by its owner at start-up; an unset hook answers as the game does
// without that module.
//
//  - SavedGameHooks: saving to a file or a buffer at once, and queueing a
//    load from either, which the next step applies (io's saved games,
//    Io_InstallSavedGameHooks). Unset, the request is refused with a line on
//    the debug console.
//  - ScreenshotHooks: writing the drawn frame as a PNG file (the platform,
//    which reads its drawing region back through the renderer:
//    Platform_InstallScreenshotHooks). Unset, nothing is written.
//  - MotionPlanningHooks: the motion-planning built-ins (mp_linear_*,
//    mp_potential_*, mp_grid_*) by name as scripts call them (the library;
//    until they are built its stand-ins answer: Library_InstallMotionPlanningHooks).
//    Unset, none.
#pragma once

#include <span>

#include "core/base/support_output.h"
#include "core/registries/function_table.h"

struct SavedGameHooks {
    bool (*saveToFile)(const char* filename) = nullptr;
    bool (*saveToBuffer)(int buffer) = nullptr;
    bool (*loadFromFile)(const char* filename) = nullptr;
    bool (*loadFromBuffer)(int buffer) = nullptr;
};
extern SavedGameHooks g_savedGameHooks; // world/builtins/room_control.cpp

struct ScreenshotHooks {
    void (*save)(const char* name) = nullptr;
};
extern ScreenshotHooks g_screenshotHooks; // world/builtins/room_control.cpp

struct MotionPlanningHooks {
    std::span<const GameBuiltinRow> (*builtins)() = nullptr;
};
extern MotionPlanningHooks g_motionPlanningHooks; // world/builtins/game_builtins.cpp

// Saved games: record the request; false when it cannot be made.
inline bool Command_SaveGame(const char* filename) {
    if (g_savedGameHooks.saveToFile) return g_savedGameHooks.saveToFile(filename);
    Support_DebugOutput("game_save(%s): saved games are not available yet\n",
                        filename != nullptr ? filename : "");
    return false;
}
inline bool Command_SaveGame(int buffer) {
    if (g_savedGameHooks.saveToBuffer) return g_savedGameHooks.saveToBuffer(buffer);
    Support_DebugOutput("game_save_buffer(%d): saved games are not available yet\n", buffer);
    return false;
}
inline bool Command_LoadGame(const char* filename) {
    if (g_savedGameHooks.loadFromFile) return g_savedGameHooks.loadFromFile(filename);
    Support_DebugOutput("game_load(%s): saved games are not available yet\n",
                        filename != nullptr ? filename : "");
    return false;
}
inline bool Command_LoadGame(int buffer) {
    if (g_savedGameHooks.loadFromBuffer) return g_savedGameHooks.loadFromBuffer(buffer);
    Support_DebugOutput("game_load_buffer(%d): saved games are not available yet\n", buffer);
    return false;
}

inline std::span<const GameBuiltinRow> MotionPlanning_Builtins() {
    return g_motionPlanningHooks.builtins ? g_motionPlanningHooks.builtins()
                                          : std::span<const GameBuiltinRow>{};
}
