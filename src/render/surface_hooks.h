// What surface targeting asks of the view code: the default camera that
// new-generation data points at a surface when it becomes the target (filled
// by the room views, RoomViews_InstallSurfaceHooks), and the GUI view
// restored when the last surface of the GUI pass is left (filled by the GUI
// view, GuiView_InstallSurfaceHooks). Unset, each does nothing, as in a game
// without views.
#pragma once

struct SurfaceHooks {
    void (*updateDefaultCamera)(float x, float y, float w, float h, float angle) = nullptr;
    void (*setGuiView)() = nullptr;
};
extern SurfaceHooks g_surfaceHooks; // defined in render/surface.cpp

// Points the default camera at the rectangle and makes it active.
inline void Surface_UpdateDefaultCamera(float x, float y, float w, float h, float angle) {
    if (g_surfaceHooks.updateDefaultCamera) g_surfaceHooks.updateDefaultCamera(x, y, w, h, angle);
}
// The viewport, projection and view of the GUI events.
inline void Surface_SetGuiView() {
    if (g_surfaceHooks.setGuiView) g_surfaceHooks.setGuiView();
}
