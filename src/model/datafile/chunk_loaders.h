// The data file's chunk loaders by tag, and the table resets that empty what
// they filled. The walk (game_file.cpp) reads the file's own chunks itself
// (header, options, languages, scripts, code) and asks this registry for the
// rest: each module registers the loaders of its chunks and the resets of
// its tables at start-up (<Module>_RegisterChunkLoaders). Loaders run in
// file order, as the walk meets their chunks; a tag the file format knows
// but nobody registered is skipped, as a chunk without a loader always was.
//
// Every loader takes an ImageReader over its payload (position = payload
// start, limit = payload end); offsets it meets are resolved through that
// reader, and a damaged payload throws GameDataError.
#pragma once

#include <cstdint>

#include "core/base/game_image.h"

using ChunkLoader = void (*)(ImageReader& chunk);
using TableReset = void (*)();

// The tables the resets empty, in the order they are emptied (before a file
// is read, and again when it is refused). The order is the one the walk has
// always kept: sounds first, the audio system's sound list last. Scripts,
// options and languages are the walk's own and reset by it in their place.
enum class TableResetSlot : int {
    Sounds,
    Sprites,
    Backgrounds,
    Paths,
    Scripts,
    Fonts,
    TimeLines,
    Objects,
    Rooms,
    Options,
    Languages,
    TexturePages,
    UserShaders,
    AudioSounds,
    Count
};

// The loader of `tag` (GameData_Tag), replacing one registered before.
void GameData_RegisterChunkLoader(uint32_t tag, ChunkLoader loader);
// The reset of a table, replacing one registered before.
void GameData_RegisterTableReset(TableResetSlot slot, TableReset reset);
// Forgets every loader and reset (tests start from an empty registry).
void GameData_ClearChunkLoaders();

// The loader registered for `tag`, or null.
ChunkLoader GameData_ChunkLoader(uint32_t tag);
// Runs the reset registered for `slot`, if any.
void GameData_ResetTable(TableResetSlot slot);
