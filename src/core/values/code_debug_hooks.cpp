// The CodeDebugHooks table (core/values/code_debug_hooks.h), empty until its owner fills it.
#include "core/values/code_debug_hooks.h"

CodeDebugHooks g_codeDebugHooks;
