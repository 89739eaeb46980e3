// Settings and shared helpers of vector sprite drawing (vector_draw.cpp) and
// of the shapes drawn by id (vector_shape.cpp).
#pragma once

#include <cstdint>

#include "core/base/matrix.h"

struct Texture;
class CSprite;

// Anti-aliasing fringes are drawn while set, their width multiplied by the
// level (0-1); written by the drawing built-ins.
extern bool g_SWF_AA;
extern float g_AA_extrascale;

// The gradient square of ±16384 twips mapped onto 0 … 1.
zqMatrix SWF_GradientMatrix();
// The draw colour {red, green, blue, alpha} of a 0xBBGGRR colour and an alpha
// of 0-1 (alpha × 255 truncated, kept in 0-255).
void SWF_DrawColour(uint32_t colour, float alpha, int32_t out[4]);
// The twips per screen pixel along the more stretched axis of `m` under the
// current world, view and projection, times the level.
float SWF_AAScale(const zqMatrix& m);
// The page texture of the sprite's first page entry and its position on the
// page, and whether a user shader is in force; none, 0, 0 and false
// without an entry or page.
void SWF_PageTexture(const CSprite& sprite, Texture** texture, float* u, float* v, bool* userShader);

// The six render states a vector drawing changes (stencil reference,
// enable, function and pass, colour write mask, depth write), in that order.
extern const int kSWFSavedStates[6];

// Back to the start state: no fringes, level 1, no shape masks in force.
void VectorDraw_Reset();
