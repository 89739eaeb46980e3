// The 2D drawing built-ins: each family keeps a table of its rows in the
// order of their ids, and the registration (library/drawing_registration.cpp)
// interleaves the families' runs. Several names share one routine (the color
// and colour spellings).
#pragma once

#include <cstdint>
#include <span>

#include "core/registries/function_table.h"

// The families' rows, each in the order of their ids.
std::span<const BuiltinRow> DrawStateBuiltins(); // draw state, colour, blending, shapes
std::span<const BuiltinRow> SurfaceBuiltins();
std::span<const BuiltinRow> TextBuiltins();
std::span<const BuiltinRow> TextureBuiltins();
std::span<const BuiltinRow> SpriteDrawBuiltins(); // sprites and backgrounds
std::span<const BuiltinRow> SkeletonBuiltins();

// How the families' ids interleave (the display and window rows through
// library/display_builtin_hooks.h): the registration order, all 306 rows.
std::span<const BuiltinRun> GraphicFunctions_Runs();

// The drawing module's own state back to its start values (tests).
void DrawingState_Reset();

// Fast paths for compiled scripts.
int32_t ZQVTL_make_color_rgb(int32_t red, int32_t green, int32_t blue);
void ZQVTL_draw_set_blend_mode(int32_t mode);
