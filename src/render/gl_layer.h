// The seam between the renderer's CPU side and OpenGL. The state cache, the
// matrices, the clears, the draws, read-back, textures and frame buffers call
// this thin interface; the OpenGL translation sits behind it
// (render/gl_device.cpp), and tests put the recording fake of tests/support
// in its place.
#pragma once

#include <cstdint>

#include "render/render_context.h"

// Texel layouts of a texture upload.
enum eTexels : int {
    eTexels_RGBA = 0,        // 8-bit RGBA
    eTexels_RGBA4444 = 1,    // 16-bit 4-4-4-4 words
    eTexels_RenderTarget = 2 // 8-bit RGBA, sized for drawing into
};

// The render buffers a frame buffer gets beside its colour.
enum eDepthStencil : int {
    eDepthStencil_Packed = 0,          // one 24-bit depth, 8-bit stencil buffer
    eDepthStencil_Depth24 = 1,         // 24-bit depth, no stencil
    eDepthStencil_Depth16 = 2,         // 16-bit depth, no stencil
    eDepthStencil_Depth24Stencil8 = 3, // 24-bit depth and a separate 8-bit stencil
    eDepthStencil_Depth16Stencil8 = 4, // 16-bit depth and a separate 8-bit stencil
};

// How the bound texture is sampled. With `mips` the minifying filter picks
// between levels and the level-of-detail settings apply; without, only the
// two filters and the wrap do. `anisotropy` 0 leaves the device's as it is.
struct TextureSampling {
    bool magLinear = true;
    bool minLinear = true;
    bool mips = false;
    bool mipLinear = false;
    float lodBias = 0.0f, minLod = 0.0f, maxLod = 16.0f;
    float anisotropy = 0.0f;
    bool clampU = true, clampV = true;
};

// The names of a frame buffer made for a texture, and whether the device
// found it complete (`status` is the device's own code when not).
struct FrameBufferNames {
    int32_t frameBuffer = 0;
    int32_t depth = 0;
    int32_t stencil = 0;
    bool complete = false;
    uint32_t status = 0;
};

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

    // ---- Textures and frame buffers. Names are the device's, kept signed:
    // 0 is the default texture (or the window's frame buffer), a device
    // without objects answers 0 for every name it makes.

    // Makes a texture, binds it on the active stage and gives it level 0 of
    // width × height texels from `pixels` (rows packed; null leaves the
    // texels undefined) in layout `texels` (eTexels); answers its name.
    virtual int32_t CreateTexture(int width, int height, int texels, const void* pixels) = 0;
    // Mip level `level` (1 and up) of the texture bound on the active stage,
    // from packed RGBA rows.
    virtual void UploadTextureLevel(int level, int width, int height, const void* pixels) = 0;
    // Writes a w × h block of packed RGBA rows at (x, y) into level 0 of the
    // texture bound on the active stage.
    virtual void UpdateTexture(int x, int y, int w, int h, const void* pixels) = 0;
    virtual void FreeTexture(int32_t texture) = 0;
    // Stage 0-7 becomes the one binds and sampling apply to.
    virtual void SetActiveTextureStage(int stage) = 0;
    virtual void BindTexture(int32_t texture) = 0;
    // The filters, level-of-detail range and wrap of the texture bound on the
    // active stage.
    virtual void SetTextureSampling(const TextureSampling& sampling) = 0;

    // The frame buffers start afresh on the context: notes which buffer the
    // window draws into (SetDrawBuffers(0) goes back to it) and answers how
    // many colour attachments a frame buffer may have.
    virtual int StartFrameBuffers() = 0;
    // Makes a frame buffer that draws into `texture`, with render buffers of
    // its size as `depthStencil` (eDepthStencil) asks, cleared to transparent
    // black and depth 1 (stencil to the last clear's value: every clear here
    // uses 0). It is left bound; viewport and scissor box go back to
    // `viewPort` (x, y, w, h) and the scissor test is on afterwards.
    virtual FrameBufferNames CreateFrameBuffer(int32_t texture, int width, int height, int depthStencil,
                                               const int32_t viewPort[4]) = 0;
    virtual void BindFrameBuffer(int32_t frameBuffer) = 0;
    // Colour attachment `slot` (0-3) of the bound frame buffer draws into
    // `texture`; 0 detaches it.
    virtual void AttachColour(int slot, int32_t texture) = 0;
    // The bound frame buffer draws into the colour attachments of `slots`
    // (bit i: attachment i); 0 is the window's own buffer.
    virtual void SetDrawBuffers(uint32_t slots) = 0;
    virtual void FreeFrameBuffer(int32_t frameBuffer) = 0;
    // The render buffers of a frame buffer that went: its depth and its
    // stencil buffer, at most two (names 0 or less are none).
    virtual void FreeRenderBuffers(const int32_t* names, int count) = 0;
};

// Set once the window is open; device-level operations before it do nothing.
inline bool g_GraphicsInitialised = false;
// 1 while drawing goes to the window, -1 while a surface is the target.
inline int32_t g_RenderTargetActive = 1;
// Size of the framebuffer currently bound.
inline int32_t g_CurrFBOWidth = 0;
inline int32_t g_CurrFBOHeight = 0;
// The cull mode last applied to the device (render state 8).
inline uint32_t g_CullMode = 0;
// The window's height as the platform layer last set it: on a high-DPI
// display in window units, not the drawable's pixels, and 0 without a
// window. Nothing that addresses the window's pixels may use it: they go by
// Graphics_DrawableHeight.
inline int32_t g_WindowHeight = 0;

// The height in device pixels of the window's drawable (g_DeviceHeight,
// which the view takes from the drawable every frame, or the context's
// viewport without a window): window viewports and window read-backs,
// whose rows run bottom-up, are flipped by it.
int32_t Graphics_DrawableHeight();

// The OpenGL device layer, whether or not the window is open (the context's
// layer names it only once it is): the splash is made and drawn through it before.
GLLayer* Graphics_DeviceLayer();
// Where texture and frame-buffer work goes: the layer in use, or the OpenGL
// one while none is (a texture made before the window opens, and its release).
inline GLLayer* Graphics_ObjectLayer() {
    return g_renderContext.layer != nullptr ? g_renderContext.layer : Graphics_DeviceLayer();
}

// True when device-level work can be done: the window is open and a layer exists.
inline bool Graphics_Ready() {
    return g_GraphicsInitialised && g_renderContext.layer != nullptr;
}

namespace Graphics {
// Draws the pending batch, then sends the state cache's changes. Does nothing
// without a device layer.
void Flush();
} // namespace Graphics
