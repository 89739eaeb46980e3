// Registration of the resource built-ins, and the two asset lookups, which
// ask every kind of resource. Each owner keeps its rows beside its routines in
// the order of their ids (the scripts' in core, the objects' and timelines'
// in the model, the object edits that rebuild the event lists in the
// lifecycle, the rooms' in the room, the paths' in the motion, the
// sprites', backgrounds' and fonts' in the sprites, the sounds' here); the
// runs at the end say how they interleave, stated here as the audio is the
// lowest module that sees them all. A built-in's id is its index in the
// function table, so that order is the order of the ids that compiled code
// and saved data rely on: change it only by appending. A few rows exist for
// one data generation only; the other generation passes over them, which
// shifts every later id, as compiled code of that generation expects.
//
// [SECTION] asset lookups
// [SECTION] registration
#include "audio/resource_builtins.h"

#include "audio/sound_assets.h"
#include "core/registries/code_constants.h"
#include "core/registries/resource_name_hooks.h"
#include "core/settings/header_globals.h"
#include "core/values/arguments.h"
#include "core/values/script.h"
#include "core/values/script_resource_builtins.h"
#include "model/objects/object_resource_builtins.h"
#include "model/objects/object_type.h"
#include "model/objects/timeline.h"
#include "render/user_shader.h"
#include "room/room_resource_builtins.h"
#include "room/room_table.h"
#include "sprites/background_table.h"
#include "sprites/font_table.h"
#include "sprites/sprite_resource_builtins.h"
#include "sprites/sprite_table.h"
#include "world/lifecycle/object_edit_builtins.h"
#include "world/motion/path_resource_builtins.h"
#include "world/motion/path_resources.h"

namespace {

// ---------------------------------------------------------------------------
// [SECTION] asset lookups

// The text of a name argument; a value that is no text names nothing.
const char* NameArgument(const RValue* a) {
    const char* name = ZQGetString(a, 0);
    return name != nullptr ? name : "";
}

// Resources first, in the constant lookup's order, then the named constants;
// the result stays -1 when nothing has the name.
BUILTIN(F_ResourceGetIndex) {
    Code_Constant_Find(NameArgument(args), &result);
}

// Kinds in their own order (objects first), each answering its asset code.
// Named constants are not consulted, so a constant's name answers -1.
struct AssetKind {
    int (*find)(const char*);
    int code;
};

// The legacy sounds' table is asked through core's hook, which the engine
// fills (Engine_InstallResourceNameHooks).
int LegacySound_Find(const char* name) {
    return g_resourceNameHooks.sound != nullptr ? g_resourceNameHooks.sound(name) : -1;
}

const AssetKind kAssetKinds[] = {
    {Object_Find, 0},     {Sprite_Find, 1}, {LegacySound_Find, 2}, {Audio_Find, 2},
    {Background_Find, 4}, {Path_Find, 5},   {Font_Find, 7},        {TimeLine_Find, 8},
    {Script_Find, 6},     {Room_Find, 3},   {Shader_Find, 10},
};

BUILTIN(F_ResourceGetType) {
    const char* name = NameArgument(args);
    for (const AssetKind& kind : kAssetKinds) {
        if (kind.find(name) >= 0) {
            ZQSetResultReal(result, kind.code);
            return;
        }
    }
    ZQSetResultReal(result, -1);
}

const BuiltinRow kAssetRows[] = {
    {"asset_get_index", 1, F_ResourceGetIndex, true},
    {"asset_get_type", 1, F_ResourceGetType, true},
};

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] registration

std::span<const BuiltinRow> AssetResourceBuiltins() {
    return kAssetRows;
}

std::vector<BuiltinRun> ResourceFunctions_Runs(bool newGeneration) {
    const bool older = !newGeneration;
    const bool newer = newGeneration;
    return {
        {SpriteResourceBuiltins(), 45},       // sprite_name .. sprite_flush_multi
        {SpriteResourceBuiltins(), 3, newer}, // sprite_set_speed .. sprite_get_speed
        {SpriteResourceBuiltins(), 26},       // background_name .. background_flush_multi
        {SoundResourceBuiltins(), 11},        // sound_name .. audio_delete
        {FontResourceBuiltins(), 19},         // font_name .. font_get_dynamic_texture_size
        {ScriptResourceBuiltins(), 5},        // script_name .. script_execute
        {PathResourceBuiltins(), 34},         // path_name .. path_shift
        {TimeLineResourceBuiltins(), 11},     // timeline_name .. timeline_max_moment
        {ObjectResourceBuiltins(), 6},        // object_name .. object_get_visible
        {ObjectResourceBuiltins(), 2, older}, // object_get_depth, object_set_depth
        {ObjectResourceBuiltins(), 10},       // object_get_persistent .. object_set_mask
        {ObjectEditResourceBuiltins(), 1},    // object_set_parent
        {ObjectResourceBuiltins(), 2},        // object_set_collisions, object_add
        {ObjectEditResourceBuiltins(), 2},    // object_delete, object_event_clear
        {ObjectResourceBuiltins(), 1},        // object_event_add
        {RoomResourceBuiltins(), 11},         // room_name .. room_set_background
        {RoomResourceBuiltins(), 1, older},   // room_set_view
        {RoomResourceBuiltins(), 2, newer},   // room_set_viewport, room_get_viewport
        {RoomResourceBuiltins(), 6},          // room_set_view_enabled .. room_instance_clear
        {RoomTileResourceBuiltins(), 2},      // room_tile_add, room_tile_add_ext
        {RoomResourceBuiltins(), 1},          // room_tile_clear
        {RoomResourceBuiltins(), 2, newer},   // room_get_camera, room_set_camera
        {AssetResourceBuiltins(), 2},         // asset_get_index, asset_get_type
    };
}

// Runs after the header was read, when g_isNimbar tells the generation.
void InitResourceFunctions() {
    Function_AddRuns(ResourceFunctions_Runs(g_isNimbar));
}
