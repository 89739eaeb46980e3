// The tile element built-ins: testing for, creating and destroying
// free-standing tiles on layers, their setters and getters. The setters and
// getters name themselves between double quotes in their count messages.
// A blend colour is read in double precision (as the sprite element's is,
// through an unsigned word), so every colour up to 0xFFFFFFFF is stored as
// given rather than losing its low bits to single precision.
#include <cmath>
#include <iterator>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/real_to_int.h"
#include "core/registries/function_table.h"
#include "core/values/arguments.h"
#include "core/values/result_builders.h"
#include "room/layer_builtins.h"
#include "room/layer_manager.h"
#include "room/room.h"

namespace {

// Writes a real result. Every handler first stores its failure value through this, so an early
// return on a bad count or a missing tile leaves that value in place.
inline void Real(RValue& result, double v) {
    ZQSetResultReal(result, v);
}

// Gives the tile element named by the first argument in the target room, or null if
// LayerBuiltin_Element finds none of the tile type. Each setter, getter and the region built-ins
// reach their tile only through this.
CLayerTileElement* Tile(const RValue* args) {
    return static_cast<CLayerTileElement*>(
        LayerBuiltin_Element(CLayerManager::GetTargetRoomObj(), args, 0, eLayerElementType_Tile));
}

BUILTIN(F_LayerTileExists) {
    Real(result, 0);
    if (!LayerBuiltin_CountOk(argc == 1 || argc == 2, "layer_tile_exists() - takes one or two parameters"))
        return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    // The one-argument form passes 0 where Tile passes the tile type, so this branch itself checks
    // no type. The two-argument form names a layer first, then an element id that must be a tile
    // on that layer.
    if (argc == 1) {
        if (LayerBuiltin_Element(room, args, 0, 0) != nullptr) Real(result, 1);
        return;
    }
    CLayer* layer = LayerBuiltin_Layer(room, args, 0);
    // An unknown layer leaves the result at 0.
    if (layer == nullptr) return;
    CLayerElementBase* e = CLayerManager::GetElementFromID(layer, ZQGetInt32(args, 1));
    if (e != nullptr && e->m_type == eLayerElementType_Tile) Real(result, 1);
}

BUILTIN(F_LayerTileCreate) {
    // Stays -1 on a wrong count or an unknown layer; otherwise the result is whatever
    // AddNewElement returns.
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 8, "layer_tile_create() - wrong number of arguments")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayer* layer = LayerBuiltin_Layer(room, args, 0);
    if (layer == nullptr) {
        dbg_csol->Output("layer_tile_create() - could not find specified layer in current room\n");
        return;
    }
    CLayerTileElement* tile = CLayerManager::GetNewTileElement();
    tile->m_background = ZQGetInt32(args, 3);
    tile->m_x = ZQGetFloat(args, 1);
    tile->m_y = ZQGetFloat(args, 2);
    tile->m_left = ZQGetInt32(args, 4);
    tile->m_top = ZQGetInt32(args, 5);
    tile->m_width = ZQGetInt32(args, 6);
    tile->m_height = ZQGetInt32(args, 7);
    // Only visibility is set here; scale, blend and alpha stay as GetNewTileElement left them.
    tile->m_visible = true;
    // The last argument tells AddNewElement whether the target room is the running one.
    Real(result, CLayerManager::AddNewElement(room, layer, tile, room == Run_Room));
}

// Any element but an instance's: removing that one would leave its instance
// alive on no layer, never drawn again.
BUILTIN(F_LayerTileDestroy) {
    // The result stays -1 whether or not an element is removed.
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 1, "layer_tile_destroy() - wrong number of arguments")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayerElementBase* e = LayerBuiltin_Element(room, args, 0, 0);
    // The lookup passes 0 as LayerTileExists does, and only an instance's element is turned away
    // here.
    if (e == nullptr || e->m_type == eLayerElementType_Instance) return;
    CLayerManager::RemoveElement(room, e->m_id, true, false);
}

BUILTIN(F_LayerTileRegion) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 5, "layer_tile_region() - wrong number of arguments")) return;
    CLayerTileElement* tile = Tile(args);
    if (tile == nullptr) return;
    // Arguments 1 to 4 are stored in order as given, with no range checks, so negative widths or
    // heights pass through.
    tile->m_left = ZQGetInt32(args, 1);
    tile->m_top = ZQGetInt32(args, 2);
    tile->m_width = ZQGetInt32(args, 3);
    tile->m_height = ZQGetInt32(args, 4);
}

BUILTIN(F_LayerTileGetRegion) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 1, "layer_tile_get_region() - wrong number of arguments")) return;
    CLayerTileElement* tile = Tile(args);
    if (tile == nullptr) return;
    // The array's order (left, top, width, height) matches layer_tile_region's arguments, so a
    // returned region can be passed straight back. A missing tile leaves -1.
    CreateArray(&result, 4, double(tile->m_left), double(tile->m_top), double(tile->m_width),
                double(tile->m_height));
}

// Each setter takes exactly two arguments and always returns -1. `tile` is declared in the if so
// that `assign` can name it, and `assign` runs only for a found tile. The script name sits between
// escaped quotes, giving e.g. "layer_tile_x"() - wrong number of arguments.
#define TILE_SETTER(handler, script, assign)                                                                 \
    BUILTIN(handler) {                                                                                       \
        Real(result, -1);                                                                                    \
        if (!LayerBuiltin_CountOk(argc == 2, "\"" script "\"() - wrong number of arguments")) return;        \
        if (CLayerTileElement* tile = Tile(args)) assign;                                                    \
    }
