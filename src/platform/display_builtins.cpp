// The display and window built-ins, beside the window state they use: the
// drawing registration (library/drawing_registration.cpp) keeps their rows
// in its order and finds these handlers through its display built-in hooks,
// which Platform_InstallDisplayBuiltinHooks fills. Display queries (mostly
// fixed answers on this platform), the automatic drawing and frame-timing
// switches, the window's state, caption, colour, limits and geometry, the
// pointer in window and view coordinates, screen captures and single screen
// pixels. The window itself is reached through render/window_hooks.h, so
// every handler answers the same with no window at all.
//
// [SECTION] display
// [SECTION] window state and caption
// [SECTION] window geometry and the pointer
// [SECTION] screen capture
// [SECTION] handler table
#include <cstdint>
#include <cstring>

#include "core/base/memory_manager.h"
#include "core/os/timing.h"
#include "core/registries/function_table.h"
#include "core/settings/run_globals.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "platform/display_builtins.h"

#include "engine/main_loop.h"
#include "frame/window_views.h"
#include "library/display_builtin_hooks.h"
#include "library/drawing_builtins.h"
#include "render/graphics_device.h"
#include "render/image_decode.h"
#include "render/read_back.h"
#include "render/window_hooks.h"
#include "render/window_settings.h"
#include "world/run/frame_settings.h"
#include "world/step/input_passes.h"

void ZQVTL_window_set_caption(const char* caption) {
    GR_Window_Set_Caption(caption, false);
}

