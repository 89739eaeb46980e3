// The background and sprite element built-ins: lookups by name and id,
// creation, destruction, and one setter and getter per field. A background
// element counts as missing without its settings. The two blend getters
// differ on purpose: a background's colour comes back signed, a sprite
// element's unsigned.
#include <cstring>
#include <iterator>
#include <strings.h>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/registries/function_table.h"
#include "core/values/arguments.h"
#include "room/layer_builtins.h"
#include "room/layer_manager.h"
#include "room/room.h"

namespace {

// Every handler first stores its failure value through this, so each early return leaves that
// value as the script's result.
inline void Real(RValue& result, double v) {
    ZQSetResultReal(result, v);
}

// Argument 0 is the element id, looked up in the target room and kept only when it is a background
// element; the same lookup serves every background setter and getter below.
CBackVT2* Back(const RValue* args) {
    auto* e = static_cast<CLayerBackgroundElement*>(
        LayerBuiltin_Element(CLayerManager::GetTargetRoomObj(), args, 0, eLayerElementType_Background));
    // An element found without settings yields null as well, so callers treat it exactly like an
    // element that is not there.
    return e != nullptr ? e->m_pBackground : nullptr;
}

// Like Back, but for sprite elements, and returns the element itself because sprite fields live on
// it directly.
CLayerSpriteElement* Sprite(const RValue* args) {
    return static_cast<CLayerSpriteElement*>(
        LayerBuiltin_Element(CLayerManager::GetTargetRoomObj(), args, 0, eLayerElementType_Sprite));
}

// The id of the layer's first named element whose name matches, when it is
// of `type`; -1 otherwise, even when a later one would be.
int FirstNamed(const CLayer* layer, const char* name, int type) {
    // A null name matches nothing, so no element is compared.
    if (name == nullptr) return -1;
    // Walks the layer's elements in list order; elements without a name are skipped.
    for (const CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
        if (e->m_pName == nullptr || strcasecmp(e->m_pName, name) != 0) continue;
        // The first name match decides. For example, with elements "Sky" (sprite) then "sky"
        // (background), searching "SKY" for a background returns -1, because the sprite matches
        // first and has the wrong type.
        return e->m_type == type ? e->m_id : -1;
    }
    return -1;
}

// 1 when the layer's first element of the id (second argument) is of `type`.
void Exists(RValue& result, int argc, const RValue* args, int type, const char* message) {
    // The result stays 0 on a wrong count or a missing layer, not -1 as in most handlers here.
    Real(result, 0);
    if (!LayerBuiltin_CountOk(argc == 2, message)) return;
    CLayer* layer = LayerBuiltin_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    if (layer == nullptr) return;
    // The id is looked up within the named layer only, so an element of that id on another layer
    // gives 0.
    const CLayerElementBase* e = CLayerManager::GetElementFromID(layer, ZQGetInt32(args, 1));
    if (e != nullptr && e->m_type == type) Real(result, 1);
}

// Removes an element of any type but an instance's (that one would leave its
// instance alive on no layer, never drawn again).
void Destroy(RValue& result, int argc, const RValue* args, const char* message) {
    // The result stays -1 even when an element is removed.
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 1, message)) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    // Type 0 accepts any element, so a background or sprite destroy also removes tiles and other
    // non-instance elements given by id.
    CLayerElementBase* e = LayerBuiltin_Element(room, args, 0, 0);
    if (e == nullptr || e->m_type == eLayerElementType_Instance) return;
    CLayerManager::RemoveElement(room, e->m_id, true, false);
}

// Takes only the layer. The name it searches for is the layer's own name, matched
// case-insensitively, so it finds a background element only when one is named like its layer.
BUILTIN(F_LayerBackgroundGetID) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 1, "layer_background_get_id() - wrong number of arguments")) return;
    CLayer* layer = LayerBuiltin_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    // FirstNamed's -1 replaces the preset when nothing matches.
    if (layer != nullptr) Real(result, FirstNamed(layer, layer->m_pName, eLayerElementType_Background));
}

