// The main window on SDL2: header options, sizing, resize rules, full screen.
//
// Full screen is SDL's desktop full screen (the window covers its display at
// the desktop's mode). A game's wish (GR_Window_Set_FullScreen) only records
// itself and asks for a display reset; the reset switches the window when the
// wish and the window differ, and only in a window the header made
// resizable (bit 6): without it the recorded state changes, the window never.
#include "platform/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/base/real_to_int.h"
#include "core/settings/header_globals.h"
#include "engine/main_loop.h"
#include "platform/gl_view.h"
#include "platform/input_capture.h"
#include "platform/runner_app.h"
#include "render/gl_layer.h"
#include "render/graphics_device.h"
#include "render/render_settings.h"

int gMainWindowCursor = 0;
bool wind_fullscreen = false;
int32_t g_WindowWidth = 0;
bool g_FS_Flags_AllowDockAndMenuPopup = false;
bool g_NeedsResizeAfterFullScreen = false;
bool PassedInitialSetup = false;

namespace {

// Tests one bit of the header's initial screen flags; every header-driven choice in this file,
// from resizability to cursor and sync, goes through it.
bool HeaderFlag(uint32_t bit) {
    return (g_InitialScreenFlags & bit) != 0;
}

// Yields null whenever there is no main view, so every caller below must check before handing the
// window to SDL.
SDL_Window* MainWindow() {
    return ZQGLView::Main() != nullptr ? ZQGLView::Main()->Window() : nullptr;
}

// The bounds of the window's display (the first display without a window).
bool DisplayBounds(SDL_Window* window, SDL_Rect* bounds, bool usable) {
    // SDL returns a negative index when it cannot tell the window's display; that case falls back
    // to display 0 instead of passing -1 on.
    int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
    if (display < 0) display = 0;
    // Usable bounds leave out areas the desktop reserves for itself; full bounds cover the whole
    // display.
    const int failed =
        usable ? SDL_GetDisplayUsableBounds(display, bounds) : SDL_GetDisplayBounds(display, bounds);
    return failed == 0;
}

void ApplyCursorChoice() {
    if (g_CursorHidden || gMainWindowCursor == -1)
        HideMouseCursor();
    else
        ShowMouseCursor();
}

void ApplyLimits(SDL_Window* window) {
    // A minimum of 0 or less would be meaningless to SDL, so each axis is raised to at least 1.
    SDL_SetWindowMinimumSize(window, std::max(1, g_WindowMinWidth), std::max(1, g_WindowMinHeight));
    // SDL takes 0 as "no maximum" on either axis only together; a large
    // bound stands for none.
    constexpr int kNone = 16384;
    SDL_SetWindowMaximumSize(window, g_WindowMaxWidth > 0 ? g_WindowMaxWidth : kNone,
                             g_WindowMaxHeight > 0 ? g_WindowMaxHeight : kNone);
}

// The main display's size: as the view recorded it, else the first
// display's desktop mode while SDL's video is up, else the header's screen
// size.
void DisplaySize(int* width, int* height) {
    // A size the view has already recorded wins over asking SDL again.
    if (g_DisplayWidth > 0 && g_DisplayHeight > 0) {
        *width = g_DisplayWidth;
        *height = g_DisplayHeight;
        return;
    }
    SDL_DisplayMode mode{};
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 &&
        mode.h > 0) {
        *width = mode.w;
        *height = mode.h;
        return;
    }
    *width = g_InitialScreenSizeX;
    *height = g_InitialScreenSizeY;
}

// SDL's answer for the first display, or 0 without one.
float DisplayDPI(bool vertical) {
    float h = 0.0f, v = 0.0f;
    // Returns 0 both when video is not initialised and when SDL cannot report a DPI, so callers
    // cannot tell those cases apart from the value.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetDisplayDPI(0, nullptr, &h, &v) != 0) return 0.0f;
    return vertical ? v : h;
}

float DpiX() {
    return DisplayDPI(false);
}

float DpiY() {
    return DisplayDPI(true);
}

} // namespace

// ---------------------------------------------------------------------------
// The sizing rules

