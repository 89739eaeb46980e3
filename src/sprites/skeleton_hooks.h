// What the sprite module asks of skeletal animation (src/skeleton): sprites
// made from skeleton files added at run time, and the instance being drawn,
// which skeletal sprites read their animation state from. The skeleton module
// fills these at start-up once it is built; until then they stay unset and
// each answers as a game without skeletons.
#pragma once

class CInstance;
class CSprite;

struct SkeletonHooks {
    // Reads the skeleton file at `path` (its JSON text, and the atlas
    // "<folder><name>.atlas" beside it) for `sprite`; true when a skeleton,
    // its JSON reader and its atlas were all made and the skeleton module now
    // holds them for the sprite. False otherwise, having kept nothing: the
    // caller then reads the file as an image.
    bool (*loadFile)(CSprite* sprite, const char* path) = nullptr;
    // Sets the instance drawn now; null once its drawing is over.
    void (*setDrawInstance)(CInstance* instance) = nullptr;
};
extern SkeletonHooks g_skeletonHooks; // defined in sprites/skeleton_hooks.cpp

// Unset, no skeleton is ever made: the file is read as an image, as one
// holding no skeleton would be.
inline bool SkeletonSprite_LoadFile(CSprite* sprite, const char* path) {
    return g_skeletonHooks.loadFile ? g_skeletonHooks.loadFile(sprite, path) : false;
}

inline void SkeletonSprite_SetDrawInstance(CInstance* instance) {
    if (g_skeletonHooks.setDrawInstance) g_skeletonHooks.setDrawInstance(instance);
}
