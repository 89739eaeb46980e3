// The resource name hooks (core/registries/resource_name_hooks.h), empty until their owner fills them.
#include "core/registries/resource_name_hooks.h"

ResourceNameHooks g_resourceNameHooks;