SWindowSize Window_FitContent(double roomWidth, double roomHeight, double visibleWidth,
                              double visibleHeight) {
    // Any non-positive size returns the room unchanged. Example: room 1920x1080 in 1280x800 gives
    // h = 1080*1280/1920 = 720, which fits, so the result is 1280x720.
    if (roomWidth <= 0 || roomHeight <= 0 || visibleWidth <= 0 || visibleHeight <= 0)
        return {roomWidth, roomHeight};
    if (roomWidth > visibleWidth) {
        const double h = roomHeight * visibleWidth / roomWidth;
        // The room's width was already cut to fit, yet its height still overflows, so the height
        // limits instead. Example: room 2000x2000 in 1000x800 gives h = 1000 > 800, then w =
        // 1000*800/1000 = 800, so 800x800 keeps the room's aspect.
        if (h > visibleHeight) return {visibleWidth * visibleHeight / h, visibleHeight};
        return {visibleWidth, h};
    }
    // Only the height overflows. Example: room 800x1200 in 1280x800 gives w = 800*800/1200 = 533.3
    // and h = 800.
    if (roomHeight > visibleHeight) return {roomWidth * visibleHeight / roomHeight, visibleHeight};
    return {roomWidth, roomHeight};
}

SWindowSize Window_ResizeAnswer(const SResizeRule& rule, double frameWidth, double frameHeight,
                                double contentWidth, double contentHeight, double proposedWidth,
                                double proposedHeight) {
    // After setup, a window that is not resizable keeps its frame whatever was proposed.
    if (rule.passedSetup && !rule.resizable) return {frameWidth, frameHeight};
    // dw and dh are the frame's border sizes; the limits apply to the content, so the borders are
    // added back onto each bound.
    const double dw = frameWidth - contentWidth;
    const double dh = frameHeight - contentHeight;
    double w = std::max(rule.minWidth + dw, proposedWidth);
    // A maximum of 0 or less means no maximum on that axis.
    if (rule.maxWidth > 0) w = std::min(w, rule.maxWidth + dw);
    double h = std::max(rule.minHeight + dh, proposedHeight);
    if (rule.maxHeight > 0) h = std::min(h, rule.maxHeight + dh);
    // With aspect kept, the width is derived from the clamped height, so it follows the height and
    // not the proposal. Example: room 1024x768, proposed 500x300 with no borders gives w =
    // 300*1024/768 = 400.
    if (rule.keepAspect && rule.roomHeight > 0) w = (h - dh) * rule.roomWidth / rule.roomHeight + dw;
    return {w, h};
}

// Both rectangles are left, top, right, bottom. out[4..7] always receive the screen; out[0..3]
// receive their intersection.
void Window_VisibleRect(const double rect[4], const double screen[4], double out[8]) {
    for (int i = 0; i < 4; ++i) out[4 + i] = screen[i];
    // The comparisons are strict, so rectangles that only share an edge count as not overlapping
    // and give an all-zero visible part.
    const bool overlaps =
        screen[0] < rect[2] && screen[1] < rect[3] && screen[2] > rect[0] && screen[3] > rect[1];
    if (!overlaps) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    out[0] = std::max(screen[0], rect[0]);
    out[1] = std::max(screen[1], rect[1]);
    out[2] = std::min(screen[2], rect[2]);
    out[3] = std::min(screen[3], rect[3]);
}

// ---------------------------------------------------------------------------
// The window

void CreateDesktopWindow(int width, int height) {
    // SetWindowSize may replace the globals with the view's measured content size. The assignments
    // after it put the asked width and height back, so the region and window globals end at the
    // asked size.
    SetWindowSize(width, height);
    g_WindowClientX = g_WindowClientY = 0;
    g_WindowWidth = wind_regionwidth = width;
    g_WindowHeight = wind_regionheight = height;
    DisplayMainWindow();
}

void DisplayMainWindow() {
    setWindowOptions();
}

