// What rooms ask of the background table: background sizes for stretched
// backgrounds and the room's background variables, and tileset animation.
// The sprite module fills these at start-up (Sprites_InstallBackgroundHooks,
// src/sprites/background_table.cpp); unset, no background or tileset exists,
// as in a game without backgrounds.
#pragma once

struct BackgroundHooks {
    bool (*size)(int index, int* width, int* height) = nullptr;
    bool (*tilesetAnimation)(int tileset, int* frames, double* frameTimeMicros) = nullptr;
};
extern BackgroundHooks g_backgroundHooks;

// The size of background `index`; false when there is no such background.
inline bool Room_BackgroundSize(int index, int* width, int* height) {
    return g_backgroundHooks.size ? g_backgroundHooks.size(index, width, height) : false;
}
// A tileset's animation: its frame count and frame time in microseconds;
// false when the tileset does not exist.
inline bool Room_TilesetAnimation(int tileset, int* frames, double* frameTimeMicros) {
    return g_backgroundHooks.tilesetAnimation
               ? g_backgroundHooks.tilesetAnimation(tileset, frames, frameTimeMicros)
               : false;
}