// `value` is evaluated only for a found tile; otherwise the result is `missing`. For example,
// layer_tile_get_xscale gives 1 and layer_tile_get_sprite gives -1 for an unknown tile.
#define TILE_GETTER(handler, script, missing, value)                                                         \
    BUILTIN(handler) {                                                                                       \
        Real(result, -1);                                                                                    \
        if (!LayerBuiltin_CountOk(argc == 1, "\"" script "\"() - wrong number of arguments")) return;        \
        CLayerTileElement* tile = Tile(args);                                                                \
        Real(result, tile != nullptr ? (value) : (missing));                                                 \
    }

// NaN counts as false, as 0 does; any other value, negatives included, makes the tile visible.
bool VisibleFlag(double v) {
    return !std::isnan(v) && v != 0.0;
}

// Ids and regions go through ZQGetInt32, and scales, alpha and positions through ZQGetFloat. The
// blend alone is read as a full real through RealToUint32Wrapped and kept as int32 bits. Its
// getter casts back to unsigned, so 4294967295 set reads back as 4294967295, not -1.
TILE_SETTER(F_LayerTileChange, "layer_tile_change", tile->m_background = ZQGetInt32(args, 1))
TILE_SETTER(F_LayerTileXScale, "layer_tile_xscale", tile->m_xscale = ZQGetFloat(args, 1))
TILE_SETTER(F_LayerTileYScale, "layer_tile_yscale", tile->m_yscale = ZQGetFloat(args, 1))
TILE_SETTER(F_LayerTileBlend, "layer_tile_blend",
            tile->m_blend = static_cast<int32_t>(RealToUint32Wrapped(ZQGetReal(args, 1))))
TILE_SETTER(F_LayerTileAlpha, "layer_tile_alpha", tile->m_alpha = ZQGetFloat(args, 1))
TILE_SETTER(F_LayerTileX, "layer_tile_x", tile->m_x = ZQGetFloat(args, 1))
TILE_SETTER(F_LayerTileY, "layer_tile_y", tile->m_y = ZQGetFloat(args, 1))
TILE_SETTER(F_LayerTileVisible, "layer_tile_visible", tile->m_visible = VisibleFlag(ZQGetFloat(args, 1)))

TILE_GETTER(F_LayerTileGetSprite, "layer_tile_get_sprite", -1, tile->m_background)
TILE_GETTER(F_LayerTileGetXScale, "layer_tile_get_xscale", 1, tile->m_xscale)
TILE_GETTER(F_LayerTileGetYScale, "layer_tile_get_yscale", 1, tile->m_yscale)
TILE_GETTER(F_LayerTileGetBlend, "layer_tile_get_blend", 0, static_cast<uint32_t>(tile->m_blend))
TILE_GETTER(F_LayerTileGetAlpha, "layer_tile_get_alpha", 0, tile->m_alpha)
TILE_GETTER(F_LayerTileGetX, "layer_tile_get_x", 0, tile->m_x)
TILE_GETTER(F_LayerTileGetY, "layer_tile_get_y", 0, tile->m_y)
TILE_GETTER(F_LayerTileGetVisible, "layer_tile_get_visible", 0, tile->m_visible ? 1 : 0)

const BuiltinRow kRows[] = {
    {"layer_tile_exists", 2, F_LayerTileExists, true},
    {"layer_tile_create", 8, F_LayerTileCreate, true},
    {"layer_tile_destroy", 1, F_LayerTileDestroy, true},
    {"layer_tile_change", 2, F_LayerTileChange, true},
    {"layer_tile_xscale", 2, F_LayerTileXScale, true},
    {"layer_tile_yscale", 2, F_LayerTileYScale, true},
    {"layer_tile_blend", 2, F_LayerTileBlend, true},
    {"layer_tile_alpha", 2, F_LayerTileAlpha, true},
    {"layer_tile_x", 2, F_LayerTileX, true},
    {"layer_tile_y", 2, F_LayerTileY, true},
    {"layer_tile_region", 5, F_LayerTileRegion, true},
    {"layer_tile_visible", 2, F_LayerTileVisible, true},
    {"layer_tile_get_sprite", 1, F_LayerTileGetSprite, true},
    {"layer_tile_get_xscale", 1, F_LayerTileGetXScale, true},
    {"layer_tile_get_yscale", 1, F_LayerTileGetYScale, true},
    {"layer_tile_get_blend", 1, F_LayerTileGetBlend, true},
    {"layer_tile_get_alpha", 1, F_LayerTileGetAlpha, true},
    {"layer_tile_get_x", 1, F_LayerTileGetX, true},
    {"layer_tile_get_y", 1, F_LayerTileGetY, true},
    {"layer_tile_get_region", 1, F_LayerTileGetRegion, true},
    {"layer_tile_get_visible", 1, F_LayerTileGetVisible, true},
};
// Stops the build if a row is added or dropped without this count changing.
static_assert(std::size(kRows) == 21, "21 tile element built-ins");

} // namespace

// kRows has static storage, so the span stays valid for the life of the program.
std::span<const BuiltinRow> LayerTileBuiltins() {
    return kRows;
}