BUILTIN(F_LayerBackgroundExists) {
    Exists(result, argc, args, eLayerElementType_Background,
           "layer_background_exists() - wrong number of arguments");
}

// Arguments are the layer and the sprite the background shows; the result is -1 unless an element
// is added.
BUILTIN(F_LayerBackgroundCreate) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 2, "layer_background_create() - wrong number of arguments")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayer* layer = LayerBuiltin_Layer(room, args, 0);
    if (layer == nullptr) {
        // Reported to the debug console only; the result stays -1.
        dbg_csol->Output("layer_background_create() - could not find specified layer in current room");
        return;
    }
    // If the allocation fails, no element is made and the result stays -1.
    auto* back = static_cast<CBackVT2*>(ZQ_Alloc(sizeof(CBackVT2)));
    if (back == nullptr) return;
    // Zeroing first gives every field not set below a false or zero start: no tiling, no stretch
    // and image index 0.
    std::memset(back, 0, sizeof *back);
    back->visible = true;
    back->index = ZQGetInt32(args, 1);
    back->xscale = 1.0f;
    back->yscale = 1.0f;
    // All bits set. Because the background blend getter returns the field signed, a fresh
    // background reads back -1 from layer_background_get_blend.
    back->blend = static_cast<int32_t>(0xFFFFFFFF);
    back->alpha = 1.0f;
    back->imageSpeed = 1.0f;
    // The new element takes ownership of the settings block through m_pBackground; Back reads it
    // from there.
    CLayerBackgroundElement* e = CLayerManager::GetNewBackgroundElement();
    e->m_pBackground = back;
    // The last argument tells AddNewElement whether the target room is the one running;
    // AddNewElement's return becomes the result.
    Real(result, CLayerManager::AddNewElement(room, layer, e, room == Run_Room));
}

BUILTIN(F_LayerBackgroundDestroy) {
    Destroy(result, argc, args, "layer_background_destroy() - wrong number of arguments");
}

// Unlike the background lookup, the name comes from the second argument.
BUILTIN(F_LayerSpriteGetID) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 2, "layer_sprite_get_id() - wrong number of arguments")) return;
    CLayer* layer = LayerBuiltin_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    // The search is case-insensitive and stops at the first element with that name, whatever its
    // type.
    if (layer != nullptr) Real(result, FirstNamed(layer, ZQGetString(args, 1), eLayerElementType_Sprite));
}

BUILTIN(F_LayerSpriteExists) {
    Exists(result, argc, args, eLayerElementType_Sprite, "layer_sprite_exists() - wrong number of arguments");
}

// Arguments are layer, x, y and sprite, in that order. Sprite, x and y are the only fields set
// here; every other field keeps whatever GetNewSpriteElement gives it.
BUILTIN(F_LayerSpriteCreate) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 4, "layer_sprite_create() - wrong number of arguments")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayer* layer = LayerBuiltin_Layer(room, args, 0);
    if (layer == nullptr) {
        // Reported to the debug console only; the result stays -1.
        dbg_csol->Output("layer_sprite_create() - could not find specified layer in current room\n");
        return;
    }
    CLayerSpriteElement* e = CLayerManager::GetNewSpriteElement();
    // The sprite index is argument 3, read after x and y even though it is stored first.
    e->m_sprite = ZQGetInt32(args, 3);
    e->m_x = ZQGetFloat(args, 1);
    e->m_y = ZQGetFloat(args, 2);
    Real(result, CLayerManager::AddNewElement(room, layer, e, room == Run_Room));
}

BUILTIN(F_LayerSpriteDestroy) {
    Destroy(result, argc, args, "layer_sprite_destroy() - wrong number of arguments");
}

// Generated setters take the element id and a value. The result is always -1, and an element that
// is missing or of the wrong type ignores the value without any report.
#define ELEMENT_SETTER(handler, script, find, assign)                                                        \
    BUILTIN(handler) {                                                                                       \
        Real(result, -1);                                                                                    \
        if (!LayerBuiltin_CountOk(argc == 2, script "() - wrong number of arguments")) return;               \
        if (auto* e = find(args)) assign;                                                                    \
    }
