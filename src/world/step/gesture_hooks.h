// What the mouse pass asks of the library's touch gestures, which fill this
// at start-up (Library_InstallGestureHooks); unset, the gesture pass raises
// nothing.
#pragma once

struct GestureHooks {
    void (*handleGestures)() = nullptr;
};
extern GestureHooks g_gestureHooks;

inline void HandleGestures() {
    if (g_gestureHooks.handleGestures) g_gestureHooks.handleGestures();
}
