// Registration of the 151 layer, element, tilemap and tile built-ins. A
// built-in's id is its index in the function table, so the order of the rows
// below is the order of the ids compiled code and saved data rely on, and
// this registration is the last of the start-up's: change it only by
// appending. "layer_background_sprite" and "layer_background_change" share
// one handler.
//
// [SECTION] InitLayerFunctions order
// [SECTION] handler lookup and registration
#include <cstring>
#include <iterator>

#include "library/layer_builtins.h"
#include "library/library_builtins.h"

namespace {

// ---------------------------------------------------------------------------
// [SECTION] InitLayerFunctions order

const DrawingOrderRow kLayerOrder[] = {
    {"layer_get_id", 1, "F_LayerGetId"},
    {"layer_get_id_at_depth", 1, "F_LayerGetIdAtDepth"},
    {"layer_get_depth", 1, "F_LayerGetDepth"},
    {"layer_create", 2, "F_LayerCreate"},
    {"layer_destroy", 1, "F_LayerDestroy"},
    {"layer_destroy_instances", 1, "F_LayerDestroyInstances"},
    {"layer_add_instance", 2, "F_LayerAddInstance"},
    {"layer_has_instance", 2, "F_LayerHasInstance"},
    {"layer_set_visible", 2, "F_LayerSetVisible"},
    {"layer_get_visible", 1, "F_LayerGetVisible"},
    {"layer_exists", 1, "F_LayerExists"},
    {"layer_x", 2, "F_LayerX"},
    {"layer_y", 2, "F_LayerY"},
    {"layer_get_x", 1, "F_LayerGetX"},
    {"layer_get_y", 1, "F_LayerGetY"},
    {"layer_hspeed", 2, "F_LayerHspeed"},
    {"layer_vspeed", 2, "F_LayerVspeed"},
    {"layer_get_hspeed", 1, "F_LayerGetHspeed"},
    {"layer_get_vspeed", 1, "F_LayerGetVspeed"},
    {"layer_script_begin", 2, "F_LayerScriptBegin"},
    {"layer_script_end", 2, "F_LayerScriptEnd"},
    {"layer_shader", 2, "F_LayerShader"},
    {"layer_get_script_begin", 1, "F_LayerGetScriptBegin"},
    {"layer_get_script_end", 1, "F_LayerGetScriptEnd"},
    {"layer_get_shader", 1, "F_LayerGetShader"},
    {"layer_set_target_room", 1, "F_LayerSetTargetRoom"},
    {"layer_get_target_room", 0, "F_LayerGetTargetRoom"},
    {"layer_reset_target_room", 0, "F_LayerResetTargetRoom"},
    {"layer_get_all", 0, "F_LayerGetAll"},
    {"layer_get_all_elements", 1, "F_LayerGetAllElements"},
    {"layer_get_name", 1, "F_LayerGetName"},
    {"layer_depth", 2, "F_LayerDepth"},
    {"layer_get_element_layer", 1, "F_LayerGetElementLayer"},
    {"layer_get_element_type", 1, "F_LayerGetElementType"},
    {"layer_element_move", 2, "F_LayerElementMove"},
    {"layer_force_draw_depth", 2, "F_LayerForceDrawDepth"},
    {"layer_is_draw_depth_forced", 0, "F_LayerIsDrawDepthForced"},
    {"layer_get_forced_depth", 0, "F_LayerGetForcedDepth"},
    {"layer_background_get_id", 1, "F_LayerBackgroundGetID"},
    {"layer_background_exists", 2, "F_LayerBackgroundExists"},
    {"layer_background_create", 2, "F_LayerBackgroundCreate"},
    {"layer_background_destroy", 1, "F_LayerBackgroundDestroy"},
    {"layer_background_visible", 2, "F_LayerBackgroundVisible"},
    {"layer_background_htiled", 2, "F_LayerBackgroundHtiled"},
    {"layer_background_vtiled", 2, "F_LayerBackgroundVtiled"},
    {"layer_background_xscale", 2, "F_LayerBackgroundXscale"},
    {"layer_background_yscale", 2, "F_LayerBackgroundYscale"},
    {"layer_background_stretch", 2, "F_LayerBackgroundStretch"},
    {"layer_background_blend", 2, "F_LayerBackgroundBlend"},
    {"layer_background_alpha", 2, "F_LayerBackgroundAlpha"},
    {"layer_background_index", 2, "F_LayerBackgroundIndex"},
    {"layer_background_speed", 2, "F_LayerBackgroundSpeed"},
    {"layer_background_sprite", 2, "F_LayerBackgroundSprite"},
    {"layer_background_change", 2, "F_LayerBackgroundSprite"},
    {"layer_background_get_visible", 1, "F_LayerBackgroundGetVisible"},
    {"layer_background_get_sprite", 1, "F_LayerBackgroundGetSprite"},
    {"layer_background_get_htiled", 1, "F_LayerBackgroundGetHtiled"},
    {"layer_background_get_vtiled", 1, "F_LayerBackgroundGetVtiled"},
    {"layer_background_get_xscale", 1, "F_LayerBackgroundGetXscale"},
    {"layer_background_get_yscale", 1, "F_LayerBackgroundGetYscale"},
    {"layer_background_get_stretch", 1, "F_LayerBackgroundGetStretch"},
    {"layer_background_get_blend", 1, "F_LayerBackgroundGetBlend"},
    {"layer_background_get_alpha", 1, "F_LayerBackgroundGetAlpha"},
    {"layer_background_get_index", 1, "F_LayerBackgroundGetIndex"},
    {"layer_background_get_speed", 1, "F_LayerBackgroundGetSpeed"},
    {"layer_sprite_get_id", 2, "F_LayerSpriteGetID"},
    {"layer_sprite_exists", 2, "F_LayerSpriteExists"},
    {"layer_sprite_create", 4, "F_LayerSpriteCreate"},
    {"layer_sprite_destroy", 1, "F_LayerSpriteDestroy"},
    {"layer_sprite_change", 2, "F_LayerSpriteChange"},
    {"layer_sprite_index", 2, "F_LayerSpriteIndex"},
    {"layer_sprite_speed", 2, "F_LayerSpriteSpeed"},
    {"layer_sprite_xscale", 2, "F_LayerSpriteXScale"},
    {"layer_sprite_yscale", 2, "F_LayerSpriteYScale"},
    {"layer_sprite_angle", 2, "F_LayerSpriteAngle"},
    {"layer_sprite_blend", 2, "F_LayerSpriteBlend"},
    {"layer_sprite_alpha", 2, "F_LayerSpriteAlpha"},
    {"layer_sprite_x", 2, "F_LayerSpriteX"},
    {"layer_sprite_y", 2, "F_LayerSpriteY"},
    {"layer_sprite_get_sprite", 1, "F_LayerSpriteGetSprite"},
    {"layer_sprite_get_index", 1, "F_LayerSpriteGetIndex"},
    {"layer_sprite_get_speed", 1, "F_LayerSpriteGetSpeed"},
    {"layer_sprite_get_xscale", 1, "F_LayerSpriteGetXScale"},
    {"layer_sprite_get_yscale", 1, "F_LayerSpriteGetYScale"},
    {"layer_sprite_get_angle", 1, "F_LayerSpriteGetAngle"},
    {"layer_sprite_get_blend", 1, "F_LayerSpriteGetBlend"},
    {"layer_sprite_get_alpha", 1, "F_LayerSpriteGetAlpha"},
    {"layer_sprite_get_x", 1, "F_LayerSpriteGetX"},
    {"layer_sprite_get_y", 1, "F_LayerSpriteGetY"},
    {"instance_activate_layer", 1, "F_LayerActivate"},
    {"instance_deactivate_layer", 1, "F_LayerDeactivate"},
    {"layer_tilemap_get_id", 1, "F_LayerTilemapGetID"},
    {"layer_tilemap_exists", 2, "F_LayerTilemapExists"},
    {"layer_tilemap_create", 6, "F_LayerTilemapCreate"},
    {"layer_tilemap_destroy", 1, "F_LayerTilemapDestroy"},
    {"tilemap_tileset", 2, "F_TilemapTileset"},
    {"tilemap_x", 2, "F_TilemapX"},
    {"tilemap_y", 2, "F_TilemapY"},
    {"tilemap_set", 4, "F_TilemapSet"},
    {"tilemap_set_at_pixel", 4, "F_TilemapSetAtPixel"},
    {"tilemap_get_tileset", 1, "F_TilemapGetTileset"},
    {"tilemap_get_tile_width", 1, "F_TilemapGetTileWidth"},
    {"tilemap_get_tile_height", 1, "F_TilemapGetTileHeight"},
    {"tilemap_get_width", 1, "F_TilemapGetWidth"},
    {"tilemap_get_height", 1, "F_TilemapGetHeight"},
    {"tilemap_get_x", 1, "F_TilemapGetX"},
    {"tilemap_get_y", 1, "F_TilemapGetY"},
    {"tilemap_get", 3, "F_TilemapGet"},
    {"tilemap_get_at_pixel", 3, "F_TilemapGetAtPixel"},
    {"tilemap_get_cell_x_at_pixel", 3, "F_TilemapGetCellXAtPixel"},
    {"tilemap_get_cell_y_at_pixel", 3, "F_TilemapGetCellYAtPixel"},
    {"tilemap_clear", 2, "F_TilemapClear"},
    {"draw_tilemap", 3, "F_DrawTilemap"},
    {"draw_tile", 5, "F_DrawTile"},
    {"tilemap_set_global_mask", 1, "F_TilemapSetGlobalMask"},
    {"tilemap_get_global_mask", 0, "F_TilemapGetGlobalMask"},
    {"tilemap_set_mask", 2, "F_TilemapSetMask"},
    {"tilemap_get_mask", 1, "F_TilemapGetMask"},
    {"tilemap_get_frame", 1, "F_TilemapGetFrame"},
    {"tile_set_empty", 1, "F_TileSetEmpty"},
    {"tile_set_index", 2, "F_TileSetIndex"},
    {"tile_set_flip", 2, "F_TileSetFlip"},
    {"tile_set_mirror", 2, "F_TileSetMirror"},
    {"tile_set_rotate", 2, "F_TileSetRotate"},
    {"tile_get_empty", 1, "F_TilemapTileGetEmpty"},
    {"tile_get_index", 1, "F_TilemapTileGetIndex"},
    {"tile_get_flip", 1, "F_TilemapTileGetFlip"},
    {"tile_get_mirror", 1, "F_TilemapTileGetMirror"},
    {"tile_get_rotate", 1, "F_TilemapTileGetRotate"},
    {"layer_tile_exists", 2, "F_LayerTileExists"},
    {"layer_tile_create", 8, "F_LayerTileCreate"},
    {"layer_tile_destroy", 1, "F_LayerTileDestroy"},
    {"layer_tile_change", 2, "F_LayerTileChange"},
    {"layer_tile_xscale", 2, "F_LayerTileXScale"},
    {"layer_tile_yscale", 2, "F_LayerTileYScale"},
    {"layer_tile_blend", 2, "F_LayerTileBlend"},
    {"layer_tile_alpha", 2, "F_LayerTileAlpha"},
    {"layer_tile_x", 2, "F_LayerTileX"},
    {"layer_tile_y", 2, "F_LayerTileY"},
    {"layer_tile_region", 5, "F_LayerTileRegion"},
    {"layer_tile_visible", 2, "F_LayerTileVisible"},
    {"layer_tile_get_sprite", 1, "F_LayerTileGetSprite"},
    {"layer_tile_get_xscale", 1, "F_LayerTileGetXScale"},
    {"layer_tile_get_yscale", 1, "F_LayerTileGetYScale"},
    {"layer_tile_get_blend", 1, "F_LayerTileGetBlend"},
    {"layer_tile_get_alpha", 1, "F_LayerTileGetAlpha"},
    {"layer_tile_get_x", 1, "F_LayerTileGetX"},
    {"layer_tile_get_y", 1, "F_LayerTileGetY"},
    {"layer_tile_get_region", 1, "F_LayerTileGetRegion"},
    {"layer_tile_get_visible", 1, "F_LayerTileGetVisible"},
    {"layer_instance_get_instance", 1, "F_LayerInstanceGetInstance"},
};
// The count covers every row, the alias row for "layer_background_change" included, because each
// row takes one id. A row added or removed without changing this number stops the build rather
// than quietly shifting the ids of the rows after it.
static_assert(std::size(kLayerOrder) == 151, "InitLayerFunctions registers 151 built-ins");

// ---------------------------------------------------------------------------
// [SECTION] handler lookup and registration

// A row that no family's table defines: the call is accepted and the result
// stays undefined.
BUILTIN(F_LayerWithoutHandler) {}

// Linear scan of one family's rows that compares handler names by content, not by pointer, so a
// name spelled in the order table matches the same text in a family table. The first matching row
// wins. An empty span, or a name in no row, gives null.
TRoutine FindIn(std::span<const DrawingHandlerRow> rows, const char* handler) {
    // Each lookup costs one string comparison per row. Registration runs this once per order row,
    // so the cost is paid only at start-up.
    for (const DrawingHandlerRow& row : rows)
        if (std::strcmp(row.handler, handler) == 0) return row.routine;
    // Null here means only "not in this family". FindBuilt goes on to the next family.
    return nullptr;
}

// Searches the six families in a fixed order, which differs from the order in the header. If the
// same handler name were defined in two families, the one searched first would supply the routine.
// Null means no family defines the name.
TRoutine FindBuilt(const char* handler) {
    // Whole-layer handlers are searched first. A name such as "F_LayerGetId" is found here and
    // never reaches the other tables.
    if (TRoutine r = FindIn(LayerBuiltins(), handler)) return r;
    if (TRoutine r = FindIn(LayerTileWordBuiltins(), handler)) return r;
    if (TRoutine r = FindIn(LayerInstanceBuiltins(), handler)) return r;
    if (TRoutine r = FindIn(LayerTileBuiltins(), handler)) return r;
    if (TRoutine r = FindIn(LayerTilemapBuiltins(), handler)) return r;
    // Background and sprite element handlers come last. For example, "F_LayerSpriteCreate" passes
    // through the five earlier scans before it is found.
    if (TRoutine r = FindIn(LayerElementBuiltins(), handler)) return r;
    return nullptr;
}

} // namespace

