// The script runtime hooks (model/datafile/script_runtime_hooks.h), empty until the owner fills them.
#include "model/datafile/script_runtime_hooks.h"

ScriptRuntimeHooks g_scriptRuntimeHooks;
