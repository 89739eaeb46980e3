// The skeleton instance hooks (model/instances/skeleton_instance_hooks.h), empty until their owner fills
// them.
#include "model/instances/skeleton_instance_hooks.h"

InstanceSkeletonHooks g_instanceSkeletonHooks;
