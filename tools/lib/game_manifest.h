// The game's own data file: the manifest in assets/ (sprites, sounds, the
// path, objects, rooms and the code-entry order, as readable text) read into
// fields, and the whole data file written from it with the writer. The build
// runs it through `corvane-wad game`; tests load the same file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "code_chunks.h"
#include "debug_info_file.h"
#include "game_data_writer.h"

namespace wad {

struct ManifestSprite {
    std::string name, file;
    int32_t frames = 1, xorigin = 0, yorigin = 0;
    float speed = 15.0f; // frames per second
};
struct ManifestSound {
    std::string name, file;
};
struct ManifestPathPoint {
    float x, y, speed;
};
struct ManifestPath {
    std::string name;
    bool smooth = false, closed = false;
    int32_t precision = 4;
    std::vector<ManifestPathPoint> points;
};
struct ManifestObject {
    std::string name, parent, sprite, guid;
    int32_t depth = 0;
    bool visible = true;
};
struct ManifestPlacement { // an instance (object) or a layer sprite (sprite)
    std::string what;
    int32_t x = 0, y = 0;
};
struct ManifestLayer {
    std::string name;
    bool instances = true; // else an asset layer of sprites
    int32_t depth = 0;
    std::vector<ManifestPlacement> items;
};
struct ManifestRoom {
    std::string name;
    int32_t width = 640, height = 360, speed = 60;
    uint32_t colour = 0;
    std::vector<ManifestLayer> layers;
};

struct GameManifest {
    std::string name = "corvane";
    int32_t windowWidth = 1280, windowHeight = 720;
    std::vector<ManifestSprite> sprites;
    std::vector<ManifestSound> sounds;
    std::vector<ManifestPath> paths;
    std::vector<ManifestObject> objects;
    std::vector<ManifestRoom> rooms;
    std::vector<std::string> code; // compiled function names in code-entry order
};

// Reads the manifest text; std::runtime_error names the line of any fault.
GameManifest ParseGameManifest(const std::string& text);
GameManifest ReadGameManifest(const std::filesystem::path& file);

// The code of a bytecode game (script_game.h makes it from script text):
// one entry per name of the manifest's code list, in its order, the
// variable and function chunks its references need, the texts its
// push.s operands index, which become the file's first strings, and what
// the debug-information file beside the data file holds of each entry: its
// line table and its source text (the data file itself carries neither).
struct GameBytecode {
    CodeFields code;
    VariablesFields variables;
    FunctionsFields functions;
    std::vector<std::string> strings;
    DebugInfoFields debug;
};

// Writes the data file: header (resizable window), options (the newer sound
// system), texture page, sprites, sounds, the path, the code entries (the
// manifest's code list by name, without bytecode: the program that runs the
// file refuses it unless its compiled functions carry the same names in the
// same order), scripts, objects with the events their compiled functions
// name, and the rooms. Art and sound files are read from `assets`. With
// `bytecode`, the code entries carry its bytecode and its variable and
// function chunks follow them: corvane-runner runs that file.
// std::runtime_error on any fault.
GameDataWriter BuildGameData(const GameManifest& manifest, const std::filesystem::path& assets,
                             const GameBytecode* bytecode = nullptr);

// The game's resource ids by name, as a C++ header: one enum per kind
// (sprites, sounds, paths, objects, rooms), each name's value its place in
// the manifest, so that the game's code names what it means and reordering
// the manifest cannot silently re-map it. A name's enumerator is its prefix
// up to the first "_" in capitals and the rest as written (spr_pile is
// SPR_pile, cls_targetable CLS_targetable).
std::string GameIdsHeader(const GameManifest& manifest);

} // namespace wad
