// The shell's hooks (render/shell_hooks.h), empty until the platform shell
// fills them.
#include "render/shell_hooks.h"

ShellHooks g_shellHooks;
