// The OpenGL view: the SDL window and its OpenGL compatibility context (2.1
// or later, any renderer: llvmpipe is fine), the render and device sizes the
// renderer reads, the primary render target, the frame brackets with the
// vertical-blank wait and the buffer swap, the swap interval and the splash
// (the renderer keeps its texture and draws it: render/splash.h).
//
// The primary render target (render/gl_render_target.h) has the render size
// times the backing scale and is made again at every change of the render
// size, never at a same-size one. A frame whose device size is the target's
// draws into it: it is the frame level's frame buffer of the renderer's
// render-buffer stack, so surfaces return to it and read-backs and
// screenshots of "the window" read it; the frame's end copies it to the
// window's back buffer before the swap. A frame of another device size (full
// screen, a window the user resized) or with no usable target draws straight
// into the window, as a view without a target would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class GLRenderTarget;
struct SDL_Window;

// Device pixels per point of the main window (its drawable's width over its
// content's), taken when the window is made.
extern float g_backingScaleFactor;

class ZQGLView {
public:
    ZQGLView();
    ~ZQGLView();
    ZQGLView(const ZQGLView&) = delete;
    ZQGLView& operator=(const ZQGLView&) = delete;

    // The view of the main window, or null before one exists.
    static ZQGLView* Main();

    // Opens the window hidden, with the context current, the swap interval 0,
    // "splash.png" loaded and the render size set. False, with SDL's reason
    // in *error, when no window or context can be made.
    bool Create(int width, int height, const char* title, const char** error);
    void Destroy();

    SDL_Window* Window() const { return m_window; }
    // The OpenGL context (an SDL_GLContext), null before one exists.
    void* Context() const { return m_contextCreated ? m_context : nullptr; }
    bool ContextCreated() const { return m_contextCreated; }
    bool Minimised() const;
    void SetTitle(const char* title);
    void SetHidden(bool hidden);
    // The window's size in points (its content), and the drawable size in pixels.
    void ContentSize(int* width, int* height) const;
    void DrawableSize(int* width, int* height) const;

    // The size to render at, in points: a change clears the next frame and
    // takes the device size again; the same size changes nothing.
    void setRenderSize(int width, int height);
    int renderWidth() const { return m_renderWidth; }
    int renderHeight() const { return m_renderHeight; }
    // The target of the render size times the backing scale; null before a
    // render size was set with a context. It may be there and not ok.
    GLRenderTarget* primaryRenderTarget() const { return m_primaryRenderTarget.get(); }
    // The rectangle of the view's bounds (points, origin top left) that the
    // game's picture fills: the whole bounds when tracking the window's size,
    // else the largest rectangle of the primary target's aspect centred in
    // them (the whole bounds while the target has no size).
    struct FillRect {
        float x, y, width, height;
    };
    FillRect getTrackingFillRect() const;
    bool bTrackWindowSize() const { return m_trackWindowSize; }
    void setBTrackWindowSize(bool track) { m_trackWindowSize = track; }
    // The frame buffer the open frame draws into, bound at the current level
    // of the render-buffer stack: the primary target when the frame draws
    // through it, else the window's. For a frame of the shell's own that
    // must not land on a game's surface.
    void bindFrameTarget();
    // The last frame's pixels as the target holds them (GL's rows, bottom row
    // first, bytes red, green, blue, alpha), width × height of them; empty
    // when no frame has been drawn through the target since it was made.
    bool readLastFrame(uint32_t* out, int* width, int* height) const;

    // Opens a frame: context current, device size taken, full-view viewport,
    // a pending clear done, and the splash drawn letter-boxed when asked.
    void beginRender(bool drawSplash);
    // Closes the frame: window framebuffer bound, the frame copied from the
    // primary target when it drew there, the view state reset when `flip`, the present observer (after
    // glFinish) when one is set, the vertical-blank wait (unless timing by sleeping) and the buffer swap,
    // which happens with flip false too.
    void endRender(bool flip);
    // Asks for the buffer swap to wait for a vertical blank (swap interval 1)
    // or not; false when the driver refuses.
    bool setWaitForVBlank(bool wait);
    // The splash from PNG bytes, or from the file at `path` when it exists,
    // else the file of that name in the resources folder beside the
    // executable; an image that cannot be read shows nothing.
    void setSplashData(const uint8_t* data, size_t length);
    void setSplashFile(const char* path);
    struct SplashSize {
        int width, height;
    };
    SplashSize splash() const;
    // The next beginRender clears (after a resize of the window).
    void reshape() { m_requiresClear = true; }

    // Test seam: called with the frame's drawable size right before each buffer
    // swap, while the frame is still readable in the back buffer. Only while
    // one is set does each frame finish its GPU work before the swap.
    using PresentObserver = void (*)(int width, int height);
    static void SetPresentObserver(PresentObserver observer);

private:
    void TakeDeviceSize();
    bool FrameDrawsIntoTarget() const;
    void PresentTarget();

    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    bool m_contextCreated = false;
    bool m_requiresClear = true;
    bool m_trackWindowSize = false;
    int m_renderWidth = 0;
    int m_renderHeight = 0;
    // A render size of at least a pixel each way has been taken.
    bool m_renderSized = false;
    std::unique_ptr<GLRenderTarget> m_primaryRenderTarget;
    // For each open frame, outermost first: the level of the render-buffer
    // stack at which it draws into the primary target (0: into the window).
    // Frames nest (a splash or message frame inside a step's).
    std::vector<int> m_frameTargetLevels;
    // The target holds a whole frame drawn since it was made.
    bool m_targetHoldsFrame = false;
};
