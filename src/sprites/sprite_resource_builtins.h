// The resource built-ins the sprites answer: sprites and backgrounds (with the
// rows kept only for old scripts), fonts, and the stored tiles of room
// templates, which check their background. The order of every resource
// built-in's id is stated in audio/resource_registration.cpp.
#pragma once

#include <span>

#include "core/registries/function_table.h"

// Each family's rows in the order of their ids.
std::span<const BuiltinRow> SpriteResourceBuiltins(); // sprites and backgrounds
std::span<const BuiltinRow> FontResourceBuiltins();
std::span<const BuiltinRow> RoomTileResourceBuiltins(); // room_tile_add, room_tile_add_ext

// The direct entry of compiled code; it does nothing.
void ZQVTL_sprite_set_cache_size(int sprite, int size);
