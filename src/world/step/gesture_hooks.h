// What the mouse pass asks of the library's touch gestures, which are not
// built yet: nothing fills this, and unset the gesture pass raises nothing.
#pragma once

struct GestureHooks {
    void (*handleGestures)() = nullptr;
};
extern GestureHooks g_gestureHooks;

inline void HandleGestures() {
    if (g_gestureHooks.handleGestures) g_gestureHooks.handleGestures();
}
