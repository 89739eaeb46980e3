// The object and room resource built-ins. Object types are changed in place
// (flags, sprite, mask, parent) and the per-event lists rebuilt when what an
// object handles changes. Rooms are the stored templates, not the running
// room: the current room runs in its own copy, so a change to its template
// shows the next time the room is entered.
//
// Parent chains come from the data file and may hold a cycle; every walk
// here is bounded by the number of objects, and a new parent that would close
// a cycle is refused.
//
// [SECTION] objects
// [SECTION] rooms
// [SECTION] table
#include <cmath>
#include <cstdint>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/base/real_to_int.h"
#include "core/settings/header_globals.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "library/resource_args.h"
#include "library/resource_builtins.h"
#include "model/objects/event.h"
#include "model/objects/object_type.h"
#include "room/room.h"
#include "room/room_table.h"
#include "sprites/background_table.h"

namespace {

using namespace resource_args;

// ---------------------------------------------------------------------------
// [SECTION] objects

CObjectVT* ObjectArg(const RValue* args) {
    return Object_Data(Int(args, 0));
}

ZQ_RESOURCE_EXISTS(F_ObjectExists, Object_Exists)

ZQ_RESOURCE_NAME(F_ObjectGetName, Object_Name)

#define ZQ_OBJECT_QUERY(name, missing, expr) ZQ_RESOURCE_QUERY(name, CObjectVT, Object_Data, o, missing, expr)

ZQ_OBJECT_QUERY(F_ObjectGetSprite, -1, o.m_spriteIndex)
ZQ_OBJECT_QUERY(F_ObjectGetMask, -1, o.m_maskIndex)
ZQ_OBJECT_QUERY(F_ObjectGetParent, -1, o.m_parentIndex)
ZQ_OBJECT_QUERY(F_ObjectGetDepth, -1, o.m_depth)
ZQ_OBJECT_QUERY(F_ObjectGetSolid, 0, o.IsSolid() ? 1 : 0)
ZQ_OBJECT_QUERY(F_ObjectGetVisible, 0, o.IsVisible() ? 1 : 0)
ZQ_OBJECT_QUERY(F_ObjectGetPersistent, 0, o.IsPersistent() ? 1 : 0)
ZQ_OBJECT_QUERY(F_ObjectGetPhysics, 0, o.m_physicsObject ? 1 : 0)

// Whether `ancestor` is the object's parent, grandparent, and so on (an
// object is not its own ancestor). A parent cycle in the data ends the walk
// once every object could have been visited.
BUILTIN(F_ObjectIsAncestor) {
    const CObjectVT* object = ObjectArg(args);
    Real(result, object != nullptr && object->IsDecendentOf(Int(args, 1)) ? 1 : 0);
}

#define ZQ_OBJECT_SET(name, stmt)                                                                            \
    BUILTIN(name) {                                                                                          \
        if (CObjectVT* o = ObjectArg(args)) {                                                                \
            stmt;                                                                                            \
        }                                                                                                    \
    }

void SetFlag(CObjectVT* object, uint32_t flag, bool on) {
    if (on)
        object->m_flags |= flag;
    else
        object->m_flags &= ~flag;
}

ZQ_OBJECT_SET(F_ObjectSetSprite, o->m_spriteIndex = Int(args, 1))
ZQ_OBJECT_SET(F_ObjectSetMask, o->m_maskIndex = Int(args, 1))
ZQ_OBJECT_SET(F_ObjectSetDepth, o->m_depth = Int(args, 1))
ZQ_OBJECT_SET(F_ObjectSetSolid, SetFlag(o, OBJECT_FLAG_SOLID, ZQGetBool(args, 1)))
ZQ_OBJECT_SET(F_ObjectSetVisible, SetFlag(o, OBJECT_FLAG_VISIBLE, ZQGetBool(args, 1)))
ZQ_OBJECT_SET(F_ObjectSetPersistent, SetFlag(o, OBJECT_FLAG_PERSISTENT, ZQGetBool(args, 1)))
ZQ_OBJECT_SET(F_ObjectSetCollisions, SetFlag(o, OBJECT_FLAG_COLLISIONS, ZQGetBool(args, 1)))

// A new parent is linked and the event lists rebuilt, unless it would close
// a cycle. Clearing the parent drops the link and rebuilds the lists too, so
// that no inherited event outlives the parent it came from.
BUILTIN(F_ObjectSetParent) {
    const int index = Int(args, 0);
    const int parent = Int(args, 1);
    CObjectVT* object = Object_Data(index);
    if (object == nullptr || index == parent) return;
    if (parent < 0) {
        object->m_parentIndex = -1;
        object->m_pParent = nullptr;
        Create_Object_Lists();
        return;
    }
    CObjectVT* parentType = Object_Data(parent);
    if (parentType == nullptr) {
        Error_Show_Action("Setting a non-existing parent.", false);
        return;
    }
    if (parentType->IsDecendentOf(index)) {
        Error_Show_Action("Creating a cycle in the parent relation.", false);
        return;
    }
    object->m_parentIndex = parent;
    object->m_pParent = parentType;
    Create_Object_Lists();
}

BUILTIN(F_ObjectAdd) {
    Real(result, Object_Add());
}

BUILTIN(F_ObjectDelete) {
    const int index = Int(args, 0);
    if (!Object_Exists(index)) {
        Real(result, 0);
        Error_Show_Action("Trying to delete non-existing object.", false);
        return;
    }
    Object_Delete(index);
    Create_Object_Lists();
    Real(result, Object_Exists(index) ? 0 : 1);
}

// Only the object's own handler is cleared; an event type or subtype outside
// the table names no handler.
BUILTIN(F_ObjectEventClear) {
    CObjectVT* object = ObjectArg(args);
    const int type = Int(args, 1);
    const int subtype = Int(args, 2);
    if (object == nullptr || type < 0 || type >= EVENT_TYPE_COUNT || subtype < 0) return;
    if (CEvent* event = object->GetEventDirect(type, subtype)) {
        event->Clear();
        Create_Object_Lists();
    }
}

// ---------------------------------------------------------------------------
// [SECTION] rooms

CRoom* RoomArg(const RValue* args) {
    return Room_Data(Int(args, 0));
}

// Slot `n` of a room's eight views or backgrounds, or null.
CViewVT* ViewArg(CRoom* room, int n) {
    return room != nullptr && n >= 0 && n < 8 ? &room->m_views[n] : nullptr;
}

CBackVT* BackgroundSlot(CRoom* room, int n) {
    return room != nullptr && n >= 0 && n < 8 ? &room->m_backgrounds[n] : nullptr;
}

ZQ_RESOURCE_EXISTS(F_RoomExists, Room_Exists)

ZQ_RESOURCE_NAME(F_RoomGetName, Room_Name)

#define ZQ_ROOM_SET(name, stmt)                                                                              \
    BUILTIN(name) {                                                                                          \
        if (CRoom* room = RoomArg(args)) {                                                                   \
            stmt;                                                                                            \
        }                                                                                                    \
    }

// The text becomes the room's own copy; the old one is freed.
void ReplaceText(char*& slot, const char* text) {
    char* copy = ZQStrDup(text != nullptr ? text : "");
    ZQ_Free(slot);
    slot = copy;
}

ZQ_ROOM_SET(F_RoomSetWidth, room->m_width = Int(args, 1))
ZQ_ROOM_SET(F_RoomSetHeight, room->m_height = Int(args, 1))
ZQ_ROOM_SET(F_RoomSetCaption, ReplaceText(room->m_pCaption, ZQGetString(args, 1)))
ZQ_ROOM_SET(F_RoomSetCode, ReplaceText(room->m_pCreationCodeText, ZQGetString(args, 1)))
ZQ_ROOM_SET(F_RoomSetPersistent, room->m_persistent = ZQGetBool(args, 1))
ZQ_ROOM_SET(F_RoomSetViewEnabled, room->m_enableViews = ZQGetBool(args, 1))
ZQ_ROOM_SET(F_RoomSetBackgroundColor, {
    room->m_colour = Int(args, 1);
    room->m_showColour = ZQGetBool(args, 2);
})

BUILTIN(F_RoomSetBackground) {
    CBackVT* slot = BackgroundSlot(RoomArg(args), Int(args, 1));
    if (slot == nullptr) return;
    slot->visible = ZQGetBool(args, 2);
    slot->foreground = ZQGetBool(args, 3);
    slot->index = Int(args, 4);
    slot->x = Float(args, 5);
    slot->y = Float(args, 6);
    slot->htiled = ZQGetBool(args, 7);
    slot->vtiled = ZQGetBool(args, 8);
    slot->hspeed = Float(args, 9);
    slot->vspeed = Float(args, 10);
    slot->alpha = Float(args, 11);
    slot->xscale = slot->yscale = 1.0f;
}

// The angle is left as it was.
BUILTIN(F_RoomSetView) {
    CViewVT* view = ViewArg(RoomArg(args), Int(args, 1));
    if (view == nullptr) return;
    view->visible = ZQGetBool(args, 2);
    view->xview = Float(args, 3);
    view->yview = Float(args, 4);
    view->wview = Float(args, 5);
    view->hview = Float(args, 6);
    view->xport = Int(args, 7);
    view->yport = Int(args, 8);
    view->wport = Int(args, 9);
    view->hport = Int(args, 10);
    view->hborder = Int(args, 11);
    view->vborder = Int(args, 12);
    view->hspeed = Int(args, 13);
    view->vspeed = Int(args, 14);
    view->follow = Int(args, 15);
}

BUILTIN(F_RoomSetViewport) {
    CViewVT* view = ViewArg(RoomArg(args), Int(args, 1));
    if (view == nullptr) return;
    view->visible = ZQGetBool(args, 2);
    view->xport = Int(args, 3);
    view->yport = Int(args, 4);
    view->wport = Int(args, 5);
    view->hport = Int(args, 6);
}

// Five reals: visible, port x, y, width and height; zeros for a missing
// room or view.
BUILTIN(F_RoomGetViewport) {
    const CViewVT* view = ViewArg(RoomArg(args), Int(args, 1));
    const double values[5] = {
        view != nullptr && view->visible ? 1.0 : 0.0,
        view != nullptr ? static_cast<double>(view->xport) : 0.0,
        view != nullptr ? static_cast<double>(view->yport) : 0.0,
        view != nullptr ? static_cast<double>(view->wport) : 0.0,
        view != nullptr ? static_cast<double>(view->hport) : 0.0,
    };
    result.pRefArray = ARRAY_RefAlloc(&result);
    result.flags = 0;
    result.kind = result.pRefArray != nullptr ? VALUE_ARRAY : VALUE_UNDEFINED;
    if (result.pRefArray == nullptr) return;
    for (int i = 4; i >= 0; --i) {
        RValue v = RValue_Real(values[i]);
        SET_RValue_Array(&result, &v, i);
    }
}

BUILTIN(F_RoomGetCamera) {
    const CViewVT* view = ViewArg(RoomArg(args), Int(args, 1));
    Real(result, view != nullptr ? view->camera : -1);
}

BUILTIN(F_RoomSetCamera) {
    if (CViewVT* view = ViewArg(RoomArg(args), Int(args, 1))) view->camera = Int(args, 2);
}

BUILTIN(F_RoomAdd) {
    Real(result, Room_Add());
}

BUILTIN(F_RoomDuplicate) {
    Real(result, Room_Duplicate(Int(args, 0)));
}

BUILTIN(F_RoomAssign) {
    if (!Room_Assign(Int(args, 0), Int(args, 1))) Error_Show_Action("Error assigning a room.", false);
}

BUILTIN(F_RoomInstanceAdd) {
    CRoom* room = RoomArg(args);
    Real(result,
         room != nullptr ? room->AddInstanceToStorage(Float(args, 1), Float(args, 2), Int(args, 3)) : -1);
}

// Removes the stored instances, as room_tile_clear removes the stored tiles.
ZQ_ROOM_SET(F_RoomInstanceClear, room->ClearStorageInstances())
ZQ_ROOM_SET(F_RoomTileClear, room->ClearStorageTiles())

// A stored tile; -1 when the background or the room is missing.
void TileAdd(RValue& result, const RValue* args, float xscale, float yscale, uint32_t blend) {
    if (!Background_Exists(Int(args, 1))) {
        Real(result, -1);
        Error_Show_Action("Background does not exist.", false);
        return;
    }
    CRoom* room = RoomArg(args);
    if (room == nullptr) {
        Real(result, -1);
        return;
    }
    Real(result, room->AddTileToStorage(Int(args, 1), Int(args, 2), Int(args, 3), Int(args, 4), Int(args, 5),
                                        Int(args, 6), Int(args, 7), Int(args, 8), xscale, yscale, blend));
}

BUILTIN(F_RoomTileAdd) {
    TileAdd(result, args, 1.0f, 1.0f, 0xFFFFFFFFu);
}

// The alpha, clamped to 0..1 (not-a-number as 0), goes into the blend's top
// byte over white.
BUILTIN(F_RoomTileAddExt) {
    float alpha = Float(args, 11);
    if (!(alpha >= 0.0f)) alpha = 0.0f;
    if (alpha > 1.0f) alpha = 1.0f;
    const auto top = static_cast<uint32_t>(RealToInt32(static_cast<double>(alpha) * 255.0));
    TileAdd(result, args, Float(args, 9), Float(args, 10), (top << 24) | 0xFFFFFFu);
}

// ---------------------------------------------------------------------------
// [SECTION] table

const BuiltinRow kObjectRows[] = {
    {"object_name", 1, F_ObjectGetName, true},
    {"object_exists", 1, F_ObjectExists, true},
    {"object_get_name", 1, F_ObjectGetName, true},
    {"object_get_sprite", 1, F_ObjectGetSprite, true},
    {"object_get_solid", 1, F_ObjectGetSolid, true},
    {"object_get_visible", 1, F_ObjectGetVisible, true},
    {"object_get_depth", 1, F_ObjectGetDepth, true},
    {"object_set_depth", 2, F_ObjectSetDepth, true},
    {"object_get_persistent", 1, F_ObjectGetPersistent, true},
    {"object_get_mask", 1, F_ObjectGetMask, true},
    {"object_get_parent", 1, F_ObjectGetParent, true},
    {"object_get_physics", 1, F_ObjectGetPhysics, true},
    {"object_is_ancestor", 2, F_ObjectIsAncestor, true},
    {"object_set_sprite", 2, F_ObjectSetSprite, true},
    {"object_set_solid", 2, F_ObjectSetSolid, true},
    {"object_set_visible", 2, F_ObjectSetVisible, true},
    {"object_set_persistent", 2, F_ObjectSetPersistent, true},
    {"object_set_mask", 2, F_ObjectSetMask, true},
    {"object_set_parent", 2, F_ObjectSetParent, true},
    {"object_set_collisions", 2, F_ObjectSetCollisions, true},
    {"object_add", 0, F_ObjectAdd, true},
    {"object_delete", 1, F_ObjectDelete, true},
    {"object_event_clear", 3, F_ObjectEventClear, true},
    {"room_name", 1, F_RoomGetName, true},
    {"room_exists", 1, F_RoomExists, true},
    {"room_get_name", 1, F_RoomGetName, true},
    {"room_set_width", 2, F_RoomSetWidth, true},
    {"room_set_height", 2, F_RoomSetHeight, true},
    {"room_set_caption", 2, F_RoomSetCaption, true},
    {"room_set_persistent", 2, F_RoomSetPersistent, true},
    {"room_set_code", 2, F_RoomSetCode, true},
    {"room_set_background_color", 3, F_RoomSetBackgroundColor, true},
    {"room_set_background_colour", 3, F_RoomSetBackgroundColor, true},
    {"room_set_background", 12, F_RoomSetBackground, true},
    {"room_set_view", 16, F_RoomSetView, true},
    {"room_set_viewport", 7, F_RoomSetViewport, true},
    {"room_get_viewport", 2, F_RoomGetViewport, true},
    {"room_set_view_enabled", 2, F_RoomSetViewEnabled, true},
    {"room_add", 0, F_RoomAdd, true},
    {"room_duplicate", 1, F_RoomDuplicate, true},
    {"room_assign", 2, F_RoomAssign, true},
    {"room_instance_add", 4, F_RoomInstanceAdd, true},
    {"room_instance_clear", 1, F_RoomInstanceClear, true},
    {"room_tile_add", 9, F_RoomTileAdd, true},
    {"room_tile_add_ext", 12, F_RoomTileAddExt, true},
    {"room_tile_clear", 1, F_RoomTileClear, true},
    {"room_get_camera", 2, F_RoomGetCamera, true},
    {"room_set_camera", 3, F_RoomSetCamera, true},
};

} // namespace

std::span<const BuiltinRow> ObjectResourceBuiltins() {
    return kObjectRows;
}
