// The tilemap built-ins: finding, creating and destroying tilemap elements,
// their fields, cells by cell coordinate and by room position, masks, and
// drawing a tilemap or one tile anywhere through the room drawing code.
// What must stay true:
//  - a cell is read or written only inside width × height, and only when the
//    map has its cells;
//  - a new map's size is refused (width or height 0 or less, or more cells
//    than kMaxTilemapCells) before anything is allocated or taken from a pool;
//  - the position-to-cell tests run in single precision and in the order the
//    stored maps were always tested in, so a position on a border lands in
//    the same cell it always did.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/registries/function_table.h"
#include "core/values/arguments.h"
#include "model/instances/instance.h"
#include "render/bitmap32.h"
#include "render/view.h"
#include "room/layer_builtins.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "sprites/background.h"
#include "sprites/background_table.h"
#include "sprites/layer_registration.h"
#include "sprites/tilemap_draw.h"

namespace {

// The most cells a script may ask a new map for: 2^24 words, 64 MB.
constexpr int64_t kMaxTilemapCells = int64_t{1} << 24;
// Only the bits kept by this mask count as the tile index. For example, 0x80005 & kIndexBits is 5.
constexpr uint32_t kIndexBits = 0x7FFFF;

// Sets a numeric result through ZQSetResultReal. Bool below sets a boolean-kind result directly.
inline void Real(RValue& result, double v) {
    ZQSetResultReal(result, v);
}
inline void Bool(RValue& result, bool b) {
    result.val = b ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

// Resolves argument 0 to a tilemap element of the target room. The element lookup with the tilemap
// type decides what a non-tilemap or missing id yields; every caller here treats null as missing.
CLayerTilemapElement* Map(const RValue* args) {
    return static_cast<CLayerTilemapElement*>(
        LayerBuiltin_Element(CLayerManager::GetTargetRoomObj(), args, 0, eLayerElementType_Tilemap));
}

// A tilemap with its cells; a missing one writes `missing` (when given), one
// without cells shows `corrupt` through Error_Show (when given).
CLayerTilemapElement* MapWithCells(const RValue* args, const char* missing, const char* corrupt) {
    CLayerTilemapElement* map = Map(args);
    if (map == nullptr) {
        if (missing != nullptr) dbg_csol->Output("%s", missing);
        return nullptr;
    }
    if (map->m_pCells == nullptr || map->m_width <= 0 || map->m_height <= 0) {
        if (corrupt != nullptr) Error_Show(corrupt, false);
        return nullptr;
    }
    return map;
}

// The word is first cut by the global tile-data mask, then by the map's mask, then by kIndexBits,
// and the result must be below the tileset's tile count. For example, with both masks all ones and
// 16 tiles, index 15 fits and index 16 is refused.
bool IndexFits(const CBackground* tileset, const CLayerTilemapElement* map, uint32_t word) {
    return (CLayerManager::m_TiledataMask & map->m_mask & word & kIndexBits) <
           static_cast<uint32_t>(tileset->TileCount());
}

// The result stays -1 if the layer has no name. Otherwise the search stops at the first element
// whose name matches the layer's name, ignoring case, and yields that element's id only if it is a
// tilemap.
BUILTIN(F_LayerTilemapGetID) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 1, "layer_tilemap_get_id() - wrong number of arguments")) return;
    CLayer* layer = LayerBuiltin_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    if (layer == nullptr) {
        dbg_csol->Output("layer_tilemap_get_id() - specified tilemap not found\n");
        return;
    }
    if (layer->m_pName == nullptr) return;
    for (const CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
        if (e->m_pName == nullptr || strcasecmp(e->m_pName, layer->m_pName) != 0) continue;
        if (e->m_type == eLayerElementType_Tilemap) Real(result, e->m_id);
        return;
    }
}

