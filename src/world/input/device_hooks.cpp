// The device hooks (world/input/device_hooks.h), empty until their owner fills them.
#include "world/input/device_hooks.h"

InputDeviceHooks g_inputDeviceHooks;
