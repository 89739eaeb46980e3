// What the game built-ins ask of the library above them: the motion-planning
// built-ins (mp_linear_*, mp_potential_*, mp_grid_*) by name as scripts call
// them, in the order of their ids. Filled by the library (Library_InstallMotionPlanningHooks); unset,
// none.
#pragma once

#include <span>

#include "core/registries/function_table.h"

struct MotionPlanningHooks {
    std::span<const BuiltinRow> (*builtins)() = nullptr;
};
extern MotionPlanningHooks g_motionPlanningHooks;

inline std::span<const BuiltinRow> MotionPlanning_Builtins() {
    return g_motionPlanningHooks.builtins ? g_motionPlanningHooks.builtins() : std::span<const BuiltinRow>{};
}
