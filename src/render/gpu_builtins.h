// The 3D, matrix, GPU-state and light built-ins as Init3DFunctions registers
// them: each family's rows and the generation-dependent runs that interleave
// them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/registries/function_table.h"

// Each family's rows in the order of their ids: the GPU state setters and
// getters (render/gpu_builtins.cpp), the GPU-state family beyond single
// states (fog, blend presets and factors, colour write, the state map, the
// texture flush; render/gpu_state_builtins.cpp), the lights
// (render/light_builtins.cpp), the matrix, matrix stack and frustum rows
// (render/matrix_builtins.cpp) and the legacy d3d_* rows other than the
// lights (render/d3d_builtins.cpp).
std::span<const BuiltinRow> GpuBuiltins();
std::span<const BuiltinRow> GpuStateBuiltins();
std::span<const BuiltinRow> GpuLightBuiltins();
std::span<const BuiltinRow> GpuMatrixBuiltins();
std::span<const BuiltinRow> GpuD3DBuiltins();
// How the families interleave: every run, the other generation's rows
// passed over (only older data registers the legacy rows, only new-generation
// data the rows after the matrix ones).
std::vector<BuiltinRun> Graphics3D_Runs(bool newGeneration);

// Shared by their handlers. The first row of an array argument and its
// length, or null when the value is no array or has no rows; and a new
// one-row array of `count` reals as the result.
const RValue* GpuArgs_FirstRow(const RValue& v, int* length);
void GpuResult_Array(RValue& r, const double* values, int count);

// Registers the 3D, matrix, GPU-state and light built-ins.
void Init3DFunctions();

// The scripts' matrix stack (entries 0 to 50, entry 0 the base; empty when
// the top is 0) and the frustum of the last frustum_build: six planes
// (a, b, c, d), left, right, top, bottom, near, far.
struct zqMatrix;
inline constexpr int kMatrixStackTop = 50;
extern zqMatrix g_matstack[kMatrixStackTop + 1];
extern int32_t g_matstacktop;
extern float g_Frustrum[6][4];
// The stack empty with the identity at its base, the frustum at its start
// values (a, b and c of every plane -99999, d 0).
void MatrixBuiltins_Reset();
