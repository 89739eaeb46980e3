// Arbitrary bytes as atlas text: read within their length (an exact copy, so
// nothing past it is readable); a parsed atlas finds each of its regions by
// name and frees whole, a malformed one gives none. Page textures are only
// counted: every page made must be disposed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "skeleton/runtime/atlas.h"

namespace {

int g_pages = 0;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

} // namespace

void _spAtlasPage_createTexture(spAtlasPage* self, const char*) {
    self->texture = &g_pages;
}

void _spAtlasPage_disposeTexture(spAtlasPage*) {
    --g_pages;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    std::unique_ptr<char[]> text(new char[size > 0 ? size : 1]);
    std::memcpy(text.get(), data, size);
    g_pages = 0;
    spAtlas* atlas = spAtlas_create(text.get(), static_cast<int>(size), "dir", nullptr);
    if (atlas == nullptr) return 0;
    for (const spAtlasPage* page = atlas->pages; page != nullptr; page = page->next) ++g_pages;
    for (const spAtlasRegion* region = atlas->regions; region != nullptr; region = region->next) {
        Check(region->page != nullptr);
        Check(spAtlas_findRegion(atlas, region->name) != nullptr);
    }
    spAtlas_dispose(atlas);
    Check(g_pages == 0);
    return 0;
}
