// The 151 layer, element, tilemap and tile built-ins: their handlers, by
// family, and the helpers the families share (the room they act on, the
// layer and element arguments, the argument-count test).
#pragma once

#include <span>

#include "library/drawing_builtins.h"
#include "room/layer.h"

// The handlers each family has built, by handler name.
std::span<const DrawingHandlerRow> LayerBuiltins();         // whole layers
std::span<const DrawingHandlerRow> LayerInstanceBuiltins(); // instances, elements of any type
std::span<const DrawingHandlerRow> LayerElementBuiltins();  // background and sprite elements
std::span<const DrawingHandlerRow> LayerTilemapBuiltins();  // tilemaps and their cells
std::span<const DrawingHandlerRow> LayerTileWordBuiltins(); // tile_* word helpers
std::span<const DrawingHandlerRow> LayerTileBuiltins();     // tile elements

// The registration order: script name, registered count, handler name.
std::span<const DrawingOrderRow> LayerFunctions_Order();
// The handler of a handler name, or the shared not-built handler, which
// accepts the call and leaves the result undefined.
TRoutine LayerBuiltin_Find(const char* handler);
bool LayerBuiltin_Built(const char* handler);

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