// Generated getters take only the element id. `missing` is returned when the element cannot be
// found, but a wrong argument count still gives -1. For example, layer_sprite_get_xscale gives 1
// for an unknown id and -1 for a call with two arguments.
#define ELEMENT_GETTER(handler, script, find, missing, value)                                                \
    BUILTIN(handler) {                                                                                       \
        Real(result, -1);                                                                                    \
        if (!LayerBuiltin_CountOk(argc == 1, script "() - wrong number of arguments")) return;               \
        auto* e = find(args);                                                                                \
        Real(result, e != nullptr ? (value) : (missing));                                                    \
    }

// layer_background_index sets the float image index, while layer_background_sprite sets the
// integer sprite the background shows. The sprite setter serves both the layer_background_sprite
// and layer_background_change rows.
ELEMENT_SETTER(F_LayerBackgroundVisible, "layer_background_visible", Back, e->visible = ZQGetBool(args, 1))
ELEMENT_SETTER(F_LayerBackgroundHtiled, "layer_background_htiled", Back, e->htiled = ZQGetBool(args, 1))
ELEMENT_SETTER(F_LayerBackgroundVtiled, "layer_background_vtiled", Back, e->vtiled = ZQGetBool(args, 1))
ELEMENT_SETTER(F_LayerBackgroundStretch, "layer_background_stretch", Back, e->stretch = ZQGetBool(args, 1))
ELEMENT_SETTER(F_LayerBackgroundXscale, "layer_background_xscale", Back, e->xscale = ZQGetFloat(args, 1))
ELEMENT_SETTER(F_LayerBackgroundYscale, "layer_background_yscale", Back, e->yscale = ZQGetFloat(args, 1))
ELEMENT_SETTER(F_LayerBackgroundBlend, "layer_background_blend", Back, e->blend = ZQGetInt32(args, 1))
ELEMENT_SETTER(F_LayerBackgroundAlpha, "layer_background_alpha", Back, e->alpha = ZQGetFloat(args, 1))
ELEMENT_SETTER(F_LayerBackgroundIndex, "layer_background_index", Back, e->imageIndex = ZQGetFloat(args, 1))
ELEMENT_SETTER(F_LayerBackgroundSpeed, "layer_background_speed", Back, e->imageSpeed = ZQGetFloat(args, 1))
ELEMENT_SETTER(F_LayerBackgroundSprite, "layer_background_sprite", Back, e->index = ZQGetInt32(args, 1))
ELEMENT_SETTER(F_LayerSpriteChange, "layer_sprite_change", Sprite, e->m_sprite = ZQGetInt32(args, 1))
ELEMENT_SETTER(F_LayerSpriteIndex, "layer_sprite_index", Sprite, e->m_imageIndex = ZQGetFloat(args, 1))
ELEMENT_SETTER(F_LayerSpriteSpeed, "layer_sprite_speed", Sprite, e->m_imageSpeed = ZQGetFloat(args, 1))
ELEMENT_SETTER(F_LayerSpriteXScale, "layer_sprite_xscale", Sprite, e->m_xscale = ZQGetFloat(args, 1))
ELEMENT_SETTER(F_LayerSpriteYScale, "layer_sprite_yscale", Sprite, e->m_yscale = ZQGetFloat(args, 1))
ELEMENT_SETTER(F_LayerSpriteAngle, "layer_sprite_angle", Sprite, e->m_angle = ZQGetFloat(args, 1))
ELEMENT_SETTER(F_LayerSpriteBlend, "layer_sprite_blend", Sprite, e->m_blend = ZQGetInt32(args, 1))
ELEMENT_SETTER(F_LayerSpriteAlpha, "layer_sprite_alpha", Sprite, e->m_alpha = ZQGetFloat(args, 1))
ELEMENT_SETTER(F_LayerSpriteX, "layer_sprite_x", Sprite, e->m_x = ZQGetFloat(args, 1))
ELEMENT_SETTER(F_LayerSpriteY, "layer_sprite_y", Sprite, e->m_y = ZQGetFloat(args, 1))

