// The window hook table (render/window_hooks.h), empty until the platform
// fills it, and the drawing region and window limits the renderer, the frame
// and the platform share.
#include "render/window_hooks.h"

WindowHooks g_windowHooks;

int32_t wind_regionwidth = 0;
int32_t wind_regionheight = 0;
int32_t g_WindowMinWidth = 0;
int32_t g_WindowMaxWidth = 0;
int32_t g_WindowMinHeight = 0;
int32_t g_WindowMaxHeight = 0;
