// The ServerDebugHooks table (io/network/server_debug_hooks.h), empty until its owner fills it.
#include "io/network/server_debug_hooks.h"

ServerDebugHooks g_serverDebugHooks;
