// The room resource built-ins. Rooms are the stored templates, not the
// running room: the current room runs in its own copy, so a change to its
// template shows the next time the room is entered. Adding a stored tile
// checks its background, which the sprites hold, so room_tile_add and
// room_tile_add_ext are theirs (sprites/sprite_resource_builtins.h).
//
// [SECTION] rooms
// [SECTION] table
#include "room/room_resource_builtins.h"

#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/registries/resource_args.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "room/room.h"
#include "room/room_table.h"

namespace {

using namespace resource_args;

// ---------------------------------------------------------------------------
// [SECTION] rooms

CRoom* RoomArg(const RValue* args) {
    // Argument 0 is the room number; Room_Data gives null when that number names no room, and each
    // caller below tests for that null before touching the room.
    return Room_Data(Int(args, 0));
}

// Slot `n` of a room's eight views or backgrounds, or null.
CViewVT* ViewArg(CRoom* room, int n) {
    // Only slots 0 to 7 exist, so a slot number of -1 or 8 gives null, and every setter that uses
    // it then does nothing.
    return room != nullptr && n >= 0 && n < 8 ? &room->m_views[n] : nullptr;
}

// Same bounds rule as ViewArg, for the background slots: a missing room or a slot outside 0 to 7
// gives null.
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
    // The copy is taken before the old text is freed, so passing the slot's own text still works;
    // a null text is stored as an empty string, never as null.
    char* copy = ZQStrDup(text != nullptr ? text : "");
    ZQ_Free(slot);
    slot = copy;
}

// Each of these setters does nothing when argument 0 names no room, and each value is stored as
// given, with no range check.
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
    // With no room or a bad slot the built-in returns without setting `result`.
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
    // Both scales go back to 1 because this call takes no scale arguments; blend is left as it
    // was.
    slot->xscale = slot->yscale = 1.0f;
}

// The angle is left as it was.
BUILTIN(F_RoomSetView) {
    // Arguments 2 to 15 fill the view in order; besides the angle, the surface and the camera are
    // also left unchanged.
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

// Only visibility and the port rectangle change; the view area (xview to hview), borders, speeds
// and follow target keep their values.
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
    // A null view, from a missing room or a slot outside 0 to 7, turns every entry below into 0.
    const CViewVT* view = ViewArg(RoomArg(args), Int(args, 1));
    const double values[5] = {
        view != nullptr && view->visible ? 1.0 : 0.0,
        view != nullptr ? static_cast<double>(view->xport) : 0.0,
        view != nullptr ? static_cast<double>(view->yport) : 0.0,
        view != nullptr ? static_cast<double>(view->wport) : 0.0,
        view != nullptr ? static_cast<double>(view->hport) : 0.0,
    };
    // If the array cannot be allocated, the result is undefined rather than an empty array.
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
    // -1 when the room or the slot does not exist.
    Real(result, view != nullptr ? view->camera : -1);
}

BUILTIN(F_RoomSetCamera) {
    // A missing room or a bad slot makes this a silent no-op.
    if (CViewVT* view = ViewArg(RoomArg(args), Int(args, 1))) view->camera = Int(args, 2);
}

BUILTIN(F_RoomAdd) {
    // Room_Add appends, so the new number is always past every existing room.
    Real(result, Room_Add());
}

BUILTIN(F_RoomDuplicate) {
    // -1 when argument 0 names no room; otherwise the number of the appended copy.
    Real(result, Room_Duplicate(Int(args, 0)));
}

BUILTIN(F_RoomAssign) {
    // Room_Assign fails only when either number names no room; `result` is left unset either way.
    if (!Room_Assign(Int(args, 0), Int(args, 1))) Error_Show_Action("Error assigning a room.", false);
}

BUILTIN(F_RoomInstanceAdd) {
    CRoom* room = RoomArg(args);
    // -1 with no room; otherwise the value AddInstanceToStorage returns for the stored instance at
    // x, y of object argument 3.
    Real(result,
         room != nullptr ? room->AddInstanceToStorage(Float(args, 1), Float(args, 2), Int(args, 3)) : -1);
}

// Removes the stored instances, as room_tile_clear removes the stored tiles.
ZQ_ROOM_SET(F_RoomInstanceClear, room->ClearStorageInstances())
ZQ_ROOM_SET(F_RoomTileClear, room->ClearStorageTiles())

// ---------------------------------------------------------------------------
// [SECTION] table

const BuiltinRow kRoomRows[] = {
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
    {"room_tile_clear", 1, F_RoomTileClear, true},
    {"room_get_camera", 2, F_RoomGetCamera, true},
    {"room_set_camera", 3, F_RoomSetCamera, true},
};

} // namespace

// Each row's count must equal the highest argument index read plus one. For example,
// room_set_background reads arguments 0 to 11, so its count is 12. The two spellings of the
// background colour share one function, as do room_name and room_get_name. The span views a static
// array, so it stays valid for the whole run.
std::span<const BuiltinRow> RoomResourceBuiltins() {
    return kRoomRows;
}
