// The layer, element and tile built-ins the room answers alone: their rows,
// by family, and the helpers every layer family shares, the tilemaps' in
// src/sprites too (the room they act on, the layer and element arguments, the
// argument-count test). The tilemaps' rows and the order of all 151 ids are
// the sprites' (sprites/layer_registration.h).
#pragma once

#include <span>

#include "core/registries/function_table.h"
#include "room/layer.h"

// Each family's rows in the order of their ids.
std::span<const BuiltinRow> LayerBuiltins();         // whole layers
std::span<const BuiltinRow> LayerInstanceBuiltins(); // instances, elements of any type
std::span<const BuiltinRow> LayerElementBuiltins();  // background and sprite elements
std::span<const BuiltinRow> LayerTileWordBuiltins(); // tile_* word helpers
std::span<const BuiltinRow> LayerTileBuiltins();     // tile elements

// --- shared by the families

// Argument-count test: on a mismatch the message goes to Error_Show (not
// fatal) and the handler returns with its preset.
bool LayerBuiltin_CountOk(bool ok, const char* message);
// The layer an argument names in `room`: a string by name ignoring case,
// anything else by id. A null room finds nothing and reads nothing.
CLayer* LayerBuiltin_Layer(CRoom* room, const RValue* args, int i);
// The element of the id argument `i` in `room` when its type is `type`
// (0: any type), through the room's last-looked-up element; null otherwise
// and with no room (the argument is then not read).
CLayerElementBase* LayerBuiltin_Element(CRoom* room, const RValue* args, int i, int type);
