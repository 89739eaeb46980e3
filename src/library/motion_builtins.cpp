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

constexpr int kTargetAll = -3;

void SetReal(RValue& result, double v) {
    result.val = v;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

// The path argument's data, or null after reporting a missing path.
CPath* PathArgument(RValue* a, int index) {
    const int path = ZQGetInt32(a, index);
    if (!Path_Exists(path)) {
        Error_Show_Action("Trying to assign to a non-existing path.", false);
        return nullptr;
    }
    return Path_Data(path);
}

// ---- grids

void F_MpGridCreate(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    SetReal(r, Motion_Grid_Create(ZQGetInt32(a, 0), ZQGetInt32(a, 1), ZQGetInt32(a, 2), ZQGetInt32(a, 3),
                                  ZQGetInt32(a, 4), ZQGetInt32(a, 5)));
}
void F_MpGridDestroy(RValue&, CInstance*, CInstance*, int, RValue* a) {
    Motion_Grid_Destroy(ZQGetInt32(a, 0));
}
void F_MpGridClearAll(RValue&, CInstance*, CInstance*, int, RValue* a) {
    Motion_Grid_ClearAll(ZQGetInt32(a, 0));
}
void F_MpGridClearCell(RValue&, CInstance*, CInstance*, int, RValue* a) {
    Motion_Grid_ClearCell(ZQGetInt32(a, 0), ZQGetInt32(a, 1), ZQGetInt32(a, 2));
}
void F_MpGridClearRectangle(RValue&, CInstance*, CInstance*, int, RValue* a) {
    Motion_Grid_ClearRectangle(ZQGetInt32(a, 0), ZQGetInt32(a, 1), ZQGetInt32(a, 2), ZQGetInt32(a, 3),
                               ZQGetInt32(a, 4));
}
void F_MpGridAddCell(RValue&, CInstance*, CInstance*, int, RValue* a) {
    Motion_Grid_AddCell(ZQGetInt32(a, 0), ZQGetInt32(a, 1), ZQGetInt32(a, 2));
}
void F_MpGridGetCell(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    SetReal(r, Motion_Grid_GetCell(ZQGetInt32(a, 0), ZQGetInt32(a, 1), ZQGetInt32(a, 2)));
}
void F_MpGridAddRectangle(RValue&, CInstance*, CInstance*, int, RValue* a) {
    Motion_Grid_AddRectangle(ZQGetInt32(a, 0), ZQGetInt32(a, 1), ZQGetInt32(a, 2), ZQGetInt32(a, 3),
                             ZQGetInt32(a, 4));
}
void F_MpGridAddInstances(RValue&, CInstance* self, CInstance* other, int, RValue* a) {
    const int grid = ZQGetInt32(a, 0);
    const bool precise = ZQGetBool(a, 2);
    for (WithObjIterator it(ZQGetInt32(a, 1), self, other, false); *it; it.Next()) {
        CInstance* inst = *it;
        if (!inst->i_marked && !inst->i_deactivated) Motion_Grid_AddInstance(grid, inst, precise);
    }
}
void F_MpGridPath(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    CPath* path = PathArgument(a, 1);
    if (path == nullptr) return;
    const bool ok = Motion_Grid_Path(ZQGetInt32(a, 0), path, ZQGetInt32(a, 2), ZQGetInt32(a, 3),
                                     ZQGetInt32(a, 4), ZQGetInt32(a, 5), ZQGetBool(a, 6));
    SetReal(r, ok ? 1.0 : 0.0);
}
void F_MpGridDraw(RValue&, CInstance*, CInstance*, int, RValue* a) {
    Motion_Grid_Draw(ZQGetInt32(a, 0));
}
void F_MpGridToDsGrid(RValue&, CInstance*, CInstance*, int, RValue* a) {
    Motion_Grid_to_dsGrid(ZQGetInt32(a, 0), ZQGetInt32(a, 1));
}

// ---- stepping. Without a calling instance there is nothing to move.

void F_MpLinearStep(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    if (self == nullptr) return;
    SetReal(r, Motion_Linear_Step(self, ZQGetFloat(a, 0), ZQGetFloat(a, 1), ZQGetFloat(a, 2), kTargetAll,
                                  ZQGetBool(a, 3)));
}
void F_MpLinearStepObject(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    if (self == nullptr) return;
    SetReal(r, Motion_Linear_Step(self, ZQGetFloat(a, 0), ZQGetFloat(a, 1), ZQGetFloat(a, 2),
                                  ZQGetInt32(a, 3), true));
}
void F_MpPotentialStep(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    if (self == nullptr) return;
    SetReal(r, Motion_Potential_Step(self, ZQGetFloat(a, 0), ZQGetFloat(a, 1), ZQGetFloat(a, 2), kTargetAll,
                                     ZQGetBool(a, 3)));
}
void F_MpPotentialStepObject(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    if (self == nullptr) return;
    SetReal(r, Motion_Potential_Step(self, ZQGetFloat(a, 0), ZQGetFloat(a, 1), ZQGetFloat(a, 2),
                                     ZQGetInt32(a, 3), true));
}
void F_MpLinearPath(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    CPath* path = PathArgument(a, 0);
    if (path == nullptr || self == nullptr) return;
    SetReal(r, Motion_Linear_Path(self, path, ZQGetFloat(a, 1), ZQGetFloat(a, 2), ZQGetFloat(a, 3),
                                  kTargetAll, ZQGetBool(a, 4)));
}
void F_MpLinearPathObject(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    CPath* path = PathArgument(a, 0);
    if (path == nullptr || self == nullptr) return;
    SetReal(r, Motion_Linear_Path(self, path, ZQGetFloat(a, 1), ZQGetFloat(a, 2), ZQGetFloat(a, 3),
                                  ZQGetInt32(a, 4), true));
}
void F_MpPotentialSettings(RValue&, CInstance*, CInstance*, int, RValue* a) {
    Motion_Potential_Settings(ZQGetFloat(a, 0), ZQGetFloat(a, 1), ZQGetFloat(a, 2), ZQGetBool(a, 3));
}
void F_MpPotentialPath(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    CPath* path = PathArgument(a, 0);
    if (path == nullptr || self == nullptr) return;
    SetReal(r, Motion_Potential_Path(self, path, ZQGetFloat(a, 1), ZQGetFloat(a, 2), ZQGetFloat(a, 3),
                                     ZQGetFloat(a, 4), kTargetAll, ZQGetBool(a, 5)));
}
void F_MpPotentialPathObject(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    CPath* path = PathArgument(a, 0);
    if (path == nullptr || self == nullptr) return;
    SetReal(r, Motion_Potential_Path(self, path, ZQGetFloat(a, 1), ZQGetFloat(a, 2), ZQGetFloat(a, 3),
                                     ZQGetFloat(a, 4), ZQGetInt32(a, 5), true));
}

const GameBuiltinRow kMotionPlanning[] = {
    {"mp_linear_step", F_MpLinearStep},
    {"mp_linear_path", F_MpLinearPath},
    {"mp_linear_step_object", F_MpLinearStepObject},
    {"mp_linear_path_object", F_MpLinearPathObject},
    {"mp_potential_settings", F_MpPotentialSettings},
    {"mp_potential_step", F_MpPotentialStep},
    {"mp_potential_path", F_MpPotentialPath},
    {"mp_potential_step_object", F_MpPotentialStepObject},
    {"mp_potential_path_object", F_MpPotentialPathObject},
    {"mp_grid_create", F_MpGridCreate},
    {"mp_grid_destroy", F_MpGridDestroy},
    {"mp_grid_clear_all", F_MpGridClearAll},
    {"mp_grid_clear_cell", F_MpGridClearCell},
    {"mp_grid_clear_rectangle", F_MpGridClearRectangle},
    {"mp_grid_add_cell", F_MpGridAddCell},
    {"mp_grid_get_cell", F_MpGridGetCell},
    {"mp_grid_add_rectangle", F_MpGridAddRectangle},
    {"mp_grid_add_instances", F_MpGridAddInstances},
    {"mp_grid_path", F_MpGridPath},
    {"mp_grid_draw", F_MpGridDraw},
    {"mp_grid_to_ds_grid", F_MpGridToDsGrid},
};

} // namespace

std::span<const GameBuiltinRow> MotionPlanning_Rows() {
    return kMotionPlanning;
}

void Library_InstallMotionPlanningHooks() {
    g_motionPlanningHooks.builtins = [] { return MotionPlanning_Rows(); };
}
