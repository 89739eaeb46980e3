// Attachment geometry: region corners and texture coordinates, mesh page
// coordinates and linked meshes, and world vertices from the posed bones.
// World vertices run for every drawn attachment every frame: they allocate
// nothing and write into the caller's buffer. Their indices were checked by
// spAttachment_check when the skeleton was made; a deform list is used only
// when it covers every vertex read.
#include "skeleton/runtime/extension.h"
#include "skeleton/runtime/pose_math.h"
#include "skeleton/runtime/skeleton.h"

// Writes the four corners' page coordinates in the corner order updateOffset uses. In the turned
// case each corner takes the pair the previous corner gets unturned: corner 0 gets (u2, v2), which
// is corner 3's pair unturned. The image is thereby turned by one corner.
void spRegionAttachment_setUVs(spRegionAttachment* self, float u, float v, float u2, float v2, int rotate) {
    float* uvs = self->uvs;
    if (rotate) {
        uvs[0] = u2;
        uvs[1] = v2;
        uvs[2] = u;
        uvs[3] = v2;
        uvs[4] = u;
        uvs[5] = v;
        uvs[6] = u2;
        uvs[7] = v;
    } else {
        uvs[0] = u;
        uvs[1] = v2;
        uvs[2] = u;
        uvs[3] = v;
        uvs[4] = u2;
        uvs[5] = v;
        uvs[6] = u2;
        uvs[7] = v2;
    }
}

void spRegionAttachment_updateOffset(spRegionAttachment* self) {
    // Scales trimmed region pixels to attachment units. Example: width 100, regionUntrimmedWidth
    // 200, scaleX 1 gives 0.5. A regionOffsetX of 20 then gives localX = -50 + 10 = -40, and a
    // regionWidth of 160 gives localX2 = -40 + 80 = 40.
    const float regionScaleX = self->width / self->regionUntrimmedWidth * self->scaleX;
    const float regionScaleY = self->height / self->regionUntrimmedHeight * self->scaleY;
    const float localX = -self->width / 2 * self->scaleX + self->regionOffsetX * regionScaleX;
    const float localY = -self->height / 2 * self->scaleY + self->regionOffsetY * regionScaleY;
    const float localX2 = localX + self->regionWidth * regionScaleX;
    const float localY2 = localY + self->regionHeight * regionScaleY;
    const float radians = self->rotation * SP_DEG_RAD;
    const float cosine = std::cos(radians), sine = std::sin(radians);
    // Corner order is (min x, min y), (min x, max y), (max x, max y), (max x, min y), which
    // matches the uv pairs that setUVs writes.
    const float corners[8] = {localX, localY, localX, localY2, localX2, localY2, localX2, localY};
    for (int i = 0; i < 8; i += 2) {
        const float px = corners[i], py = corners[i + 1];
        // Turns each corner about the attachment origin, then moves it by x, y. The stored offset
        // is therefore in bone space, and computeWorldVertices needs only the bone's matrix.
        self->offset[i] = px * cosine - py * sine + self->x;
        self->offset[i + 1] = px * sine + py * cosine + self->y;
    }
}

// Fills exactly 8 floats (four x, y corners), so the caller's buffer must hold at least 8.
void spRegionAttachment_computeWorldVertices(spRegionAttachment* self, spBone* bone, float* vertices) {
    const spSkeleton* skeleton = bone->skeleton;
    // The skeleton position is added here because a bone's worldX and worldY do not include it.
    const float x = skeleton->x + bone->worldX, y = skeleton->y + bone->worldY;
    const float a = bone->a, b = bone->b, c = bone->c, d = bone->d;
    const float* offset = self->offset;
    for (int i = 0; i < 8; i += 2) {
        const float ox = offset[i], oy = offset[i + 1];
        vertices[i] = ox * a + oy * b + x;
        vertices[i + 1] = ox * c + oy * d + y;
    }
}

void spVertexAttachment_computeWorldVertices(spVertexAttachment* self, spSlot* slot, float* worldVertices) {
    spVertexAttachment_computeWorldVertices1(self, 0, self->worldVerticesLength, slot, worldVertices, 0);
}

