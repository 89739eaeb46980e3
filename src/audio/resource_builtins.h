// The resource built-ins: queries and edits of sprites, backgrounds, sounds,
// fonts, scripts, paths, timelines, object types and room templates, and the
// two lookups across every kind. Each owner keeps its rows beside its
// routines (a name and its long twin both point at one routine); the
// registration (audio/resource_registration.cpp) interleaves them.
#pragma once

#include <span>
#include <vector>

#include "core/registries/function_table.h"

// The sounds' rows and the asset lookups', each in the order of their ids.
std::span<const BuiltinRow> SoundResourceBuiltins();
std::span<const BuiltinRow> AssetResourceBuiltins();

// How the owners' rows interleave: every run, the other generation's rows
// passed over (205 rows: new-generation data registers 202 of them, older
// data 198).
std::vector<BuiltinRun> ResourceFunctions_Runs(bool newGeneration);

// Registers the rows of the data generation g_isNimbar names.
void InitResourceFunctions();
