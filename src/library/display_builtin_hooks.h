// What the drawing registration asks of the platform: the handlers of the
// display and window built-ins (display_*, window_*, screen_save, draw_getpixel),
// which live with the window state they use. Their rows stay in the drawing
// order (drawing_registration.cpp), so their ids do not move. The platform
// fills this at start-up (Platform_InstallDisplayBuiltinHooks); unset, as in
// a program without the platform, those rows get a handler that leaves the
// result undefined.
#pragma once

#include <span>

#include "library/drawing_builtins.h"

struct DisplayBuiltinHooks {
    std::span<const DrawingHandlerRow> (*handlers)() = nullptr;
};
extern DisplayBuiltinHooks g_displayBuiltinHooks;

inline std::span<const DrawingHandlerRow> DisplayBuiltins() {
    return g_displayBuiltinHooks.handlers ? g_displayBuiltinHooks.handlers()
                                          : std::span<const DrawingHandlerRow>{};
}
