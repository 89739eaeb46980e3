// The whole-layer built-ins (finding, creating and destroying layers, their
// offsets, speeds, visibility, depth, scripts and shader, the target room and
// the forced drawing depth), the tile-word helpers, and the conventions every
// layer, element, tilemap and tile built-in shares:
//  - the result is a real preset first (-1 unless a row says otherwise), and
//    every path that produces no value leaves it;
//  - the argument count is tested before anything is read, a mismatch going
//    to Error_Show (not fatal) with the exact message;
//  - an argument is read only once the lookups before it succeeded, and a
//    handler without a count test reads only what was passed;
//  - the room is CLayerManager::GetTargetRoomObj(): the template of the target
//    room while one is set, so the built-ins then edit the template.
//
// [SECTION] shared helpers
// [SECTION] whole layers
// [SECTION] target room and forced depth
// [SECTION] tile words
// [SECTION] rows, in the order of their ids
#include <cstdint>
#include <iterator>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/registries/function_table.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "core/values/result_builders.h"
#include "model/instances/instance.h"
#include "room/layer_builtins.h"
#include "room/layer_manager.h"
#include "room/room.h"

// ---------------------------------------------------------------------------
// [SECTION] shared helpers

bool LayerBuiltin_CountOk(bool ok, const char* message) {
    if (!ok) Error_Show(message, false);
    return ok;
}

CLayer* LayerBuiltin_Layer(CRoom* room, const RValue* args, int i) {
    if (room == nullptr) return nullptr;
    if (args[i].Kind() == VALUE_STRING) {
        const char* name = ZQGetString(args, i);
        return name != nullptr ? CLayerManager::GetLayerFromName(room, name) : nullptr;
    }
    return CLayerManager::GetLayerFromID(room, ZQGetInt32(args, i));
}

CLayerElementBase* LayerBuiltin_Element(CRoom* room, const RValue* args, int i, int type) {
    if (room == nullptr) return nullptr;
    CLayerElementBase* e = CLayerManager::GetElementFromID(room, ZQGetInt32(args, i));
    if (e == nullptr || (type != 0 && e->m_type != type)) return nullptr;
    return e;
}

namespace {

inline void Real(RValue& result, double v) {
    ZQSetResultReal(result, v);
}

// A new one-row array of the given layer or element ids.
template <typename Item, typename Keep>
void IdArray(RValue& result, Item* first, Keep keep) {
    int n = 0;
    for (Item* it = first; it != nullptr; it = it->m_pNext)
        if (keep(it)) ++n;
    RValue* row = CreateArrayRow(&result, n);
    if (row == nullptr) return;
    int i = 0;
    for (Item* it = first; it != nullptr; it = it->m_pNext)
        if (keep(it)) row[i++] = RValue_Real(it->m_id);
}

void MinusOneArray(RValue& result) {
    CreateArray(&result, 1, -1.0);
}

// The common shape of a layer handler: preset, exact count, the layer found
// in the target room; null (the preset kept) on any failure. A missing layer
// writes `missing` to the debug console when it is given.
CLayer* LayerFor(RValue& result, double preset, int argc, int want, const char* countMessage,
                 const RValue* args, const char* missing) {
    Real(result, preset);
    if (!LayerBuiltin_CountOk(argc == want, countMessage)) return nullptr;
    CLayer* layer = LayerBuiltin_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    if (layer == nullptr && missing != nullptr) dbg_csol->Output("%s", missing);
    return layer;
}

// ---------------------------------------------------------------------------
// [SECTION] whole layers

BUILTIN(F_LayerGetId) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 1, "layer_get_id() - wrong number of arguments")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    if (room == nullptr) return;
    // Always a name: a number is looked for by its text form, never as an id.
    const char* name = ZQGetString(args, 0);
    CLayer* layer = name != nullptr ? CLayerManager::GetLayerFromName(room, name) : nullptr;
    if (layer != nullptr) Real(result, layer->m_id);
}