BUILTIN(F_LayerTilemapExists) {
    Real(result, 0);
    if (!LayerBuiltin_CountOk(argc == 2, "layer_tilemap_exists() - wrong number of arguments")) return;
    CLayer* layer = LayerBuiltin_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    if (layer == nullptr) {
        dbg_csol->Output("layer_tilemap_exists() - specified tilemap not found\n");
        return;
    }
    // A true result needs both an existing element id inside the given layer and the tilemap type.
    const CLayerElementBase* e = CLayerManager::GetElementFromID(layer, ZQGetInt32(args, 1));
    if (e != nullptr && e->m_type == eLayerElementType_Tilemap) Real(result, 1);
}

BUILTIN(F_LayerTilemapCreate) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 6, "layer_tilemap_create() - wrong number of arguments")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayer* layer = LayerBuiltin_Layer(room, args, 0);
    if (layer == nullptr) {
        dbg_csol->Output("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    const int tileset = ZQGetInt32(args, 3);
    const float x = ZQGetFloat(args, 1);
    const float y = ZQGetFloat(args, 2);
    const int width = ZQGetInt32(args, 4);
    const int height = ZQGetInt32(args, 5);
    // The product is taken in 64 bits so huge sizes cannot wrap. 4096 × 4096 = 2^24 is accepted,
    // while 4097 × 4096 is refused before any memory or pooled element is taken.
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxTilemapCells) {
        Error_Show("layer_tilemap_create() - invalid tilemap size", false);
        return;
    }
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t);
    auto* cells = static_cast<uint32_t*>(ZQ_Alloc(bytes));
    if (cells == nullptr) {
        Error_Show("layer_tilemap_create() - invalid tilemap size", false);
        return;
    }
    // New maps start with every cell word 0.
    std::memset(cells, 0, bytes);
    // The pooled element is taken only after the cell memory exists, so a failed allocation leaves
    // the pool untouched.
    CLayerTilemapElement* map = CLayerManager::GetNewTilemapElement();
    map->m_tileset = tileset;
    map->m_x = x;
    map->m_y = y;
    map->m_width = width;
    map->m_height = height;
    map->m_pCells = cells;
    // The result is the id the layer manager gives the element. The last argument says whether the
    // target room is the running room.
    Real(result, CLayerManager::AddNewElement(room, layer, map, room == Run_Room));
}

// Any element but an instance's (see the other destroy built-ins).
BUILTIN(F_LayerTilemapDestroy) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 1, "layer_tilemap_destroy() - wrong number of arguments")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    // The element lookup passes 0 as the type, so any element kind is accepted here and the type
    // is tested afterwards.
    CLayerElementBase* e = LayerBuiltin_Element(room, args, 0, 0);
    if (e == nullptr || e->m_type == eLayerElementType_Instance) return;
    CLayerManager::RemoveElement(room, e->m_id, true, false);
}

// Generated setters check for 2 arguments and write argument 1 into the map's field. The result
// stays -1 whether or not the map exists.
#define MAP_SETTER(handler, script, assign)                                                                  \
    BUILTIN(handler) {                                                                                       \
        Real(result, -1);                                                                                    \
        if (!LayerBuiltin_CountOk(argc == 2, script "() - wrong number of arguments")) return;               \
        if (CLayerTilemapElement* map = Map(args)) assign;                                                   \
    }
// Generated getters check for 1 argument and return the field as a number, or -1 when the map is
// missing.
#define MAP_GETTER(handler, script, value)                                                                   \
    BUILTIN(handler) {                                                                                       \
        Real(result, -1);                                                                                    \
        if (!LayerBuiltin_CountOk(argc == 1, script "() - wrong number of arguments")) return;               \
        if (CLayerTilemapElement* map = Map(args)) Real(result, value);                                      \
    }

// The tileset is stored without any check; the built-ins that need a tileset look it up each time
// and report when it is missing.
MAP_SETTER(F_TilemapTileset, "tilemap_tileset", map->m_tileset = ZQGetInt32(args, 1))
MAP_SETTER(F_TilemapX, "tilemap_x", map->m_x = ZQGetFloat(args, 1))
MAP_SETTER(F_TilemapY, "tilemap_y", map->m_y = ZQGetFloat(args, 1))
MAP_GETTER(F_TilemapGetTileset, "tilemap_get_tileset", map->m_tileset)
MAP_GETTER(F_TilemapGetWidth, "tilemap_get_width", map->m_width)
MAP_GETTER(F_TilemapGetHeight, "tilemap_get_height", map->m_height)
MAP_GETTER(F_TilemapGetX, "tilemap_get_x", map->m_x)
MAP_GETTER(F_TilemapGetY, "tilemap_get_y", map->m_y)
MAP_GETTER(F_TilemapGetMask, "tilemap_get_mask", map->m_mask)

