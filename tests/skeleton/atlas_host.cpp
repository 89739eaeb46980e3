// The page texture hooks the atlas reader calls, for the tests.
#include "atlas_host.h"

#include "skeleton/runtime/atlas.h"

int AtlasHost::created = 0;
int AtlasHost::disposed = 0;
std::string AtlasHost::lastPath;
int AtlasHost::imageWidth = 0;
int AtlasHost::imageHeight = 0;

// Counts the page, keeps its full path and gives it a non-null texture pointer; the counter's
// address serves for that.
void _spAtlasPage_createTexture(spAtlasPage* self, const char* path) {
    ++AtlasHost::created;
    AtlasHost::lastPath = path;
    self->texture = &AtlasHost::created;
    // Both must be zero: a page with a size line keeps it.
    if (self->width == 0 && self->height == 0) {
        self->width = AtlasHost::imageWidth;
        self->height = AtlasHost::imageHeight;
    }
}

void _spAtlasPage_disposeTexture(spAtlasPage*) {
    ++AtlasHost::disposed;
}
