// The path hooks (world/collision/path_hooks.h), empty until their owner fills them.
#include "world/collision/path_hooks.h"

PathHooks g_pathHooks;