BUILTIN(F_LayerGetIdAtDepth) {
    CRoom* room = CLayerManager::GetTargetRoomObj();
    if (room == nullptr) return MinusOneArray(result);
    if (!LayerBuiltin_CountOk(argc == 1, "layer_get_id_at_depth() - takes a single argument"))
        return MinusOneArray(result);
    const int depth = ZQGetInt32(args, 0);
    auto keep = [depth](const CLayer* l) { return !l->m_dynamic && l->m_depth == depth; };
    int n = 0;
    for (const CLayer* l = room->m_Layers.m_pFirst; l != nullptr; l = l->m_pNext)
        if (keep(l)) ++n;
    if (n == 0) return MinusOneArray(result);
    IdArray(result, room->m_Layers.m_pFirst, keep);
}

BUILTIN(F_LayerGetDepth) {
    CLayer* layer = LayerFor(result, -1, argc, 1, "layer_get_depth() - wrong number of arguments", args,
                             "layer_get_depth() - layer not found in current room\n");
    if (layer != nullptr) Real(result, layer->m_depth);
}

BUILTIN(F_LayerCreate) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc >= 1, "layer_create() - must have at least 1 argument")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    // With no room a layer would be made and linked nowhere: a leak that
    // answers with an id no built-in can find. Refuse it instead.
    if (room == nullptr) {
        Error_Show("layer_create() - can't create layer", false);
        return;
    }
    const int depth = ZQGetInt32(args, 0);
    const char* name = argc >= 2 ? ZQGetString(args, 1) : nullptr;
    CLayer* layer = CLayerManager::AddLayer(room, depth, name);
    if (layer == nullptr) {
        Error_Show("layer_create() - can't create layer", false);
        return;
    }
    Real(result, layer->m_id);
}

BUILTIN(F_LayerDestroy) {
    CLayer* layer = LayerFor(result, -1, argc, 1, "layer_destroy() - wrong number of arguments", args,
                             "layer_destroy() - layer not found in current room\n");
    if (layer != nullptr) CLayerManager::RemoveLayer(CLayerManager::GetTargetRoomObj(), layer->m_id, false);
}

BUILTIN(F_LayerSetVisible) {
    CLayer* layer = LayerFor(result, -1, argc, 2, "layer_set_visible() - wrong number of arguments", args,
                             "layer_set_visible() - could not find specified layer in current room\n");
    if (layer != nullptr) layer->m_visible = ZQGetBool(args, 1);
}

BUILTIN(F_LayerGetVisible) {
    CLayer* layer = LayerFor(result, 0, argc, 1, "layer_get_visible() - wrong number of arguments", args,
                             "layer_get_visible() - could not find specified layer in current room\n");
    if (layer != nullptr) Real(result, layer->m_visible ? 1 : 0);
}

BUILTIN(F_LayerExists) {
    CLayer* layer = LayerFor(result, 0, argc, 1, "layer_exists() - wrong number of arguments", args, nullptr);
    if (layer != nullptr) Real(result, 1);
}

// Setters of one float field, silent on a missing layer.
#define LAYER_FLOAT_SETTER(handler, script, field)                                                           \
    BUILTIN(handler) {                                                                                       \
        CLayer* layer =                                                                                      \
            LayerFor(result, -1, argc, 2, script "() - wrong number of arguments", args, nullptr);           \
        if (layer != nullptr) layer->field = ZQGetFloat(args, 1);                                            \
    }
#define LAYER_INT_SETTER(handler, script, field)                                                             \
    BUILTIN(handler) {                                                                                       \
        CLayer* layer =                                                                                      \
            LayerFor(result, -1, argc, 2, script "() - wrong number of arguments", args, nullptr);           \
        if (layer != nullptr) layer->field = ZQGetInt32(args, 1);                                            \
    }