namespace {

void Real(RValue& result, double v) {
    ZQSetResultReal(result, v);
}
int32_t I(const RValue* args, int i) {
    return ZQGetInt32(args, i);
}

// ---------------------------------------------------------------------------
// [SECTION] display

BUILTIN(F_DisplayGetWidth) {
    Real(result, GR_Display_Get_Width());
}
BUILTIN(F_DisplayGetHeight) {
    Real(result, GR_Display_Get_Height());
}
BUILTIN(F_DisplayGetColordepth) {
    Real(result, DisplayColorDepth());
}
BUILTIN(F_DisplayGetFrequency) {
    Real(result, DisplayFrequency());
}
BUILTIN(F_DisplayGetOrientation) {
    Real(result, GetOrientation());
}

// The display layer takes any mode without changing anything; the renderer
// is still reset inside the call, which frees every surface.
void AnswerAndReset(RValue& result, bool accepted) {
    if (accepted) GR_D3D_Reset();
    Real(result, accepted ? 1.0 : 0.0);
}
BUILTIN(F_DisplaySetSize) {
    AnswerAndReset(result, DisplaySetSize(I(args, 0), I(args, 1)));
}
BUILTIN(F_DisplaySetColordepth) {
    AnswerAndReset(result, DisplaySetColorDepth(I(args, 0)));
}
BUILTIN(F_DisplaySetFrequency) {
    AnswerAndReset(result, DisplaySetFrequency(I(args, 0)));
}
BUILTIN(F_DisplaySetAll) {
    const int w = I(args, 0), h = I(args, 1), frequency = I(args, 2), depth = I(args, 3);
    AnswerAndReset(result, DisplayTest(w, h, frequency, depth) && DisplaySet());
}
BUILTIN(F_DisplayTestAll) {
    Real(result, DisplayTest(I(args, 0), I(args, 1), I(args, 2), I(args, 3)) ? 1.0 : 0.0);
}
// Only asks for the reset: the main loop performs it at the start of the
// next frame that is not paused.
BUILTIN(F_DisplayReset) {
    Graphics::SetMultiSample(I(args, 0) & 0xFF);
    g_Sync = ZQGetBool(args, 1) ? 1 : 0;
    g_DoReset = 1;
}
BUILTIN(F_DisplayMouseGetX) {
    Real(result, DisplayGetMouseX());
}
BUILTIN(F_DisplayMouseGetY) {
    Real(result, DisplayGetMouseY());
}
BUILTIN(F_DisplayMouseSet) {
    DisplaySetMouse(I(args, 0), I(args, 1));
}
BUILTIN(F_DrawEnableDrawEvent) {
    Draw_Automatic = ZQGetBool(args, 0);
}
// Settings of another platform's display: fixed answers, values not read.
BUILTIN(F_DrawGetWindowsVertexBufferMethod) {
    Real(result, 0);
}
BUILTIN(F_DrawGetWindowsAlternateSync) {
    Real(result, 0);
}
BUILTIN(F_DrawSetWindowsVertexBufferMethod) {
    Real(result, 0);
}
BUILTIN(F_DrawSetWindowsAlternateSync) {
    Real(result, 0);
}
BUILTIN(F_DisplaySetUiVisibility) {
    Real(result, 0);
}

// Method 0 is sleeping out each frame, 1 letting the buffer swap count
// vertical blanks; any other value changes nothing. The getter answers the
// method in force in the same numbering, so that a method read back is the
// method that was set.
BUILTIN(F_DisplaySetTimingMethod) {
    const int method = I(args, 0);
    if (method == 0) g_ForceSleepTiming = true;
    if (method == 1) g_ForceSleepTiming = false;
}
BUILTIN(F_DisplayGetTimingMethod) {
    Real(result, g_ForceSleepTiming ? 0 : 1);
}
BUILTIN(F_DisplaySetSleepMargin) {
    g_SleepMargin = I(args, 0);
}
BUILTIN(F_DisplayGetSleepMargin) {
    Real(result, static_cast<uint32_t>(g_SleepMargin));
}

// ---------------------------------------------------------------------------
// [SECTION] window state and caption

// The window's frame is the platform's: these are accepted and ignored.
BUILTIN(F_WindowSetVisible) {}
BUILTIN(F_WindowSetShowborder) {}
BUILTIN(F_WindowSetShowicons) {}
BUILTIN(F_WindowSetStayontop) {}
BUILTIN(F_WindowSetSizeable) {}
BUILTIN(F_WindowDefault) {}
BUILTIN(F_WindowGetVisible) {
    Real(result, g_Visible ? 1 : 0);
}
BUILTIN(F_WindowGetShowborder) {
    Real(result, 0);
}
BUILTIN(F_WindowGetShowicons) {
    Real(result, 0);
}
BUILTIN(F_WindowGetStayontop) {
    Real(result, 0);
}
BUILTIN(F_WindowGetSizeable) {
    Real(result, 0);
}
BUILTIN(F_WindowSetFullscreen) {
    GR_Window_Set_FullScreen(ZQGetBool(args, 0));
}
BUILTIN(F_WindowGetFullscreen) {
    Real(result, GR_Window_Get_FullScreen() ? 1 : 0);
}
BUILTIN(F_WindowSetCaption) {
    ZQVTL_window_set_caption(ZQGetString(args, 0));
}
BUILTIN(F_WindowGetCaption) {
    const char* caption = GR_Window_Get_Caption();
    ZQSetString(&result, caption != nullptr ? caption : "");
}
BUILTIN(F_WindowSetCursor) {
    GR_Window_Set_Cursor(I(args, 0));
}
BUILTIN(F_WindowGetCursor) {
    Real(result, GR_Window_Get_Cursor());
}
BUILTIN(F_WindowSetColor) {
    GR_Window_Set_Color(static_cast<uint32_t>(I(args, 0)));
}
BUILTIN(F_WindowGetColor) {
    Real(result, GR_Window_Get_Color());
}
BUILTIN(F_WindowSetMinWidth) {
    GR_Window_Set_Min_Width(I(args, 0));
}
BUILTIN(F_WindowSetMaxWidth) {
    GR_Window_Set_Max_Width(I(args, 0));
}
BUILTIN(F_WindowSetMinHeight) {
    GR_Window_Set_Min_Height(I(args, 0));
}
BUILTIN(F_WindowSetMaxHeight) {
    GR_Window_Set_Max_Height(I(args, 0));
}

// ---------------------------------------------------------------------------
// [SECTION] window geometry and the pointer

BUILTIN(F_WindowSetPosition) {
    GR_Window_Set_Position(I(args, 0), I(args, 1));
}
BUILTIN(F_WindowSetSize) {
    GR_Window_Set_Size(I(args, 0), I(args, 1));
}
BUILTIN(F_WindowSetRectangle) {
    GR_Window_Set_Rectangle(I(args, 0), I(args, 1), I(args, 2), I(args, 3));
}
BUILTIN(F_WindowCenter) {
    GR_Window_Center();
}
BUILTIN(F_WindowGetX) {
    Real(result, GR_Window_Get_X());
}
BUILTIN(F_WindowGetY) {
    Real(result, GR_Window_Get_Y());
}
BUILTIN(F_WindowGetWidth) {
    Real(result, GR_Window_Get_Width());
}
BUILTIN(F_WindowGetHeight) {
    Real(result, GR_Window_Get_Height());
}

// A one-row array of 8 reals per display; no display gives an array of
// length 0.
BUILTIN(F_DisplayGetVisibleRects) {
    const double left = ZQGetReal(args, 0), top = ZQGetReal(args, 1);
    const double right = ZQGetReal(args, 2), bottom = ZQGetReal(args, 3);
    double* rects = nullptr;
    const int count = GR_Display_Get_Visible_Rects(left, top, right, bottom, &rects);
    result.pRefArray = ARRAY_RefAlloc(&result);
    result.flags = 0;
    result.kind = result.pRefArray != nullptr ? VALUE_ARRAY : VALUE_UNDEFINED;
    if (result.pRefArray != nullptr && rects != nullptr) {
        // From the last element down, so the row grows once.
        for (int i = count * 8 - 1; i >= 0; --i) {
            RValue element = RValue_Real(rects[i]);
            SET_RValue_Array(&result, &element, i);
        }
    }
    ZQ_Free(rects);
}
BUILTIN(F_WindowMouseGetX) {
    Real(result, GR_Window_Mouse_Get_X());
}
BUILTIN(F_WindowMouseGetY) {
    Real(result, GR_Window_Mouse_Get_Y());
}
BUILTIN(F_WindowMouseSet) {
    GR_Window_Mouse_Set(I(args, 0), I(args, 1));
}
BUILTIN(F_WindowViewMouseGetX) {
    Real(result, GR_Window_View_Mouse_Get_X(I(args, 0)));
}
BUILTIN(F_WindowViewMouseGetY) {
    Real(result, GR_Window_View_Mouse_Get_Y(I(args, 0)));
}
// Placing the pointer by room position is not offered here: the call is
// accepted and nothing is read (window_mouse_set places it by window pixel).
BUILTIN(F_WindowViewMouseSet) {}
BUILTIN(F_WindowViewsMouseSet) {}
BUILTIN(F_WindowViewsMouseGetX) {
    Real(result, GR_Window_Views_Mouse_Get_X(0));
}
BUILTIN(F_WindowViewsMouseGetY) {
    Real(result, GR_Window_Views_Mouse_Get_Y(0));
}

// ---------------------------------------------------------------------------
// [SECTION] screen capture

// Grabs (x, y, w, h) of the frame being drawn, makes it opaque and writes
// it as a PNG into the save area (a name outside the save area is refused
// there). A grab that returns nothing writes nothing.
void SaveScreenRect(const char* name, int x, int y, int w, int h) {
    if (name == nullptr) return;
    uint32_t* pixels = Graphics::GrabScreenRect(wind_regionwidth, wind_regionheight, x, y, &w, &h);
    if (pixels == nullptr) return;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    for (size_t i = 0; i < count; ++i) pixels[i] |= 0xFF000000u;
    WritePNG32(name, pixels, w, h);
    ZQ_Free(pixels);
}

BUILTIN(F_ScreenSave) {
    SaveScreenRect(ZQGetString(args, 0), 0, 0, wind_regionwidth, wind_regionheight);
}

// The rectangle is clipped to the window region first; nothing is saved
// when nothing of it remains. Sums are taken in 64 bits so that no script
// value can wrap them.
BUILTIN(F_ScreenSavePart) {
    const char* name = ZQGetString(args, 0);
    int64_t x = I(args, 1), y = I(args, 2), w = I(args, 3), h = I(args, 4);
    const int64_t W = wind_regionwidth, H = wind_regionheight;
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (x + w > W) w = W - x;
    if (y + h > H) h = H - y;
    if (w <= 0 || h <= 0) return;
    SaveScreenRect(name, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
}

// The room position through the view being drawn, read as 0xAABBGGRR.
uint32_t ScreenPixel(const RValue* args) {
    int wx = 0, wy = 0;
    GR_Window_View_Convert_World(Current_View, ZQGetFloat(args, 0), ZQGetFloat(args, 1), wx, wy);
    return GR_D3D_GetPixel(wx, wy);
}
BUILTIN(F_DrawGetPixel) {
    Real(result, ScreenPixel(args) & 0xFFFFFFu);
}
BUILTIN(F_DrawGetPixelExt) {
    Real(result, ScreenPixel(args));
}

// ---------------------------------------------------------------------------
// [SECTION] handler table

const DrawingHandlerRow kDisplay[] = {
    {"F_DisplayGetWidth", F_DisplayGetWidth},
    {"F_DisplayGetHeight", F_DisplayGetHeight},
    {"F_DisplayGetColordepth", F_DisplayGetColordepth},
    {"F_DisplayGetFrequency", F_DisplayGetFrequency},
    {"F_DisplayGetOrientation", F_DisplayGetOrientation},
    {"F_DisplaySetSize", F_DisplaySetSize},
    {"F_DisplaySetColordepth", F_DisplaySetColordepth},
    {"F_DisplaySetFrequency", F_DisplaySetFrequency},
    {"F_DisplaySetAll", F_DisplaySetAll},
    {"F_DisplayTestAll", F_DisplayTestAll},
    {"F_DisplayReset", F_DisplayReset},
    {"F_DisplayMouseGetX", F_DisplayMouseGetX},
    {"F_DisplayMouseGetY", F_DisplayMouseGetY},
    {"F_DisplayMouseSet", F_DisplayMouseSet},
    {"F_DrawEnableDrawEvent", F_DrawEnableDrawEvent},
    {"F_DrawGetWindowsVertexBufferMethod", F_DrawGetWindowsVertexBufferMethod},
    {"F_DrawGetWindowsAlternateSync", F_DrawGetWindowsAlternateSync},
    {"F_DrawSetWindowsVertexBufferMethod", F_DrawSetWindowsVertexBufferMethod},
    {"F_DrawSetWindowsAlternateSync", F_DrawSetWindowsAlternateSync},
    {"F_DisplaySetUiVisibility", F_DisplaySetUiVisibility},
    {"F_DisplaySetTimingMethod", F_DisplaySetTimingMethod},
    {"F_DisplayGetTimingMethod", F_DisplayGetTimingMethod},
    {"F_DisplaySetSleepMargin", F_DisplaySetSleepMargin},
    {"F_DisplayGetSleepMargin", F_DisplayGetSleepMargin},
    {"F_WindowSetVisible", F_WindowSetVisible},
    {"F_WindowGetVisible", F_WindowGetVisible},
    {"F_WindowSetFullscreen", F_WindowSetFullscreen},
    {"F_WindowGetFullscreen", F_WindowGetFullscreen},
    {"F_WindowSetShowborder", F_WindowSetShowborder},
    {"F_WindowGetShowborder", F_WindowGetShowborder},
    {"F_WindowSetShowicons", F_WindowSetShowicons},
    {"F_WindowGetShowicons", F_WindowGetShowicons},
    {"F_WindowSetStayontop", F_WindowSetStayontop},
    {"F_WindowGetStayontop", F_WindowGetStayontop},
    {"F_WindowSetSizeable", F_WindowSetSizeable},
    {"F_WindowGetSizeable", F_WindowGetSizeable},
    {"F_WindowSetCaption", F_WindowSetCaption},
    {"F_WindowGetCaption", F_WindowGetCaption},
    {"F_WindowSetCursor", F_WindowSetCursor},
    {"F_WindowGetCursor", F_WindowGetCursor},
    {"F_WindowSetColor", F_WindowSetColor},
    {"F_WindowGetColor", F_WindowGetColor},
    {"F_WindowSetMinWidth", F_WindowSetMinWidth},
    {"F_WindowSetMaxWidth", F_WindowSetMaxWidth},
    {"F_WindowSetMinHeight", F_WindowSetMinHeight},
    {"F_WindowSetMaxHeight", F_WindowSetMaxHeight},
    {"F_WindowSetPosition", F_WindowSetPosition},
    {"F_WindowSetSize", F_WindowSetSize},
    {"F_WindowSetRectangle", F_WindowSetRectangle},
    {"F_WindowCenter", F_WindowCenter},
    {"F_WindowDefault", F_WindowDefault},
    {"F_WindowGetX", F_WindowGetX},
    {"F_WindowGetY", F_WindowGetY},
    {"F_WindowGetWidth", F_WindowGetWidth},
    {"F_WindowGetHeight", F_WindowGetHeight},
    {"F_DisplayGetVisibleRects", F_DisplayGetVisibleRects},
    {"F_WindowMouseGetX", F_WindowMouseGetX},
    {"F_WindowMouseGetY", F_WindowMouseGetY},
    {"F_WindowMouseSet", F_WindowMouseSet},
    {"F_WindowViewMouseGetX", F_WindowViewMouseGetX},
    {"F_WindowViewMouseGetY", F_WindowViewMouseGetY},
    {"F_WindowViewMouseSet", F_WindowViewMouseSet},
    {"F_WindowViewsMouseGetX", F_WindowViewsMouseGetX},
    {"F_WindowViewsMouseGetY", F_WindowViewsMouseGetY},
    {"F_WindowViewsMouseSet", F_WindowViewsMouseSet},
    {"F_ScreenSave", F_ScreenSave},
    {"F_ScreenSavePart", F_ScreenSavePart},
    {"F_DrawGetPixel", F_DrawGetPixel},
    {"F_DrawGetPixelExt", F_DrawGetPixelExt},
};

} // namespace

void Platform_InstallDisplayBuiltinHooks() {
    g_displayBuiltinHooks.handlers = [] { return std::span<const DrawingHandlerRow>(kDisplay); };
}
