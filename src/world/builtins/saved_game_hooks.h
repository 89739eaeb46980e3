// What the game built-ins ask of io's saved games above them: saving to a
// file or a buffer at once, and queueing a load from either, which the next
// step applies. Filled by io (Io_InstallSavedGameHooks); unset, the request is
// refused with a line on the debug console.
#pragma once

#include "core/base/support_output.h"

struct SavedGameHooks {
    bool (*saveToFile)(const char* filename) = nullptr;
    bool (*saveToBuffer)(int buffer) = nullptr;
    bool (*loadFromFile)(const char* filename) = nullptr;
    bool (*loadFromBuffer)(int buffer) = nullptr;
};
extern SavedGameHooks g_savedGameHooks;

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
