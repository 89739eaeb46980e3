// What the built-in variables ask of the platform's window. The platform
// fills these at start-up (Platform_InstallDisplayHooks); unset, each answers
// as a game without a window.
#pragma once

struct DisplayHooks {
    // The main window's size in pixels.
    int (*windowWidth)() = nullptr;
    int (*windowHeight)() = nullptr;
};
extern DisplayHooks g_displayHooks;

inline int Display_WindowWidth() {
    return g_displayHooks.windowWidth ? g_displayHooks.windowWidth() : 0;
}
inline int Display_WindowHeight() {
    return g_displayHooks.windowHeight ? g_displayHooks.windowHeight() : 0;
}
