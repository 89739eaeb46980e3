// The graphics device and frame: opening the device layer (the OpenGL one of
// render/gl_device.cpp) on the current context, reading what the context
// supports, and bracketing frames.
//
// [SECTION] globals
// [SECTION] capability probe
// [SECTION] opening, frames, reset and shut-down
// [SECTION] display queries and the runtime's service names
#include "render/graphics_device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/console.h"
#include "core/base/profile.h"
#include "core/base/support_output.h"
#include "core/os/timing.h"
#include "core/settings/graphics_perf.h"
#include "core/settings/header_globals.h"
#include "data/ds_map.h"
#include "render/gl_layer.h"
#include "render/gl_state.h"
#include "render/render_settings.h"
#include "render/render_state.h"
#include "render/render_target.h"
#include "render/shader.h"
#include "render/shell_hooks.h"
#include "render/surface.h"
#include "render/texture.h"
#include "render/texture_table.h"
#include "render/user_shader.h"
#include "render/vertex_batch.h"
#include "render/vertex_buffers.h"
#include "render/view.h"
#include "world/run/frame_settings.h"

// ---------------------------------------------------------------------------
// [SECTION] globals

// The sizes, the frame brackets, the solid white texture and what the context
// supports are render/graphics_device.h's globals; the renderer's context
// reset puts them back (render/render_context.h).

// ---------------------------------------------------------------------------
// [SECTION] capability probe (the context's own answers are read in
// render/gl_device.cpp)

bool Graphics::ParseGLVersion(const char* version, int* major, int* minor) {
    if (version == nullptr) return false;
    // The first "digits.digits" in the text: desktop strings start with it,
    // ES strings carry it after "OpenGL ES " (or "OpenGL ES-CM ").
    for (const char* p = version; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') continue;
        if (p != version && (p[-1] >= '0' && p[-1] <= '9')) continue;
        int a = 0, b = 0, used = 0;
        if (std::sscanf(p, "%d.%d%n", &a, &b, &used) == 2 && used > 0) {
            *major = a;
            *minor = b;
            return true;
        }
    }
    return false;
}

bool Graphics::CheckGLVersion(int major, int minor) {
    return major < g_GLVersionMajor || (major == g_GLVersionMajor && g_GLVersionMinor >= minor);
}

