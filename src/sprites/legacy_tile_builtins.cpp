// The legacy tile built-ins: single tiles of the running room by id, and the
// "tile layers" (all tiles of one depth) through the room's tile operations.
//
// What must stay true:
// - Every handler works on Run_Room; without a room there are no tiles, so a
//   lookup fails as for an unknown id and nothing is written.
// - A setter reads its arguments only after the id was found, and writes the
//   tile in place at the index the search gave: nothing else in between can
//   move the array.
// - The tile order is the room's: setting a depth does not re-sort, deleting
//   keeps the order of the rest (the room draw sorts when it draws).
#include <cstdint>
#include <vector>

#include "core/base/error.h"
#include "core/values/arguments.h"
#include "core/values/rvalue.h"
#include "render/drawing_args.h"
#include "room/room.h"
#include "sprites/background_table.h"
#include "sprites/legacy_tile_builtins.h"

namespace {

using namespace drawing_args;

constexpr const char* kNoTile = "Tile does not exist.";
constexpr const char* kNoBackground = "Background does not exist.";
constexpr const char* kArgumentCount = "Incorrect argument count";

// The tile with the id of argument 0, or null after the message.
RTile* TileArg(Args a) {
    CRoom* room = Run_Room;
    const int index = room != nullptr ? room->FindTile(I(a, 0)) : -1;
    if (index < 0) {
        Error_Show_Action(kNoTile, false);
        return nullptr;
    }
    return &room->m_tiles[static_cast<size_t>(index)];
}

// A getter answers the real 0 for a missing tile (after the message).
template <typename Field>
void Get(RValue& r, Args a, Field field) {
    Real(r, 0);
    if (const RTile* t = TileArg(a)) Real(r, field(*t));
}

// Ids as a new one-row array of reals; no ids give an array without elements
// (as array_create(0) makes). Out of memory the result stays undefined.
void IdArray(RValue& r, const std::vector<int32_t>& ids) {
    r.pRefArray = ARRAY_RefAlloc(&r);
    r.flags = 0;
    r.kind = r.pRefArray != nullptr ? VALUE_ARRAY : VALUE_UNDEFINED;
    if (r.pRefArray == nullptr) return;
    for (size_t i = ids.size(); i-- > 0;) { // the last first: the row grows once
        RValue v = RValue_Real(ids[i]);
        SET_RValue_Array(&r, &v, static_cast<int32_t>(i));
    }
}

// --- single tiles: getters

BUILTIN(F_TileGetX) {
    Get(result, args, [](const RTile& t) { return t.x; });
}
BUILTIN(F_TileGetY) {
    Get(result, args, [](const RTile& t) { return t.y; });
}
BUILTIN(F_TileGetLeft) {
    Get(result, args, [](const RTile& t) { return t.left; });
}
BUILTIN(F_TileGetTop) {
    Get(result, args, [](const RTile& t) { return t.top; });
}
BUILTIN(F_TileGetWidth) {
    Get(result, args, [](const RTile& t) { return t.width; });
}
BUILTIN(F_TileGetHeight) {
    Get(result, args, [](const RTile& t) { return t.height; });
}
BUILTIN(F_TileGetDepth) {
    Get(result, args, [](const RTile& t) { return t.depth; });
}
BUILTIN(F_TileGetVisible) {
    Get(result, args, [](const RTile& t) { return t.visible ? 1 : 0; });
}
BUILTIN(F_TileGetXscale) {
    Get(result, args, [](const RTile& t) { return t.xscale; });
}
BUILTIN(F_TileGetYscale) {
    Get(result, args, [](const RTile& t) { return t.yscale; });
}
BUILTIN(F_TileGetBlend) {
    Get(result, args, [](const RTile& t) { return t.blend; });
}
BUILTIN(F_TileGetAlpha) {
    Get(result, args, [](const RTile& t) { return t.alpha; });
}
BUILTIN(F_TileGetBackground) {
    Get(result, args, [](const RTile& t) { return t.background; });
}

// --- single tiles: setters (values read in argument order)

BUILTIN(F_TileSetVisible) {
    if (RTile* t = TileArg(args)) t->visible = B(args, 1);
}
BUILTIN(F_TileSetBackground) {
    if (RTile* t = TileArg(args)) t->background = I(args, 1);
}
BUILTIN(F_TileSetRegion) {
    RTile* t = TileArg(args);
    if (t == nullptr) return;
    t->left = I(args, 1);
    t->top = I(args, 2);
    t->width = I(args, 3);
    t->height = I(args, 4);
}
BUILTIN(F_TileSetPosition) {
    RTile* t = TileArg(args);
    if (t == nullptr) return;
    t->x = F(args, 1);
    t->y = F(args, 2);
}
BUILTIN(F_TileSetDepth) {
    if (RTile* t = TileArg(args)) t->depth = F(args, 1);
}
BUILTIN(F_TileSetScale) {
    RTile* t = TileArg(args);
    if (t == nullptr) return;
    t->xscale = F(args, 1);
    t->yscale = F(args, 2);
}
BUILTIN(F_TileSetBlend) {
    if (RTile* t = TileArg(args)) t->blend = C(args, 1);
}
BUILTIN(F_TileSetAlpha) {
    if (RTile* t = TileArg(args)) t->alpha = F(args, 1);
}

// --- the room's tile array

BUILTIN(F_TileCount) {
    Real(result, Run_Room != nullptr ? Run_Room->TileCount() : 0);
}

BUILTIN(F_TileGetID) {
    const int32_t index = I(args, 0);
    const bool inside = Run_Room != nullptr && index >= 0 && index < Run_Room->TileCount();
    Real(result, inside ? Run_Room->m_tiles[static_cast<size_t>(index)].id : -1);
}

// A room without tiles answers undefined before the count is looked at.
BUILTIN(F_TileGetIDs) {
    if (Run_Room == nullptr || Run_Room->TileCount() == 0) return;
    if (argc != 0) return Error_Show_Action(kArgumentCount, false);
    std::vector<int32_t> ids;
    ids.reserve(static_cast<size_t>(Run_Room->TileCount()));
    for (const RTile& t : Run_Room->m_tiles) ids.push_back(t.id);
    IdArray(result, ids);
}

// Depths compare exactly as 32-bit reals (a NaN matches nothing here, unlike
// the layer operations). No match answers an empty array, not one holding 0:
// a 0 would read as a tile id.
BUILTIN(F_TileGetIDsAtDepth) {
    if (Run_Room == nullptr || Run_Room->TileCount() == 0) return;
    const float depth = F(args, 0);
    std::vector<int32_t> ids;
    for (const RTile& t : Run_Room->m_tiles)
        if (t.depth == depth) ids.push_back(t.id);
    IdArray(result, ids);
}

// A new tile: the part of the background and the position from the
// arguments, unscaled, opaque, untinted and visible.
BUILTIN(F_TileAdd) {
    Real(result, -1);
    if (!Background_Exists(I(args, 0))) return Error_Show_Action(kNoBackground, false);
    if (Run_Room == nullptr) return;
    RTile tile;
    tile.background = I(args, 0);
    tile.left = I(args, 1);
    tile.top = I(args, 2);
    tile.width = I(args, 3);
    tile.height = I(args, 4);
    tile.x = F(args, 5);
    tile.y = F(args, 6);
    tile.depth = F(args, 7);
    tile.xscale = tile.yscale = 1.0f;
    tile.alpha = 1.0f;
    tile.blend = kWhite;
    tile.visible = true;
    const int index = Run_Room->AddTile(tile);
    if (index >= 0) Real(result, Run_Room->m_tiles[static_cast<size_t>(index)].id);
}

BUILTIN(F_TileExists) {
    Real(result, Run_Room != nullptr && Run_Room->FindTile(I(args, 0)) >= 0 ? 1 : 0);
}

BUILTIN(F_TileDelete) {
    const int index = Run_Room != nullptr ? Run_Room->FindTile(I(args, 0)) : -1;
    if (index < 0) return Error_Show_Action(kNoTile, false);
    Run_Room->DeleteTile(index);
}

// --- tile layers (silent when nothing matches)

BUILTIN(F_TileLayerHide) {
    if (Run_Room != nullptr) Run_Room->HideTilesDepth(F(args, 0));
}
BUILTIN(F_TileLayerShow) {
    if (Run_Room != nullptr) Run_Room->ShowTilesDepth(F(args, 0));
}
BUILTIN(F_TileLayerDelete) {
    if (Run_Room != nullptr) Run_Room->DeleteTilesDepth(F(args, 0));
}
BUILTIN(F_TileLayerShift) {
    if (Run_Room != nullptr) Run_Room->ShiftTilesDepth(F(args, 0), F(args, 1), F(args, 2));
}
BUILTIN(F_TileLayerFind) {
    const int index =
        Run_Room != nullptr ? Run_Room->FindTileAtDepth(F(args, 0), F(args, 1), F(args, 2)) : -1;
    Real(result, index >= 0 ? Run_Room->m_tiles[static_cast<size_t>(index)].id : -1);
}
BUILTIN(F_TileLayerDeleteAt) {
    if (Run_Room != nullptr) Run_Room->DeleteTilesAtDepth(F(args, 0), F(args, 1), F(args, 2));
}
BUILTIN(F_TileLayerDepth) {
    if (Run_Room != nullptr) Run_Room->ChangeTilesDepth(F(args, 0), F(args, 1));
}

const BuiltinRow kRows[] = {
    {"tile_get_x", 1, F_TileGetX, true},
    {"tile_get_y", 1, F_TileGetY, true},
    {"tile_get_left", 1, F_TileGetLeft, true},
    {"tile_get_top", 1, F_TileGetTop, true},
    {"tile_get_width", 1, F_TileGetWidth, true},
    {"tile_get_height", 1, F_TileGetHeight, true},
    {"tile_get_depth", 1, F_TileGetDepth, true},
    {"tile_get_visible", 1, F_TileGetVisible, true},
    {"tile_get_xscale", 1, F_TileGetXscale, true},
    {"tile_get_yscale", 1, F_TileGetYscale, true},
    {"tile_get_blend", 1, F_TileGetBlend, true},
    {"tile_get_alpha", 1, F_TileGetAlpha, true},
    {"tile_get_background", 1, F_TileGetBackground, true},
    {"tile_set_visible", 2, F_TileSetVisible, true},
    {"tile_set_background", 2, F_TileSetBackground, true},
    {"tile_set_region", 5, F_TileSetRegion, true},
    {"tile_set_position", 3, F_TileSetPosition, true},
    {"tile_set_depth", 2, F_TileSetDepth, true},
    {"tile_set_scale", 3, F_TileSetScale, true},
    {"tile_set_blend", 2, F_TileSetBlend, true},
    {"tile_set_alpha", 2, F_TileSetAlpha, true},
    {"tile_get_count", 0, F_TileCount, true},
    {"tile_get_id", 1, F_TileGetID, true},
    {"tile_get_ids", 0, F_TileGetIDs, true},
    {"tile_get_ids_at_depth", 1, F_TileGetIDsAtDepth, true},
    {"tile_add", 8, F_TileAdd, true},
    {"tile_exists", 1, F_TileExists, true},
    {"tile_delete", 1, F_TileDelete, true},
    {"tile_layer_hide", 1, F_TileLayerHide, true},
    {"tile_layer_show", 1, F_TileLayerShow, true},
    {"tile_layer_delete", 1, F_TileLayerDelete, true},
    {"tile_layer_shift", 3, F_TileLayerShift, true},
    {"tile_layer_find", 3, F_TileLayerFind, true},
    {"tile_layer_delete_at", 3, F_TileLayerDeleteAt, true},
    {"tile_layer_depth", 2, F_TileLayerDepth, true},
};

} // namespace

std::span<const BuiltinRow> LegacyTileBuiltins() {
    return kRows;
}
