// Stand-ins for the general built-in library, the interaction passes and motion
// planning, until the module is built: each accepts its call and does nothing,
// or answers "none" (or succeeds where the caller would otherwise stop). The
// module deletes each stand-in as it defines the real function; the build
// refuses a function defined both here and in the module
// (tools/check_duplicates.sh).
#include "core/base/support_output.h"
#include "library/library_builtins.h"
#include "library/motion_grid.h"
#include "world/builtins/game_builtin_hooks.h"

// ---- asked for through world/builtins/game_builtin_hooks.h

namespace {

// Answers undefined, as a built-in this platform does not carry yet.
void F_MotionPlanningMissing(RValue&, CInstance*, CInstance*, int, RValue*) {
    Support_DebugOutput("%s not implemented\n",
                        g_pFunction != nullptr ? g_pFunction->f_name : "motion planning");
}

const GameBuiltinRow kMotionPlanning[] = {
    {"mp_linear_step", F_MotionPlanningMissing},
    {"mp_linear_path", F_MotionPlanningMissing},
    {"mp_linear_step_object", F_MotionPlanningMissing},
    {"mp_linear_path_object", F_MotionPlanningMissing},
    {"mp_potential_settings", F_MotionPlanningMissing},
    {"mp_potential_step", F_MotionPlanningMissing},
    {"mp_potential_path", F_MotionPlanningMissing},
    {"mp_potential_step_object", F_MotionPlanningMissing},
    {"mp_potential_path_object", F_MotionPlanningMissing},
    {"mp_grid_create", F_MotionPlanningMissing},
    {"mp_grid_destroy", F_MotionPlanningMissing},
    {"mp_grid_clear_all", F_MotionPlanningMissing},
    {"mp_grid_clear_cell", F_MotionPlanningMissing},
    {"mp_grid_clear_rectangle", F_MotionPlanningMissing},
    {"mp_grid_add_cell", F_MotionPlanningMissing},
    {"mp_grid_get_cell", F_MotionPlanningMissing},
    {"mp_grid_add_rectangle", F_MotionPlanningMissing},
    {"mp_grid_add_instances", F_MotionPlanningMissing},
    {"mp_grid_path", F_MotionPlanningMissing},
    {"mp_grid_draw", F_MotionPlanningMissing},
    {"mp_grid_to_ds_grid", F_MotionPlanningMissing},
};

} // namespace

void Library_InstallMotionPlanningHooks() {
    g_motionPlanningHooks.builtins = [] { return std::span<const GameBuiltinRow>(kMotionPlanning); };
}

// ---- asked for by the engine (library/library_builtins.h,
// library/motion_grid.h)

void InitActionFunctions() {}

void FINALIZE_Motion_Grid() {}
