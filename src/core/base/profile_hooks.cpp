// The ProfileHooks table (core/base/profile_hooks.h), empty until its owners fill it.
#include "core/base/profile_hooks.h"

ProfileHooks g_ProfileHooks;
