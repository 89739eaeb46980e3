// The motion-planning built-ins: grids and the two step planners, handed to
// the game built-ins' registration in their place of its order.
#include "core/base/error.h"
#include "core/values/arguments.h"
#include "core/values/rvalue.h"
#include "library/library_builtins.h"
#include "library/motion_grid.h"
#include "model/instances/instance.h"
#include "model/objects/object_type.h"
#include "world/builtins/game_builtin_hooks.h"
#include "world/motion/path_resources.h"

namespace {

// Given as the object argument by the step and path built-ins without the _object suffix; the
// _object ones pass the script's own value instead.
constexpr int kTargetAll = -3;

// Writes the real into result's fields directly, setting flags to 0 and the kind to real.
void SetReal(RValue& result, double v) {
    result.val = v;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

// The path argument's data, or null after reporting a missing path.
CPath* PathArgument(RValue* a, int index) {
    // Callers return as soon as this is null, leaving result as they found it.
    const int path = ZQGetInt32(a, index);
    if (!Path_Exists(path)) {
        Error_Show_Action("Trying to assign to a non-existing path.", false);
        return nullptr;
    }
    return Path_Data(path);
}

// ---- grids

BUILTIN(F_MpGridCreate) {
    // The result is the new grid's handle, or -1 when Motion_Grid_Create refuses the sizes.
    SetReal(result, Motion_Grid_Create(ZQGetInt32(args, 0), ZQGetInt32(args, 1), ZQGetInt32(args, 2),
                                       ZQGetInt32(args, 3), ZQGetInt32(args, 4), ZQGetInt32(args, 5)));
}
BUILTIN(F_MpGridDestroy) {
    // Destroy, clear and add calls set no result; a bad handle makes each of them do nothing.
    Motion_Grid_Destroy(ZQGetInt32(args, 0));
}
BUILTIN(F_MpGridClearAll) {
    Motion_Grid_ClearAll(ZQGetInt32(args, 0));
}
BUILTIN(F_MpGridClearCell) {
    Motion_Grid_ClearCell(ZQGetInt32(args, 0), ZQGetInt32(args, 1), ZQGetInt32(args, 2));
}
BUILTIN(F_MpGridClearRectangle) {
    Motion_Grid_ClearRectangle(ZQGetInt32(args, 0), ZQGetInt32(args, 1), ZQGetInt32(args, 2),
                               ZQGetInt32(args, 3), ZQGetInt32(args, 4));
}
BUILTIN(F_MpGridAddCell) {
    Motion_Grid_AddCell(ZQGetInt32(args, 0), ZQGetInt32(args, 1), ZQGetInt32(args, 2));
}
BUILTIN(F_MpGridGetCell) {
    // Cell values: 0 free, -1 forbidden, and -1 also for a bad handle or a cell outside the grid.
    SetReal(result, Motion_Grid_GetCell(ZQGetInt32(args, 0), ZQGetInt32(args, 1), ZQGetInt32(args, 2)));
}
BUILTIN(F_MpGridAddRectangle) {
    Motion_Grid_AddRectangle(ZQGetInt32(args, 0), ZQGetInt32(args, 1), ZQGetInt32(args, 2),
                             ZQGetInt32(args, 3), ZQGetInt32(args, 4));
}
BUILTIN(F_MpGridAddInstances) {
    const int grid = ZQGetInt32(args, 0);
    // The instances are those argument 1 selects, resolved against self and other; marked and
    // deactivated ones are passed over, and precise chooses per-cell collision tests over marking
    // whole bounding-box cells.
    const bool precise = ZQGetBool(args, 2);
    for (WithObjIterator it(ZQGetInt32(args, 1), self, other, false); *it; it.Next()) {
        CInstance* inst = *it;
        if (!inst->i_marked && !inst->i_deactivated) Motion_Grid_AddInstance(grid, inst, precise);
    }
}
BUILTIN(F_MpGridPath) {
    // Argument order is grid, path, start x, start y, goal x, goal y, diagonal. The path is
    // checked first, so a missing path leaves result unset even with a valid grid; otherwise the
    // result is 1 when a route was found and 0 when not.
    CPath* path = PathArgument(args, 1);
    if (path == nullptr) return;
    const bool ok = Motion_Grid_Path(ZQGetInt32(args, 0), path, ZQGetInt32(args, 2), ZQGetInt32(args, 3),
                                     ZQGetInt32(args, 4), ZQGetInt32(args, 5), ZQGetBool(args, 6));
    SetReal(result, ok ? 1.0 : 0.0);
}
BUILTIN(F_MpGridDraw) {
    Motion_Grid_Draw(ZQGetInt32(args, 0));
}
BUILTIN(F_MpGridToDsGrid) {
    Motion_Grid_to_dsGrid(ZQGetInt32(args, 0), ZQGetInt32(args, 1));
}

// ---- stepping. Without a calling instance there is nothing to move.

BUILTIN(F_MpLinearStep) {
    // Returning early leaves result untouched.
    if (self == nullptr) return;
    SetReal(result, Motion_Linear_Step(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetFloat(args, 2),
                                       kTargetAll, ZQGetBool(args, 3)));
}
BUILTIN(F_MpLinearStepObject) {
    // The _object variants take the object from argument 3 and always pass true as the last flag.
    if (self == nullptr) return;
    SetReal(result, Motion_Linear_Step(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetFloat(args, 2),
                                       ZQGetInt32(args, 3), true));
}
BUILTIN(F_MpPotentialStep) {
    if (self == nullptr) return;
    SetReal(result, Motion_Potential_Step(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetFloat(args, 2),
                                          kTargetAll, ZQGetBool(args, 3)));
}
BUILTIN(F_MpPotentialStepObject) {
    if (self == nullptr) return;
    SetReal(result, Motion_Potential_Step(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetFloat(args, 2),
                                          ZQGetInt32(args, 3), true));
}
BUILTIN(F_MpLinearPath) {
    CPath* path = PathArgument(args, 0);
    // The path is checked before self, so a missing path is reported even when no instance calls.
    if (path == nullptr || self == nullptr) return;
    SetReal(result, Motion_Linear_Path(self, path, ZQGetFloat(args, 1), ZQGetFloat(args, 2),
                                       ZQGetFloat(args, 3), kTargetAll, ZQGetBool(args, 4)));
}
BUILTIN(F_MpLinearPathObject) {
    CPath* path = PathArgument(args, 0);
    if (path == nullptr || self == nullptr) return;
    SetReal(result, Motion_Linear_Path(self, path, ZQGetFloat(args, 1), ZQGetFloat(args, 2),
                                       ZQGetFloat(args, 3), ZQGetInt32(args, 4), true));
}
// Sets the settings later potential steps and paths use; no result.
BUILTIN(F_MpPotentialSettings) {
    Motion_Potential_Settings(ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetFloat(args, 2),
                              ZQGetBool(args, 3));
}
BUILTIN(F_MpPotentialPath) {
    CPath* path = PathArgument(args, 0);
    if (path == nullptr || self == nullptr) return;
    SetReal(result,
            Motion_Potential_Path(self, path, ZQGetFloat(args, 1), ZQGetFloat(args, 2), ZQGetFloat(args, 3),
                                  ZQGetFloat(args, 4), kTargetAll, ZQGetBool(args, 5)));
}
BUILTIN(F_MpPotentialPathObject) {
    CPath* path = PathArgument(args, 0);
    if (path == nullptr || self == nullptr) return;
    SetReal(result,
            Motion_Potential_Path(self, path, ZQGetFloat(args, 1), ZQGetFloat(args, 2), ZQGetFloat(args, 3),
                                  ZQGetFloat(args, 4), ZQGetInt32(args, 5), true));
}

// Rows in the order of their ids; the step and settings rows leave the fourth field at its
// default, while the path and grid rows set it to true.
const BuiltinRow kMotionPlanning[] = {
    {"mp_linear_step", 4, F_MpLinearStep},
    {"mp_linear_path", 5, F_MpLinearPath, true},
    {"mp_linear_step_object", 4, F_MpLinearStepObject},
    {"mp_linear_path_object", 5, F_MpLinearPathObject, true},
    {"mp_potential_settings", 4, F_MpPotentialSettings},
    {"mp_potential_step", 4, F_MpPotentialStep},
    {"mp_potential_path", 6, F_MpPotentialPath, true},
    {"mp_potential_step_object", 4, F_MpPotentialStepObject},
    {"mp_potential_path_object", 6, F_MpPotentialPathObject, true},
    {"mp_grid_create", 6, F_MpGridCreate, true},
    {"mp_grid_destroy", 1, F_MpGridDestroy, true},
    {"mp_grid_clear_all", 1, F_MpGridClearAll, true},
    {"mp_grid_clear_cell", 3, F_MpGridClearCell, true},
    {"mp_grid_clear_rectangle", 5, F_MpGridClearRectangle, true},
    {"mp_grid_add_cell", 3, F_MpGridAddCell, true},
    {"mp_grid_get_cell", 3, F_MpGridGetCell, true},
    {"mp_grid_add_rectangle", 5, F_MpGridAddRectangle, true},
    {"mp_grid_add_instances", 3, F_MpGridAddInstances, true},
    {"mp_grid_path", 7, F_MpGridPath, true},
    {"mp_grid_draw", 1, F_MpGridDraw, true},
    {"mp_grid_to_ds_grid", 2, F_MpGridToDsGrid, true},
};

} // namespace

// Outside the anonymous namespace, so the hook's lambda, and any other caller, can reach the
// table.
std::span<const BuiltinRow> MotionPlanning_Rows() {
    return kMotionPlanning;
}

// The lambda captures nothing, so the hook holds no state beyond a function returning the static
// table.
void Library_InstallMotionPlanningHooks() {
    g_motionPlanningHooks.builtins = [] { return MotionPlanning_Rows(); };
}
