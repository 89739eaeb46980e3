// The pointer hook table (world/input/pointer_hooks.h), empty until the
// frame fills it.
#include "world/input/pointer_hooks.h"

PointerHooks g_pointerHooks;