// Without bit 6 the window ends up not resizable, whatever it was before,
// so running the options twice gives the same window.
void setWindowOptions() {
    // The flag is only ever set here; nothing in this function clears it.
    if (HeaderFlag(kScreenDockPopup)) g_FS_Flags_AllowDockAndMenuPopup = true;
    Window_Center();
    const bool interpolate = HeaderFlag(kScreenInterpolate);
    // Every texture stage takes the header's interpolation choice, so no stage keeps an earlier
    // setting.
    for (bool& stage : set_texlinear) stage = interpolate;
    g_InterpolatePixels = interpolate;
    // The header can only hide the cursor here; a set bit leaves the current cursor state as it
    // is.
    if (!HeaderFlag(kScreenShowCursor)) HideMouseCursor();
    const bool sync = HeaderFlag(kScreenVSync);
    // The view's vertical-blank wait and g_Sync are set together, so GraphicsResetM can later
    // reapply the view's setting from g_Sync.
    if (ZQGLView::Main() != nullptr) ZQGLView::Main()->setWaitForVBlank(sync);
    g_Sync = sync ? 1 : 0;
    if (SDL_Window* window = MainWindow()) {
        SDL_SetWindowResizable(window, HeaderFlag(kScreenResizable) ? SDL_TRUE : SDL_FALSE);
        ApplyLimits(window);
    }
    // From here on, Window_ResizeAnswer refuses to resize a window that is not resizable.
    PassedInitialSetup = true;
}

void setContentSize() {
    SDL_Window* window = MainWindow();
    SDL_Rect visible{};
    double vw = 0, vh = 0;
    // If the display's bounds cannot be read, vw and vh stay 0 and Window_FitContent returns the
    // room size unchanged.
    if (DisplayBounds(window, &visible, true)) {
        vw = visible.w;
        vh = visible.h;
        int top = 0;
        // The window's top border is taken off the usable height so that content and title bar
        // together fit the display.
        if (window != nullptr && SDL_GetWindowBordersSize(window, &top, nullptr, nullptr, nullptr) == 0)
            vh -= top;
    }
    const SWindowSize size = Window_FitContent(g_InitialScreenSizeX, g_InitialScreenSizeY, vw, vh);
    init_csol->Output("Setting content size to %f %f\n", size.width, size.height);
    const int w = RealToInt32(size.width);
    const int h = RealToInt32(size.height);
    // A size that rounds to zero or less is not handed to SDL.
    if (window != nullptr && w > 0 && h > 0) SDL_SetWindowSize(window, w, h);
}

void updateRoomSize() {
    setContentSize();
    ApplyCursorChoice();
    // In full screen this only logs the screen size; the window's size belongs to the screen.
    if (Window_IsFullScreen()) {
        SDL_Rect screen{};
        DisplayBounds(MainWindow(), &screen, false);
        init_csol->Output("updateRoomSize setting new style glView frame to width %d height %d\n", screen.w,
                          screen.h);
    } else {
        init_csol->Output("Not updating glView as not fullscreen (1)\n");
    }
    // The render size always follows the room size, even in full screen.
    if (ZQGLView::Main() != nullptr)
        ZQGLView::Main()->setRenderSize(g_InitialScreenSizeX, g_InitialScreenSizeY);
}

// In full screen the window's size is the screen's, not the room's: the
// asked size stays the room size and is applied when full screen is left.
void SetWindowSize(int width, int height) {
    // An unchanged size returns before updateRoomSize, so repeating a request changes nothing.
    if (width == g_WindowWidth && height == g_WindowHeight) return;
    g_InitialScreenSizeX = g_WindowWidth = wind_regionwidth = width;
    g_InitialScreenSizeY = g_WindowHeight = wind_regionheight = height;
    updateRoomSize();
    // While in full screen, the view's content size is not read back and the globals keep the
    // asked size. The flag makes leaving full screen run updateRoomSize.
    if (Window_IsFullScreen()) {
        g_NeedsResizeAfterFullScreen = true;
        init_csol->Output("Setting needs resize flag in setwindowsize\n");
        return;
    }
    // The window can come out smaller than asked when Window_FitContent shrank it to the display.
    // The measured content size then replaces the asked one in every global.
    if (ZQGLView::Main() != nullptr) {
        int w = 0, h = 0;
        ZQGLView::Main()->ContentSize(&w, &h);
        if (w > 0 && h > 0) {
            g_InitialScreenSizeX = g_WindowWidth = wind_regionwidth = w;
            g_InitialScreenSizeY = g_WindowHeight = wind_regionheight = h;
        }
    }
}

void SetWindowPosition(int x, int y) {
    // The recorded wish, not the window's state, blocks the move, so a pending switch to full
    // screen also stops it.
    if (wind_fullscreen) return;
    SDL_Window* window = MainWindow();
    if (window == nullptr) return;
    SDL_SetWindowPosition(window, x, y);
    // SDL reports the pointer relative to the window. The synthetic motion event gives the input
    // code that position again after the window has moved.
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(window);
    motion.motion.x = mx;
    motion.motion.y = my;
    Input_HandleEvent(motion);
}