#define LAYER_GETTER(handler, script, preset, field)                                                         \
    BUILTIN(handler) {                                                                                       \
        CLayer* layer =                                                                                      \
            LayerFor(result, preset, argc, 1, script "() - wrong number of arguments", args, nullptr);       \
        if (layer != nullptr) Real(result, layer->field);                                                    \
    }

LAYER_FLOAT_SETTER(F_LayerX, "layer_x", m_xoffset)
LAYER_FLOAT_SETTER(F_LayerY, "layer_y", m_yoffset)
LAYER_GETTER(F_LayerGetX, "layer_get_x", 0, m_xoffset)
LAYER_GETTER(F_LayerGetY, "layer_get_y", 0, m_yoffset)
LAYER_FLOAT_SETTER(F_LayerHspeed, "layer_hspeed", m_hspeed)
LAYER_FLOAT_SETTER(F_LayerVspeed, "layer_vspeed", m_vspeed)
LAYER_GETTER(F_LayerGetHspeed, "layer_get_hspeed", 0, m_hspeed)
LAYER_GETTER(F_LayerGetVspeed, "layer_get_vspeed", 0, m_vspeed)
LAYER_INT_SETTER(F_LayerScriptBegin, "layer_script_begin", m_beginScript)
LAYER_INT_SETTER(F_LayerScriptEnd, "layer_script_end", m_endScript)
LAYER_INT_SETTER(F_LayerShader, "layer_shader", m_shader)
LAYER_GETTER(F_LayerGetScriptBegin, "layer_get_script_begin", -1, m_beginScript)
LAYER_GETTER(F_LayerGetScriptEnd, "layer_get_script_end", -1, m_endScript)
LAYER_GETTER(F_LayerGetShader, "layer_get_shader", -1, m_shader)

BUILTIN(F_LayerGetAll) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 0, "layer_get_all() - doesn't take any arguments")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    if (room == nullptr) return;
    IdArray(result, room->m_Layers.m_pFirst, [](const CLayer* l) { return !l->m_dynamic; });
}

BUILTIN(F_LayerGetAllElements) {
    CLayer* layer = LayerFor(result, -1, argc, 1, "layer_get_all_elements() - takes one argument", args,
                             "layer_get_all_elements() - can't find specified layer\n");
    if (layer != nullptr)
        IdArray(result, layer->m_elements.m_pFirst, [](const CLayerElementBase*) { return true; });
}

BUILTIN(F_LayerGetName) {
    CLayer* layer =
        LayerFor(result, -1, argc, 1, "layer_get_name() - takes a layer name or ID", args, nullptr);
    if (layer == nullptr) return;
    ZQCreateString(&result, layer->m_pName != nullptr ? layer->m_pName : "");
}

BUILTIN(F_LayerDepth) {
    CLayer* layer = LayerFor(result, -1, argc, 2, "layer_depth() - wrong number of parameters", args,
                             "layer_depth() - can't find specified layer\n");
    if (layer == nullptr) return;
    const int depth = ZQGetInt32(args, 1);
    if (depth == layer->m_depth) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayerManager::ChangeLayerDepth(room, layer, depth, false);
    // Only the running room's instances take the depth: a template's
    // elements hold ids alone, and the depth-change pass sorts Run_Room's
    // list, which a template's instances are not on.
    if (room != Run_Room) return;
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
        if (e->m_type != eLayerElementType_Instance) continue;
        CInstance* instance = static_cast<CLayerInstanceElement*>(e)->m_pInstance;
        if (instance == nullptr) continue;
        instance->i_depth = static_cast<float>(depth);
        g_InstanceChangeDepth.AppendOnce(instance);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] target room and forced depth
// These make no count test, so each reads only the arguments passed.

BUILTIN(F_LayerSetTargetRoom) {
    if (argc >= 1) CLayerManager::m_nTargetRoom = ZQGetInt32(args, 0);
}

BUILTIN(F_LayerGetTargetRoom) {
    Real(result, CLayerManager::m_nTargetRoom);
}

