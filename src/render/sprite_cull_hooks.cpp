// The sprite cull hooks (render/sprite_cull_hooks.h), empty until their owner fills them.
#include "render/sprite_cull_hooks.h"

SpriteCullHooks g_spriteCullHooks;
