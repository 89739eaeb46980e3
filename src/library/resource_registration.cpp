// Registration of the resource built-ins, and the rows that belong to no
// family: the two asset lookups and the built-ins kept only so that old
// scripts still find them. Each family keeps its rows beside its routines in
// the order of their ids; the runs at the end say how they interleave. A
// built-in's id is its index in the function table, so that order is the
// order of the ids that compiled code and saved data rely on: change it only
// by appending. A few rows exist for one data generation only; the other
// generation passes over them, which shifts every later id, as compiled code
// of that generation expects.
//
// [SECTION] asset lookups
// [SECTION] rows that do nothing
// [SECTION] registration
#include <cstring>
#include <vector>

#include "audio/sound_assets.h"
#include "core/base/console.h"
#include "core/registries/code_constants.h"
#include "core/registries/resource_name_hooks.h"
#include "core/settings/header_globals.h"
#include "core/values/arguments.h"
#include "core/values/script.h"
#include "library/resource_builtins.h"
#include "model/objects/object_type.h"
#include "model/objects/timeline.h"
#include "render/user_shader.h"
#include "room/room_table.h"
#include "sprites/background_table.h"
#include "sprites/font_table.h"
#include "sprites/sprite_table.h"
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

// ---------------------------------------------------------------------------
// [SECTION] rows that do nothing

// The cache-size settings and the texture-page query of older scripts.
BUILTIN(F_SpriteSetCacheSize) {
    ZQSetResultReal(result, 0);
}

BUILTIN(F_SpriteGetTPE) {
    ZQSetResultReal(result, 0);
}

// Sprites and backgrounds made from other resources of the same kind.
BUILTIN(F_Unsupported) {
    dbg_csol->Output("unsupported function");
    ZQSetResultReal(result, -1);
}

BUILTIN(F_TimeLineMomentAdd) {
    dbg_csol->Output("timeline_moment_add :: deprecated function\n");
}

BUILTIN(F_ObjectEventAdd) {
    dbg_csol->Output("object_event_add :: deprecated function\n");
}

const BuiltinRow kAssetRows[] = {
    {"sprite_set_cache_size", 2, F_SpriteSetCacheSize, true},
    {"sprite_set_cache_size_ext", 3, F_SpriteSetCacheSize, true},
    {"font_set_cache_size", 2, F_SpriteSetCacheSize, true},
    {"sprite_get_tpe", 2, F_SpriteGetTPE, true},
    {"sprite_add_sprite", 1, F_Unsupported, true},
    {"sprite_replace_sprite", 2, F_Unsupported, true},
    {"background_add_background", 1, F_Unsupported, true},
    {"background_replace_background", 2, F_Unsupported, true},
    {"timeline_moment_add", 3, F_TimeLineMomentAdd, true},
    {"object_event_add", 4, F_ObjectEventAdd, true},
    {"asset_get_index", 1, F_ResourceGetIndex, true},
    {"asset_get_type", 1, F_ResourceGetType, true},
};

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] registration

std::span<const BuiltinRow> AssetResourceBuiltins() {
    return kAssetRows;
}

void ZQVTL_sprite_set_cache_size(int, int) {}

std::vector<BuiltinRun> ResourceFunctions_Runs(bool newGeneration) {
    const bool older = !newGeneration;
    const bool newer = newGeneration;
    return {
        {SpriteResourceBuiltins(), 18},       {AssetResourceBuiltins(), 4},
        {SpriteResourceBuiltins(), 11},       {AssetResourceBuiltins(), 2},
        {SpriteResourceBuiltins(), 10},       {SpriteResourceBuiltins(), 3, newer},
        {SpriteResourceBuiltins(), 16},       {AssetResourceBuiltins(), 2},
        {SpriteResourceBuiltins(), 8},        {SoundResourceBuiltins(), 35},
        {PathResourceBuiltins(), 41},         {AssetResourceBuiltins(), 1},
        {PathResourceBuiltins(), 3},          {ObjectResourceBuiltins(), 6},
        {ObjectResourceBuiltins(), 2, older}, {ObjectResourceBuiltins(), 15},
        {AssetResourceBuiltins(), 1},         {ObjectResourceBuiltins(), 11},
        {ObjectResourceBuiltins(), 1, older}, {ObjectResourceBuiltins(), 2, newer},
        {ObjectResourceBuiltins(), 9},        {ObjectResourceBuiltins(), 2, newer},
        {AssetResourceBuiltins(), 2},
    };
}

// Runs after the header was read, when g_isNimbar tells the generation.
void InitResourceFunctions() {
    Function_AddRuns(ResourceFunctions_Runs(g_isNimbar));
}
