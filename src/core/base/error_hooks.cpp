// The ErrorHooks table (core/base/error_hooks.h), empty until its owners fill it.
#include "core/base/error_hooks.h"

ErrorHooks g_ErrorHooks;
