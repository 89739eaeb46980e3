// The debug hooks (vm/debug_hooks.h), empty until their owner fills them.
#include "vm/debug_hooks.h"

VMDebugHooks g_VMDebugHooks;
