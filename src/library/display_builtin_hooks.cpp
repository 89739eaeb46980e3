// The display builtin hooks (library/display_builtin_hooks.h), empty until their owner fills them.
#include "library/display_builtin_hooks.h"

DisplayBuiltinHooks g_displayBuiltinHooks;
