// A whole game whose code is bytecode, written from assembler text
// (bytecode_asm.h): global initialisation code, scripts, object types with
// their events, timelines and rooms with creation code. The writer makes
// one code entry per block and the script, global-code, variable and
// function chunks those entries need.
//
// Variables are bound by the scope their references name: "global.NAME"
// becomes a global slot, "local.NAME" a local slot, "builtin.NAME" and any
// name listed in `builtins` a built-in variable, every other scope an
// instance slot. Slots are numbered game-wide in order of first use, so a
// name keeps one slot in every block. When the header asks for the
// script-object collector, each script's body is a sub-function of its
// entry (the runtime runs a script entry's own code once at start). `push.s "text"` pushes a string of
// the data file's string table (its first strings: write on a writer
// that has interned nothing else).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game_data_writer.h"
#include "header_chunk.h"
#include "sprite_chunk.h"

namespace wad {

struct BytecodeEvent {
    int32_t type = 0;
    int32_t subtype = 0;
    std::string code;
};

struct BytecodeObject {
    std::string name;
    int32_t parent = -1;
    int32_t sprite = -1;
    int32_t depth = 0;
    uint32_t solid = 0;
    std::vector<BytecodeEvent> events;
};

struct BytecodeInstance {
    int32_t object = 0;
    int32_t x = 0, y = 0;
    int32_t id = 0;
    std::string creationCode; // empty: none
};

struct BytecodeRoom {
    std::string name;
    int32_t speed = 60;
    std::string creationCode; // empty: none
    std::vector<BytecodeInstance> instances;
};

struct BytecodeScript {
    std::string name;
    std::string code;
    uint16_t arguments = 0;
};

struct BytecodeTimeline {
    std::string name;
    std::vector<std::pair<int32_t, std::string>> moments; // step, code
};

struct BytecodeGame {
    HeaderFields header; // the version is raised to 15; an empty room order lists every room
    std::vector<std::string> globalInit;
    std::vector<BytecodeScript> scripts;
    std::vector<BytecodeObject> objects;
    std::vector<BytecodeTimeline> timelines;
    std::vector<BytecodeRoom> rooms;
    std::vector<SpriteFields> sprites; // collision boxes only: no page entries
    // Names read and written as the runtime's built-in variables.
    std::vector<std::string> builtins = {
        "x",     "y",      "id",      "object_index",      "alarm",
        "room",  "depth",  "visible", "timeline_index",    "timeline_running",
        "speed", "hspeed", "vspeed",  "timeline_position", "instance_count"};
};

// Appends the game's chunks: header, scripts, global code, code, variables,
// functions, timelines, objects and rooms. False (with the error: the
// block's name and the assembler's line) when a block does not assemble or
// a name is used in two scopes; nothing is appended then.
bool WriteBytecodeGame(GameDataWriter& writer, const BytecodeGame& game, std::string* error);

// The small game the runner's tests, fuzz seeds and `corvane-wad bytecode`
// share: every kind of code entry writes a line to the debug console
// ("global init", "main create", "mover create", "room create", "alarm 0",
// "user 1", "step 1", "twice=6", "with x=40", "fn=21", "caught=42",
// "moment 1", "collision", "draw", ...) and its step 12 ends the game.
// `collector`: the header asks for the script-object collector.
BytecodeGame SampleBytecodeGame(bool collector = false);

} // namespace wad
