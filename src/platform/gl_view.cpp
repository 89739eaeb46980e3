// The OpenGL view on SDL2.
#include "platform/gl_view.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <cmath>
#include <set>
#include <string>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/os/file_paths.h"
#include "core/os/load_save.h"
#include "engine/main_loop.h"
#include "platform/resources.h"
#include "platform/shared_objects.h"
#include "platform/vblank.h"
#include "render/gl_layer.h"
#include "render/gl_render_target.h"
#include "render/graphics_device.h"
#include "render/render_target.h"
#include "render/splash.h"

float g_backingScaleFactor = 1.0f;

namespace {

ZQGLView* g_mainView = nullptr;
ZQGLView::PresentObserver g_presentObserver = nullptr;

void ResetViewState(int width, int height) {
    glViewport(0, 0, width, height);
    glScissor(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
}

// The splash file at `path` when it exists, else the file of that name in the
// resources folder; an unreadable one leaves an empty splash.
void LoadSplashFile(const char* path) {
    std::string file = path != nullptr ? path : "";
    if (!RegularFileExists(file.c_str())) file = Platform_ResourcePath(file.c_str());
    int length = 0;
    char* bytes = RegularFileExists(file.c_str()) ? LoadSave::_ReadFile(file.c_str(), &length) : nullptr;
    Splash_SetImage(reinterpret_cast<const unsigned char*>(bytes),
                    bytes != nullptr && length > 0 ? static_cast<size_t>(length) : 0);
    ZQ_Free(bytes);
}

} // namespace

ZQGLView* ZQGLView::Main() {
    return g_mainView;
}

void ZQGLView::SetPresentObserver(PresentObserver observer) {
    g_presentObserver = observer;
}

ZQGLView::ZQGLView() = default;

ZQGLView::~ZQGLView() {
    Destroy();
}

bool ZQGLView::Create(int width, int height, const char* title, const char** error) {
    // Colour 24 + alpha 8, double-buffered, no depth or stencil in the window's
    // framebuffer; a compatibility context, since the shell and the renderer
    // use fixed-function state. No accelerated visual is asked for, so a
    // software renderer is accepted.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    // Vector sprites clip with the stencil.
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    const std::set<std::string> mappedBefore = LoadedSharedObjects();
    m_window =
        SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                         height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (m_window == nullptr) {
        *error = SDL_GetError();
        return false;
    }
    m_context = SDL_GL_CreateContext(m_window);
    if (m_context == nullptr) {
        *error = SDL_GetError();
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
        return false;
    }
    SDL_GL_MakeCurrent(m_window, m_context);
    PinSharedObjectsLoadedSince(mappedBefore);
    SDL_GL_SetSwapInterval(0); // the swap waits only when vertical sync is asked for
    g_mainView = this;

    int dw = 0, dh = 0;
    DrawableSize(&dw, &dh);
    g_backingScaleFactor = width > 0 && dw > 0 ? static_cast<float>(dw) / static_cast<float>(width) : 1.0f;
    LoadSplashFile("splash.png");
    m_requiresClear = true;
    setRenderSize(width, height);
    m_contextCreated = true;
    return true;
}

void ZQGLView::Destroy() {
    if (m_context != nullptr) {
        SDL_GL_MakeCurrent(m_window, m_context);
        m_primaryRenderTarget.reset();
        m_frameTargetLevels.clear();
        m_targetHoldsFrame = false;
        Splash_Free();
        m_renderSized = false;
        SDL_GL_DeleteContext(m_context);
        m_context = nullptr;
    }
    if (m_window != nullptr) SDL_DestroyWindow(m_window);
    m_window = nullptr;
    m_contextCreated = false;
    m_renderWidth = m_renderHeight = 0;
    if (g_mainView == this) g_mainView = nullptr;
}

bool ZQGLView::Minimised() const {
    return m_window != nullptr && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) != 0;
}

