// The start-up load hooks (model/datafile/startup_load_hooks.h), empty until the owner fills them.
#include "model/datafile/startup_load_hooks.h"

StartupLoadHooks g_startupLoadHooks;
