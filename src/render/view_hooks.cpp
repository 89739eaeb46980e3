// The view hooks (render/view_hooks.h), empty until their owner fills them.
#include "render/view_hooks.h"

ViewHooks g_viewHooks;
