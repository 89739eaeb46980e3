// The registration sequence of the built-in variables. Each module registers
// the variables whose state it owns (core, the room, the input, the run, the
// instances); their runs interleave, and the order below is what gives every
// variable its id, which compiled game code depends on. It must not change:
// tests/core/registries/builtin_variables_test.cpp holds the whole table.
#include "world/run/builtin_variable_order.h"

#include <span>

#include "core/registries/builtin_variables.h"
#include "core/values/variable_names.h"
#include "room/room_variables.h"
#include "world/input/input_variables.h"
#include "world/lifecycle/instance_variables.h"
#include "world/run/run_variables.h"

namespace {

using VariableRun = std::span<const SBuiltInVariableRow> (*)();

// The global built-ins, ids g_nStartGlobalVariables on.
const VariableRun kGlobalRuns[] = {
    CoreVariables_Arguments,         // argument_relative ... argument_count
    RunVariables_DebugMode,          // debug_mode
    CoreVariables_Pointers,          // pointer_invalid, pointer_null, undefined
    RunVariables_Room,               // room
    RoomVariables_FirstLast,         // room_first, room_last
    CoreVariables_Transition,        // transition_kind, transition_steps
    RunVariables_Score,              // score, lives, health
    CoreVariables_Game,              // game_id ... program_directory
    RoomVariables_Room,              // instance_count ... view_camera
    InputVariables_All,              // mouse_x ... keyboard_string
    CoreVariables_Captions,          // cursor_sprite ... caption_health
    RunVariables_Fps,                // fps
    CoreVariables_Clock,             // fps_real, current_time ... current_second
    RunVariables_Event,              // event_type ... event_action
    CoreVariables_ErrorsAndSurfaces, // secure_mode ... font_texture_page_size
    CoreVariables_Platform,          // os_type ... browser_height
};

} // namespace

void INITIALIZE_Variable_BuiltIn() {
    Variable_BuiltIn_Clear();
    InitLocalVariables();
    g_nStartGlobalVariables = builtin_numb;
    for (VariableRun run : kGlobalRuns) Variable_BuiltIn_AddRows(run());
}