// The span views the namespace-scope array, so it stays valid for the whole run. Each row pairs a
// script name and its registered argument count with the handler name that gives its routine.
std::span<const DrawingOrderRow> LayerFunctions_Order() {
    return kLayerOrder;
}

// Unlike LayerBuiltin_Find, this substitutes nothing. It is true only when some family table
// defines the handler, so a caller can tell real handlers from the not-built fallback.
bool LayerBuiltin_Built(const char* handler) {
    return FindBuilt(handler) != nullptr;
}

// Never returns null, so every order row gets a callable routine.
TRoutine LayerBuiltin_Find(const char* handler) {
    // The same lookup as LayerBuiltin_Built. Repeated names resolve to the same routine, so
    // "layer_background_sprite" and "layer_background_change" both get the routine of
    // "F_LayerBackgroundSprite".
    TRoutine r = FindBuilt(handler);
    // The fallback keeps a table entry for a handler that no family has built. Without it, that
    // row would have no usable routine, yet it would still take an id. The call is accepted and
    // leaves the result undefined.
    return r != nullptr ? r : F_LayerWithoutHandler;
}

// Adds the 151 rows to the function table strictly in array order. Each row's id is its position
// in the table, so the rows take consecutive ids after those of the earlier registrations:
// "layer_get_id" takes the first of them and "layer_instance_get_instance" the last. This must be
// the last registration of the start-up for those ids to hold. Calling it twice would add every
// row again.
void LayerManager_InitLayerFunctions() {
    // Each row is registered with its own argument count from the order table. For example,
    // "layer_tile_create" is registered with 8 and "layer_get_all" with 0. The handler name is
    // resolved at this point, and the name itself is not kept in the function table.
    for (const DrawingOrderRow& row : kLayerOrder)
        Function_Add(row.name, LayerBuiltin_Find(row.handler), row.argc, true);
}
