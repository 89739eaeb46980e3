// The ObjectHooks table (core/values/object_hooks.h), empty until its owner fills it.
#include "core/values/object_hooks.h"

ObjectHooks g_ObjectHooks;
