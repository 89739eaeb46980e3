// The ProfileHooks table (core/base/profile_hooks.h), empty until its owner fills it.
#include "core/base/profile_hooks.h"

ProfileHooks g_ProfileHooks;
