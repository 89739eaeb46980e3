// Attachments: what a slot shows. Every kind starts with the spAttachment
// head (name, type, the kind's dispose); region, mesh, bounding box and path
// follow, the last three on the vertex part. Vertices are unweighted (x, y per
// vertex) or weighted: the bone table gives per vertex a count n and n bone
// indices, the vertex list x, y, weight per bone of each vertex. The geometry
// that reads them lives in attachment_geometry.cpp.
#pragma once

struct spAtlasRegion;
struct spSlot;
struct spBone;
struct spSkeletonData;
struct spSkin;

enum spAttachmentType {
    SP_ATTACHMENT_REGION = 0,
    SP_ATTACHMENT_BOUNDING_BOX = 1,
    SP_ATTACHMENT_MESH = 2,
    SP_ATTACHMENT_LINKED_MESH = 3,
    SP_ATTACHMENT_PATH = 4,
};

struct spAttachment {
    const char* name;
    int type;
    void (*dispose)(spAttachment* self);
};

struct spVertexAttachment {
    spAttachment super;
    int bonesCount;
    int* bones;
    int verticesCount;
    float* vertices;
    int worldVerticesLength;
};

struct spRegionAttachment {
    spAttachment super;
    const char* path;
    float x, y, scaleX, scaleY, rotation, width, height;
    float r, g, b, a;
    spAtlasRegion* region;
    int regionOffsetX, regionOffsetY;
    int regionWidth, regionHeight;
    int regionUntrimmedWidth, regionUntrimmedHeight;
    float offset[8];
    float uvs[8];
};

struct spMeshAttachment {
    spVertexAttachment super;
    spAtlasRegion* region;
    int regionOffsetX, regionOffsetY;
    int regionWidth, regionHeight;
    int regionUntrimmedWidth, regionUntrimmedHeight;
    float regionMinU, regionMinV, regionMaxU, regionMaxV;
    int regionRotate;
    const char* path;
    float* regionUVs;
    float* uvs;
    int trianglesCount;
    unsigned short* triangles;
    float r, g, b, a;
    int hullLength;
    spMeshAttachment* parentMesh;
    int inheritDeform;
    int edgesCount;
    int* edges;
    float width, height;
};

struct spBoundingBoxAttachment {
    spVertexAttachment super;
};

struct spPathAttachment {
    spVertexAttachment super;
    int lengthsLength;
    float* lengths;
    int closed, constantSpeed;
};

void spAttachment_dispose(spAttachment* self);

spRegionAttachment* spRegionAttachment_create(const char* name);
spMeshAttachment* spMeshAttachment_create(const char* name);
spBoundingBoxAttachment* spBoundingBoxAttachment_create(const char* name);
spPathAttachment* spPathAttachment_create(const char* name);

// Checks every index and length the attachment holds against a skeleton of
// `bonesCount` bones, so that its world vertices never read out of range:
// the bone table's groups and indices, the vertex and deform lengths, a mesh's
// triangles and texture coordinates, a path's curves (at least two) and curve
// lengths. Null when sound, else what is wrong.
const char* spAttachment_check(const spAttachment* attachment, int bonesCount);

// --- Geometry ---
void spRegionAttachment_setUVs(spRegionAttachment* self, float u, float v, float u2, float v2, int rotate);
void spRegionAttachment_updateOffset(spRegionAttachment* self);
void spRegionAttachment_computeWorldVertices(spRegionAttachment* self, spBone* bone, float* vertices);

void spVertexAttachment_computeWorldVertices(spVertexAttachment* self, spSlot* slot, float* worldVertices);
void spVertexAttachment_computeWorldVertices1(spVertexAttachment* self, int start, int count, spSlot* slot,
                                              float* worldVertices, int offset);

void spMeshAttachment_updateUVs(spMeshAttachment* self);
void spMeshAttachment_setParentMesh(spMeshAttachment* self, spMeshAttachment* parentMesh);
void spMeshAttachment_computeWorldVertices(spMeshAttachment* self, spSlot* slot, float* worldVertices);

void spBoundingBoxAttachment_computeWorldVertices(spBoundingBoxAttachment* self, spSlot* slot,
                                                  float* worldVertices);

void spPathAttachment_computeWorldVertices(spPathAttachment* self, spSlot* slot, float* worldVertices);
void spPathAttachment_computeWorldVertices1(spPathAttachment* self, spSlot* slot, int start, int count,
                                            float* worldVertices, int offset);

// --- The loader through which the file reader obtains attachments ---
struct spAttachmentLoader;

struct _spAttachmentLoaderVtable {
    spAttachment* (*createAttachment)(spAttachmentLoader* self, spSkin* skin, spAttachmentType type,
                                      const char* name, const char* path);
    void (*configureAttachment)(spAttachmentLoader* self, spAttachment* attachment);
    void (*dispose)(spAttachmentLoader* self);
};

struct spAttachmentLoader {
    const char* error1;
    const char* error2;
    const _spAttachmentLoaderVtable* vtable;
};

// A loader kind's set-up and clean-up of the shared part; the kind's own
// dispose calls _spAttachmentLoader_deinit.
void _spAttachmentLoader_init(spAttachmentLoader* self, const _spAttachmentLoaderVtable* vtable);
void _spAttachmentLoader_deinit(spAttachmentLoader* self);

spAttachment* spAttachmentLoader_createAttachment(spAttachmentLoader* self, spSkin* skin,
                                                  spAttachmentType type, const char* name, const char* path);
void spAttachmentLoader_configureAttachment(spAttachmentLoader* self, spAttachment* attachment);
void spAttachmentLoader_dispose(spAttachmentLoader* self);
void _spAttachmentLoader_setError(spAttachmentLoader* self, const char* error1, const char* error2);
void _spAttachmentLoader_setUnknownTypeError(spAttachmentLoader* self, spAttachmentType type);
