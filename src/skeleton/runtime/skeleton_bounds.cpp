// Skeleton bounds: the bounding-box polygons of a pose and their tests.
#include "skeleton/runtime/skeleton_bounds.h"

#include <cstring>

#include "skeleton/runtime/extension.h"

// Clamps a negative capacity to zero, yet always allocates at least one float, so `vertices` is
// never a zero-size block. `count` is left for the caller to set; spSkeletonBounds_update sets it
// to the world vertex length.
spPolygon* spPolygon_create(int capacity) {
    spPolygon* self = SP_NEW(spPolygon);
    self->capacity = capacity > 0 ? capacity : 0;
    self->vertices = SP_MALLOC(float, self->capacity > 0 ? self->capacity : 1);
    return self;
}

// Accepts null, so spSkeletonBounds_dispose can pass every place of its polygon array, filled or
// not.
void spPolygon_dispose(spPolygon* self) {
    if (self == nullptr) return;
    SP_FREE(self->vertices);
    SP_FREE(self);
}

// Casts a ray toward negative x. Each edge, from the previous vertex to the current one, that
// straddles `y` flips the result when it crosses that row left of `x`. Vertices are x,y pairs, and
// the first edge closes the ring from the last pair. Example: square (0,0),(2,0),(2,2),(0,2) with
// point (1,1). Only the edges at x=0 and x=2 straddle y=1, and only x=0 lies left of 1, so one
// flip gives inside.
int spPolygon_containsPoint(const spPolygon* self, float x, float y) {
    const float* vertices = self->vertices;
    const int count = self->count;
    if (count < 2) return 0;
    int prevIndex = count - 2;
    int inside = 0;
    for (int i = 0; i < count; i += 2) {
        const float vertexY = vertices[i + 1], prevY = vertices[prevIndex + 1];
        // The straddle test makes vertexY and prevY differ, so the division below never divides by
        // zero.
        if ((vertexY < y && prevY >= y) || (prevY < y && vertexY >= y)) {
            const float vertexX = vertices[i];
            if (vertexX + (y - vertexY) / (prevY - vertexY) * (vertices[prevIndex] - vertexX) < x)
                inside = !inside;
        }
        prevIndex = i;
    }
    return inside;
}

// Meets the line through the segment with each edge's line using 2x2 determinants. A crossing
// counts only when its x and then its y lie within the spans of both the edge and the segment. The
// first such edge ends the search with 1.
int spPolygon_intersectsSegment(const spPolygon* self, float x1, float y1, float x2, float y2) {
    const float* vertices = self->vertices;
    const int count = self->count;
    if (count < 2) return 0;
    const float width12 = x1 - x2, height12 = y1 - y2;
    const float det1 = x1 * y2 - y1 * x2;
    // Starts from the last vertex, so the first edge tested is the closing one, from last to
    // first.
    float x3 = vertices[count - 2], y3 = vertices[count - 1];
    for (int i = 0; i < count; i += 2) {
        const float x4 = vertices[i], y4 = vertices[i + 1];
        const float det2 = x3 * y4 - y3 * x4;
        const float width34 = x3 - x4, height34 = y3 - y4;
        const float det3 = width12 * height34 - height12 * width34;
        const float x = (det1 * width34 - width12 * det2) / det3;
        if (((x >= x3 && x <= x4) || (x >= x4 && x <= x3)) &&
            ((x >= x1 && x <= x2) || (x >= x2 && x <= x1))) {
            const float y = (det1 * height34 - height12 * det2) / det3;
            if (((y >= y3 && y <= y4) || (y >= y4 && y <= y3)) &&
                ((y >= y1 && y <= y2) || (y >= y2 && y <= y1)))
                return 1;
        }
        x3 = x4;
        y3 = y4;
    }
    return 0;
}

spSkeletonBounds* spSkeletonBounds_create() {
    spSkeletonBounds* self = SP_NEW(spSkeletonBounds);
    // The ±2^31 sentinels put min above max, so the box holds no point until an update records
    // vertices.
    self->minX = self->minY = 2147483648.0f;
    self->maxX = self->maxY = -2147483648.0f;
    return self;
}

void spSkeletonBounds_dispose(spSkeletonBounds* self) {
    if (self == nullptr) return;
    // Walks `capacity`, not `count`: polygons made by earlier updates stay in the array past the
    // current count, and never-used places are null from the zeroed allocation.
    for (int i = 0; i < self->capacity; ++i) spPolygon_dispose(self->polygons[i]);
    SP_FREE(self->polygons);
    SP_FREE(self->boundingBoxes);
    SP_FREE(self);
}