ELEMENT_GETTER(F_LayerBackgroundGetVisible, "layer_background_get_visible", Back, 1, e->visible ? 1 : 0)
ELEMENT_GETTER(F_LayerBackgroundGetSprite, "layer_background_get_sprite", Back, -1, e->index)
ELEMENT_GETTER(F_LayerBackgroundGetHtiled, "layer_background_get_htiled", Back, 0, e->htiled ? 1 : 0)
ELEMENT_GETTER(F_LayerBackgroundGetVtiled, "layer_background_get_vtiled", Back, 0, e->vtiled ? 1 : 0)
ELEMENT_GETTER(F_LayerBackgroundGetStretch, "layer_background_get_stretch", Back, 0, e->stretch ? 1 : 0)
ELEMENT_GETTER(F_LayerBackgroundGetXscale, "layer_background_get_xscale", Back, 1, e->xscale)
ELEMENT_GETTER(F_LayerBackgroundGetYscale, "layer_background_get_yscale", Back, 1, e->yscale)
ELEMENT_GETTER(F_LayerBackgroundGetBlend, "layer_background_get_blend", Back, 0, e->blend)
ELEMENT_GETTER(F_LayerBackgroundGetAlpha, "layer_background_get_alpha", Back, 0, e->alpha)
ELEMENT_GETTER(F_LayerBackgroundGetIndex, "layer_background_get_index", Back, -1, e->imageIndex)
ELEMENT_GETTER(F_LayerBackgroundGetSpeed, "layer_background_get_speed", Back, 0, e->imageSpeed)
ELEMENT_GETTER(F_LayerSpriteGetSprite, "layer_sprite_get_sprite", Sprite, -1, e->m_sprite)
ELEMENT_GETTER(F_LayerSpriteGetIndex, "layer_sprite_get_index", Sprite, -1, e->m_imageIndex)
ELEMENT_GETTER(F_LayerSpriteGetSpeed, "layer_sprite_get_speed", Sprite, 0, e->m_imageSpeed)
ELEMENT_GETTER(F_LayerSpriteGetXScale, "layer_sprite_get_xscale", Sprite, 1, e->m_xscale)
ELEMENT_GETTER(F_LayerSpriteGetYScale, "layer_sprite_get_yscale", Sprite, 1, e->m_yscale)
ELEMENT_GETTER(F_LayerSpriteGetAngle, "layer_sprite_get_angle", Sprite, 0, e->m_angle)
ELEMENT_GETTER(F_LayerSpriteGetBlend, "layer_sprite_get_blend", Sprite, 0, static_cast<uint32_t>(e->m_blend))
ELEMENT_GETTER(F_LayerSpriteGetAlpha, "layer_sprite_get_alpha", Sprite, 0, e->m_alpha)
ELEMENT_GETTER(F_LayerSpriteGetX, "layer_sprite_get_x", Sprite, 0, e->m_x)
ELEMENT_GETTER(F_LayerSpriteGetY, "layer_sprite_get_y", Sprite, 0, e->m_y)

