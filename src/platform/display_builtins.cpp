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
// [SECTION] rows, in the order of their ids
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
// [SECTION] rows, in the order of their ids

const BuiltinRow kDisplay[] = {
    {"display_get_width", 0, F_DisplayGetWidth, true},
    {"display_get_height", 0, F_DisplayGetHeight, true},
    {"display_get_colordepth", 0, F_DisplayGetColordepth, true},
    {"display_get_frequency", 0, F_DisplayGetFrequency, true},
    {"display_get_orientation", 0, F_DisplayGetOrientation, true},
    {"display_set_size", 2, F_DisplaySetSize, true},
    {"display_set_colordepth", 1, F_DisplaySetColordepth, true},
    {"display_set_frequency", 1, F_DisplaySetFrequency, true},
    {"display_set_all", 4, F_DisplaySetAll, true},
    {"display_test_all", 4, F_DisplayTestAll, true},
    {"display_reset", 2, F_DisplayReset, true},
    {"display_mouse_get_x", 0, F_DisplayMouseGetX, true},
    {"display_mouse_get_y", 0, F_DisplayMouseGetY, true},
    {"display_mouse_set", 2, F_DisplayMouseSet, true},
    {"draw_enable_drawevent", 1, F_DrawEnableDrawEvent, true},
    {"display_get_windows_vertex_buffer_method", 0, F_DrawGetWindowsVertexBufferMethod, true},
    {"display_get_windows_alternate_sync", 0, F_DrawGetWindowsAlternateSync, true},
    {"display_set_windows_vertex_buffer_method", 1, F_DrawSetWindowsVertexBufferMethod, true},
    {"display_set_windows_alternate_sync", 1, F_DrawSetWindowsAlternateSync, true},
    {"display_set_ui_visibility", 1, F_DisplaySetUiVisibility, true},
    {"display_set_timing_method", 1, F_DisplaySetTimingMethod, true},
    {"display_get_timing_method", 0, F_DisplayGetTimingMethod, true},
    {"display_set_sleep_margin", 1, F_DisplaySetSleepMargin, true},
    {"display_get_sleep_margin", 0, F_DisplayGetSleepMargin, true},
    {"window_set_visible", 1, F_WindowSetVisible, true},
    {"window_get_visible", 0, F_WindowGetVisible, true},
    {"window_set_fullscreen", 1, F_WindowSetFullscreen, true},
    {"window_get_fullscreen", 0, F_WindowGetFullscreen, true},
    {"window_set_showborder", 1, F_WindowSetShowborder, true},
    {"window_get_showborder", 0, F_WindowGetShowborder, true},
    {"window_set_showicons", 1, F_WindowSetShowicons, true},
    {"window_get_showicons", 0, F_WindowGetShowicons, true},
    {"window_set_stayontop", 1, F_WindowSetStayontop, true},
    {"window_get_stayontop", 0, F_WindowGetStayontop, true},
    {"window_set_sizeable", 1, F_WindowSetSizeable, true},
    {"window_get_sizeable", 0, F_WindowGetSizeable, true},
    {"window_set_caption", 1, F_WindowSetCaption, true},
    {"window_get_caption", 0, F_WindowGetCaption, true},
    {"window_set_cursor", 1, F_WindowSetCursor, true},
    {"window_get_cursor", 0, F_WindowGetCursor, true},
    {"window_set_color", 1, F_WindowSetColor, true},
    {"window_set_colour", 1, F_WindowSetColor, true},
    {"window_get_color", 0, F_WindowGetColor, true},
    {"window_get_colour", 0, F_WindowGetColor, true},
    {"window_set_min_width", 1, F_WindowSetMinWidth, true},
    {"window_set_max_width", 1, F_WindowSetMaxWidth, true},
    {"window_set_min_height", 1, F_WindowSetMinHeight, true},
    {"window_set_max_height", 1, F_WindowSetMaxHeight, true},
    {"window_set_position", 2, F_WindowSetPosition, true},
    {"window_set_size", 2, F_WindowSetSize, true},
    {"window_set_rectangle", 4, F_WindowSetRectangle, true},
    {"window_center", 0, F_WindowCenter, true},
    {"window_default", 0, F_WindowDefault, true},
    {"window_get_x", 0, F_WindowGetX, true},
    {"window_get_y", 0, F_WindowGetY, true},
    {"window_get_width", 0, F_WindowGetWidth, true},
    {"window_get_height", 0, F_WindowGetHeight, true},
    {"window_get_visible_rects", 4, F_DisplayGetVisibleRects, true},
    {"window_mouse_get_x", 0, F_WindowMouseGetX, true},
    {"window_mouse_get_y", 0, F_WindowMouseGetY, true},
    {"window_mouse_set", 2, F_WindowMouseSet, true},
    {"window_view_mouse_get_x", 1, F_WindowViewMouseGetX, true},
    {"window_view_mouse_get_y", 1, F_WindowViewMouseGetY, true},
    {"window_view_mouse_set", 3, F_WindowViewMouseSet, true},
    {"window_views_mouse_get_x", 0, F_WindowViewsMouseGetX, true},
    {"window_views_mouse_get_y", 0, F_WindowViewsMouseGetY, true},
    {"window_views_mouse_set", 2, F_WindowViewsMouseSet, true},
    {"screen_save", 1, F_ScreenSave, true},
    {"screen_save_part", 5, F_ScreenSavePart, true},
    {"draw_getpixel", 2, F_DrawGetPixel, true},
    {"draw_getpixel_ext", 2, F_DrawGetPixelExt, true},
};

} // namespace

void Platform_InstallDisplayBuiltinHooks() {
    g_displayBuiltinHooks.handlers = [] { return std::span<const BuiltinRow>(kDisplay); };
}
