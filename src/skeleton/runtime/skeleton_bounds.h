// The world polygons of every bounding box a posed skeleton shows, with the
// box around them and point, segment and box queries. Polygons and arrays
// live from one update to the next and grow only when too small.
#pragma once

#include "skeleton/runtime/skeleton.h"

struct spPolygon {
    float* vertices;
    int count;
    int capacity;
};

spPolygon* spPolygon_create(int capacity);
void spPolygon_dispose(spPolygon* self);
// Even-odd rule; a vertex row counts on its upper side only, so of an
// axis-aligned square the edge of greatest y is inside, the least outside.
int spPolygon_containsPoint(const spPolygon* self, float x, float y);
int spPolygon_intersectsSegment(const spPolygon* self, float x1, float y1, float x2, float y2);

struct spSkeletonBounds {
    int count;
    spBoundingBoxAttachment** boundingBoxes;
    spPolygon** polygons;
    float minX, minY, maxX, maxY;
    int capacity;
};

spSkeletonBounds* spSkeletonBounds_create();
void spSkeletonBounds_dispose(spSkeletonBounds* self);
void spSkeletonBounds_update(spSkeletonBounds* self, const spSkeleton* skeleton, int updateAabb);

int spSkeletonBounds_aabbContainsPoint(const spSkeletonBounds* self, float x, float y);
int spSkeletonBounds_aabbIntersectsSegment(const spSkeletonBounds* self, float x1, float y1, float x2,
                                           float y2);
int spSkeletonBounds_aabbIntersectsSkeleton(const spSkeletonBounds* self, const spSkeletonBounds* bounds);

spBoundingBoxAttachment* spSkeletonBounds_containsPoint(const spSkeletonBounds* self, float x, float y);
spBoundingBoxAttachment* spSkeletonBounds_intersectsSegment(const spSkeletonBounds* self, float x1, float y1,
                                                            float x2, float y2);
spPolygon* spSkeletonBounds_getPolygon(const spSkeletonBounds* self,
                                       const spBoundingBoxAttachment* boundingBox);
