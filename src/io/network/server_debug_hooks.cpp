// The ServerDebugHooks table (io/network/server_debug_hooks.h), empty until its owners fill it.
#include "io/network/server_debug_hooks.h"

ServerDebugHooks g_serverDebugHooks;
