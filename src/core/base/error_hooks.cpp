// The ErrorHooks table (core/base/error_hooks.h), empty until its owner fills it.
#include "core/base/error_hooks.h"

ErrorHooks g_ErrorHooks;