void Window_Center() {
    if (wind_fullscreen) return;
    SDL_Window* window = MainWindow();
    SDL_Rect screen{};
    if (window == nullptr || !DisplayBounds(window, &screen, false)) return;
    // The window is centred by the recorded g_WindowWidth and g_WindowHeight, not by SDL's current
    // size. Example: a 1920-wide display and width 1280 give x = screen.x + 320.
    SDL_SetWindowPosition(window, screen.x + RealToInt32((screen.w - g_WindowWidth) * 0.5),
                          screen.y + RealToInt32((screen.h - g_WindowHeight) * 0.5));
}

int GetWindowX() {
    // Unlike GetWindowY, the x position stays in desktop coordinates and is not made relative to
    // the display.
    int x = 0;
    if (SDL_Window* window = MainWindow()) SDL_GetWindowPosition(window, &x, nullptr);
    return x;
}

// Measured down from the top of the window's own screen.
int GetWindowY() {
    SDL_Window* window = MainWindow();
    if (window == nullptr) return 0;
    int y = 0;
    SDL_GetWindowPosition(window, nullptr, &y);
    SDL_Rect screen{};
    if (DisplayBounds(window, &screen, false)) y -= screen.y;
    return y;
}

void SetMousePosition(int x, int y) {
    SDL_Window* window = MainWindow();
    // The pointer is warped only while the window has input focus; otherwise the request is
    // dropped.
    if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) == 0) return;
    SDL_WarpMouseInWindow(window, x, y);
}

// ---------------------------------------------------------------------------
// Full screen

bool Window_IsFullScreen() {
    SDL_Window* window = MainWindow();
    // SDL's desktop full screen includes the SDL_WINDOW_FULLSCREEN bit, so the full-screen mode
    // this file uses counts here.
    return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void toggleFullScreen() {
    SDL_Window* window = MainWindow();
    if (window == nullptr) return;
    if (!Window_IsFullScreen()) {
        // If SDL refuses the switch, the function returns before wind_fullscreen or the view
        // change, so wish and window stay as they were.
        if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            dbg_csol->Output("Full screen refused: %s\n", SDL_GetError());
            return;
        }
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        init_csol->Output("window will enter setting glView frame to width %d height %d\n", w, h);
        ApplyCursorChoice();
        wind_fullscreen = true;
        init_csol->Output("windowDidEnterFullScreen\n");
    } else {
        if (SDL_SetWindowFullscreen(window, 0) != 0) {
            dbg_csol->Output("Leaving full screen refused: %s\n", SDL_GetError());
            return;
        }
        // On leaving, the window is fitted to the display again, then to the room size asked for
        // while in full screen, if there was one.
        setContentSize();
        if (g_NeedsResizeAfterFullScreen) {
            init_csol->Output("Call to updateRoomSize as we exited full screen\n");
            updateRoomSize();
        }
        wind_fullscreen = false;
    }
    // Both directions end by reshaping the view to the window's new size.
    if (ZQGLView::Main() != nullptr) ZQGLView::Main()->reshape();
}

void safeToggleFullScreen() {
    // Without the header's resizable bit the call does nothing, so the window's state never
    // changes.
    if (HeaderFlag(kScreenResizable)) toggleFullScreen();
}

void MacExitFullScreen() {
    // toggleFullScreen flips the window, so it is called only when the window disagrees with the
    // recorded wish. This covers entering full screen as well as leaving it.
    if (wind_fullscreen != Window_IsFullScreen()) safeToggleFullScreen();
}

void GraphicsResetM() {
    MacExitFullScreen();
    init_csol->Output("Calling GraphicsResetM\n");
    // The vertical-blank wait is reapplied from g_Sync after any switch.
    if (ZQGLView::Main() != nullptr) ZQGLView::Main()->setWaitForVBlank(g_Sync != 0);
}