void ZQGLView::SetTitle(const char* title) {
    if (m_window != nullptr) SDL_SetWindowTitle(m_window, title != nullptr ? title : "");
}

void ZQGLView::SetHidden(bool hidden) {
    if (m_window == nullptr) return;
    if (hidden)
        SDL_HideWindow(m_window);
    else
        SDL_ShowWindow(m_window);
}

void ZQGLView::ContentSize(int* width, int* height) const {
    *width = *height = 0;
    if (m_window != nullptr) SDL_GetWindowSize(m_window, width, height);
}

void ZQGLView::DrawableSize(int* width, int* height) const {
    *width = *height = 0;
    if (m_window != nullptr) SDL_GL_GetDrawableSize(m_window, width, height);
}

void ZQGLView::TakeDeviceSize() {
    int w = 0, h = 0;
    DrawableSize(&w, &h);
    g_ClientWidth = g_DeviceWidth = w;
    g_ClientHeight = g_DeviceHeight = h;
    g_WindowHeight = h;
}

void ZQGLView::setRenderSize(int width, int height) {
    if (m_context == nullptr) {
        dbg_csol->Output("Nil context detected \n");
        return;
    }
    if (m_renderSized && width == m_renderWidth && height == m_renderHeight) return;
    m_requiresClear = true;
    SDL_GL_MakeCurrent(m_window, m_context);
    // Released before the new one is made, so the two never hold memory
    // together; a frame that drew into it goes on into the window.
    m_primaryRenderTarget.reset();
    m_targetHoldsFrame = false;
    m_renderSized = false;
    m_renderWidth = width;
    m_renderHeight = height;
    const float scaledW = static_cast<float>(width) * g_backingScaleFactor;
    const float scaledH = static_cast<float>(height) * g_backingScaleFactor;
    TakeDeviceSize();
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(m_window);
    if (display >= 0 && SDL_GetDesktopDisplayMode(display, &mode) == 0) {
        g_DisplayWidth = mode.w;
        g_DisplayHeight = mode.h;
    } else {
        g_DisplayWidth = g_DisplayHeight = 0;
    }
    init_csol->Output("!!!!########  rendersize=(%f,%f) - displayWidthHeight(%d,%d)\n", scaledW, scaledH,
                      g_DeviceWidth, g_DeviceHeight);
    m_renderSized = scaledW >= 1.0f && scaledH >= 1.0f;
    m_primaryRenderTarget = std::make_unique<GLRenderTarget>(scaledW, scaledH);
}

bool ZQGLView::FrameDrawsIntoTarget() const {
    const int level = m_frameTargetLevels.empty() ? 0 : m_frameTargetLevels.back();
    if (level <= 0 || m_primaryRenderTarget == nullptr || !m_primaryRenderTarget->isOk()) return false;
    // A frame whose level went (a renderer started afresh) or was pointed
    // elsewhere (a frame nested in it ended by binding the window) did not
    // finish in the target.
    return level <= countRenderBufferStack() &&
           renderBufferStack[level].frameBuffer == static_cast<int>(m_primaryRenderTarget->renderBuffer());
}

void ZQGLView::bindFrameTarget() {
    if (FrameDrawsIntoTarget())
        m_primaryRenderTarget->bindRenderTarget();
    else
        bindFBO(0, -1, -1);
}

ZQGLView::FillRect ZQGLView::getTrackingFillRect() const {
    int w = 0, h = 0;
    ContentSize(&w, &h);
    const float bw = static_cast<float>(w), bh = static_cast<float>(h);
    const float aspect = m_primaryRenderTarget != nullptr ? m_primaryRenderTarget->aspectWbyH() : 0.0f;
    if (m_trackWindowSize || w <= 0 || h <= 0 || !(aspect > 0.0f) || std::isinf(aspect))
        return {0, 0, bw, bh};
    if (aspect < bw / bh) {
        const float width = bh * aspect;
        return {(bw - width) * 0.5f, 0, width, bh};
    }
    const float height = bw / aspect;
    return {0, (bh - height) * 0.5f, bw, height};
}