void TileSize(RValue& result, int argc, const RValue* args, bool width, const char* count,
              const char* noTileset) {
    // Shared by the tile width and height getters. The result is -1 unless the map and its tileset
    // both exist; only the missing tileset raises an error.
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 1, count)) return;
    CLayerTilemapElement* map = Map(args);
    if (map == nullptr) return;
    const CBackground* tileset = Background_Data(map->m_tileset);
    if (tileset == nullptr) {
        Error_Show(noTileset, false);
        return;
    }
    Real(result, width ? tileset->TileWidth() : tileset->TileHeight());
}

BUILTIN(F_TilemapGetTileWidth) {
    TileSize(result, argc, args, true, "tilemap_get_tile_width() - wrong number of arguments",
             "tilemap_get_tile_width() - could not find tileset for this map");
}
BUILTIN(F_TilemapGetTileHeight) {
    TileSize(result, argc, args, false, "tilemap_get_tile_height() - wrong number of arguments",
             "tilemap_get_tile_height() - could not find tileset for this map");
}

// Argument 1 is the cell x and argument 2 the cell y. Coordinates outside the map leave -1 and
// report nothing.
BUILTIN(F_TilemapGet) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 3, "tilemap_get() - wrong number of arguments")) return;
    CLayerTilemapElement* map = MapWithCells(args, "tilemap_get() - couldn't find specified tilemap\n",
                                             "tilemap_get() - tilemap element corrupted");
    if (map == nullptr) return;
    const int cx = ZQGetInt32(args, 1);
    const int cy = ZQGetInt32(args, 2);
    if (cx < 0 || cx >= map->m_width || cy < 0 || cy >= map->m_height) return;
    // Cells are stored row by row. On a map 10 wide, cell (3, 2) is word 2 × 10 + 3 = 23.
    Real(result, map->m_pCells[static_cast<size_t>(cy) * map->m_width + cx]);
}

