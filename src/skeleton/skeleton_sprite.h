// A sprite whose picture is a skeleton: the skeleton data, the JSON reader
// that made it and the atlas its attachments draw from, shared by every
// instance showing the sprite (each instance poses its own copy).
#pragma once

#include <cstddef>
#include <cstdint>

class CDS_List;
class CInstance;
class CSkeletonInstance;
struct spAtlas;
struct spSkeleton;
struct spSkeletonBounds;
struct spSlot;
struct spSkeletonData;
struct spSkeletonJson;

class CSkeletonSprite {
public:
    // From a sprite record: `data` is the JSON section, followed by the atlas
    // and PNG sections of the given lengths; the page size is the record's.
    // The texts are descrambled into copies of our own, so the loaded game
    // data is left as it was and may be read again.
    CSkeletonSprite(const char* data, unsigned jsonLength, unsigned atlasLength, unsigned textureSize,
                    unsigned textureWidth, unsigned textureHeight);
    // From the ".json" file at `path` and the ".atlas" file beside it.
    explicit CSkeletonSprite(const char* path);
    ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    // Loads "<directory><name>.atlas" and "<directory><name>.json"; true when
    // skeleton data was made.
    bool LoadFromFile(const char* name, const char* directory);
    // Descrambles one section in place (nothing for a length of 0 or less).
    static void SimpleDecode(unsigned char* data, int length);
    bool HasData() const { return m_json != nullptr && m_data != nullptr && m_atlas != nullptr; }

    // Appends the animation names, the skin names, or one new map per slot
    // ("name", "bone", "attachment") by id; nothing without a list or data.
    void GetAnimationList(CDS_List* list) const;
    void GetSkinList(CDS_List* list) const;
    void GetSlotData(CDS_List* list) const;

    // Drawing (skeleton_draw.cpp), into the renderer's vertex batch. The
    // instance form draws the skeleton of `ms_drawInstance` when it has one,
    // posed for the frame and transform (raising its event 58); the named
    // forms pose the given instance's skeleton, or a temporary one, for an
    // animation and skin. Colours are 0xBBGGRR.
    void Draw(int frame, float x, float y, float xscale, float yscale, float angle, unsigned colour,
              float alpha);
    void Draw(const char* animation, const char* skin, int frame, float x, float y, float xscale,
              float yscale, float angle, unsigned colour, float alpha, CInstance* instance);
    void DrawTime(const char* animation, const char* skin, float time, float x, float y, float xscale,
                  float yscale, float angle, unsigned colour, float alpha);
    void DrawFrame(CSkeletonInstance* source, const char* animation, const char* skin, float frame, float x,
                   float y, float xscale, float yscale, float angle, unsigned colour, float alpha);
    void DrawCollision(const char* animation, int frame, float x, float y, float xscale, float yscale,
                       float angle, unsigned colour);
    static void DrawSkeleton(spSkeleton* skeleton, unsigned colour, float alpha);
    static void DrawRegion(spSlot* slot, unsigned packedColour);
    static void DrawMesh(spSlot* slot, unsigned packedColour);
    static void DrawCollisionBounds(spSkeletonBounds* bounds);

    spSkeletonData* Data() const { return m_data; }
    spAtlas* Atlas() const { return m_atlas; }
    spSkeletonJson* Json() const { return m_json; }

    // The instance on whose behalf a skeleton is drawn or tested now.
    static CInstance* ms_drawInstance;

private:
    spSkeletonJson* m_json = nullptr;
    spSkeletonData* m_data = nullptr;
    spAtlas* m_atlas = nullptr;
};

// The page-texture state the atlas hooks read while a sprite is built: the
// PNG of a record (null: page images come from files) and its page size.
struct SkeletonTextureSource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    int width = 0;
    int height = 0;
};
extern SkeletonTextureSource gs_skeletonTexture;
// True only while a skeleton sprite disposes its atlas: only then do page
// textures go with their pages (atlases made for attachments share them).
extern bool g_bFreeingSkeletonSprite;

// The texture id a page holds, -1 for none. Pages keep id + 1 so that no
// page ever names texture 0 by mistake.
int SkeletonPage_TextureId(const void* pageTexture);
void* SkeletonPage_TextureHandle(int id);

// A slot's vertex colour: the skeleton's, the slot's and the drawing colour
// and alpha multiplied, packed alpha-blue-green-red from the top byte.
uint32_t SkeletonSprite_PackColour(const spSkeleton* skeleton, const spSlot* slot, uint32_t colour,
                                   float alpha);

void Skeleton_InstallSpriteHooks();
void SkeletonSprite_Reset();
