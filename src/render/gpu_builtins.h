// The 3D, matrix, GPU-state and light built-ins as Init3DFunctions registers
// them: the generation-dependent registration orders (for the golden-list
// tests) and which of their handlers are built.
#pragma once

#include <cstdint>
#include <span>

#include "core/registries/function_table.h"

// One registration row: name, argument count (-1 any number), flag, handler.
struct GpuRow {
    const char* name;
    int argc;
    bool flag;
    const char* handler;
};

// Registered only without new-generation data, always, only with it.
std::span<const GpuRow> Graphics3D_LegacyOrder();
std::span<const GpuRow> Graphics3D_AlwaysOrder();
std::span<const GpuRow> Graphics3D_NewGenOrder();
// A handler by name; the GPU-state family beyond single states (fog, blend
// presets and factors, colour write, the state map, the texture flush) keeps
// its table in render/gpu_state_builtins.cpp.
struct GpuHandlerRow {
    const char* handler;
    TRoutine routine;
};
std::span<const GpuHandlerRow> GpuStateBuiltins();
// The light built-ins (render/light_builtins.cpp) and the matrix, matrix
// stack and frustum built-ins (render/matrix_builtins.cpp).
std::span<const GpuHandlerRow> GpuLightBuiltins();
std::span<const GpuHandlerRow> GpuMatrixBuiltins();
// The legacy d3d_* built-ins other than the lights (render/d3d_builtins.cpp).
std::span<const GpuHandlerRow> GpuD3DBuiltins();

// Shared by their handlers. The first row of an array argument and its
// length, or null when the value is no array or has no rows; and a new
// one-row array of `count` reals as the result.
const RValue* GpuArgs_FirstRow(const RValue& v, int* length);
void GpuResult_Array(RValue& r, const double* values, int count);

// Whether a handler of that name exists.
bool GpuBuiltin_Built(const char* handler);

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
