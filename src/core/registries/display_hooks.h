// What the built-in variables ask of the platform's window. The platform
// fills these at start-up (Platform_InstallDisplayHooks); unset, each answers
// as a game without a window.
#pragma once

// The largest window and render size a data file may ask for where there is
// no display to show it (a headless run, a program without a window): a
// render target of that size is 256 MiB.
inline constexpr int kHeadlessScreenLimit = 8192;

struct DisplayHooks {
    // The main window's size in pixels.
    int (*windowWidth)() = nullptr;
    int (*windowHeight)() = nullptr;
    // The largest window and render size the display can show: the size of
    // the display the window opens on while the application runs.
    void (*screenLimit)(int* width, int* height) = nullptr;
};
extern DisplayHooks g_displayHooks;

// The display's limit, else kHeadlessScreenLimit on both sides.
inline void Display_ScreenLimit(int* width, int* height) {
    *width = *height = kHeadlessScreenLimit;
    if (g_displayHooks.screenLimit) g_displayHooks.screenLimit(width, height);
}

inline int Display_WindowWidth() {
    return g_displayHooks.windowWidth ? g_displayHooks.windowWidth() : 0;
}
inline int Display_WindowHeight() {
    return g_displayHooks.windowHeight ? g_displayHooks.windowHeight() : 0;
}
