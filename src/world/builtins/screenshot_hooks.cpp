// The screenshot hook (world/builtins/screenshot_hooks.h), empty until the owner fills it.
#include "world/builtins/screenshot_hooks.h"

ScreenshotHooks g_screenshotHooks;
