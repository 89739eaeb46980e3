// What the sprite module asks of skeletal animation (src/skeleton): sprites
// made from skeleton files added at run time, and the instance being drawn,
// which skeletal sprites read their animation state from. The skeleton module
// fills these at start-up once it is built; until then they stay unset and
// each answers as a game without skeletons.
#pragma once

#include <cstdint>

class CInstance;
class CSprite;

struct SkeletonHooks {
    // Reads the skeleton file at `path` (its JSON text, and the atlas
    // "<folder><name>.atlas" beside it) for `sprite`; true when a skeleton,
    // its JSON reader and its atlas were all made and the skeleton module now
    // holds them for the sprite. False otherwise, having kept nothing: the
    // caller then reads the file as an image.
    bool (*loadFile)(CSprite* sprite, const char* path) = nullptr;
    // Makes the skeleton of a sprite record for `sprite` from its payload:
    // `data` is the JSON section, followed by the atlas and PNG sections of
    // the given lengths (all inside the record); width and height are the
    // record's page size.
    void (*loadRecord)(CSprite* sprite, const uint8_t* data, uint32_t json, uint32_t atlas, uint32_t texture,
                       uint32_t width, uint32_t height) = nullptr;
    // Frees the sprite's skeleton, if it has one.
    void (*freeSprite)(CSprite* sprite) = nullptr;
    // Draws a skeleton sprite (the drawn instance's own skeleton when it has
    // one); colour 0xBBGGRR.
    void (*draw)(const CSprite* sprite, int frame, float x, float y, float xscale, float yscale, float angle,
                 uint32_t colour, float alpha) = nullptr;
    // Sets the instance drawn now; null once its drawing is over.
    void (*setDrawInstance)(CInstance* instance) = nullptr;
};
extern SkeletonHooks g_skeletonHooks;

// Unset, no skeleton is ever made: the file is read as an image, as one
// holding no skeleton would be.
inline bool SkeletonSprite_LoadFile(CSprite* sprite, const char* path) {
    return g_skeletonHooks.loadFile ? g_skeletonHooks.loadFile(sprite, path) : false;
}

inline void SkeletonSprite_SetDrawInstance(CInstance* instance) {
    if (g_skeletonHooks.setDrawInstance) g_skeletonHooks.setDrawInstance(instance);
}

// Unset, a record's skeleton is dropped and the sprite draws nothing.
inline void SkeletonSprite_LoadRecord(CSprite* sprite, const uint8_t* data, uint32_t json, uint32_t atlas,
                                      uint32_t texture, uint32_t width, uint32_t height) {
    if (g_skeletonHooks.loadRecord)
        g_skeletonHooks.loadRecord(sprite, data, json, atlas, texture, width, height);
}

inline void SkeletonSprite_Free(CSprite* sprite) {
    if (g_skeletonHooks.freeSprite) g_skeletonHooks.freeSprite(sprite);
}

// Unset, skeleton sprites draw nothing.
inline void SkeletonSprite_Draw(const CSprite* sprite, int frame, float x, float y, float xscale,
                                float yscale, float angle, uint32_t colour, float alpha) {
    if (g_skeletonHooks.draw) g_skeletonHooks.draw(sprite, frame, x, y, xscale, yscale, angle, colour, alpha);
}
