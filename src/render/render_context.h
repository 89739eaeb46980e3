// The renderer's device and frame state in one record: the device layer and
// whether the window is open, the sizes of the region, display, device and
// drawable, the frame brackets and the solid white texture. The old global
// names stay as references into the record, so every module reads the one
// record without a rename; the compiler folds them to the same addresses.
//
// Open, close and reset: RenderContext_Open opens the device on the current
// OpenGL context (GR_D3D_Init), RenderContext_Close frees every surface and
// texture while that context lives and closes the device, then resets the
// record; RenderContext_Reset puts the record back as before any window, with
// no GL work.
#pragma once

#include <cstdint>

class GLLayer;
struct Texture;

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
};

extern RenderContext g_renderContext; // defined in render/render_context.cpp

bool RenderContext_Open(void* view, int width, int height, int screenFlags);
void RenderContext_Close();
void RenderContext_Reset();
