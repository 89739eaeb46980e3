// The display hooks (core/registries/display_hooks.h), empty until their owner fills them.
#include "core/registries/display_hooks.h"

DisplayHooks g_displayHooks;
