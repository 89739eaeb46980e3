// The older stream forms of scripts, paths and rooms, as the memory stream's
// records: little-endian integers, booleans as integers, reals as doubles,
// strings and compressed records behind a 32-bit length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "path_chunk.h"
#include "room_chunk.h"

namespace wad {

// A script table: the version (800 or 400), the count, then per script a
// "present" boolean and the script: its own version (`scriptVersion`, the
// table's when 0), then with 800 the text as a string, with 400 the text as
// a string inside a compressed record (the legacy stream; it is stored
// unscrambled here). With table version 800 each script's part is inside a
// compressed record of its own. An empty entry is an absent script.
std::vector<uint8_t> OldScriptsStream(int32_t version, const std::vector<std::optional<std::string>>& texts,
                                      int32_t scriptVersion = 0);

// A path table: the version (800 or 420), the count, then per index an
// "exists" boolean and, for a path, its name (none: the empty string) and
// the path: `pathVersion`, kind, closed, precision, point count and the
// points as reals. With version 800 each index's part is inside a
// compressed record of its own.
std::vector<uint8_t> OldPathsStream(int32_t version, const std::vector<std::optional<PathFields>>& paths,
                                    int32_t pathVersion = 530);

struct OldRoomInstanceFields {
    int32_t x = 0, y = 0, object = -1, id = 0;
    std::string code; // read and not kept
};

// One room in the 541 form: settings, then backgrounds, the views flag,
// views, instances (x, y, object, id, code text) and tiles (x, y,
// background, left, top, width, height, depth, id: the tile fields beyond
// those are not in this form), each list behind its count.
struct OldRoomFields {
    int32_t version = 541;
    std::string caption;
    int32_t width = 640, height = 480, speed = 30;
    bool persistent = false;
    int32_t colour = 0xC0C0C0;
    bool showColour = true;
    std::string code;
    std::vector<RoomBackgroundFields> backgrounds;
    bool enableViews = false;
    std::vector<RoomViewFields> views;
    std::vector<OldRoomInstanceFields> instances;
    std::vector<RoomTileFields> tiles;
};

std::vector<uint8_t> OldRoomStream(const OldRoomFields& room);

// The older-stream fuzz target's starting inputs by file name: a selector
// byte (0 scripts, 1 paths, 2 a room, 3 compressed records) and a valid
// stream of each form and version.
std::vector<std::pair<std::string, std::vector<uint8_t>>> OldStreamSeeds();

} // namespace wad
