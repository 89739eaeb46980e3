// The platform hooks (engine/platform_hooks.h), empty until their owner fills them.
#include "engine/platform_hooks.h"

PlatformHooks g_platformHooks;
