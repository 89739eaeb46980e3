// What the renderer asks of the sprite code: its cull-skip flag
// (CSprite::ms_ignoreCull), which the orthographic projection sets, the
// perspective ones clear, and the surface target stack saves and restores.
// The sprite module fills the table at start-up (Sprites_InstallCullHooks);
// unset, the flag reads false and setting it does nothing, as in a game
// without sprites.
#pragma once

struct SpriteCullHooks {
    bool (*getIgnoreCull)() = nullptr;
    void (*setIgnoreCull)(bool on) = nullptr;
};
extern SpriteCullHooks g_spriteCullHooks;

inline bool Sprite_GetIgnoreCull() {
    return g_spriteCullHooks.getIgnoreCull ? g_spriteCullHooks.getIgnoreCull() : false;
}
inline void Sprite_SetIgnoreCull(bool on) {
    if (g_spriteCullHooks.setIgnoreCull) g_spriteCullHooks.setIgnoreCull(on);
}
