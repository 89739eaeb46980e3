// The physics variable hooks (world/lifecycle/physics_variable_hooks.h), empty until their owner fills them.
#include "world/lifecycle/physics_variable_hooks.h"

PhysicsVariableHooks g_physicsVariableHooks;
