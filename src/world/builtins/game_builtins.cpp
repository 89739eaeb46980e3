// The registration of the game built-ins. Each module keeps its rows (script
// name, argument count, routine, flag) beside their routines in the order of
// their ids; the runs below say how the modules' ids interleave. A built-in's
// id is its index in the function table, which compiled code and saved data
// depend on: change the order only by appending.
#include "world/builtins/game_builtins.h"

#include "core/base/support_output.h"
#include "core/settings/header_globals.h"
#include "world/builtins/game_builtin_hooks.h"
#include "world/builtins/room_control.h"
#include "world/collision/collision_queries.h"
#include "world/collision/geometry_tests.h"
#include "world/lifecycle/instance_life.h"
#include "world/motion/movement_commands.h"

std::vector<BuiltinRun> GameBuiltins_Runs(bool withInstanceCreate) {
    return {
        {MovementCommands_Builtins(), 1},                 // move_random
        {CollisionQuery_Builtins(), 3},                   // place_free, place_empty, place_meeting
        {MovementCommands_Builtins(), 18},                // place_snapped .. path_end
        {MotionPlanning_Builtins(), 21},                  // mp_linear_* .. mp_grid_to_ds_grid
        {CollisionQuery_Builtins(), 5},                   // collision_point .. collision_line
        {InstanceLife_Builtins(), 3},                     // instance_find .. instance_number
        {CollisionQuery_Builtins(), 1},                   // instance_position
        {InstanceLife_Builtins(), 2},                     // instance_nearest, instance_furthest
        {CollisionQuery_Builtins(), 1},                   // instance_place
        {InstanceLife_Builtins(), 1, withInstanceCreate}, // instance_create
        {InstanceLife_Builtins(), 6},                     // instance_create_depth .. instance_sprite
        {CollisionQuery_Builtins(), 2},                   // position_empty, position_meeting
        {InstanceLife_Builtins(), 10}, // position_destroy .. instance_deactivate_region_special
        {RoomControl_Builtins(), 15},  // room_goto .. sleep
        {GeometryTests_Builtins(), 6}, // point_in_* and rectangle_in_*
    };
}

// New-generation data has no instance_create. Without the library's
// motion-planning rows nothing is registered past their gap rather than move
// every later id.
void InitGameFunctions() {
    if (!Function_AddRuns(GameBuiltins_Runs(!g_isNimbar)))
        Support_DebugOutput("InitGameFunctions: a module has fewer rows than its runs\n");
}
