// What the drawing registration asks of the platform: the rows of the
// display and window built-ins (display_*, window_*, screen_save, draw_getpixel),
// which live with the window state they use. They are the first run of the
// drawing order (drawing_registration.cpp), so their ids do not move. The
// platform fills this at start-up (Platform_InstallDisplayBuiltinHooks);
// unset, as in a program without the platform, there are no rows, and the
// drawing registration adds nothing rather than move every id.
#pragma once

#include <span>

#include "library/drawing_builtins.h"

struct DisplayBuiltinHooks {
    std::span<const BuiltinRow> (*handlers)() = nullptr;
};
extern DisplayBuiltinHooks g_displayBuiltinHooks;

inline std::span<const BuiltinRow> DisplayBuiltins() {
    return g_displayBuiltinHooks.handlers ? g_displayBuiltinHooks.handlers() : std::span<const BuiltinRow>{};
}
