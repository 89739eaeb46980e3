// What the renderer's window settings, the frame and the display and window
// built-ins ask of the platform's window. The platform fills these at
// start-up (Platform_InstallWindowHooks); unset, each answers as a game
// without a window: setters do nothing, getters answer what the renderer
// itself knows (the device's size, the display size recorded, the header's
// screen size) or zero.
#pragma once

#include <cstdint>

#include "core/settings/header_globals.h"
#include "render/graphics_device.h"

// The drawing region's size: the frame sizes it to the views' ports or the
// application surface, the window and the room control read it.
extern int32_t wind_regionwidth, wind_regionheight;
// Size limits of the window's content; a maximum of 0 or less is none. The
// window settings record them, the platform's resize rules read them.
extern int32_t g_WindowMinWidth, g_WindowMaxWidth, g_WindowMinHeight, g_WindowMaxHeight;

struct WindowHooks {
    void (*mouseSet)(int x, int y) = nullptr;
    void (*setFullScreen)(bool fullScreen) = nullptr;
    bool (*getFullScreen)() = nullptr;
    void (*setPosition)(int x, int y) = nullptr;
    void (*setSize)(int width, int height) = nullptr;
    void (*center)() = nullptr;
    int (*getX)() = nullptr;
    int (*getY)() = nullptr;
    int (*getWidth)() = nullptr;
    int (*getHeight)() = nullptr;
    void (*setCursor)(int cursor) = nullptr;
    int (*getCursor)() = nullptr;
    void (*setCaption)(const char* text, bool force) = nullptr;
    // The window takes the limits now held in g_WindowMin/Max*.
    void (*applySizeLimits)() = nullptr;
    int (*displayWidth)() = nullptr;
    int (*displayHeight)() = nullptr;
    int (*orientation)() = nullptr;
    int (*displayVisibleRects)(double left, double top, double right, double bottom, double** out) = nullptr;
    // The main display's dots per inch (0 or less when unknown).
    float (*dpiX)() = nullptr;
    float (*dpiY)() = nullptr;
};
extern WindowHooks g_windowHooks;

// Moves the pointer to a window position (only while the window has focus).
inline void GR_Window_Mouse_Set(int x, int y) {
    if (g_windowHooks.mouseSet) g_windowHooks.mouseSet(x, y);
}

// The full-screen wish: recorded at once, applied by the display reset it
// asks for (g_DoReset), and only in a window the header made resizable.
inline void GR_Window_Set_FullScreen(bool fullScreen) {
    if (g_windowHooks.setFullScreen) g_windowHooks.setFullScreen(fullScreen);
}
inline bool GR_Window_Get_FullScreen() {
    return g_windowHooks.getFullScreen ? g_windowHooks.getFullScreen() : false;
}

// Position of the top-left corner from the top-left of the first screen;
// nothing in full screen. The size changes only when both sides are above 0.
inline void GR_Window_Set_Position(int x, int y) {
    if (g_windowHooks.setPosition) g_windowHooks.setPosition(x, y);
}
inline void GR_Window_Set_Size(int width, int height) {
    if (g_windowHooks.setSize) g_windowHooks.setSize(width, height);
}
inline void GR_Window_Center() {
    if (g_windowHooks.center) g_windowHooks.center();
}
inline int GR_Window_Get_X() {
    return g_windowHooks.getX ? g_windowHooks.getX() : 0;
}
inline int GR_Window_Get_Y() {
    return g_windowHooks.getY ? g_windowHooks.getY() : 0;
}
// The drawable's size in device pixels; without a window, the size last asked for.
inline int GR_Window_Get_Width() {
    return g_windowHooks.getWidth ? g_windowHooks.getWidth() : g_DeviceWidth;
}
inline int GR_Window_Get_Height() {
    return g_windowHooks.getHeight ? g_windowHooks.getHeight() : g_DeviceHeight;
}

// The cursor the game chose; -1 and -5 hide the system cursor.
inline void GR_Window_Set_Cursor(int cursor) {
    if (g_windowHooks.setCursor) g_windowHooks.setCursor(cursor);
}
inline int GR_Window_Get_Cursor() {
    return g_windowHooks.getCursor ? g_windowHooks.getCursor() : 0;
}

// The window's title becomes `text` (surrounding quotes stripped) when the
// game's tool sets captions (IDE version 2 or 3) or `force` is set.
inline void GR_Window_Set_CaptionM(const char* text, bool force) {
    if (g_windowHooks.setCaption) g_windowHooks.setCaption(text, force);
}

// The platform's side of the size limits: the window takes the limits now
// held in g_WindowMin/Max*.
inline void GR_Window_Set_Min_WidthM(int) {
    if (g_windowHooks.applySizeLimits) g_windowHooks.applySizeLimits();
}
inline void GR_Window_Set_Max_WidthM(int) {
    if (g_windowHooks.applySizeLimits) g_windowHooks.applySizeLimits();
}
inline void GR_Window_Set_Min_HeightM(int) {
    if (g_windowHooks.applySizeLimits) g_windowHooks.applySizeLimits();
}
inline void GR_Window_Set_Max_HeightM(int) {
    if (g_windowHooks.applySizeLimits) g_windowHooks.applySizeLimits();
}

// The main display's size in points: as the view last recorded it, else the
// desktop mode of the first display, else the header's screen size (a run
// with no video at all).
inline int GR_Display_Get_Width() {
    if (g_windowHooks.displayWidth) return g_windowHooks.displayWidth();
    return g_DisplayWidth > 0 && g_DisplayHeight > 0 ? g_DisplayWidth : g_InitialScreenSizeX;
}
inline int GR_Display_Get_Height() {
    if (g_windowHooks.displayHeight) return g_windowHooks.displayHeight();
    return g_DisplayWidth > 0 && g_DisplayHeight > 0 ? g_DisplayHeight : g_InitialScreenSizeY;
}
// The device orientation: 0 (landscape) on this platform.
inline int GetOrientation() {
    return g_windowHooks.orientation ? g_windowHooks.orientation() : 0;
}

// One record of 8 doubles per display: the overlap of the rectangle (left,
// top, right, bottom) with the display (zeros when none), then the display's
// own edges, in coordinates from the top-left of the main display, y down.
// Returns the display count; *out is a memory-manager block the caller frees
// (null with a count of 0, as without a platform).
inline int GR_Display_Get_Visible_Rects(double left, double top, double right, double bottom, double** out) {
    if (g_windowHooks.displayVisibleRects)
        return g_windowHooks.displayVisibleRects(left, top, right, bottom, out);
    *out = nullptr;
    return 0;
}

// The main display's dots per inch, horizontally and vertically: 96 when
// the platform knows none (no window, no display, or an answer that is not a
// positive number), so a distance can always be divided by it.
inline constexpr float kDefaultDotsPerInch = 96.0f;
inline float Window_DotsPerInch(float (*query)()) {
    const float dpi = query != nullptr ? query() : 0.0f;
    return dpi > 0.0f && dpi < 1.0e9f ? dpi : kDefaultDotsPerInch;
}
inline float Window_GetDPIX() {
    return Window_DotsPerInch(g_windowHooks.dpiX);
}
inline float Window_GetDPIY() {
    return Window_DotsPerInch(g_windowHooks.dpiY);
}
