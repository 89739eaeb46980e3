// The options' hook (model/datafile/option_hooks.h), empty until the owner fills them.
#include "model/datafile/option_hooks.h"

OptionHooks g_optionHooks;
