// What the script object runtime offers the platform's registrar: the
// built-ins compiled code calls by reserved names ("@@new@@", "@@throw@@",
// ...) and the fatal error of "$ERROR". Scripts call them as hooks into the
// runtime; they are built-ins, not a hook table.
#pragma once

#include "core/registries/function_table.h"

// Registers the hooks' rows, in their fixed order, each with flag 1; the
// platform's registrar runs it last, whether or not a game uses the runtime.
void InitJavaScriptFunctions();

// The hooks of try, catch, finally and throw (exceptions.cpp) and "$ERROR"'s
// fatal error; "@@script_ref@@" is vm/objects/function_objects.h's.
BUILTIN(F_JSTryHook);
BUILTIN(F_JSTryUnHook);
BUILTIN(F_JSThrow);
BUILTIN(F_JSFinishCatch);
BUILTIN(F_JSFinishFinally);
BUILTIN(F_JSError);
