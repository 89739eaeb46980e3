// The resource built-ins: queries and edits of sprites, backgrounds, sounds,
// fonts, scripts, paths, timelines, object types and room templates, and the
// two lookups across every kind. Each family keeps its rows in the order of
// their ids (a name and its long twin both point at one routine); the
// registration (library/resource_registration.cpp) interleaves them.
#pragma once

#include <span>
#include <vector>

#include "library/library_builtins.h"

// The families' rows, each in the order of their ids.
std::span<const BuiltinRow> SpriteResourceBuiltins(); // sprites and backgrounds
std::span<const BuiltinRow> SoundResourceBuiltins();  // sounds, fonts and scripts
std::span<const BuiltinRow> PathResourceBuiltins();   // paths and timelines
std::span<const BuiltinRow> ObjectResourceBuiltins(); // objects and rooms
std::span<const BuiltinRow> AssetResourceBuiltins();  // lookups and the do-nothing rows

// How the families interleave: every run, the other generation's rows passed
// over (205 rows: new-generation data registers 202 of them, older data 198).
std::vector<BuiltinRun> ResourceFunctions_Runs(bool newGeneration);

// Registers the rows of the data generation g_isNimbar names.
void InitResourceFunctions();

// The direct entry of compiled code; it does nothing.
void ZQVTL_sprite_set_cache_size(int sprite, int size);
