// Registration of the maths built-ins. Each family keeps its rows (script
// name, argument count, routine) beside its routines in the order of their
// ids; the runs below say how the families interleave. A built-in's id is its
// index in the function table, so that order is the order of the ids that
// compiled code and saved data rely on: change it only by appending. The
// miscellaneous built-ins interleave the library's families with those of
// modules above it, so the engine registers them (engine/misc_builtins.cpp).
#include <cstring>

#include "audio/resource_builtins.h"
#include "core/values/script_resource_builtins.h"
#include "library/library_builtins.h"
#include "model/objects/object_resource_builtins.h"
#include "room/room_resource_builtins.h"
#include "sprites/sprite_resource_builtins.h"
#include "world/lifecycle/object_edit_builtins.h"
#include "world/motion/path_resource_builtins.h"

std::vector<BuiltinRun> MathFunctions_Runs() {
    return {
        {ArrayBuiltins(), 26},  // is_bool .. array_copy
        {RandomBuiltins(), 9},  // random .. randomise
        {MathBuiltins(), 36},   // abs .. median
        {RandomBuiltins(), 1},  // choose
        {MathBuiltins(), 2},    // clamp, lerp
        {StringBuiltins(), 28}, // real .. string_hash_to_newline
        {MathBuiltins(), 14},   // point_distance .. angle_difference
    };
}

// The families in a fixed order, which decides the routine of a name that two
// of them offer (none does today): the library's own general families, then
// the resource families their owners below keep.
TRoutine LibraryBuiltin_Find(const char* name) {
    for (auto family :
         {MathBuiltins, StringBuiltins, ArrayBuiltins, RandomBuiltins, EventBuiltins, DateBuiltins,
          SpriteResourceBuiltins, SoundResourceBuiltins, FontResourceBuiltins, ScriptResourceBuiltins,
          PathResourceBuiltins, TimeLineResourceBuiltins, ObjectResourceBuiltins, ObjectEditResourceBuiltins,
          RoomResourceBuiltins, RoomTileResourceBuiltins, AssetResourceBuiltins})
        for (const BuiltinRow& row : family())
            if (std::strcmp(row.name, name) == 0) return row.routine;
    return nullptr;
}

void InitMathFunctions() {
    Function_AddRuns(MathFunctions_Runs());
}
