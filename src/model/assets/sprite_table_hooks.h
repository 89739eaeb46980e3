// What the world asks of the sprite table. The table (and every sprite's
// textures) belongs to the sprite module, which fills this at start-up
// (Sprites_InstallSpriteTableHooks); unset, no index names a sprite, as in
// a game without sprites.
#pragma once

class CSprite;

struct SpriteTableHooks {
    // The sprite record at `index`, or null when the index names none.
    CSprite* (*data)(int index) = nullptr;
};
extern SpriteTableHooks g_spriteTableHooks;

// The sprite record, or null.
inline CSprite* Sprite_Data(int index) {
    return g_spriteTableHooks.data != nullptr ? g_spriteTableHooks.data(index) : nullptr;
}
// True when the index is within the sprite table and names a sprite.
inline bool Sprite_Exists(int index) {
    return Sprite_Data(index) != nullptr;
}
