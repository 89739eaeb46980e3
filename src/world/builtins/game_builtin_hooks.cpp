// The motion-planning hook (world/builtins/game_builtin_hooks.h), empty until the owner fills it.
#include "world/builtins/game_builtin_hooks.h"

MotionPlanningHooks g_motionPlanningHooks;
