// What the input's consumers (the mouse_x and mouse_y variables, the step's
// mouse events) ask of the renderer's views: pointer `device` (0 to 9) in room
// coordinates through the views while a room runs, else in window pixels.
// The renderer fills these at start-up (Render_InstallPointerHooks); unset,
// the pointer reads (0, 0), as in a game with no views to map it through.
#pragma once

struct PointerHooks {
    int (*roomX)(int device) = nullptr;
    int (*roomY)(int device) = nullptr;
};
extern PointerHooks g_pointerHooks; // world/input/input_variables.cpp

inline int Input_RoomMouseX(int device) {
    return g_pointerHooks.roomX ? g_pointerHooks.roomX(device) : 0;
}
inline int Input_RoomMouseY(int device) {
    return g_pointerHooks.roomY ? g_pointerHooks.roomY(device) : 0;
}
