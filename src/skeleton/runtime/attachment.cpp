// Attachment records, their disposal, the range check every attachment passes
// before a skeleton poses it, and the attachment-loader interface.
#include "skeleton/runtime/attachment.h"

#include <cstdio>

#include "skeleton/runtime/extension.h"

namespace {

void DisposeVertexPart(spVertexAttachment* self) {
    SP_FREE(self->bones);
    SP_FREE(self->vertices);
}

// Frees the path and name along with the record. The atlas region it points at is not freed.
void DisposeRegion(spAttachment* attachment) {
    spRegionAttachment* self = reinterpret_cast<spRegionAttachment*>(attachment);
    SP_FREE(self->path);
    SP_FREE(attachment->name);
    SP_FREE(self);
}

// A linked mesh owns only its name, path and page coordinates: the rest is
// its parent's.
void DisposeMesh(spAttachment* attachment) {
    spMeshAttachment* self = reinterpret_cast<spMeshAttachment*>(attachment);
    SP_FREE(self->path);
    SP_FREE(self->uvs);
    // Only a mesh with no parent frees its vertex part, region coordinates, triangles and edges. A
    // linked mesh leaves them, so they are freed once, with the parent.
    if (self->parentMesh == nullptr) {
        DisposeVertexPart(&self->super);
        SP_FREE(self->regionUVs);
        SP_FREE(self->triangles);
        SP_FREE(self->edges);
    }
    SP_FREE(attachment->name);
    SP_FREE(self);
}

void DisposeBoundingBox(spAttachment* attachment) {
    DisposeVertexPart(reinterpret_cast<spVertexAttachment*>(attachment));
    SP_FREE(attachment->name);
    SP_FREE(attachment);
}

void DisposePath(spAttachment* attachment) {
    spPathAttachment* self = reinterpret_cast<spPathAttachment*>(attachment);
    DisposeVertexPart(&self->super);
    SP_FREE(self->lengths);
    SP_FREE(attachment->name);
    SP_FREE(self);
}

// Stores the dispose function that spAttachment_dispose later dispatches to, a different one for
// each attachment type.
void InitHead(spAttachment* self, const char* name, spAttachmentType type, void (*dispose)(spAttachment*)) {
    self->name = _spCopyString(name);
    self->type = type;
    self->dispose = dispose;
}

// The vertex part's bone table and lists agree with each other and with a
// skeleton of `bonesCount` bones.
const char* CheckVertices(const spVertexAttachment* self, int bonesCount) {
    const int length = self->worldVerticesLength;
    // Lengths count floats, two per vertex, so an odd or negative length cannot describe whole
    // vertices.
    if (length < 0 || length % 2 != 0) return "Vertex attachment has an odd vertex length";
    if (self->bones == nullptr) {
        // Unweighted, the list holds the x, y pairs directly and must cover the whole length.
        if (self->verticesCount < length || (length > 0 && self->vertices == nullptr))
            return "Vertex attachment has fewer vertices than its length";
        return nullptr;
    }
    int vertices = 0;
    long long weights = 0;
    // The bone table is a run of groups, one per vertex, each a count n followed by n skeleton
    // bone indices. For {2, 0, 1, 1, 3} there are two vertices and three weights, so the length
    // must be 4 and the list must hold 9 values.
    for (int i = 0; i < self->bonesCount;) {
        const int n = self->bones[i++];
        // i already points past the count, so n may not exceed the entries left in the table.
        if (n < 0 || n > self->bonesCount - i) return "Vertex bone count out of range";
        for (const int end = i + n; i < end; ++i)
            if (self->bones[i] < 0 || self->bones[i] >= bonesCount) return "Vertex bone index out of range";
        weights += n;
        ++vertices;
    }
    if (self->bonesCount < 0 || vertices * 2 != length)
        return "Weighted vertices do not match the vertex length";
    // Each weight takes three values in the vertex list.
    if (self->verticesCount != weights * 3 || (weights > 0 && self->vertices == nullptr))
        return "Weighted vertex list does not match its bone table";
    return nullptr;
}

} // namespace

void spAttachment_dispose(spAttachment* self) {
    if (self != nullptr) self->dispose(self);
}

spRegionAttachment* spRegionAttachment_create(const char* name) {
    spRegionAttachment* self = SP_NEW(spRegionAttachment);
    InitHead(&self->super, name, SP_ATTACHMENT_REGION, DisposeRegion);
    self->scaleX = 1;
    self->scaleY = 1;
    self->r = self->g = self->b = self->a = 1;
    return self;
}

spMeshAttachment* spMeshAttachment_create(const char* name) {
    spMeshAttachment* self = SP_NEW(spMeshAttachment);
    InitHead(&self->super.super, name, SP_ATTACHMENT_MESH, DisposeMesh);
    self->r = self->g = self->b = self->a = 1;
    return self;
}