// Each display gets 8 doubles in the buffer: its visible part of the rectangle, then its own
// bounds. *out stays null and 0 is returned when there is no display or the allocation fails.
int Display_Get_Visible_Rects(double left, double top, double right, double bottom, double** out) {
    *out = nullptr;
    const int count = std::max(0, SDL_GetNumVideoDisplays());
    if (count == 0) return 0;
    auto* rects = static_cast<double*>(ZQ_Alloc(sizeof(double) * 8 * static_cast<size_t>(count)));
    if (rects == nullptr) return 0;
    // The buffer is zeroed first, so a display whose bounds SDL cannot read yields zeros rather
    // than stale memory.
    std::memset(rects, 0, sizeof(double) * 8 * static_cast<size_t>(count));
    const double rect[4] = {left, top, right, bottom};
    for (int i = 0; i < count; ++i) {
        SDL_Rect b{};
        SDL_GetDisplayBounds(i, &b);
        const double screen[4] = {double(b.x), double(b.y), double(b.x) + b.w, double(b.y) + b.h};
        Window_VisibleRect(rect, screen, rects + 8 * i);
    }
    *out = rects;
    return count;
}

// ---------------------------------------------------------------------------
// The renderer's window entry points (render/window_hooks.h)

namespace {

void SetFullScreen(bool fullScreen) {
    // Only the wish is recorded, and a reset is requested; the window itself is not touched here.
    wind_fullscreen = fullScreen;
    g_DoReset = 1;
}

bool GetFullScreen() {
    return wind_fullscreen;
}

void SetSize(int width, int height) {
    // A width or height of zero or less is ignored, not applied.
    if (width > 0 && height > 0) SetWindowSize(width, height);
}

void SetPosition(int x, int y) {
    SetWindowPosition(x, y);
}

void Center() {
    Window_Center();
}

void MouseSet(int x, int y) {
    SetMousePosition(x, y);
}

int GetX() {
    return GetWindowX();
}

int GetY() {
    return GetWindowY();
}

// Without a window (a run with no video) the drawable has no size: the
// size last asked for stands in, so scripts never divide by a zero width.
int GetWidth() {
    if (g_DeviceWidth <= 0 && MainWindow() == nullptr) return g_WindowWidth;
    return g_DeviceWidth;
}

int GetHeight() {
    if (g_DeviceHeight <= 0 && MainWindow() == nullptr) return g_WindowHeight;
    return g_DeviceHeight;
}

int GetCursor() {
    return gMainWindowCursor;
}

void SetCaption(const char* text, bool force) {
    // The caption reaches the platform only for IDE versions 2 and 3, unless the caller forces it.
    if (g_IDE_Version == 2 || g_IDE_Version == 3 || force) Platform_PropagateGameName(text);
}

// The limits are held in the globals (the resize rules read them there);
// SDL's window takes them at once as its own minimum and maximum.
void ApplySizeLimits() {
    if (SDL_Window* window = MainWindow()) ApplyLimits(window);
}

int DisplayWidth() {
    int w = 0, h = 0;
    // Both display getters compute the full display size and each keeps only one axis of it.
    DisplaySize(&w, &h);
    return w;
}

int DisplayHeight() {
    int w = 0, h = 0;
    DisplaySize(&w, &h);
    return h;
}

int Orientation() {
    // Always reports orientation 0.
    return 0;
}

int DisplayVisibleRects(double left, double top, double right, double bottom, double** out) {
    return Display_Get_Visible_Rects(left, top, right, bottom, out);
}

void SetCursor(int cursor) {
    gMainWindowCursor = cursor;
    // Cursor values -5 and -1 hide the pointer; any other value shows it.
    if (cursor == -5 || cursor == -1)
        HideMouseCursor();
    else
        ShowMouseCursor();
}

} // namespace

void Platform_InstallWindowHooks() {
    // Every hook the renderer calls into this file is filled in here, so this must run before the
    // renderer uses any of them.
    g_windowHooks.mouseSet = MouseSet;
    g_windowHooks.setFullScreen = SetFullScreen;
    g_windowHooks.getFullScreen = GetFullScreen;
    g_windowHooks.setPosition = SetPosition;
    g_windowHooks.setSize = SetSize;
    g_windowHooks.center = Center;
    g_windowHooks.getX = GetX;
    g_windowHooks.getY = GetY;
    g_windowHooks.getWidth = GetWidth;
    g_windowHooks.getHeight = GetHeight;
    g_windowHooks.setCursor = SetCursor;
    g_windowHooks.getCursor = GetCursor;
    g_windowHooks.setCaption = SetCaption;
    g_windowHooks.applySizeLimits = ApplySizeLimits;
    g_windowHooks.displayWidth = DisplayWidth;
    g_windowHooks.displayHeight = DisplayHeight;
    g_windowHooks.orientation = Orientation;
    g_windowHooks.displayVisibleRects = DisplayVisibleRects;
    g_windowHooks.dpiX = DpiX;
    g_windowHooks.dpiY = DpiY;
}

