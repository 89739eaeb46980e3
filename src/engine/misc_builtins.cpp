// The registration of the miscellaneous built-ins. Each module keeps its rows
// beside their routines in the order of their ids; the runs below say how
// they interleave. A built-in's id is its index in the function table, which
// compiled code and saved data rely on: change the order only by appending.
#include "engine/misc_builtins.h"

#include "core/base/support_output.h"
#include "core/settings/header_globals.h"
#include "engine/platform_hooks.h"
#include "io/extensions.h"
#include "library/library_builtins.h"
#include "vm/interpreter.h"

std::vector<BuiltinRun> MiscFunctions_Runs(bool withExternal) {
    return {
        {EventBuiltins(), 4},                    // event_inherited .. event_perform_object
        {External_Builtins(), 21, withExternal}, // external_*
        {Platform_WindowBuiltins(), 2},          // window_handle, window_device
        {EventBuiltins(), 3},                    // show_debug_message .. debug_event
        {VM_CallStackBuiltins(), 1},             // debug_get_callstack
        {Platform_WindowBuiltins(), 2},          // set_program_priority, set_application_title
        {EventBuiltins(), 9},                    // alarm_set .. variable_instance_get_names
        {Platform_WindowBuiltins(), 3},          // clipboard_*
        {DateBuiltins(), 51},                    // date_* and the game speed
    };
}

// The external-call decision is taken now, after the command line and the
// header have set g_SteamWorkshop. Without a platform its rows are missing,
// and nothing is registered past the gap rather than move every later id.
void InitMiscFunctions() {
    if (!Function_AddRuns(MiscFunctions_Runs(!g_SteamWorkshop)))
        Support_DebugOutput("InitMiscFunctions: a module has fewer rows than its runs\n");
}
