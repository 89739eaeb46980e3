// The instance life hooks (room/instance_life_hooks.h), empty until their owner fills them.
#include "room/instance_life_hooks.h"

InstanceLifeHooks g_instanceLifeHooks;
