// Motion planning: grids of equal cells over the room searched breadth first
// for paths, and the straight-line and potential-field planners that step an
// instance towards a goal or record the route they would take.
#pragma once

#include <cstdint>
#include <span>

class CInstance;
class CPath;
struct BuiltinRow;

// ---- grids (motion_grid.cpp). Handles index the grid table; a bad handle
// makes each do nothing and answer its failure value.
int Motion_Grid_Create(int left, int top, int hcells, int vcells, int cellWidth, int cellHeight);
void Motion_Grid_Destroy(int handle);
void Motion_Grid_ClearAll(int handle);
void Motion_Grid_ClearCell(int handle, int i, int j);
void Motion_Grid_AddCell(int handle, int i, int j);
int Motion_Grid_GetCell(int handle, int i, int j);
void Motion_Grid_ClearRectangle(int handle, int x1, int y1, int x2, int y2);
void Motion_Grid_AddRectangle(int handle, int x1, int y1, int x2, int y2);
void Motion_Grid_AddInstance(int handle, CInstance* instance, bool precise);
bool Motion_Grid_Path(int handle, CPath* path, int xs, int ys, int xg, int yg, bool allowDiagonal);
void Motion_Grid_Draw(int handle);
void Motion_Grid_to_dsGrid(int handle, int dsGrid);
void FINALIZE_Motion_Grid();

// ---- stepping (motion_stepping.cpp). `target` -3 tests against every
// instance (all: any instance, else solid ones), any other value against
// that object or instance.
bool Motion_Linear_Step(CInstance* self, float xgoal, float ygoal, float stepsize, int target, bool all);
bool Motion_Linear_Path(CInstance* self, CPath* path, float xgoal, float ygoal, float stepsize, int target,
                        bool all);
void Motion_Potential_Settings(float maxrot, float rotstep, float ahead, bool onspot);
bool Motion_Potential_Step(CInstance* self, float xgoal, float ygoal, float stepsize, int target, bool all);
bool Motion_Potential_Path(CInstance* self, CPath* path, float xgoal, float ygoal, float stepsize,
                           float factor, int target, bool all);
float ComputeDir(float x1, float y1, float x2, float y2);
float DiffDir(float a, float b);
// Back to the settings a run starts with.
void Motion_Potential_Reset();

// The 21 mp_* built-ins in the order of their ids (motion_builtins.cpp).
std::span<const BuiltinRow> MotionPlanning_Rows();
