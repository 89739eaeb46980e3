// The physics hooks (model/instances/physics_hooks.h), empty until their owner fills them.
#include "model/instances/physics_hooks.h"

PhysicsHooks g_physicsHooks;
