// The CodeHooks table (core/values/code_hooks.h), empty until its owner fills it.
#include "core/values/code_hooks.h"

CodeHooks g_CodeHooks;
