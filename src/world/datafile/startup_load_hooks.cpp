// The start-up load hooks (world/datafile/startup_load_hooks.h), empty until the owner fills them.
#include "world/datafile/startup_load_hooks.h"

StartupLoadHooks g_startupLoadHooks;
