// The debugger link's hooks (core/base/debugger_hooks.h).
#include "core/base/debugger_hooks.h"

DebuggerHooks g_debuggerHooks;
