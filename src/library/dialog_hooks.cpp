// The dialog hooks (library/dialog_hooks.h), empty until the platform fills them.
#include "library/dialog_hooks.h"

DialogHooks g_dialogHooks;
