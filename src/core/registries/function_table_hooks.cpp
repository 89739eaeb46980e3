// The FunctionTableHooks table (core/registries/function_table_hooks.h), empty until its owner fills it.
#include "core/registries/function_table_hooks.h"

FunctionTableHooks g_FunctionTableHooks;
