// The compiled code's hook (core/values/compiled_code_hooks.h), empty until a
// compiled game fills it.
#include "core/values/compiled_code_hooks.h"

CompiledCodeHooks g_compiledCodeHooks;
