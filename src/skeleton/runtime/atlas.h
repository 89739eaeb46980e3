// Texture atlases: the pages a skeleton's images are packed into and the
// named regions on them, read from atlas text, and the attachment loader that
// binds the file reader's attachments to those regions.
#pragma once

#include "skeleton/runtime/attachment.h"

struct spAtlas;

enum spAtlasFormat {
    SP_ATLAS_UNKNOWN_FORMAT,
    SP_ATLAS_ALPHA,
    SP_ATLAS_INTENSITY,
    SP_ATLAS_LUMINANCE_ALPHA,
    SP_ATLAS_RGB565,
    SP_ATLAS_RGBA4444,
    SP_ATLAS_RGB888,
    SP_ATLAS_RGBA8888
};

enum spAtlasFilter {
    SP_ATLAS_UNKNOWN_FILTER,
    SP_ATLAS_NEAREST,
    SP_ATLAS_LINEAR,
    SP_ATLAS_MIPMAP,
    SP_ATLAS_MIPMAP_NEAREST_NEAREST,
    SP_ATLAS_MIPMAP_LINEAR_NEAREST,
    SP_ATLAS_MIPMAP_NEAREST_LINEAR,
    SP_ATLAS_MIPMAP_LINEAR_LINEAR
};

enum spAtlasWrap { SP_ATLAS_MIRROREDREPEAT, SP_ATLAS_CLAMPTOEDGE, SP_ATLAS_REPEAT };

struct spAtlasPage {
    spAtlas* atlas;
    const char* name;
    int format;
    int minFilter, magFilter;
    int uWrap, vWrap;
    void* texture;
    int width, height;
    spAtlasPage* next;
};

spAtlasPage* spAtlasPage_create(spAtlas* atlas, const char* name);
void spAtlasPage_dispose(spAtlasPage* self);

struct spAtlasRegion {
    const char* name;
    int x, y, width, height;
    float minU, minV, maxU, maxV;
    int offsetX, offsetY;
    int untrimmedWidth, untrimmedHeight;
    int index;
    int rotate;
    int* splits;
    int* pads;
    spAtlasPage* page;
    spAtlasRegion* next;
};

spAtlasRegion* spAtlasRegion_create();
void spAtlasRegion_dispose(spAtlasRegion* self);

struct spAtlas {
    spAtlasPage* pages;
    spAtlasRegion* regions;
    void* hostData;
};

// The atlas of `length` bytes of text (no terminating zero needed), page
// image paths formed from `directory`; none when the text is malformed or a
// page name does not lie beside the atlas (it starts with a separator or has
// a ".." part), with everything built so far disposed.
spAtlas* spAtlas_create(const char* text, int length, const char* directory, void* hostData);
spAtlas* spAtlas_createFromFile(const char* path, void* hostData);
void spAtlas_dispose(spAtlas* self);
// The first region named `name`, else the first named as its part after the
// last "/" (when that "/" is not the last character); none when neither.
spAtlasRegion* spAtlas_findRegion(const spAtlas* self, const char* name);

// The host's side, defined by whoever shows the pages: loading a page's
// image (storing its handle in `texture`, and its size when the atlas gave
// none) and freeing it again.
void _spAtlasPage_createTexture(spAtlasPage* self, const char* path);
void _spAtlasPage_disposeTexture(spAtlasPage* self);

struct spAtlasAttachmentLoader {
    spAttachmentLoader super;
    spAtlas* atlas;
};

spAtlasAttachmentLoader* spAtlasAttachmentLoader_create(spAtlas* atlas);
