// What cameras ask of the renderer: the view area and the two matrices they
// hand over, and whether drawing goes into a surface. The frame fills these
// at start-up (Frame_InstallCameraHooks, src/frame/camera_render.cpp);
// unset, a camera applies to nothing and draws as to the window.
#pragma once

struct zqMatrix;

struct CameraHooks {
    void (*setViewArea)(float x, float y, float w, float h, float angle) = nullptr;
    void (*setMatrices)(const zqMatrix& view, const zqMatrix& projection) = nullptr;
    bool (*drawingToSurface)() = nullptr;
};
extern CameraHooks g_cameraHooks;

// Stores the renderer's view area (room position, size, angle in degrees) and
// the room extents that area covers.
inline void Camera_SetViewArea(float x, float y, float w, float h, float angle) {
    if (g_cameraHooks.setViewArea) g_cameraHooks.setViewArea(x, y, w, h, angle);
}
// Sets the renderer's view and projection matrices, in that order.
inline void Camera_SetMatrices(const zqMatrix& view, const zqMatrix& projection) {
    if (g_cameraHooks.setMatrices) g_cameraHooks.setMatrices(view, projection);
}
// True while drawing goes into a surface rather than to the window.
inline bool Camera_DrawingToSurface() {
    return g_cameraHooks.drawingToSurface ? g_cameraHooks.drawingToSurface() : false;
}