spBoundingBoxAttachment* spBoundingBoxAttachment_create(const char* name) {
    spBoundingBoxAttachment* self = SP_NEW(spBoundingBoxAttachment);
    InitHead(&self->super.super, name, SP_ATTACHMENT_BOUNDING_BOX, DisposeBoundingBox);
    return self;
}

spPathAttachment* spPathAttachment_create(const char* name) {
    spPathAttachment* self = SP_NEW(spPathAttachment);
    InitHead(&self->super.super, name, SP_ATTACHMENT_PATH, DisposePath);
    return self;
}

const char* spAttachment_check(const spAttachment* attachment, int bonesCount) {
    switch (attachment->type) {
        case SP_ATTACHMENT_REGION: return nullptr;
        case SP_ATTACHMENT_BOUNDING_BOX:
            return CheckVertices(reinterpret_cast<const spVertexAttachment*>(attachment), bonesCount);
        case SP_ATTACHMENT_MESH: {
            const spMeshAttachment* mesh = reinterpret_cast<const spMeshAttachment*>(attachment);
            if (const char* error = CheckVertices(&mesh->super, bonesCount)) return error;
            // Triangles index vertices, not floats, so the bound is half the length.
            const int vertexCount = mesh->super.worldVerticesLength / 2;
            if (mesh->trianglesCount < 0 || (mesh->trianglesCount > 0 && mesh->triangles == nullptr))
                return "Mesh triangle list is malformed";
            for (int i = 0; i < mesh->trianglesCount; ++i)
                if (mesh->triangles[i] >= vertexCount) return "Mesh triangle vertex index out of range";
            return nullptr;
        }
        case SP_ATTACHMENT_PATH: {
            const spPathAttachment* path = reinterpret_cast<const spPathAttachment*>(attachment);
            if (const char* error = CheckVertices(&path->super, bonesCount)) return error;
            const int length = path->super.worldVerticesLength;
            // Per point: in-handle, point, out-handle; the lengths are read up
            // to the last curve's, one fewer for an open path.
            if (length % 6 != 0 || length / 6 < 2) return "Path has fewer than two curves";
            // Each point takes six floats, so length / 6 is the point count. An open path of 3
            // points needs lengths up to index 1, two entries; a closed one needs three.
            const int lastCurve = length / 6 - (path->closed ? 1 : 2);
            // Constant-speed paths skip this check, so they need no lengths.
            if (!path->constantSpeed && (path->lengthsLength <= lastCurve || path->lengths == nullptr))
                return "Path has fewer lengths than curves";
            return nullptr;
        }
        default: return "Unknown attachment type";
    }
}

// --- The attachment loader ---

void _spAttachmentLoader_init(spAttachmentLoader* self, const _spAttachmentLoaderVtable* vtable) {
    self->error1 = nullptr;
    self->error2 = nullptr;
    self->vtable = vtable;
}

void _spAttachmentLoader_deinit(spAttachmentLoader* self) {
    SP_FREE(self->error1);
    SP_FREE(self->error2);
    self->error1 = nullptr;
    self->error2 = nullptr;
}

spAttachment* spAttachmentLoader_createAttachment(spAttachmentLoader* self, spSkin* skin,
                                                  spAttachmentType type, const char* name, const char* path) {
    // Clears any error left from an earlier call, so afterwards the error strings describe only
    // this call.
    _spAttachmentLoader_deinit(self);
    return self->vtable->createAttachment(self, skin, type, name, path);
}

void spAttachmentLoader_configureAttachment(spAttachmentLoader* self, spAttachment* attachment) {
    // The configure step is optional for each vtable, and a null entry makes this a no-op.
    if (self->vtable->configureAttachment != nullptr) self->vtable->configureAttachment(self, attachment);
}

void spAttachmentLoader_dispose(spAttachmentLoader* self) {
    if (self == nullptr) return;
    // The vtable's dispose releases what the loader holds, and the loader's own memory is freed
    // after it.
    self->vtable->dispose(self);
    SP_FREE(self);
}

void _spAttachmentLoader_setError(spAttachmentLoader* self, const char* error1, const char* error2) {
    // The earlier strings are freed first, so repeated errors do not pile up.
    _spAttachmentLoader_deinit(self);
    self->error1 = _spCopyString(error1);
    self->error2 = _spCopyString(error2);
}

void _spAttachmentLoader_setUnknownTypeError(spAttachmentLoader* self, spAttachmentType type) {
    // Sixteen bytes hold any int in decimal, with its sign and the terminating zero.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(type));
    _spAttachmentLoader_setError(self, "Unknown attachment type: ", buffer);
}