BUILTIN(F_LayerResetTargetRoom) {
    CLayerManager::m_nTargetRoom = -1;
}

BUILTIN(F_LayerForceDrawDepth) {
    if (!LayerBuiltin_CountOk(argc == 2, "layer_force_draw_depth() - takes two parameters")) return;
    CLayerManager::m_ForceDepth = ZQGetBool(args, 0);
    CLayerManager::m_ForcedDepth = ZQGetInt32(args, 1);
}

BUILTIN(F_LayerIsDrawDepthForced) {
    Real(result, CLayerManager::m_ForceDepth ? 1 : 0);
}

BUILTIN(F_LayerGetForcedDepth) {
    Real(result, CLayerManager::m_ForcedDepth);
}

// ---------------------------------------------------------------------------
// [SECTION] tile words
// A cell word: bits 0-18 the tile index, 28 mirror, 29 flip, 30 rotate. The
// set helpers answer the new word as a signed 32-bit value; a flag is read
// (in single precision, true above 0.5) before the word.

constexpr uint32_t kIndexBits = 0x7FFFF;
constexpr uint32_t kMirrorBit = 1u << 28;
constexpr uint32_t kFlipBit = 1u << 29;
constexpr uint32_t kRotateBit = 1u << 30;

inline uint32_t Word(const RValue* args, int i) {
    return static_cast<uint32_t>(ZQGetInt32(args, i));
}
inline void WordResult(RValue& result, uint32_t word) {
    Real(result, static_cast<int32_t>(word));
}

bool WordCount(RValue& result, int argc, int want, const char* message) {
    Real(result, -1);
    return LayerBuiltin_CountOk(argc == want, message);
}

void SetBit(RValue& result, int argc, const RValue* args, uint32_t bit, const char* message) {
    if (!WordCount(result, argc, 2, message)) return;
    const bool on = ZQGetFloat(args, 1) > 0.5f;
    const uint32_t word = Word(args, 0);
    WordResult(result, on ? (word | bit) : (word & ~bit));
}

