// Registration of the maths and miscellaneous built-ins. Each family keeps
// its rows (script name, argument count, routine) beside its routines in the
// order of their ids; the runs below say how the families interleave. A
// built-in's id is its index in the function table, so that order is the
// order of the ids that compiled code and saved data rely on: change it only
// by appending. The rows of modules above the library (native extension
// calls, the platform window, clipboard and priority, the interpreter's call
// stack) come through library/builtin_family_hooks.h.
#include <cstring>

#include "core/base/support_output.h"
#include "library/builtin_family_hooks.h"
#include "library/library_builtins.h"
#include "library/resource_builtins.h"
#include "model/datafile/game_header.h"

BuiltinFamilyHooks g_builtinFamilyHooks;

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

// The native extension calls are left out when g_SteamWorkshop is set.
std::vector<BuiltinRun> MiscFunctions_Runs(bool withExternal) {
    return {
        {EventBuiltins(), 4},                   // event_inherited .. event_perform_object
        {ExternalBuiltins(), 21, withExternal}, // external_*
        {PlatformBuiltins(), 2},                // window_handle, window_device
        {EventBuiltins(), 3},                   // show_debug_message .. debug_event
        {VMBuiltins(), 1},                      // debug_get_callstack
        {PlatformBuiltins(), 2},                // set_program_priority, set_application_title
        {EventBuiltins(), 9},                   // alarm_set .. variable_instance_get_names
        {PlatformBuiltins(), 3},                // clipboard_*
        {DateBuiltins(), 51},                   // date_* and the game speed
    };
}

// The families in a fixed order, which decides the routine of a name that two
// of them offer (none does today): the library's own general families, those
// of the modules above it (builtin_family_hooks.h), then the resources'.
TRoutine LibraryBuiltin_Find(const char* name) {
    for (auto family :
         {MathBuiltins, StringBuiltins, ArrayBuiltins, RandomBuiltins, EventBuiltins, DateBuiltins,
          ExternalBuiltins, PlatformBuiltins, VMBuiltins, SpriteResourceBuiltins, SoundResourceBuiltins,
          PathResourceBuiltins, ObjectResourceBuiltins, AssetResourceBuiltins})
        for (const BuiltinRow& row : family())
            if (std::strcmp(row.name, name) == 0) return row.routine;
    return nullptr;
}

void InitMathFunctions() {
    Function_AddRuns(MathFunctions_Runs());
}

// The external-call decision is taken now, after the command line and the
// header have set g_SteamWorkshop. Without a module above the library its
// rows are missing, and nothing is registered past the gap rather than move
// every later id.
void InitMiscFunctions() {
    if (!Function_AddRuns(MiscFunctions_Runs(!g_SteamWorkshop)))
        Support_DebugOutput("InitMiscFunctions: a family has fewer rows than its runs\n");
}
