// Translation of the state cache's render and sampler states into OpenGL:
// blending, depth, culling, colour mask and stencil become GL calls; fog,
// alpha test and lighting are recorded for the built-in shaders; sampler
// states are kept per stage for the texture binder.
#pragma once

#include <cstdint>

#include "render/render_context.h"

// Recorded render state, read when a batch is drawn; with the sampler
// settings below it is the context record's mirror of the device state
// (render/render_context.h, GLStateMirror).
inline bool& g_AlphaTestEnable = g_renderContext.glState.alphaTestEnable;
inline int32_t& g_AlphaRef = g_renderContext.glState.alphaRef;
inline uint32_t& g_SrcBlend = g_renderContext.glState.srcBlend;
inline uint32_t& g_DestBlend = g_renderContext.glState.destBlend;
inline bool& g_FogState = g_renderContext.glState.fogState;
inline float (&g_FogCol)[4] = g_renderContext.glState.fogCol;
inline float& g_FogStart = g_renderContext.glState.fogStart;
inline float& g_FogEnd = g_renderContext.glState.fogEnd;
inline bool& g_LightingEnable = g_renderContext.glState.lightingEnable;
inline int32_t& g_StencilFunc = g_renderContext.glState.stencilFunc;
inline int32_t& g_StencilRef = g_renderContext.glState.stencilRef;
inline uint32_t& g_StencilMask = g_renderContext.glState.stencilMask;
inline int32_t& g_StencilFail = g_renderContext.glState.stencilFail;
inline int32_t& g_StencilZFail = g_renderContext.glState.stencilZFail;
inline int32_t& g_StencilPass = g_renderContext.glState.stencilPass;

// Per-stage sampler settings (filters 0 point, 1 linear, 2 anisotropic; wrap
// 1 clamp, anything else repeat; the mip values are floats).
inline uint32_t (&g_TextureFilterMag)[kTextureStages] = g_renderContext.glState.textureFilterMag;
inline uint32_t (&g_TextureFilterMin)[kTextureStages] = g_renderContext.glState.textureFilterMin;
inline uint32_t (&g_TextureFilterMip)[kTextureStages] = g_renderContext.glState.textureFilterMip;
inline uint32_t (&g_TextureWrapModeU)[kTextureStages] = g_renderContext.glState.textureWrapModeU;
inline uint32_t (&g_TextureWrapModeV)[kTextureStages] = g_renderContext.glState.textureWrapModeV;
inline uint32_t (&g_TextureMaxAniso)[kTextureStages] = g_renderContext.glState.textureMaxAniso;
inline float (&g_TextureMinMip)[kTextureStages] = g_renderContext.glState.textureMinMip;
inline float (&g_TextureMaxMip)[kTextureStages] = g_renderContext.glState.textureMaxMip;
inline float (&g_TextureMipBias)[kTextureStages] = g_renderContext.glState.textureMipBias;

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