const BuiltinRow kRows[] = {
    {"layer_background_get_id", 1, F_LayerBackgroundGetID, true},
    {"layer_background_exists", 2, F_LayerBackgroundExists, true},
    {"layer_background_create", 2, F_LayerBackgroundCreate, true},
    {"layer_background_destroy", 1, F_LayerBackgroundDestroy, true},
    {"layer_background_visible", 2, F_LayerBackgroundVisible, true},
    {"layer_background_htiled", 2, F_LayerBackgroundHtiled, true},
    {"layer_background_vtiled", 2, F_LayerBackgroundVtiled, true},
    {"layer_background_xscale", 2, F_LayerBackgroundXscale, true},
    {"layer_background_yscale", 2, F_LayerBackgroundYscale, true},
    {"layer_background_stretch", 2, F_LayerBackgroundStretch, true},
    {"layer_background_blend", 2, F_LayerBackgroundBlend, true},
    {"layer_background_alpha", 2, F_LayerBackgroundAlpha, true},
    {"layer_background_index", 2, F_LayerBackgroundIndex, true},
    {"layer_background_speed", 2, F_LayerBackgroundSpeed, true},
    {"layer_background_sprite", 2, F_LayerBackgroundSprite, true},
    {"layer_background_change", 2, F_LayerBackgroundSprite, true},
    {"layer_background_get_visible", 1, F_LayerBackgroundGetVisible, true},
    {"layer_background_get_sprite", 1, F_LayerBackgroundGetSprite, true},
    {"layer_background_get_htiled", 1, F_LayerBackgroundGetHtiled, true},
    {"layer_background_get_vtiled", 1, F_LayerBackgroundGetVtiled, true},
    {"layer_background_get_xscale", 1, F_LayerBackgroundGetXscale, true},
    {"layer_background_get_yscale", 1, F_LayerBackgroundGetYscale, true},
    {"layer_background_get_stretch", 1, F_LayerBackgroundGetStretch, true},
    {"layer_background_get_blend", 1, F_LayerBackgroundGetBlend, true},
    {"layer_background_get_alpha", 1, F_LayerBackgroundGetAlpha, true},
    {"layer_background_get_index", 1, F_LayerBackgroundGetIndex, true},
    {"layer_background_get_speed", 1, F_LayerBackgroundGetSpeed, true},
    {"layer_sprite_get_id", 2, F_LayerSpriteGetID, true},
    {"layer_sprite_exists", 2, F_LayerSpriteExists, true},
    {"layer_sprite_create", 4, F_LayerSpriteCreate, true},
    {"layer_sprite_destroy", 1, F_LayerSpriteDestroy, true},
    {"layer_sprite_change", 2, F_LayerSpriteChange, true},
    {"layer_sprite_index", 2, F_LayerSpriteIndex, true},
    {"layer_sprite_speed", 2, F_LayerSpriteSpeed, true},
    {"layer_sprite_xscale", 2, F_LayerSpriteXScale, true},
    {"layer_sprite_yscale", 2, F_LayerSpriteYScale, true},
    {"layer_sprite_angle", 2, F_LayerSpriteAngle, true},
    {"layer_sprite_blend", 2, F_LayerSpriteBlend, true},
    {"layer_sprite_alpha", 2, F_LayerSpriteAlpha, true},
    {"layer_sprite_x", 2, F_LayerSpriteX, true},
    {"layer_sprite_y", 2, F_LayerSpriteY, true},
    {"layer_sprite_get_sprite", 1, F_LayerSpriteGetSprite, true},
    {"layer_sprite_get_index", 1, F_LayerSpriteGetIndex, true},
    {"layer_sprite_get_speed", 1, F_LayerSpriteGetSpeed, true},
    {"layer_sprite_get_xscale", 1, F_LayerSpriteGetXScale, true},
    {"layer_sprite_get_yscale", 1, F_LayerSpriteGetYScale, true},
    {"layer_sprite_get_angle", 1, F_LayerSpriteGetAngle, true},
    {"layer_sprite_get_blend", 1, F_LayerSpriteGetBlend, true},
    {"layer_sprite_get_alpha", 1, F_LayerSpriteGetAlpha, true},
    {"layer_sprite_get_x", 1, F_LayerSpriteGetX, true},
    {"layer_sprite_get_y", 1, F_LayerSpriteGetY, true},
};
// 51 names, "layer_background_change" sharing the handler of
// "layer_background_sprite".
static_assert(std::size(kRows) == 51, "50 background and sprite element handlers");

} // namespace

// The span views the namespace-scope array, which has static storage, so callers may keep it for
// the whole run. The rows appear in the order of their ids.
std::span<const BuiltinRow> LayerElementBuiltins() {
    return kRows;
}
