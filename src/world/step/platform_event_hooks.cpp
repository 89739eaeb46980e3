// The platform event hooks (world/step/platform_event_hooks.h), empty until their owner fills them.
#include "world/step/platform_event_hooks.h"

PlatformEventHooks g_platformEventHooks;