bool ZQGLView::readLastFrame(uint32_t* out, int* width, int* height) const {
    *width = *height = 0;
    if (!m_targetHoldsFrame || m_primaryRenderTarget == nullptr || !m_primaryRenderTarget->isOk())
        return false;
    *width = m_primaryRenderTarget->pixelWidth();
    *height = m_primaryRenderTarget->pixelHeight();
    if (out == nullptr) return true;
    return m_primaryRenderTarget->readPixels(out);
}

void ZQGLView::beginRender(bool drawSplash) {
    if (m_context == nullptr) return;
    SDL_GL_MakeCurrent(m_window, m_context);
    TakeDeviceSize();
    pushRenderBufferStack();
    int level = 0;
    GLRenderTarget* target = m_primaryRenderTarget.get();
    if (target != nullptr && target->isOk() && target->pixelWidth() == g_DeviceWidth &&
        target->pixelHeight() == g_DeviceHeight) {
        target->bindRenderTarget();
        level = countRenderBufferStack();
    }
    // Frames nest no deeper than the render-buffer stack; a frame never
    // closed (a context lost mid-frame) must not grow this without end.
    if (m_frameTargetLevels.size() >= static_cast<size_t>(kRenderBufferStackSize))
        m_frameTargetLevels.clear();
    m_frameTargetLevels.push_back(level);
    ResetViewState(g_DeviceWidth, g_DeviceHeight);
    glDepthMask(GL_TRUE);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (m_requiresClear) {
        m_requiresClear = false;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (drawSplash) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Splash_Draw(g_DeviceWidth, g_DeviceHeight);
    }
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

void ZQGLView::endRender(bool flip) {
    if (m_context == nullptr) return;
    const bool throughTarget = FrameDrawsIntoTarget();
    if (!m_frameTargetLevels.empty()) m_frameTargetLevels.pop_back();
    popRenderBufferStack();
    bindFBO(0, -1, -1);
    glDrawBuffer(GL_BACK);
    if (throughTarget) PresentTarget();
    if (flip) {
        // Only the state is reset for the next frame; nothing is cleared.
        GLboolean mask[4];
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        int w = 0, h = 0;
        DrawableSize(&w, &h);
        ResetViewState(w, h);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
    }
    // Only a frame someone reads back waits for the GPU: a finish on every
    // frame would keep the CPU and the GPU from working at the same time.
    if (g_presentObserver != nullptr) {
        glFinish();
        int w = 0, h = 0;
        DrawableSize(&w, &h);
        g_presentObserver(w, h);
    }
    if (!g_ForceSleepTiming) WaitForVBlank(g_SyncInterval);
    SDL_GL_SwapWindow(m_window);
}

// The frame drawn into the primary target becomes the window's back buffer,
// pixel for pixel (the two have one size): only the scissor box and the
// colour mask could hold the copy back, so both are opened for it.
void ZQGLView::PresentTarget() {
    const GLRenderTarget& target = *m_primaryRenderTarget;
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.renderBuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, target.pixelWidth(), target.pixelHeight(), 0, 0, target.pixelWidth(),
                      target.pixelHeight(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    m_targetHoldsFrame = true;
}

bool ZQGLView::setWaitForVBlank(bool wait) {
    if (m_context == nullptr) return false;
    SDL_GL_MakeCurrent(m_window, m_context);
    return SDL_GL_SetSwapInterval(wait ? 1 : 0) == 0;
}

void ZQGLView::setSplashData(const uint8_t* data, size_t length) {
    if (m_context == nullptr) return;
    Splash_SetImage(data, length);
}

void ZQGLView::setSplashFile(const char* path) {
    if (m_context == nullptr) return;
    LoadSplashFile(path);
}

ZQGLView::SplashSize ZQGLView::splash() const {
    return {Splash_Width(), Splash_Height()};
}
