// The instance object hooks (world/instances/instance_object_hooks.h), empty until their owner fills them.
#include "world/instances/instance_object_hooks.h"

InstanceObjectHooks g_instanceObjectHooks;
