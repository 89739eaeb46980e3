// The display and window built-ins (display_builtins.cpp).
#pragma once

// Fills the drawing registration's display built-in hooks
// (library/display_builtin_hooks.h) with this file's handlers.
void Platform_InstallDisplayBuiltinHooks();

// window_set_caption's fast path for compiled scripts.
void ZQVTL_window_set_caption(const char* caption);
