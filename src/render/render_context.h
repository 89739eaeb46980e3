// The renderer's device and frame state: the device layer in use, the
// splash, the frame buffers' write stamp and the saved surface redirections
// in one record here, and beside it the globals the renderer's headers
// declare under their own names (the sizes and frame brackets in
// render/graphics_device.h, the window's in render/gl_layer.h, the
// render-target stack in render/render_target.h, the surface targets in
// render/surface.h, the mirrors of the OpenGL state in render/gl_state.h).
// Every one of them starts at the value of a fresh program, and the reset
// puts every one back to it.
//
// What scripts set and read back stays with its module (render settings,
// lights, shaders, the state cache): it is not the device's, and a context
// that closes keeps it.
//
// Open, close and reset: RenderContext_Open opens the device on the current
// OpenGL context (GR_D3D_Init), RenderContext_Close frees every surface and
// texture while that context lives and closes the device, then resets;
// RenderContext_Reset puts the record and those globals back as before any
// window, with no GL work (the runtime's reset calls it once for the whole
// renderer).
#pragma once

#include <cstdint>

class GLLayer;
struct Texture;

inline constexpr int kRenderBufferStackSize = 100;
inline constexpr int kMaxColourAttachments = 4;
inline constexpr int kSurfaceTargetSlots = 4;
// Saved slot-0 redirections; the 37th nesting is refused.
inline constexpr int kSurfaceStackEntries = 36;
// The texture stages of the device (render settings, sampler mirrors).
inline constexpr int kTextureStages = 8;

// One level of the render-target stack (render/render_target.h): its frame
// buffer (0 the window), the extra colour attachments and the size drawn at.
struct RenderBufferEntry {
    int32_t frameBuffer = 0;
    int32_t attachments[kMaxColourAttachments] = {};
    int32_t width = -1, height = -1;
};

// One saved slot-0 redirection to a surface: what drawing looked like before it.
struct SurfaceStackEntry {
    int32_t viewPort[4];
    // The device viewport, for when no viewport was ever set (all -1).
    int32_t deviceViewPort[4];
    float viewArea[5];
    bool ignoreCull;
    int32_t targets[kSurfaceTargetSlots];
};

// The saved redirections into surfaces (render/surface.h); they move with
// the render-target stack.
struct SurfaceRedirections {
    SurfaceStackEntry entries[kSurfaceStackEntries] = {};
    int depth = 0;
};

struct RenderContext {
    // The device layer in use; null until the window's context exists.
    GLLayer* layer = nullptr;
    // The start-up splash's texture (render/splash.h); it goes with every
    // other record when the context closes.
    Texture* splash = nullptr;
    // Microseconds the last buffer-swap request took.
    int64_t flipTime = 0;
    // Advanced whenever a frame buffer's contents may change
    // (FrameBuffer_MayChange, render/render_target.h).
    uint32_t frameBufferWriteStamp = 0;
    SurfaceRedirections surfaces;
};

extern RenderContext g_renderContext; // defined in render/render_context.cpp

bool RenderContext_Open(void* view, int width, int height, int screenFlags);
void RenderContext_Close();
void RenderContext_Reset();
