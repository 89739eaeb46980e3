// The background hooks (room/background_hooks.h), empty until their owner fills them.
#include "room/background_hooks.h"

BackgroundHooks g_backgroundHooks;
