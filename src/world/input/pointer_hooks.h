// What the input state asks of the frame's views: where the pointer is in the
// room. The frame fills this at start-up (Frame_InstallPointerHooks); unset,
// there are no views to convert through and the pointer's window position
// stands, as while no room runs.
#pragma once

#include "world/input/input_state.h"

struct PointerHooks {
    // Pointer `device` (0 to 9) in room coordinates through the views while a
    // room runs, else in window pixels; 0, 0 for another device.
    void (*roomPosition)(int& x, int& y, int device) = nullptr;
};
extern PointerHooks g_pointerHooks;

inline void Pointer_RoomPosition(int& x, int& y, int device) {
    if (g_pointerHooks.roomPosition) {
        g_pointerHooks.roomPosition(x, y, device);
        return;
    }
    const bool known = device >= 0 && device < kIOMouseDevices;
    x = known ? g_MousePosX[device] : 0;
    y = known ? g_MousePosY[device] : 0;
}

// Pointer `device` (0 to 9) in room coordinates through the views while a
// room runs, else in window pixels; 0 for another device.
inline int GR_Window_Views_Mouse_Get_X(int device) {
    int x = 0, y = 0;
    Pointer_RoomPosition(x, y, device);
    return x;
}
inline int GR_Window_Views_Mouse_Get_Y(int device) {
    int x = 0, y = 0;
    Pointer_RoomPosition(x, y, device);
    return y;
}
