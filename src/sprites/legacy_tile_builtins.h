// The legacy tile built-ins (single tiles of the running room by id, and the
// tiles of one depth): their rows in the order of their ids, which the
// drawing built-ins' registration interleaves with its own families
// (library/drawing_registration.cpp).
#pragma once

#include <span>

#include "core/registries/function_table.h"

std::span<const BuiltinRow> LegacyTileBuiltins();
