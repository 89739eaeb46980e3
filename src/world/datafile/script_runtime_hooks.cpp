// The script runtime hooks (world/datafile/script_runtime_hooks.h), empty until the owner fills them.
#include "world/datafile/script_runtime_hooks.h"

ScriptRuntimeHooks g_scriptRuntimeHooks;
