// The skeleton file reader: skeleton JSON text into skeleton data, setup
// pose and animations, with attachments obtained from an attachment loader.
// A failed read leaves its message in `error`, prints it through
// ReportSkeletonError and returns none, with nothing half-built kept.
#pragma once

#include "skeleton/runtime/atlas.h"
#include "skeleton/runtime/skeleton_data.h"

struct spSkeletonJsonLinkedMesh;

struct spSkeletonJson {
    float scale;
    spAttachmentLoader* attachmentLoader;
    const char* error;

    int ownsLoader;
    int linkedMeshCount;
    int linkedMeshCapacity;
    spSkeletonJsonLinkedMesh* linkedMeshes;
};

// A reader with its own atlas attachment loader for `atlas`.
spSkeletonJson* spSkeletonJson_create(spAtlas* atlas);
// A reader using `loader`, which stays the caller's.
spSkeletonJson* spSkeletonJson_createWithLoader(spAttachmentLoader* loader);
void spSkeletonJson_dispose(spSkeletonJson* self);

spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* self, const char* json);
spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* self, const char* path);

// The colour rule of skeleton files: eight hex digits RRGGBBAA, each pair
// over 255; a pair that is not hexadecimal gives -1 for its component, a text
// of another length (or none) -1 for all four.
void spSkeletonJson_readColor(const char* text, float color[4]);
