// The error window's hook (core/base/error_window_hooks.h), empty until the
// platform fills it.
#include "core/base/error_window_hooks.h"

ErrorWindowHooks g_errorWindowHooks;