// The word to store is argument 1, and the cell coordinates are arguments 2 and 3. The result
// becomes true only once the word has been written.
BUILTIN(F_TilemapSet) {
    Bool(result, false);
    if (!LayerBuiltin_CountOk(argc == 4, "tilemap_set() - wrong number of arguments\n")) return;
    CLayerTilemapElement* map = Map(args);
    if (map == nullptr) {
        dbg_csol->Output("tilemap_set() - couldn't find specified tilemap\n");
        return;
    }
    if (map->m_pCells == nullptr || map->m_width <= 0 || map->m_height <= 0) {
        dbg_csol->Output("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
        return;
    }
    const int cx = ZQGetInt32(args, 2);
    const int cy = ZQGetInt32(args, 3);
    if (cx < 0 || cx >= map->m_width || cy < 0 || cy >= map->m_height) return;
    const uint32_t word = ZQGetUint32(args, 1);
    const CBackground* tileset = Background_Data(map->m_tileset);
    // The index is checked only when the map's tileset exists. Without a tileset, any word is
    // stored.
    if (tileset != nullptr && !IndexFits(tileset, map, word)) {
        dbg_csol->Output("tilemap_set() - tile index outside tile set size\n");
        return;
    }
    map->m_pCells[static_cast<size_t>(cy) * map->m_width + cx] = word;
    Bool(result, true);
}

// The cell under a room position; false (the preset kept) outside the map.
// Needs the map's cells, its layer and its tileset.
struct PixelCell {
    // The map the position fell on, valid only after a successful lookup.
    CLayerTilemapElement* map = nullptr;
    // The map's tileset, which gives the tile size used for the lookup.
    const CBackground* tileset = nullptr;
    // Cell coordinates from flooring the map-local position divided by the tile size. They are not
    // clamped here.
    int cx = 0, cy = 0;
};

// Argument xArg is the room x and xArg + 1 is the room y. The position is first made local to the
// map by subtracting the map's position and its layer's offset. The three messages are built per
// script name, and only tilemap_set_at_pixel's error texts end in a newline.
bool CellAtPixel(const RValue* args, int xArg, const char* script, PixelCell& out) {
    char missing[96], corrupt[96], noTileset[96];
    std::snprintf(missing, sizeof missing, "%s() - couldn't find specified tilemap\n", script);
    std::snprintf(corrupt, sizeof corrupt, "%s() - tilemap element corrupted%s", script,
                  std::strcmp(script, "tilemap_set_at_pixel") == 0 ? "\n" : "");
    std::snprintf(noTileset, sizeof noTileset, "%s() - could not find tileset for this map%s", script,
                  std::strcmp(script, "tilemap_set_at_pixel") == 0 ? "\n" : "");
    CLayerTilemapElement* map = Map(args);
    if (map == nullptr || map->m_pLayer == nullptr) {
        dbg_csol->Output("%s", missing);
        return false;
    }
    if (map->m_pCells == nullptr || map->m_width <= 0 || map->m_height <= 0) {
        Error_Show(corrupt, false);
        return false;
    }
    const CBackground* tileset = Background_Data(map->m_tileset);
    if (tileset == nullptr) {
        Error_Show(noTileset, false);
        return false;
    }
    const float x = ZQGetFloat(args, xArg);
    const float y = ZQGetFloat(args, xArg + 1);
    // For example, a map at x = 32 on a layer offset by 8 puts room x 50 at local x 10.
    const float lx = (-map->m_x - map->m_pLayer->m_xoffset) + x;
    const float ly = (-map->m_y - map->m_pLayer->m_yoffset) + y;
    const int tw = tileset->TileWidth();
    const int th = tileset->TileHeight();
    // A tileset with zero tile width or height has no cell to land in, and would otherwise mean
    // dividing by zero.
    if (tw <= 0 || th <= 0) return false;
    // In this order; "not >= 0" also refuses a NaN.
    if (!(lx >= 0.0f)) return false;
    // The limit is computed in 64 bits before converting to float. With 16-pixel tiles and a map
    // 20 high, ly must be below 320.
    if (ly >= static_cast<float>(int64_t{th} * map->m_height)) return false;
    if (lx >= static_cast<float>(int64_t{tw} * map->m_width)) return false;
    if (!(ly >= 0.0f)) return false;
    out.map = map;
    out.tileset = tileset;
    // Continuing the example above with 16-pixel tiles, local x 10 times 1/16 floors to cell 0,
    // and local x 16 gives cell 1.
    out.cx = static_cast<int>(std::floor(lx * (1.0f / static_cast<float>(tw))));
    out.cy = static_cast<int>(std::floor(ly * (1.0f / static_cast<float>(th))));
    return true;
}

// Pulls the cell coordinates into 0..width−1 and 0..height−1, so the word read or written stays
// inside the cell array whatever the float rounding of the lookup. The cell-x and cell-y getters
// return the coordinates unclamped.
uint32_t& ClampedCell(const PixelCell& at) {
    const int cx = at.cx < 0 ? 0 : (at.cx >= at.map->m_width ? at.map->m_width - 1 : at.cx);
    const int cy = at.cy < 0 ? 0 : (at.cy >= at.map->m_height ? at.map->m_height - 1 : at.cy);
    return at.map->m_pCells[static_cast<size_t>(cy) * at.map->m_width + cx];
}

BUILTIN(F_TilemapGetAtPixel) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 3, "tilemap_get_at_pixel() - wrong number of arguments")) return;
    PixelCell at;
    if (CellAtPixel(args, 1, "tilemap_get_at_pixel", at)) Real(result, ClampedCell(at));
}

BUILTIN(F_TilemapGetCellXAtPixel) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 3, "tilemap_get_cell_x_at_pixel() - wrong number of arguments")) return;
    PixelCell at;
    if (CellAtPixel(args, 1, "tilemap_get_cell_x_at_pixel", at)) Real(result, at.cx);
}

