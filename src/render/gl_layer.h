// The seam between the renderer's CPU side and OpenGL. The state cache, the
// matrices and the clears call this thin interface; the OpenGL translation
// sits behind it, and tests put a recording fake in its place.
#pragma once

#include <cstdint>

#include "render/render_context.h"

class GLLayer {
public:
    virtual ~GLLayer() = default;

    // One cached render state (ids 0-35) or sampler state (stage 0-7, id 0-9)
    // handed to the device; the numbering is the state cache's.
    virtual void SetRenderState(int id, uint32_t value) = 0;
    virtual void SetSamplerState(int stage, int id, uint32_t value) = 0;
    // Draws and empties the pending vertex batch (the state cache is flushed
    // by the caller afterwards).
    virtual void DrawBatch() = 0;
    // Draws `count` vertices of `vertexBytes` bytes each at once, untextured
    // (primitive kinds as ePrimType: 5 triangle strip).
    virtual void DrawVertices(int primType, const void* vertices, int count, int vertexBytes) = 0;
    // Draws `count` vertices of 24 bytes (x, y, z, colour word, u, v) at once,
    // already in clip space, sampling `texture` with linear filtering and the
    // colours as they are; no state of the cache is used or changed. The
    // splash draws through it before the window is open.
    virtual void DrawTexturedVertices(int primType, const Texture* texture, const void* vertices,
                                      int count) = 0;
    // The device viewport and scissor box, in the target's own coordinates
    // (origin bottom left for the window).
    virtual void SetViewPort(int x, int y, int w, int h) = 0;
    // Pixel transfers of 32-bit RGBA texels. ReadPixels reads the w × h block
    // at (x, y), in GL's rows (bottom row first), of `frameBuffer` bound for
    // reading only, the frame buffer being drawn into bound for reading again
    // afterwards; -1 reads the one bound for reading.
    virtual void ReadPixels(int frameBuffer, int x, int y, int w, int h, void* out) = 0;
    // The same block of a texture's level 0, through a frame buffer of its own
    // that goes again afterwards.
    virtual void ReadTexturePixels(const Texture* texture, int x, int y, int w, int h, void* out) = 0;
    // Writes a w × h block into the texture at (x, y), its rows `stride`
    // texels apart; the texture binding is as before afterwards.
    virtual void WriteTexturePixels(const Texture* texture, int x, int y, int w, int h, const void* pixels,
                                    int stride) = 0;
    virtual void EnableScissor(bool on) = 0;
    // Clears the buffers of `buffers` (bit 0 colour, bit 1 depth and stencil).
    virtual void Clear(const float rgba[4], float depth, int stencil, int buffers) = 0;
    // Matrix `which` (eMatrix) was set; `matrices` holds all five. The device
    // re-runs its lights (view or world), uploads to an active user shader.
    virtual void MatricesChanged(int which, const float (*matrices)[16]) = 0;
};

// The device layer in use; null until the window's context exists.
inline GLLayer*& g_pGLLayer = g_renderContext.layer;
// Set once the window is open; device-level operations before it do nothing.
inline bool& g_GraphicsInitialised = g_renderContext.graphicsInitialised;
// 1 while drawing goes to the window, -1 while a surface is the target.
inline int32_t& g_RenderTargetActive = g_renderContext.renderTargetActive;
// Size of the framebuffer currently bound.
inline int32_t& g_CurrFBOWidth = g_renderContext.currFBOWidth;
inline int32_t& g_CurrFBOHeight = g_renderContext.currFBOHeight;
// The cull mode last applied to the device (render state 8).
inline uint32_t& g_CullMode = g_renderContext.cullMode;
// The window's height as the platform layer last set it: on a high-DPI
// display in window units, not the drawable's pixels, and 0 without a
// window. Nothing that addresses the window's pixels may use it: they go by
// Graphics_DrawableHeight.
inline int32_t& g_WindowHeight = g_renderContext.windowHeight;

// The height in device pixels of the window's drawable (g_DeviceHeight,
// which the view takes from the drawable every frame, or the context's
// viewport without a window): window viewports and window read-backs,
// whose rows run bottom-up, are flipped by it.
int32_t Graphics_DrawableHeight();

// True when device-level work can be done: the window is open and a layer exists.
inline bool Graphics_Ready() {
    return g_GraphicsInitialised && g_pGLLayer != nullptr;
}

namespace Graphics {
// Draws the pending batch, then sends the state cache's changes. Does nothing
// without a device layer.
void Flush();
} // namespace Graphics
