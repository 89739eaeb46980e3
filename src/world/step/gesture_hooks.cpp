// The gesture hooks (world/step/gesture_hooks.h), empty until their owner fills them.
#include "world/step/gesture_hooks.h"

GestureHooks g_gestureHooks;