BUILTIN(F_TilemapGetCellYAtPixel) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 3, "tilemap_get_cell_y_at_pixel() - wrong number of arguments")) return;
    PixelCell at;
    if (CellAtPixel(args, 1, "tilemap_get_cell_y_at_pixel", at)) Real(result, at.cy);
}

// The word is argument 1 and the position is arguments 2 and 3. Unlike tilemap_set, this path
// always checks the index, because the lookup has already required a tileset.
BUILTIN(F_TilemapSetAtPixel) {
    Bool(result, false);
    if (!LayerBuiltin_CountOk(argc == 4, "tilemap_set_at_pixel() - wrong number of arguments")) return;
    PixelCell at;
    if (!CellAtPixel(args, 2, "tilemap_set_at_pixel", at)) return;
    const uint32_t word = ZQGetUint32(args, 1);
    if (!IndexFits(at.tileset, at.map, word)) {
        dbg_csol->Output("tilemap_set_at_pixel() - tile index outside tile set count\n");
        return;
    }
    ClampedCell(at) = word;
    Bool(result, true);
}

BUILTIN(F_TilemapClear) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 2, "tilemap_clear() - wrong number of arguments")) return;
    CLayerTilemapElement* map = Map(args);
    // A missing map, or one not on a layer, returns silently with -1. Only a map without cells
    // raises an error.
    if (map == nullptr || map->m_pLayer == nullptr) return;
    if (map->m_pCells == nullptr || map->m_width <= 0 || map->m_height <= 0) {
        Error_Show("tilemap_clear() - tilemap element corrupted", false);
        return;
    }
    // The fill word is read as a signed 32-bit integer and then reinterpreted, so −1 fills every
    // cell with all bits set.
    const uint32_t word = static_cast<uint32_t>(ZQGetInt32(args, 1));
    // The multiplication is done in size_t; width and height are positive here.
    const size_t n = static_cast<size_t>(map->m_width) * static_cast<size_t>(map->m_height);
    for (size_t i = 0; i < n; ++i) map->m_pCells[i] = word;
}

// Draws made from a built-in use the calling instance's depth, or 0 when there is no caller.
float SelfDepth(CInstance* self) {
    return self != nullptr ? self->i_depth : 0.0f;
}

// The culling rectangle for script draws is the room extents, copied in tagZQRECT's field order.
tagZQRECT RoomExtents() {
    return tagZQRECT{g_roomExtents[0], g_roomExtents[1], g_roomExtents[2], g_roomExtents[3]};
}

BUILTIN(F_DrawTilemap) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 3, "draw_tilemap() - wrong number of arguments")) return;
    CLayerTilemapElement* map = MapWithCells(args, "draw_tilemap() - couldn't find specified tilemap\n",
                                             "draw_tilemap() - tilemap element corrupted");
    if (map == nullptr) return;
    const float x = ZQGetFloat(args, 1);
    const float y = ZQGetFloat(args, 2);
    tagZQRECT rect = RoomExtents();
    // There is no layer, so no layer offset is applied. The given x, y go where room drawing
    // passes 0, 0.
    DrawLayerTilemapElement(&rect, nullptr, map, x, y, SelfDepth(self));
}

BUILTIN(F_DrawTile) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 5, "draw_tile() - wrong number of arguments")) return;
    CBackground* tileset = Background_Data(ZQGetInt32(args, 0));
    if (tileset == nullptr) {
        dbg_csol->Output("draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    const uint32_t word = ZQGetUint32(args, 1);
    // Here only kIndexBits is applied, not the global or map masks that IndexFits uses.
    if ((word & kIndexBits) >= static_cast<uint32_t>(tileset->TileCount())) {
        dbg_csol->Output("draw_tile() - tile index outside tile set count\n");
        return;
    }
    const int frame = ZQGetInt32(args, 2);
    const float x = ZQGetFloat(args, 3);
    const float y = ZQGetFloat(args, 4);
    tagZQRECT rect = RoomExtents();
    DrawTile(&rect, tileset, word, frame, x, y, SelfDepth(self));
}

BUILTIN(F_TilemapSetGlobalMask) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 1, "tilemap_set_global_mask() - wrong number of arguments")) return;
    // This mask is shared by every map, and IndexFits combines it with each map's own mask.
    CLayerManager::m_TiledataMask = ZQGetUint32(args, 0);
}