bool Graphics::HasExtension(const char* extensions, const char* name) {
    if (extensions == nullptr || name == nullptr || *name == '\0') return false;
    const size_t n = std::strlen(name);
    for (const char* p = std::strstr(extensions, name); p != nullptr; p = std::strstr(p + 1, name)) {
        const bool startOk = p == extensions || p[-1] == ' ';
        const bool endOk = p[n] == '\0' || p[n] == ' ';
        if (startOk && endOk) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// [SECTION] opening, frames, reset and shut-down

bool Graphics::OpenWindow(void* view, int, int, int screenFlags) {
    if (g_shellHooks.createOpenGLContext != nullptr && !g_shellHooks.createOpenGLContext(view)) return false;
    // No context current: nothing can be drawn, so the window stays closed.
    if (!GLDevice_HasContext()) return false;
    g_GraphicsInitialised = true;
    g_renderContext.layer = Graphics_DeviceLayer();
    int32_t viewport[4] = {};
    GLDevice_Open(viewport);
    if (g_DeviceWidth <= 0 || g_DeviceHeight <= 0) {
        g_DeviceWidth = viewport[2];
        g_DeviceHeight = viewport[3];
    }
    if (g_DisplayWidth <= 0 || g_DisplayHeight <= 0) {
        g_DisplayWidth = g_DeviceWidth;
        g_DisplayHeight = g_DeviceHeight;
    }
    g_CurrFBOWidth = g_DeviceWidth;
    g_CurrFBOHeight = g_DeviceHeight;
    g_WindowHeight = g_DeviceHeight;
    GetOpenGLInfo();
    initRenderBufferStack(); // a new context starts at the window's level
    g_InterpolatePixels = (screenFlags & 8) != 0;
    g_KeepAspectRatio = (screenFlags & 16) != 0;
    if (g_UsingGL2 == 1) InitOGLResources();
    return true;
}

void Graphics::SceneBegin() {
    if (begin_end != 0 || !g_GraphicsInitialised) return;
    ++g_SceneBegin;
    FrameToggle ^= 1;
    g_LastVerts = 0;
    begin_end = 1;
    GraphicsPerf::BeginFrame(); // the per-frame counters start again
    g_fFlip = false;
    _InvalidateTextureState();
}

void Graphics::SceneEnd() {
    if (begin_end == 0) return;
    GraphicsPerf::EndFrame();
    if (g_GraphicsInitialised) {
        Graphics::Flush();
        ResetVBuffers();
        if (g_UsingGL2 == 1) {
            Graphics_ObjectLayer()->SetActiveTextureStage(0);
            g_CurrActiveTexture = 0;
        }
    }
    begin_end = 0;
}

void Graphics::Flip() {
    g_fFlip = true;
}

bool Graphics::GraphicsReset() {
    if (g_shellHooks.graphicsReset != nullptr) g_shellHooks.graphicsReset();
    return true;
}

void Graphics::SetVSync(bool on) {
    g_Sync = on ? 1 : 0; // kept by the main loop, which paces the swap with it
}
void Graphics::SetMultiSample(int) {}
void Graphics::EndInit() {}
void Graphics::UpdateWindowSize() {}
void Graphics::Quit() {}
bool Graphics::CheckDoFrameFirst() {
    return false;
}
int Graphics::PickResolution(int, int) {
    return 0;
}
bool Graphics::ShadersSupported() {
    return g_UsingGL2 == 1;
}
void Graphics::Init() {
    GraphicsPerf::Init();
}
int Graphics::FogType() {
    return 1;
}
void Graphics::ExitFullScreen() {}
void Graphics::ResetVBuffers() {
    Batch_Empty();
    g_TrianglesDrawn = 0;
}

void Graphics::InitOGLResources() {
    InitTextureResources();
    InitVertexBuilderResources();
}

void Graphics::InvalidateOGLResources() {
    FreeTextureResources();
    if (g_bForceSurfaceFlush) {
        Graphics::TextureFlush(true);
        g_bForceSurfaceFlush = false;
    }
}

void Graphics::DeleteOGLResources() {
    DeleteShaderManagerResources();
}

void FINALIZE_Graphics_Display() {
    Graphics::InvalidateOGLResources();
    Graphics::DeleteOGLResources();
}

bool GR_D3D_Init(void* view, int width, int height, int screenFlags) {
    if (g_DisplayWidth > 0) width = width < g_DisplayWidth ? width : g_DisplayWidth;
    if (g_DisplayHeight > 0) height = height < g_DisplayHeight ? height : g_DisplayHeight;
    region_width = width;
    region_height = height;
    const bool opened = Graphics::OpenWindow(view, width, height, screenFlags);
    if (!opened) return false;
    const zqMatrix identity = zqMatrix::Identity();
    Graphics::SetMatrix(eMatrix_World, identity.m);
    GR_Texture_Init();
    g_States.Reset();
    GR_D3D_Settings_Init();
    Graphics::Clear(0, 1.0f, 0, eClear_Colour | eClear_DepthStencil);
    if (g_GraphicsInitialised) {
        Graphics::Flush();
        Graphics::SetViewPort(0, 0, g_DeviceWidth, g_DeviceHeight);
    }
    GR_D3D_Set_View_Area(0, 0, static_cast<float>(g_DeviceWidth), static_cast<float>(g_DeviceHeight), 0);
    Graphics::Init();
    if (g_SolidWhiteTexture == -1) {
        const uint32_t white = 0xFFFFFFFFu;
        g_SolidWhiteTexture =
            GR_Texture_Create_And_Fill(1, 1, reinterpret_cast<const uint8_t*>(&white), sizeof white);
        g_SolidWhiteTexturePtr = GR_Texture_Entry(g_SolidWhiteTexture);
    }
    return true;
}

void GR_D3D_Settings_Init() {
    if (!g_GraphicsInitialised) return;
    g_DefaultTextureStage = 0;
    g_States.SetRenderState(eRS_BlendEnable, 1);
    g_States.SetRenderState(eRS_DepthTest, set_zbuffer && GR_3DMode ? 1 : 0);
    GR_D3D_Set_Fog(set_fog, set_fog_color, set_fog_near, set_fog_far);
    Graphics::SetTexture(0, nullptr);
    GR_D3D_Set_Texture_Interpolation(g_InterpolatePixels);
    Graphics::Flush();
    Graphics::SetTextureBlending(false);
    GR_D3D_Set_Texture_Repeat(set_texrepeat[0]);
    g_States.Force();
}

bool GR_D3D_Reset() {
    GR_Surface_FreeAll();
    Graphics::GraphicsReset();
    Graphics::Clear(0, 1.0f, 0, eClear_Colour | eClear_DepthStencil);
    if (g_isNimbar)
        g_States.Force();
    else
        GR_D3D_Settings_Init();
    return true;
}

void GR_D3D_PartialReset() {
    Graphics::UpdateWindowSize();
}

void GR_D3D_End() {
    // Frozen script vertex buffers keep their bytes and upload again later.
    InvalidateFrozenVBs();
    GR_Texture_Free(g_SolidWhiteTexture);
    g_SolidWhiteTexture = -1;
    g_SolidWhiteTexturePtr = nullptr;
    GR_Surface_FreeAll();
    FreeTextureResources();
    FreeUserShaders(); // their programs go with the table below
    if (g_GraphicsInitialised) DeleteShaderManagerResources();
    Graphics::Quit();
}

void GR_D3D_Set_Region(int width, int height) {
    if (g_DisplayWidth > 0 && width > g_DisplayWidth) width = g_DisplayWidth;
    if (g_DisplayHeight > 0 && height > g_DisplayHeight) height = g_DisplayHeight;
    if (width == region_width && height == region_height) return;
    region_width = width;
    region_height = height;
    if (g_GraphicsInitialised) {
        Graphics::Flush();
        Graphics::SetViewPort(0, 0, width, height);
    }
    GR_D3D_Set_View_Area(0, 0, static_cast<float>(width), static_cast<float>(height), 0);
}

void GR_D3D_Get_Region(int& width, int& height) {
    width = region_width;
    height = region_height;
}

bool GR_D3D_Start_Frame() {
    if (!g_GraphicsInitialised) return false;
    ProfileRegion region(eProfile_Engine, eProfileRegion_StartFrame);
    Graphics::SceneBegin();
    return true;
}

bool GR_D3D_Finish_Frame(bool flip) {
    if (!g_GraphicsInitialised) return false;
    ProfileRegion region(eProfile_Engine, eProfileRegion_EndFrame);
    Graphics::SceneEnd();
    const int64_t before = Timing_Time();
    if (flip) Graphics::Flip();
    g_renderContext.flipTime = Timing_Time() - before;
    GraphicsPerf::ms_TimingOverflow = static_cast<uint64_t>(g_renderContext.flipTime);
    return true;
}

bool GR_D3D_Refresh() {
    Graphics::SceneBegin();
    Graphics::SceneEnd();
    Graphics::Flip();
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] display queries and the runtime's service names

int Graphics_DisplayWidth() {
    return g_DisplayWidth;
}
int Graphics_DisplayHeight() {
    return g_DisplayHeight;
}
int DisplayFrequency() {
    return 60;
}
// The answer is fixed: SDL reports 24 bits for the same visuals.
int DisplayColorDepth() {
    return 32;
}
bool DisplayTest(int, int, int, int) {
    return true;
}
bool DisplaySet() {
    return true;
}
bool DisplaySetSize(int, int) {
    return true;
}
bool DisplaySetFrequency(int) {
    return true;
}
bool DisplaySetColorDepth(int) {
    return true;
}
void DisplayReset() {}
void DisplaySetMouse(int, int) {}
int DisplayGetMouseX() {
    return 0;
}
int DisplayGetMouseY() {
    return 0;
}

// The start-up sequence opens graphics at the region's size. A run with no
// window system (no context maker installed and no current context) stays
// headless: the device is not opened, and every device operation already
// does nothing while it is closed.
bool GR_D3D_Init() {
    if (g_shellHooks.createOpenGLContext == nullptr && !GLDevice_HasContext()) {
        Support_DebugOutput("GR_D3D_Init: no OpenGL context, running without graphics\n");
        return true;
    }
    return GR_D3D_Init(nullptr, region_width, region_height, 0);
}

void Graphics_EndInit() {
    Graphics::EndInit();
}

void Graphics_PartialReset() {
    GR_D3D_PartialReset();
}

void Graphics_FullReset() {
    GR_D3D_Reset();
}

void Texture_SetInterpolation(bool interpolate) {
    GR_D3D_Set_Texture_Interpolation(interpolate);
}
