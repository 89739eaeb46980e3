// The sprite table hooks (world/assets/sprite_table_hooks.h), empty until their owner fills them.
#include "world/assets/sprite_table_hooks.h"

SpriteTableHooks g_spriteTableHooks;