int GR_Window_Get_Region_Width() {
    // The region size is the last size asked for, which can differ from the drawable's device
    // size.
    return wind_regionwidth;
}

int GR_Window_Get_Region_Height() {
    return wind_regionheight;
}

void Window_SetCursor(int cursor) {
    SetCursor(cursor);
}

void Platform_InstallDisplayHooks() {
    // These report the device's drawable size, not the window's asked size.
    g_displayHooks.windowWidth = [] { return static_cast<int>(g_DeviceWidth); };
    g_displayHooks.windowHeight = [] { return static_cast<int>(g_DeviceHeight); };
    g_displayHooks.screenLimit = Window_ScreenLimit;
}

// Only while the application shows a window: the tests' windows in-process
// and a headless run keep the stated limit.
void Window_ScreenLimit(int* width, int* height) {
    // When any condition fails, or the desktop mode cannot be read, the caller's width and height
    // are left untouched.
    if (macRunnerDelegate == nullptr || g_fHeadless || SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    SDL_Window* window = MainWindow();
    const int display = window != nullptr ? std::max(0, SDL_GetWindowDisplayIndex(window)) : 0;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0 || mode.w <= 0 || mode.h <= 0) return;
    *width = mode.w;
    *height = mode.h;
}

void Window_HandleEvent(const SDL_Event& event) {
    if (event.type != SDL_WINDOWEVENT) return;
    // Entering any window is passed to the input code; the window ID is checked only for size
    // changes.
    if (event.window.event == SDL_WINDOWEVENT_ENTER) {
        Input_MouseEntered();
        return;
    }
    if (event.window.event != SDL_WINDOWEVENT_SIZE_CHANGED) return;
    SDL_Window* window = MainWindow();
    if (window == nullptr || SDL_GetWindowID(window) != event.window.windowID) return;
    // Only a resizable window outside full screen is held to the size limits.
    if (!HeaderFlag(kScreenResizable) || Window_IsFullScreen()) return;
    const double w = event.window.data1;
    const double h = event.window.data2;
    if (w <= 0 || h <= 0) return;
    init_csol->Output("window width = %f, window height = %f\n", w, h);
    // resizable is passed as true because the header bit was already checked above.
    const SResizeRule rule{PassedInitialSetup,
                           true,
                           HeaderFlag(kScreenKeepAspect),
                           g_WindowMinWidth,
                           g_WindowMaxWidth,
                           g_WindowMinHeight,
                           g_WindowMaxHeight,
                           g_InitialScreenSizeX,
                           g_InitialScreenSizeY};
    // The frame, content and proposal are all the new size, so the borders count as 0. Example:
    // room 1024x768 with aspect kept, dragged to 800x700, gives width 700*1024/768 = 933.3, so the
    // answer is 933x700.
    const SWindowSize answer = Window_ResizeAnswer(rule, w, h, w, h, w, h);
    const int aw = RealToInt32(answer.width);
    const int ah = RealToInt32(answer.height);
    // The one-pixel tolerance stops a loop. Setting 933x700 raises another size change whose
    // answer again rounds to 933x700, so no further resize follows.
    if (std::abs(aw - event.window.data1) > 1 || std::abs(ah - event.window.data2) > 1)
        SDL_SetWindowSize(window, aw, ah);
}

void Window_Reset() {
    // These are the window globals this file itself defines or sizes, put back to a fresh
    // program's state.
    gMainWindowCursor = 0;
    wind_fullscreen = false;
    g_WindowWidth = wind_regionwidth = wind_regionheight = 0;
    g_WindowMinWidth = g_WindowMaxWidth = g_WindowMinHeight = g_WindowMaxHeight = 0;
    g_FS_Flags_AllowDockAndMenuPopup = false;
    g_NeedsResizeAfterFullScreen = false;
    PassedInitialSetup = false;
}
