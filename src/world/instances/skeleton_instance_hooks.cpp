// The skeleton instance hooks (world/instances/skeleton_instance_hooks.h), empty until their owner fills
// them.
#include "world/instances/skeleton_instance_hooks.h"

InstanceSkeletonHooks g_instanceSkeletonHooks;
