// The VariableHooks table (core/values/variable_hooks.h), empty until its owner fills it.
#include "core/values/variable_hooks.h"

VariableHooks g_VariableHooks;
