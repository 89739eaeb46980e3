// The sprite table hooks (model/assets/sprite_table_hooks.h), empty until their owner fills them.
#include "model/assets/sprite_table_hooks.h"

SpriteTableHooks g_spriteTableHooks;
