// The overlay hooks (render/overlay_hooks.h), empty until their owner fills them.
#include "render/overlay_hooks.h"

OverlayHooks g_overlayHooks;
