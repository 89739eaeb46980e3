// The script object hooks (core/values/script_object_hooks.h), empty until their owner fills them.
#include "core/values/script_object_hooks.h"

ScriptObjectHooks g_scriptObjectHooks;
