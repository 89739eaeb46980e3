// The GUI layer's size, the pointer devices read per device (in room
// coordinates, window pixels or GUI units), the application surface's
// switch and rectangle, and the release-mode switch of the debug checks.
#include <cmath>

#include "core/settings/run_globals.h"
#include "core/values/arguments.h"
#include "engine/startup.h"
#include "frame/gui_view.h"
#include "frame/room_draw.h"
#include "frame/window_views.h"
#include "library/interaction_builtins.h"
#include "platform/platform_builtins.h"
#include "platform/platform_services.h"
#include "render/window_hooks.h"
#include "room/room_table.h"
#include "world/input/input_state.h"
#include "world/input/pointer_hooks.h"

namespace {

// A maximised GUI's offsets read as none until set.
constexpr float kGUINoOffset = 2147483648.0f;

bool KnownDevice(int device) {
    return device >= 0 && device < kIOMouseDevices;
}

void ResetGUISettings() {
    g_GUI_Xoffset = kGUINoOffset;
    g_GUI_Yoffset = kGUINoOffset;
    g_GUI_X_Scale = 1;
    g_GUI_Y_Scale = 1;
}

} // namespace

int GetBrowserWidthM() {
    return GR_Window_Get_Width();
}
int GetBrowserHeightM() {
    return GR_Window_Get_Height();
}

void ConvertRawToGUI(float x, float y, float* gx, float* gy) {
    const float* m = g_ScreenToGUITransform.m;
    *gx = x * m[0] + y * m[4] + m[12];
    *gy = x * m[1] + y * m[5] + m[13];
}

int GetRawMouseX(int device) {
    return KnownDevice(device) ? g_MousePosX[device] : 0;
}
int GetRawMouseY(int device) {
    return KnownDevice(device) ? g_MousePosY[device] : 0;
}

BUILTIN(F_Tarvo_SetGUISize) {
    g_GUI_Width = ZQGetInt32(args, 0);
    g_GUI_Height = ZQGetInt32(args, 1);
    g_GUI_Maximise = false;
    ResetGUISettings();
    if (g_InGUI_Zone) Calc_GUI_Scale();
    ZQSetResultReal(result, 0);
}

// Each argument given sets the next of x scale, y scale, x offset, y offset.
BUILTIN(F_Tarvo_SetGUIMaximise) {
    g_GUI_Maximise = true;
    g_GUI_Width = -1;
    g_GUI_Height = -1;
    ResetGUISettings();
    if (argc > 0) g_GUI_X_Scale = ZQGetFloat(args, 0);
    if (argc > 1) g_GUI_Y_Scale = ZQGetFloat(args, 1);
    if (argc > 2) g_GUI_Xoffset = ZQGetFloat(args, 2);
    if (argc > 3) g_GUI_Yoffset = ZQGetFloat(args, 3);
    if (g_InGUI_Zone) Calc_GUI_Scale();
}

BUILTIN(F_Tarvo_GetGUIWidth) {
    ZQSetResultReal(result, g_GUI_Width < 0 ? GetBrowserWidthM() : g_GUI_Width);
}
BUILTIN(F_Tarvo_GetGUIHeight) {
    ZQSetResultReal(result, g_GUI_Height < 0 ? GetBrowserHeightM() : g_GUI_Height);
}

BUILTIN(F_Tarvo_MouseCheckButton) {
    F_CheckMouseButton_Common(result, self, other, ZQGetInt32(args, 1), ZQGetInt32(args, 0));
}
BUILTIN(F_Tarvo_MouseCheckButtonPressed) {
    F_CheckMouseButtonPressed_Common(result, self, other, ZQGetInt32(args, 1), ZQGetInt32(args, 0));
}
BUILTIN(F_Tarvo_MouseCheckButtonReleased) {
    F_CheckMouseButtonReleased_Common(result, self, other, ZQGetInt32(args, 1), ZQGetInt32(args, 0));
}

BUILTIN(F_Tarvo_MouseX) {
    ZQSetResultReal(result, GR_Window_Views_Mouse_Get_X(ZQGetInt32(args, 0)));
}
BUILTIN(F_Tarvo_MouseY) {
    ZQSetResultReal(result, GR_Window_Views_Mouse_Get_Y(ZQGetInt32(args, 0)));
}
BUILTIN(F_Tarvo_MouseXRaw) {
    ZQSetResultReal(result, GetRawMouseX(ZQGetInt32(args, 0)));
}
BUILTIN(F_Tarvo_MouseYRaw) {
    ZQSetResultReal(result, GetRawMouseY(ZQGetInt32(args, 0)));
}

// Another device leaves the result as the call gate prepared it.
BUILTIN(F_MouseXToGUI) {
    const int device = ZQGetInt32(args, 0);
    if (!KnownDevice(device)) return;
    float gx, gy;
    ConvertRawToGUI(static_cast<float>(g_MousePosX[device]), static_cast<float>(g_MousePosY[device]), &gx,
                    &gy);
    ZQSetResultReal(result, std::floor(gx));
}
BUILTIN(F_MouseYToGUI) {
    const int device = ZQGetInt32(args, 0);
    if (!KnownDevice(device)) return;
    float gx, gy;
    ConvertRawToGUI(static_cast<float>(g_MousePosX[device]), static_cast<float>(g_MousePosY[device]), &gx,
                    &gy);
    ZQSetResultReal(result, std::floor(gy));
}

// The size in use is remembered before the switch, so switching back on
// restores it.
BUILTIN(F_AppSurfaceEnable) {
    if (g_AppSurfaceEnabled) {
        g_OldApplicationWidth = g_ApplicationWidth;
        g_OldApplicationHeight = g_ApplicationHeight;
    }
    g_AppSurfaceEnabled = ZQGetReal(args, 0) > 0.5;
}
BUILTIN(F_AppSurfaceIsEnabled) {
    ZQSetResultReal(result, g_AppSurfaceEnabled ? 1 : 0);
}

BUILTIN(F_ApplicationGetPos) {
    int edges[4] = {};
    Get_FullScreenOffset(edges[0], edges[1], edges[2], edges[3]);
    result.pRefArray = ARRAY_RefAlloc(&result);
    result.flags = 0;
    result.kind = result.pRefArray != nullptr ? VALUE_ARRAY : VALUE_UNDEFINED;
    if (result.pRefArray == nullptr) return;
    // From the last element down, so the row grows once.
    for (int i = 3; i >= 0; --i) {
        RValue element = RValue_Real(edges[i]);
        SET_RValue_Array(&result, &element, i);
    }
}

// At least 0.5 switches the debug checks off.
BUILTIN(F_VTLReleaseMode) {
    SetDebugMode(!(ZQGetReal(args, 0) >= 0.5));
}
