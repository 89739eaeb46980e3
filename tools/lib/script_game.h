// A manifest game's code from script text: each name of the manifest's code
// list compiled from DIR/NAME.script (script_compiler.h) into the bytecode
// BuildGameData writes (`corvane-wad game-bytecode MANIFEST DIR OUT`), with
// each entry's line table and text for the debug-information file
// (debug_info_file.h) that the writer puts beside it.
#pragma once

#include <filesystem>
#include <string>

#include "game_manifest.h"

namespace wad {

// Compiles every entry of the manifest's code list. The game's resource
// names are its sprites, sounds, objects, paths, scripts (vtl_Script_X is
// script X, numbered in code-list order) and rooms, each its index. Slots
// are numbered game-wide by first use, and every entry's locals object holds
// every local name. Entry i's line table (code offset, byte offset of its
// line's start in the text) and text are `debug`'s i-th. False, with
// "FILE: what" or "FILE:LINE: what" naming the first file that is missing,
// unreadable or does not compile; `out` is then left empty.
bool CompileGameScripts(const GameManifest& manifest, const std::filesystem::path& dir, GameBytecode* out,
                        std::string* error);

} // namespace wad