// No count test: it reads no argument.
BUILTIN(F_TilemapGetGlobalMask) {
    Real(result, CLayerManager::m_TiledataMask);
}

BUILTIN(F_TilemapSetMask) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 2, "tilemap_set_mask() - wrong number of arguments")) return;
    CLayerTilemapElement* map = Map(args);
    if (map == nullptr) {
        dbg_csol->Output("tilemap_set_mask() - couldn't find specified tilemap\n");
        return;
    }
    map->m_mask = ZQGetUint32(args, 1);
}

// Returns the map's stored frame, or -1 when the map is missing.
BUILTIN(F_TilemapGetFrame) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 1, "tilemap_get_frame() - wrong number of arguments")) return;
    CLayerTilemapElement* map = Map(args);
    if (map == nullptr) {
        dbg_csol->Output("tilemap_get_frame() - couldn't find specified tilemap\n");
        return;
    }
    Real(result, map->m_frame);
}

// The rows are listed in id order. LayerFunctions_Runs registers this whole table as one run of
// 28, so any row added here shifts the ids of every later family.
const BuiltinRow kRows[] = {
    {"layer_tilemap_get_id", 1, F_LayerTilemapGetID, true},
    {"layer_tilemap_exists", 2, F_LayerTilemapExists, true},
    {"layer_tilemap_create", 6, F_LayerTilemapCreate, true},
    {"layer_tilemap_destroy", 1, F_LayerTilemapDestroy, true},
    {"tilemap_tileset", 2, F_TilemapTileset, true},
    {"tilemap_x", 2, F_TilemapX, true},
    {"tilemap_y", 2, F_TilemapY, true},
    {"tilemap_set", 4, F_TilemapSet, true},
    {"tilemap_set_at_pixel", 4, F_TilemapSetAtPixel, true},
    {"tilemap_get_tileset", 1, F_TilemapGetTileset, true},
    {"tilemap_get_tile_width", 1, F_TilemapGetTileWidth, true},
    {"tilemap_get_tile_height", 1, F_TilemapGetTileHeight, true},
    {"tilemap_get_width", 1, F_TilemapGetWidth, true},
    {"tilemap_get_height", 1, F_TilemapGetHeight, true},
    {"tilemap_get_x", 1, F_TilemapGetX, true},
    {"tilemap_get_y", 1, F_TilemapGetY, true},
    {"tilemap_get", 3, F_TilemapGet, true},
    {"tilemap_get_at_pixel", 3, F_TilemapGetAtPixel, true},
    {"tilemap_get_cell_x_at_pixel", 3, F_TilemapGetCellXAtPixel, true},
    {"tilemap_get_cell_y_at_pixel", 3, F_TilemapGetCellYAtPixel, true},
    {"tilemap_clear", 2, F_TilemapClear, true},
    {"draw_tilemap", 3, F_DrawTilemap, true},
    {"draw_tile", 5, F_DrawTile, true},
    {"tilemap_set_global_mask", 1, F_TilemapSetGlobalMask, true},
    {"tilemap_get_global_mask", 0, F_TilemapGetGlobalMask, true},
    {"tilemap_set_mask", 2, F_TilemapSetMask, true},
    {"tilemap_get_mask", 1, F_TilemapGetMask, true},
    {"tilemap_get_frame", 1, F_TilemapGetFrame, true},
};
// The count must equal the run length given for this family in LayerFunctions_Runs.
static_assert(std::size(kRows) == 28, "28 tilemap built-ins besides the tile words");

} // namespace

// The rows live for the whole program, so the span stays valid after registration.
std::span<const BuiltinRow> LayerTilemapBuiltins() {
    return kRows;
}
