// The debugger link's hooks (core/debugger_hooks.h).
#include "core/debugger_hooks.h"

DebuggerHooks g_debuggerHooks;
