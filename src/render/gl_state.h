// Translation of the state cache's render and sampler states into OpenGL:
// blending, depth, culling, colour mask and stencil become GL calls; fog,
// alpha test and lighting are recorded for the built-in shaders; sampler
// states are kept per stage for the texture binder.
#pragma once

#include <cstdint>

#include "render/render_context.h"

// Recorded render state, read when a batch is drawn; with the sampler
// settings below it mirrors the device state, and goes back with the
// renderer's context reset (render/render_context.h).
inline bool g_AlphaTestEnable = false;
inline int32_t g_AlphaRef = 128;
inline uint32_t g_SrcBlend = 0;
inline uint32_t g_DestBlend = 0;
inline bool g_FogState = false;
inline float g_FogCol[4] = {0.0f, 0.0f, 0.0f, 0.0f};
inline float g_FogStart = 0.0f;
inline float g_FogEnd = 0.1f;
inline bool g_LightingEnable = false;
inline int32_t g_StencilFunc = 8;
inline int32_t g_StencilRef = 0;
inline uint32_t g_StencilMask = 0xFFFFFFFFu;
inline int32_t g_StencilFail = 1;
inline int32_t g_StencilZFail = 1;
inline int32_t g_StencilPass = 1;

// Per-stage sampler settings (filters 0 point, 1 linear, 2 anisotropic; wrap
// 1 clamp, anything else repeat; the mip values are floats).
inline uint32_t g_TextureFilterMag[kTextureStages] = {1, 1, 1, 1, 1, 1, 1, 1};
inline uint32_t g_TextureFilterMin[kTextureStages] = {1, 1, 1, 1, 1, 1, 1, 1};
inline uint32_t g_TextureFilterMip[kTextureStages] = {1, 1, 1, 1, 1, 1, 1, 1};
inline uint32_t g_TextureWrapModeU[kTextureStages] = {1, 1, 1, 1, 1, 1, 1, 1};
inline uint32_t g_TextureWrapModeV[kTextureStages] = {1, 1, 1, 1, 1, 1, 1, 1};
inline uint32_t g_TextureMaxAniso[kTextureStages] = {1, 1, 1, 1, 1, 1, 1, 1};
inline float g_TextureMinMip[kTextureStages] = {};
inline float g_TextureMaxMip[kTextureStages] = {16.0f, 16.0f, 16.0f, 16.0f, 16.0f, 16.0f, 16.0f, 16.0f};
inline float g_TextureMipBias[kTextureStages] = {};

// The engine's codes as GL constants. Out-of-range codes give GL_ZERO,
// GL_ALWAYS and GL_KEEP; ConvertCull gives -1 for "no culling" and otherwise
// the front-face winding for the current render target.
uint32_t ConvertBlend(int code, int* fixed);
uint32_t ConvertComparison(int code);
uint32_t ConvertStencilOp(int code);
int32_t ConvertCull(int code);
float ConvertFogMode(int code);

namespace Graphics {
void SetRenderState(int state, uint32_t value);
void SetRenderStateEx(int state, uint32_t value);
// Stores sampler states 0-8 of stage 0-7, then re-applies the stage's
// settings to a texture bound there. Stages outside 0-7 are ignored.
void SetSamplerState(int stage, int state, uint32_t value);
void SetSamplerStateEx(int stage, int state, uint32_t value);
// The state stack is the cache's own; these have nothing to do here.
void PushRenderStates();
void PopRenderStates();
void ResetBlends();
} // namespace Graphics
