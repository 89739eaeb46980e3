// The CodeHooks table (core/values/code_hooks.h), empty until its owners fill it.
#include "core/values/code_hooks.h"

CodeHooks g_CodeHooks;
