// The 151 layer, element, tilemap and tile built-ins: the tilemaps' rows,
// which draw and read tilesets, and the order of every layer family's ids.
// The other families' rows and the helpers they share are the room's
// (room/layer_builtins.h).
#pragma once

#include <span>

#include "core/registries/function_table.h"

// The tilemaps' and their cells' rows, in the order of their ids.
std::span<const BuiltinRow> LayerTilemapBuiltins();

// How the families' ids interleave: the registration order, all 151 rows.
std::span<const BuiltinRun> LayerFunctions_Runs();

// Registers them, the last of the start-up's registrations.
void LayerManager_InitLayerFunctions();