BUILTIN(F_TileSetEmpty) {
    if (WordCount(result, argc, 1, "tile_set_empty() - wrong number of arguments"))
        WordResult(result, Word(args, 0) & ~kIndexBits);
}
BUILTIN(F_TileSetIndex) {
    if (!WordCount(result, argc, 2, "tile_set_index() - wrong number of arguments")) return;
    const uint32_t word = Word(args, 0);
    // The index is not masked: bits above 18 land in the word as they are.
    WordResult(result, (word & ~kIndexBits) | Word(args, 1));
}
BUILTIN(F_TileSetFlip) {
    SetBit(result, argc, args, kFlipBit, "tile_set_flip() - wrong number of arguments");
}
BUILTIN(F_TileSetMirror) {
    SetBit(result, argc, args, kMirrorBit, "tile_set_mirror() - wrong number of arguments");
}
BUILTIN(F_TileSetRotate) {
    SetBit(result, argc, args, kRotateBit, "tile_set_rotate() - wrong number of arguments");
}
BUILTIN(F_TilemapTileGetEmpty) {
    if (WordCount(result, argc, 1, "tilemap_tile_get_empty() - wrong number of arguments"))
        Real(result, (Word(args, 0) & kIndexBits) == 0 ? 1 : 0);
}
BUILTIN(F_TilemapTileGetIndex) {
    if (WordCount(result, argc, 1, "tilemap_tile_get_index() - wrong number of arguments"))
        Real(result, Word(args, 0) & kIndexBits);
}
BUILTIN(F_TilemapTileGetFlip) {
    if (WordCount(result, argc, 1, "tilemap_tile_get_flip() - wrong number of arguments"))
        Real(result, (Word(args, 0) & kFlipBit) != 0 ? 1 : 0);
}
BUILTIN(F_TilemapTileGetMirror) {
    if (WordCount(result, argc, 1, "tilemap_tile_get_mirror() - wrong number of arguments"))
        Real(result, (Word(args, 0) & kMirrorBit) != 0 ? 1 : 0);
}
BUILTIN(F_TilemapTileGetRotate) {
    if (WordCount(result, argc, 1, "tilemap_tile_get_rotate() - wrong number of arguments"))
        Real(result, (Word(args, 0) & kRotateBit) != 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------
// [SECTION] rows, in the order of their ids

const BuiltinRow kLayerRows[] = {
    {"layer_get_id", 1, F_LayerGetId, true},
    {"layer_get_id_at_depth", 1, F_LayerGetIdAtDepth, true},
    {"layer_get_depth", 1, F_LayerGetDepth, true},
    {"layer_create", 2, F_LayerCreate, true},
    {"layer_destroy", 1, F_LayerDestroy, true},
    {"layer_set_visible", 2, F_LayerSetVisible, true},
    {"layer_get_visible", 1, F_LayerGetVisible, true},
    {"layer_exists", 1, F_LayerExists, true},
    {"layer_x", 2, F_LayerX, true},
    {"layer_y", 2, F_LayerY, true},
    {"layer_get_x", 1, F_LayerGetX, true},
    {"layer_get_y", 1, F_LayerGetY, true},
    {"layer_hspeed", 2, F_LayerHspeed, true},
    {"layer_vspeed", 2, F_LayerVspeed, true},
    {"layer_get_hspeed", 1, F_LayerGetHspeed, true},
    {"layer_get_vspeed", 1, F_LayerGetVspeed, true},
    {"layer_script_begin", 2, F_LayerScriptBegin, true},
    {"layer_script_end", 2, F_LayerScriptEnd, true},
    {"layer_shader", 2, F_LayerShader, true},
    {"layer_get_script_begin", 1, F_LayerGetScriptBegin, true},
    {"layer_get_script_end", 1, F_LayerGetScriptEnd, true},
    {"layer_get_shader", 1, F_LayerGetShader, true},
    {"layer_set_target_room", 1, F_LayerSetTargetRoom, true},
    {"layer_get_target_room", 0, F_LayerGetTargetRoom, true},
    {"layer_reset_target_room", 0, F_LayerResetTargetRoom, true},
    {"layer_get_all", 0, F_LayerGetAll, true},
    {"layer_get_all_elements", 1, F_LayerGetAllElements, true},
    {"layer_get_name", 1, F_LayerGetName, true},
    {"layer_depth", 2, F_LayerDepth, true},
    {"layer_force_draw_depth", 2, F_LayerForceDrawDepth, true},
    {"layer_is_draw_depth_forced", 0, F_LayerIsDrawDepthForced, true},
    {"layer_get_forced_depth", 0, F_LayerGetForcedDepth, true},
};
static_assert(std::size(kLayerRows) == 32, "32 whole-layer built-ins");

const BuiltinRow kTileWordRows[] = {
    {"tile_set_empty", 1, F_TileSetEmpty, true},
    {"tile_set_index", 2, F_TileSetIndex, true},
    {"tile_set_flip", 2, F_TileSetFlip, true},
    {"tile_set_mirror", 2, F_TileSetMirror, true},
    {"tile_set_rotate", 2, F_TileSetRotate, true},
    {"tile_get_empty", 1, F_TilemapTileGetEmpty, true},
    {"tile_get_index", 1, F_TilemapTileGetIndex, true},
    {"tile_get_flip", 1, F_TilemapTileGetFlip, true},
    {"tile_get_mirror", 1, F_TilemapTileGetMirror, true},
    {"tile_get_rotate", 1, F_TilemapTileGetRotate, true},
};

} // namespace

std::span<const BuiltinRow> LayerBuiltins() {
    return kLayerRows;
}

std::span<const BuiltinRow> LayerTileWordBuiltins() {
    return kTileWordRows;
}
