// The table of what the sprite module asks of skeletal animation.
#include "sprites/skeleton_hooks.h"

SkeletonHooks g_skeletonHooks;
