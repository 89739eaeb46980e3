// The options' hook (world/datafile/option_hooks.h), empty until the owner fills them.
#include "world/datafile/option_hooks.h"

OptionHooks g_optionHooks;
