// The room resource built-ins, on the stored room templates: their rows in
// the order of their ids (room_tile_add and room_tile_add_ext, which check
// their background, are the sprites'). The order of every resource
// built-in's id is stated in audio/resource_registration.cpp.
#pragma once

#include <span>

#include "core/registries/function_table.h"

std::span<const BuiltinRow> RoomResourceBuiltins();
