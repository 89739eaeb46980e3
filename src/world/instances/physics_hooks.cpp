// The physics hooks (world/instances/physics_hooks.h), empty until their owner fills them.
#include "world/instances/physics_hooks.h"

PhysicsHooks g_physicsHooks;
