// The page-texture hooks of the skeletal runtime: a page's image comes from
// the PNG of the sprite record being loaded, else from the file the atlas
// names. Kept apart so that a program giving hooks of its own (the skeletal
// runtime's tests) links without these.
#include <cstdint>

#include "core/base/memory_manager.h"
#include "core/os/load_save.h"
#include "render/image_decode.h"
#include "render/texture_table.h"
#include "skeleton/runtime/atlas.h"
#include "skeleton/skeleton_sprite.h"

namespace {

int TextureFromPNG(const uint8_t* data, size_t size, int* width, int* height) {
    PNGImage image = DecodePNG(data, size, false);
    if (image.Pixels() == nullptr || image.Width() <= 0 || image.Height() <= 0) return -1;
    *width = image.Width();
    *height = image.Height();
    const uint64_t bytes = static_cast<uint64_t>(image.Width()) * static_cast<uint64_t>(image.Height()) * 4;
    if (bytes > UINT32_MAX) return -1;
    return GR_Texture_Create_And_Fill(image.Width(), image.Height(), image.Pixels(),
                                      static_cast<uint32_t>(bytes));
}

} // namespace

void _spAtlasPage_createTexture(spAtlasPage* page, const char* path) {
    if (page == nullptr) return;
    page->texture = nullptr;
    int width = 0, height = 0;
    if (gs_skeletonTexture.data != nullptr) {
        // Every page of a record's atlas shows the record's one image, at the
        // record's page size.
        const int id = TextureFromPNG(gs_skeletonTexture.data, gs_skeletonTexture.size, &width, &height);
        if (id < 0) return;
        page->width = gs_skeletonTexture.width;
        page->height = gs_skeletonTexture.height;
        page->texture = SkeletonPage_TextureHandle(id);
        return;
    }
    if (path == nullptr) return;
    int length = 0;
    char* file = LoadSave::ReadGameFile(path, &length);
    if (file == nullptr) return;
    const int id = length > 0 ? TextureFromPNG(reinterpret_cast<const uint8_t*>(file),
                                               static_cast<size_t>(length), &width, &height)
                              : -1;
    ZQ_Free(file);
    if (id < 0) return;
    page->width = width;
    page->height = height;
    page->texture = SkeletonPage_TextureHandle(id);
}

void _spAtlasPage_disposeTexture(spAtlasPage* page) {
    if (page == nullptr || !g_bFreeingSkeletonSprite) return;
    const int id = SkeletonPage_TextureId(page->texture);
    if (id >= 0) GR_Texture_Free(id);
    page->texture = nullptr;
}
