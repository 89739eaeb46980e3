// What surface targeting asks of the frame's views (src/frame): the default
// camera that new-generation data points at a surface, and the GUI view
// restored when the last surface of the GUI pass is left. The frame fills
// these at start-up (Frame_InstallViewHooks); unset, nothing is pointed or
// restored, as in a run that draws no frame.
#pragma once

struct ViewHooks {
    void (*updateDefaultCamera)(float x, float y, float w, float h, float angle) = nullptr;
    void (*setGuiView)() = nullptr;
};
extern ViewHooks g_viewHooks;

// Points the default camera at the rectangle and makes it active.
inline void UpdateDefaultCamera(float x, float y, float w, float h, float angle) {
    if (g_viewHooks.updateDefaultCamera) g_viewHooks.updateDefaultCamera(x, y, w, h, angle);
}
// The viewport, projection and view of the GUI events.
inline void SetGuiView() {
    if (g_viewHooks.setGuiView) g_viewHooks.setGuiView();
}
