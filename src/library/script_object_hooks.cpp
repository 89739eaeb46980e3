// The script object hooks (library/script_object_hooks.h), empty until their owner fills them.
#include "library/script_object_hooks.h"

ScriptObjectHooks g_scriptObjectHooks;