void spSkeletonBounds_update(spSkeletonBounds* self, const spSkeleton* skeleton, int updateAabb) {
    // Grows both arrays to one place per slot, the most boxes a pose can show. Old polygons are
    // copied over for reuse. The box list is not copied, since it is rebuilt below on every
    // update.
    if (self->capacity < skeleton->slotsCount) {
        SP_FREE(self->boundingBoxes);
        self->boundingBoxes = SP_CALLOC(spBoundingBoxAttachment*, skeleton->slotsCount);
        spPolygon** polygons = SP_CALLOC(spPolygon*, skeleton->slotsCount);
        if (self->capacity > 0) std::memcpy(polygons, self->polygons, sizeof(spPolygon*) * self->capacity);
        SP_FREE(self->polygons);
        self->polygons = polygons;
        self->capacity = skeleton->slotsCount;
    }
    // When updateAabb is zero, or no slot shows a bounding box, these sentinels are stored
    // unchanged and the box stays empty.
    float minX = 2147483648.0f, minY = 2147483648.0f, maxX = -2147483648.0f, maxY = -2147483648.0f;
    self->count = 0;
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        spSlot* slot = skeleton->slots[i];
        spAttachment* attachment = slot->attachment;
        if (attachment == nullptr || attachment->type != SP_ATTACHMENT_BOUNDING_BOX) continue;
        spBoundingBoxAttachment* boundingBox = reinterpret_cast<spBoundingBoxAttachment*>(attachment);
        self->boundingBoxes[self->count] = boundingBox;
        const int length = boundingBox->super.worldVerticesLength;
        // Reuses the polygon at this place when it is big enough; a polygon only grows. Example:
        // after a 12-float box, an 8-float box at the same place keeps the 12-float buffer with
        // count 8.
        spPolygon* polygon = self->polygons[self->count];
        if (polygon == nullptr || polygon->capacity < length) {
            spPolygon_dispose(polygon);
            self->polygons[self->count] = polygon = spPolygon_create(length);
        }
        polygon->count = length;
        spBoundingBoxAttachment_computeWorldVertices(boundingBox, slot, polygon->vertices);
        if (updateAabb) {
            for (int v = 0; v < length; v += 2) {
                const float x = polygon->vertices[v], y = polygon->vertices[v + 1];
                if (x < minX) minX = x;
                if (y < minY) minY = y;
                if (x > maxX) maxX = x;
                if (y > maxY) maxY = y;
            }
        }
        ++self->count;
    }
    self->minX = minX;
    self->minY = minY;
    self->maxX = maxX;
    self->maxY = maxY;
}

int spSkeletonBounds_aabbContainsPoint(const spSkeletonBounds* self, float x, float y) {
    return x >= self->minX && x <= self->maxX && y >= self->minY && y <= self->maxY;
}

int spSkeletonBounds_aabbIntersectsSegment(const spSkeletonBounds* self, float x1, float y1, float x2,
                                           float y2) {
    const float minX = self->minX, minY = self->minY, maxX = self->maxX, maxY = self->maxY;
    // Rejects a segment whose two ends both lie on or beyond the same box edge.
    if ((x1 <= minX && x2 <= minX) || (y1 <= minY && y2 <= minY) || (x1 >= maxX && x2 >= maxX) ||
        (y1 >= maxY && y2 >= maxY))
        return 0;
    // Otherwise takes the line through the ends, finds its y at x=minX and x=maxX and its x at
    // y=minY and y=maxY, and accepts any meet strictly inside that edge's span. Example: box 0..10
    // both ways, segment (-5,5) to (5,5). m is 0, y at minX is 5, inside 0..10, so the result is
    // 1.
    const float m = (y2 - y1) / (x2 - x1);
    float y = m * (minX - x1) + y1;
    if (y > minY && y < maxY) return 1;
    y = m * (maxX - x1) + y1;
    if (y > minY && y < maxY) return 1;
    float x = (minY - y1) / m + x1;
    if (x > minX && x < maxX) return 1;
    x = (maxY - y1) / m + x1;
    if (x > minX && x < maxX) return 1;
    return 0;
}

int spSkeletonBounds_aabbIntersectsSkeleton(const spSkeletonBounds* self, const spSkeletonBounds* bounds) {
    // Strict comparisons mean boxes that only touch along an edge do not count.
    return self->minX < bounds->maxX && self->maxX > bounds->minX && self->minY < bounds->maxY &&
           self->maxY > bounds->minY;
}

spBoundingBoxAttachment* spSkeletonBounds_containsPoint(const spSkeletonBounds* self, float x, float y) {
    // Tests polygons in slot order and returns the box of the first that holds the point.
    for (int i = 0; i < self->count; ++i)
        if (spPolygon_containsPoint(self->polygons[i], x, y)) return self->boundingBoxes[i];
    return nullptr;
}

spBoundingBoxAttachment* spSkeletonBounds_intersectsSegment(const spSkeletonBounds* self, float x1, float y1,
                                                            float x2, float y2) {
    for (int i = 0; i < self->count; ++i)
        if (spPolygon_intersectsSegment(self->polygons[i], x1, y1, x2, y2)) return self->boundingBoxes[i];
    return nullptr;
}

spPolygon* spSkeletonBounds_getPolygon(const spSkeletonBounds* self,
                                       const spBoundingBoxAttachment* boundingBox) {
    // Matches by pointer, among the boxes shown at the last update only.
    for (int i = 0; i < self->count; ++i)
        if (self->boundingBoxes[i] == boundingBox) return self->polygons[i];
    return nullptr;
}
