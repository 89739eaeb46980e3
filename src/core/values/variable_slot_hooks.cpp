// The VariableSlotHooks table (core/values/variable_slot_hooks.h), empty until its owner fills it.
#include "core/values/variable_slot_hooks.h"

VariableSlotHooks g_variableSlotHooks;
