// The renderer's device and frame state in one record: the device layer and
// whether the window is open, the sizes of the region, display, device and
// drawable, the frame brackets and the solid white texture, and in
// sub-records what the context supports, the render-target stack, the
// surface-target stack and the mirrors of the OpenGL state. The old global
// names stay as references into the record, so every module reads the one
// record without a rename; the compiler folds them to the same addresses.
//
// What scripts set and read back stays with its module (render settings,
// lights, shaders, the state cache): it is not the device's, and a context
// that closes keeps it.
//
// Open, close and reset: RenderContext_Open opens the device on the current
// OpenGL context (GR_D3D_Init), RenderContext_Close frees every surface and
// texture while that context lives and closes the device, then resets the
// record; RenderContext_Reset puts the record back as before any window, with
// no GL work (the runtime's reset calls it once for the whole renderer).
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

// What the context supports: the probe only ever raises these from the
// start values, which are a fresh program's (render/graphics_device.h).
struct RenderDeviceCaps {
    int32_t glVersionMajor = 1, glVersionMinor = 0;
    bool supportVBOs = true, supportNPOT = true, support24bitDepth = true, supportPackedDepthStencil = true;
    bool supportSeparate8bitStencil = false, supportLODBiasExt = false, supportAniso = false;
    int32_t maxAniso = 1;
    float maxLODBias = 4.0f;
    int32_t maxTextureSize = 2048;
    char* glslVersionString = nullptr; // owned (malloc); the reset frees it
    bool isGLES = false;
};

// One level of the render-target stack: its frame buffer (0 the window),
// the extra colour attachments and the size drawn at.
struct RenderBufferEntry {
    int32_t frameBuffer = 0;
    int32_t attachments[kMaxColourAttachments] = {};
    int32_t width = -1, height = -1;
};

// The bound frame buffers (render/render_target.h): level 0 is the window.
struct RenderTargetStack {
    int32_t maxColAttachments = 1;
    int32_t currentFrameBuffer = 0;
    uint32_t frameBufferWriteStamp = 0;
    RenderBufferEntry levels[kRenderBufferStackSize];
    int top = 0;
    bool initialised = false; // levels read from the device since the reset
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

// Drawing redirected into surfaces (render/surface.h); moves with the
// render-target stack.
struct SurfaceTargetStack {
    int32_t currSurfID = 0;
    int32_t targets[kSurfaceTargetSlots] = {-1, -1, -1, -1};
    int32_t prevViewPortX = 0, prevViewPortY = 0, prevViewPortW = 0, prevViewPortH = 0;
    float prevViewAreaX = 0, prevViewAreaY = 0, prevViewAreaW = 0, prevViewAreaH = 0, prevViewAreaA = 0;
    SurfaceStackEntry entries[kSurfaceStackEntries] = {};
    int depth = 0;
};

// What the state cache last handed the device, as the device layer keeps it
// (render/gl_state.h): the parts the built-in shaders read at each draw, and
// the per-stage sampler settings the texture binder applies.
struct GLStateMirror {
    bool alphaTestEnable = false;
    int32_t alphaRef = 128;
    uint32_t srcBlend = 0, destBlend = 0;
    bool fogState = false;
    float fogCol[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float fogStart = 0.0f, fogEnd = 0.1f;
    bool lightingEnable = false;
    int32_t stencilFunc = 8, stencilRef = 0;
    uint32_t stencilMask = 0xFFFFFFFFu;
    int32_t stencilFail = 1, stencilZFail = 1, stencilPass = 1;
    uint32_t textureFilterMag[kTextureStages] = {1, 1, 1, 1, 1, 1, 1, 1};
    uint32_t textureFilterMin[kTextureStages] = {1, 1, 1, 1, 1, 1, 1, 1};
    uint32_t textureFilterMip[kTextureStages] = {1, 1, 1, 1, 1, 1, 1, 1};
    uint32_t textureWrapModeU[kTextureStages] = {1, 1, 1, 1, 1, 1, 1, 1};
    uint32_t textureWrapModeV[kTextureStages] = {1, 1, 1, 1, 1, 1, 1, 1};
    uint32_t textureMaxAniso[kTextureStages] = {1, 1, 1, 1, 1, 1, 1, 1};
    float textureMinMip[kTextureStages] = {};
    float textureMaxMip[kTextureStages] = {16.0f, 16.0f, 16.0f, 16.0f, 16.0f, 16.0f, 16.0f, 16.0f};
    float textureMipBias[kTextureStages] = {};
};

struct RenderContext {
    // The device layer in use; null until the window's context exists.
    GLLayer* layer = nullptr;
    // Set once the window is open.
    bool graphicsInitialised = false;
    // 1 while drawing goes to the window, -1 while a surface is the target.
    int32_t renderTargetActive = 1;
    int32_t currFBOWidth = 0, currFBOHeight = 0;
    uint32_t cullMode = 0;
    int32_t windowHeight = 0;

    int32_t regionWidth = 640, regionHeight = 480;
    int32_t displayWidth = 0, displayHeight = 0;
    int32_t deviceWidth = 0, deviceHeight = 0;
    int32_t clientWidth = 0, clientHeight = 0;
    bool interpolatePixels = false, keepAspectRatio = false;

    int32_t beginEnd = 0;
    int32_t sceneBegin = 0;
    uint8_t frameToggle = 0;
    int32_t lastVerts = 0;
    bool flip = false;
    int32_t solidWhiteTexture = -1;
    void* solidWhiteTexturePtr = nullptr;
    // The start-up splash's texture (render/splash.h); it goes with every
    // other record when the context closes.
    Texture* splash = nullptr;
    // The debug overlay's font texture (render/debug_overlay.cpp), made at
    // graphics start; it too goes with the context.
    Texture* debugFont = nullptr;
    // Microseconds the last buffer-swap request took.
    int64_t flipTime = 0;
    // The stage the batch binds its texture on.
    int32_t defaultTextureStage = 0;

    RenderDeviceCaps caps;
    RenderTargetStack targets;
    SurfaceTargetStack surfaces;
    GLStateMirror glState;
};

extern RenderContext g_renderContext; // defined in render/render_context.cpp

bool RenderContext_Open(void* view, int width, int height, int screenFlags);
void RenderContext_Close();
void RenderContext_Reset();