// start and count are in floats (two per vertex), and the result goes to worldVertices[offset ..
// offset + count). Unweighted vertices index the list directly by start. Weighted ones first walk
// the bone table to find where vertex start/2 begins.
void spVertexAttachment_computeWorldVertices1(spVertexAttachment* self, int start, int count, spSlot* slot,
                                              float* worldVertices, int offset) {
    const spSkeleton* skeleton = slot->bone->skeleton;
    const float* deform = slot->deform;
    const int deformCount = slot->deformCount;
    const float* vertices = self->vertices;
    const int* bones = self->bones;
    const int end = offset + count;
    float x = skeleton->x, y = skeleton->y;

    if (bones == nullptr) {
        // Unweighted lists hold two floats per vertex, so a deform list replaces them only when it
        // is at least as long.
        if (deformCount > 0 && deformCount >= self->verticesCount) vertices = deform;
        const spBone* bone = slot->bone;
        x += bone->worldX;
        y += bone->worldY;
        const float a = bone->a, b = bone->b, c = bone->c, d = bone->d;
        for (int v = start, w = offset; w < end; v += 2, w += 2) {
            const float vx = vertices[v], vy = vertices[v + 1];
            worldVertices[w] = vx * a + vy * b + x;
            worldVertices[w + 1] = vx * c + vy * d + y;
        }
        return;
    }

    // Skip the groups of the vertices before `start`, counting their weights.
    int v = 0, skip = 0;
    // Example: start 4 skips two vertices. With groups n = 2 and n = 1, v ends at 5 and skip at 3,
    // so the vertex list resumes at 9 and the deform list at 6.
    for (int i = 0; i < start; i += 2) {
        const int n = bones[v];
        v += n + 1;
        skip += n;
    }
    spBone* const* skeletonBones = skeleton->bones;
    // The vertex list holds three floats per weight (x, y, weight) and the deform list holds two.
    // Example: verticesCount 30 is 10 weights, so at least 20 deform floats are needed.
    const bool deformed = deformCount > 0 && deformCount >= self->verticesCount / 3 * 2;
    if (!deformed) {
        for (int w = offset, b = skip * 3; w < end; w += 2) {
            float wx = x, wy = y;
            int n = bones[v++];
            // n becomes the end index of this vertex's group. Each listed bone's matrix maps the
            // local x, y, and the result is scaled by that weight and summed.
            for (n += v; v < n; ++v, b += 3) {
                const spBone* bone = skeletonBones[bones[v]];
                const float vx = vertices[b], vy = vertices[b + 1], weight = vertices[b + 2];
                wx += (vx * bone->a + vy * bone->b + bone->worldX) * weight;
                wy += (vx * bone->c + vy * bone->d + bone->worldY) * weight;
            }
            worldVertices[w] = wx;
            worldVertices[w + 1] = wy;
        }
        return;
    }
    for (int w = offset, b = skip * 3, f = skip << 1; w < end; w += 2) {
        float wx = x, wy = y;
        int n = bones[v++];
        for (n += v; v < n; ++v, b += 3, f += 2) {
            const spBone* bone = skeletonBones[bones[v]];
            // Deform offsets are added in the bone's local space, before that bone's matrix and
            // the weight are applied.
            const float vx = vertices[b] + deform[f], vy = vertices[b + 1] + deform[f + 1];
            const float weight = vertices[b + 2];
            wx += (vx * bone->a + vy * bone->b + bone->worldX) * weight;
            wy += (vx * bone->c + vy * bone->d + bone->worldY) * weight;
        }
        worldVertices[w] = wx;
        worldVertices[w + 1] = wy;
    }
}

// Replaces uvs with a block of worldVerticesLength floats, or 1 when that length is not positive,
// so the allocation size is never zero. regionUVs in the 0..1 range are then mapped into the
// region's page rectangle.
void spMeshAttachment_updateUVs(spMeshAttachment* self) {
    const int length = self->super.worldVerticesLength;
    const float width = self->regionMaxU - self->regionMinU, height = self->regionMaxV - self->regionMinV;
    SP_FREE(self->uvs);
    float* uvs = SP_MALLOC(float, length > 0 ? length : 1);
    self->uvs = uvs;
    const float* regionUVs = self->regionUVs;
    if (regionUVs == nullptr) return;
    if (self->regionRotate) {
        for (int i = 0; i < length; i += 2) {
            uvs[i] = self->regionMinU + regionUVs[i + 1] * width;
            // In the turned case, u comes from the source v and v from one minus the source u.
            // Example: source (0.25, 0.5) on a page spanning 0..1 gives (0.5, 0.75).
            uvs[i + 1] = self->regionMinV + height - regionUVs[i] * height;
        }
    } else {
        for (int i = 0; i < length; i += 2) {
            uvs[i] = self->regionMinU + regionUVs[i] * width;
            uvs[i + 1] = self->regionMinV + regionUVs[i + 1] * height;
        }
    }
}

// A linked mesh takes its parent's pointers for bones, vertices, regionUVs, triangles and edges,
// so both read the same arrays. It keeps its own region, path, colour and uvs. With a null parent
// only the link is cleared and the current geometry stays.
void spMeshAttachment_setParentMesh(spMeshAttachment* self, spMeshAttachment* parentMesh) {
    self->parentMesh = parentMesh;
    if (parentMesh == nullptr) return;
    self->super.bones = parentMesh->super.bones;
    self->super.bonesCount = parentMesh->super.bonesCount;
    self->super.vertices = parentMesh->super.vertices;
    self->super.verticesCount = parentMesh->super.verticesCount;
    self->regionUVs = parentMesh->regionUVs;
    self->triangles = parentMesh->triangles;
    self->trianglesCount = parentMesh->trianglesCount;
    self->hullLength = parentMesh->hullLength;
    self->super.worldVerticesLength = parentMesh->super.worldVerticesLength;
    self->edges = parentMesh->edges;
    self->edgesCount = parentMesh->edgesCount;
    self->width = parentMesh->width;
    self->height = parentMesh->height;
}

void spMeshAttachment_computeWorldVertices(spMeshAttachment* self, spSlot* slot, float* worldVertices) {
    // Each vertex kind uses the shared weighted or unweighted routine. The buffer must hold
    // worldVerticesLength floats.
    spVertexAttachment_computeWorldVertices(&self->super, slot, worldVertices);
}

void spBoundingBoxAttachment_computeWorldVertices(spBoundingBoxAttachment* self, spSlot* slot,
                                                  float* worldVertices) {
    spVertexAttachment_computeWorldVertices(&self->super, slot, worldVertices);
}

void spPathAttachment_computeWorldVertices(spPathAttachment* self, spSlot* slot, float* worldVertices) {
    spVertexAttachment_computeWorldVertices(&self->super, slot, worldVertices);
}

void spPathAttachment_computeWorldVertices1(spPathAttachment* self, spSlot* slot, int start, int count,
                                            float* worldVertices, int offset) {
    // This wrapper takes slot before start and count; the shared routine takes it after them.
    spVertexAttachment_computeWorldVertices1(&self->super, start, count, slot, worldVertices, offset);
}
