// The instance object hooks (model/instances/instance_object_hooks.h), empty until their owner fills them.
#include "model/instances/instance_object_hooks.h"

InstanceObjectHooks g_instanceObjectHooks;
