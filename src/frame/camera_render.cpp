// The renderer's side of cameras (the hooks of room/camera_hooks.h): the view
// area and matrices a camera hands over, and whether drawing goes into a
// surface.
#include "frame/frame.h"
#include "render/gl_layer.h"
#include "render/view.h"
#include "room/camera_hooks.h"

namespace {

void SetViewArea(float x, float y, float w, float h, float angle) {
    g_ViewAreaX = x;
    g_ViewAreaY = y;
    g_ViewAreaW = w;
    g_ViewAreaH = h;
    g_ViewAreaA = angle;
    SetViewExtents(x, y, w, h, angle);
}

void SetMatrices(const zqMatrix& view, const zqMatrix& projection) {
    Graphics::SetMatrix(eMatrix_View, view.m);
    Graphics::SetMatrix(eMatrix_Projection, projection.m);
}

bool DrawingToSurface() {
    return g_RenderTargetActive == -1;
}

} // namespace

void Frame_InstallCameraHooks() {
    g_cameraHooks.setViewArea = SetViewArea;
    g_cameraHooks.setMatrices = SetMatrices;
    g_cameraHooks.drawingToSurface = DrawingToSurface;
}
