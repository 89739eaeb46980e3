// Attachment geometry and skeleton bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "skeleton/runtime/skeleton_bounds.h"
#include "skeleton_builder.h"
#include "skeleton_fixture.h"

namespace {

constexpr float kTolerance = 1e-4f;

// Checks as many entries of actual as expected has, so actual must hold at least that many.
void ExpectFloats(const float* actual, std::initializer_list<float> expected, const char* what) {
    int i = 0;
    for (float value : expected) {
        EXPECT_NEAR(actual[i], value, kTolerance) << what << " [" << i << "]";
        ++i;
    }
}

// An untrimmed 100 by 50 region centers on its origin; corners come bottom-left, top-left,
// top-right, bottom-right, two floats each.
TEST(SkeletonGeometry, RegionCornersAndTextureCoordinates) {
    spRegionAttachment* region = spRegionAttachment_create("r");
    region->width = 100;
    region->height = 50;
    region->regionWidth = region->regionUntrimmedWidth = 100;
    region->regionHeight = region->regionUntrimmedHeight = 50;
    spRegionAttachment_updateOffset(region);
    ExpectFloats(region->offset, {-50, -25, -50, 25, 50, 25, 50, -25}, "untrimmed");

    // Trimmed 10 pixels off the left and 5 off the bottom, turned 90 degrees
    // and moved.
    region->regionOffsetX = 10;
    region->regionOffsetY = 5;
    region->regionWidth = 90;
    region->regionHeight = 45;
    region->rotation = 90;
    region->x = 1;
    region->y = 2;
    spRegionAttachment_updateOffset(region);
    // Local corners run from (-50 + 10, -25 + 5) = (-40, -20) to (-40 + 90, -20 + 45) = (50, 25);
    // turning 90 maps (x, y) to (-y, x) and adding (1, 2), so (-40, -20) lands at (21, -38).
    ExpectFloats(region->offset, {21, -38, -24, -38, -24, 52, 21, 52}, "trimmed and turned");

    // Arguments are u, v, u2, v2 and rotate: unrotated, the corners take (u, v2), (u, v), (u2, v),
    // (u2, v2) in corner order; rotated, each corner takes the previous corner's pair and the
    // first takes the last.
    spRegionAttachment_setUVs(region, 0.25f, 0.5f, 0.75f, 1, 0);
    ExpectFloats(region->uvs, {0.25f, 1, 0.25f, 0.5f, 0.75f, 0.5f, 0.75f, 1}, "unrotated");
    spRegionAttachment_setUVs(region, 0.25f, 0.5f, 0.75f, 1, 1);
    ExpectFloats(region->uvs, {0.75f, 1, 0.25f, 1, 0.25f, 0.5f, 0.75f, 0.5f}, "rotated");
    spAttachment_dispose(&region->super);
}

// The root sits at (10, 0) plus the skeleton's x of 5, turned 90: corner (-50, -25) becomes (25,
// -50), then (40, -50).
TEST(SkeletonGeometry, RegionWorldVerticesOnARotatedBone) {
    SkeletonBuilder builder;
    builder.Bone("root", nullptr, {.x = 10, .rotation = 90});
    Posed posed(builder);
    posed.skeleton->x = 5;
    spSkeleton_updateWorldTransform(posed.skeleton);
    spRegionAttachment* region = spRegionAttachment_create("r");
    region->width = region->regionWidth = region->regionUntrimmedWidth = 100;
    region->height = region->regionHeight = region->regionUntrimmedHeight = 50;
    spRegionAttachment_updateOffset(region);
    float world[8];
    spRegionAttachment_computeWorldVertices(region, posed.skeleton->root, world);
    ExpectFloats(world, {40, -50, -10, -50, -10, 50, 40, 50}, "world corners");
    spAttachment_dispose(&region->super);
}

TEST(SkeletonGeometry, VertexWorldPositionsWithWeightsAndDeform) {
    SkeletonBuilder builder;
    spBoneData* root = builder.Bone("root", nullptr);
    builder.Bone("left", root, {.x = -10});
    builder.Bone("right", root, {.x = 10, .rotation = 90});
    builder.Slot("slot", root);
    Posed posed(builder);
    posed.skeleton->x = 100;
    spSkeleton_updateWorldTransform(posed.skeleton);
    spSlot* slot = posed.skeleton->slots[0];

    // Unweighted: the slot's bone, or the deform list when it holds the vertices.
    spMeshAttachment* mesh = spMeshAttachment_create("m");
    SkeletonBuilder::SetVertices(&mesh->super, {1, 2, 3, 4});
    float world[6] = {};
    spMeshAttachment_computeWorldVertices(mesh, slot, world);
    // With no deform the setup vertices are placed by the slot's bone, here only moved by the
    // skeleton's x of 100.
    ExpectFloats(world, {101, 2, 103, 4}, "setup vertices");
    // A deform list as long as the vertices replaces them.
    slot->deform = SkeletonBuilder::Array({5.f, 6.f, 7.f, 8.f});
    slot->deformCapacity = slot->deformCount = 4;
    spMeshAttachment_computeWorldVertices(mesh, slot, world);
    ExpectFloats(world, {105, 6, 107, 8}, "deformed");
    slot->deformCount = 2; // too short to cover the vertices: not used
    spMeshAttachment_computeWorldVertices(mesh, slot, world);
    ExpectFloats(world, {101, 2, 103, 4}, "short deform");
    // Start and count are in floats: from float 2, two floats, written at world + 4.
    spVertexAttachment_computeWorldVertices1(&mesh->super, 2, 2, slot, world, 4);
    ExpectFloats(world + 4, {103, 4}, "ranged");
    spAttachment_dispose(&mesh->super.super);

    // Weighted: vertex 0 on the left bone alone, vertex 1 half on each.
    spMeshAttachment* weighted = spMeshAttachment_create("w");
    // Bone list: a count per vertex then that many bone indices, so vertex 0 uses bone 1 and
    // vertex 1 uses bones 1 and 2; the floats are x, y and weight per bone.
    SkeletonBuilder::SetWeights(&weighted->super, 2, {1, 1, 2, 1, 2}, {2, 0, 1, 0, 0, 0.5f, 4, 0, 0.5f});
    // A zero count leaves the deform out.
    slot->deformCount = 0;
    spMeshAttachment_computeWorldVertices(weighted, slot, world);
    // Right bone at (10, 0) turned 90: its local (4, 0) is world (10, 4).
    ExpectFloats(world, {92, 0, 100, 2}, "weighted");
    spVertexAttachment_computeWorldVertices1(&weighted->super, 2, 2, slot, world, 4);
    ExpectFloats(world + 4, {100, 2}, "weighted from the second vertex");
    // Deform offsets add to each bone's local point: two floats per weight.
    SP_FREE(slot->deform);
    // The offsets make vertex 0 (3, 1) on the left bone, giving (93, 1); vertex 1 gets (2, 0) and
    // (4, 2), giving half of (92, 0) plus half of (108, 4), still (100, 2).
    slot->deform = SkeletonBuilder::Array({1.f, 1.f, 2.f, 0.f, 0.f, 2.f});
    slot->deformCapacity = slot->deformCount = 6;
    spMeshAttachment_computeWorldVertices(weighted, slot, world);
    ExpectFloats(world, {93, 1, 100, 2}, "weighted and deformed");
    spAttachment_dispose(&weighted->super.super);
}

TEST(SkeletonGeometry, MeshPageCoordinates) {
    spMeshAttachment* mesh = spMeshAttachment_create("m");
    SkeletonBuilder::SetVertices(&mesh->super, {0, 0, 0, 0});
    mesh->regionUVs = SkeletonBuilder::Array({0.f, 0.f, 1.f, 0.5f});
    mesh->regionMinU = 0.5f;
    mesh->regionMaxU = 1;
    mesh->regionMinV = 0;
    mesh->regionMaxV = 0.25f;
    spMeshAttachment_updateUVs(mesh);
    // u = minU + regionU * 0.5 and v = minV + regionV * 0.25, so (1, 0.5) becomes (1, 0.125).
    ExpectFloats(mesh->uvs, {0.5f, 0, 1, 0.125f}, "unrotated");
    // Rotated, u takes regionV and v takes one minus regionU: (1, 0.5) becomes (0.5 + 0.5 * 0.5,
    // (1 - 1) * 0.25) = (0.75, 0).
    mesh->regionRotate = 1;
    spMeshAttachment_updateUVs(mesh);
    ExpectFloats(mesh->uvs, {0.5f, 0.25f, 0.75f, 0}, "rotated");
    spAttachment_dispose(&mesh->super.super);
}

// A skeleton whose slots show bounding boxes: a square of side 10 around the
// origin on a bone turned 45 degrees, and a triangle to the right.
struct BoxedSkeleton {
    BoxedSkeleton() {
        spBoneData* root = builder.Bone("root", nullptr);
        builder.Bone("turned", root, {.rotation = 45});
        builder.Slot("square", builder.Data()->bones[1], "square");
        // Slot 1 shows nothing, so only slots 0 and 2 give boxes.
        builder.Slot("none", root);
        builder.Slot("triangle", root, "triangle");
        spSkin* skin = builder.Skin("default");
        square = SkeletonBuilder::Box("square", {-5, -5, -5, 5, 5, 5, 5, -5});
        triangle = SkeletonBuilder::Box("triangle", {20, 0, 30, 0, 25, 10});
        spSkin_addAttachment(skin, 0, "square", &square->super.super);
        spSkin_addAttachment(skin, 2, "triangle", &triangle->super.super);
        posed = std::make_unique<Posed>(builder);
        spSkeleton_updateWorldTransform(posed->skeleton);
    }
    SkeletonBuilder builder;
    spBoundingBoxAttachment* square;
    spBoundingBoxAttachment* triangle;
    std::unique_ptr<Posed> posed;
};

TEST(SkeletonBounds, BoxPointsAndSegments) {
    BoxedSkeleton boxed;
    spSkeletonBounds* bounds = spSkeletonBounds_create();
    spSkeletonBounds_update(bounds, boxed.posed->skeleton, 1);
    ASSERT_EQ(bounds->count, 2);
    EXPECT_EQ(bounds->boundingBoxes[0], boxed.square);
    // The square turned 45 degrees has corners 5 * sqrt(2) out along the axes, setting the low
    // limits; the triangle sets the high ones.
    const float half = 5 * std::sqrt(2.0f);
    EXPECT_NEAR(bounds->minX, -half, kTolerance);
    EXPECT_NEAR(bounds->minY, -half, kTolerance);
    EXPECT_NEAR(bounds->maxX, 30, kTolerance);
    EXPECT_NEAR(bounds->maxY, 10, kTolerance);

    struct Point {
        float x, y;
        spBoundingBoxAttachment* hit;
        int inBox;
    };
    // (6.5, 6.5) lies beyond the turned square, whose points satisfy |x| + |y| <= 5 * sqrt(2),
    // about 7.07, yet inside the box that spans both shapes.
    const Point points[] = {
        {0, 0, boxed.square, 1},    {6.5f, 0, boxed.square, 1}, // inside the turned square's corner
        {6.5f, 6.5f, nullptr, 1},                               // outside it, inside the box
        {25, 5, boxed.triangle, 1}, {40, 5, nullptr, 0},
    };
    for (const Point& p : points) {
        EXPECT_EQ(spSkeletonBounds_containsPoint(bounds, p.x, p.y), p.hit) << p.x << "," << p.y;
        EXPECT_EQ(spSkeletonBounds_aabbContainsPoint(bounds, p.x, p.y), p.inBox) << p.x << "," << p.y;
    }

    struct Segment {
        float x1, y1, x2, y2;
        spBoundingBoxAttachment* hit;
        int inBox;
    };
    // The segment from (12, -20) to (14, 20) passes between the square, which ends near x 7.07,
    // and the triangle, which starts at x 20.
    const Segment segments[] = {
        {-20, 0, 20, 0, boxed.square, 1}, // crosses the square first (slot order)
        {15, 5, 40, 5, boxed.triangle, 1}, {12, -20, 14, 20, nullptr, 1}, // through the box between the two
        {-20, 20, 40, 20, nullptr, 0},                                    // above everything
        {-1, -1, 1, 1, nullptr, 1}, // wholly inside the square: no edge crossed
    };
    for (const Segment& s : segments) {
        EXPECT_EQ(spSkeletonBounds_intersectsSegment(bounds, s.x1, s.y1, s.x2, s.y2), s.hit)
            << s.x1 << "," << s.y1;
        EXPECT_EQ(spSkeletonBounds_aabbIntersectsSegment(bounds, s.x1, s.y1, s.x2, s.y2), s.inBox)
            << s.x1 << "," << s.y1;
    }
    EXPECT_EQ(spSkeletonBounds_getPolygon(bounds, boxed.triangle), bounds->polygons[1]);
    // The box overlaps itself.
    EXPECT_EQ(spSkeletonBounds_aabbIntersectsSkeleton(bounds, bounds), 1);

    // Without the box the limits stay where they start, and every box test fails.
    spSkeletonBounds_update(bounds, boxed.posed->skeleton, 0);
    EXPECT_EQ(bounds->minX, 2147483648.0f);
    EXPECT_EQ(bounds->maxY, -2147483648.0f);
    EXPECT_EQ(spSkeletonBounds_aabbContainsPoint(bounds, 0, 0), 0);
    EXPECT_EQ(spSkeletonBounds_aabbIntersectsSkeleton(bounds, bounds), 0);
    EXPECT_EQ(spSkeletonBounds_containsPoint(bounds, 0, 0), boxed.square); // the polygons are still there

    // Fewer boxes: the polygons are kept for reuse and the count shrinks.
    spPolygon* first = bounds->polygons[0];
    // Clearing slot 0's attachment leaves only the triangle.
    spSlot_setAttachment(boxed.posed->skeleton->slots[0], nullptr);
    spSkeletonBounds_update(bounds, boxed.posed->skeleton, 1);
    EXPECT_EQ(bounds->count, 1);
    EXPECT_EQ(bounds->boundingBoxes[0], boxed.triangle);
    // The first polygon object is reused for the triangle rather than freed.
    EXPECT_EQ(bounds->polygons[0], first);
    // A box no longer in the list has no polygon.
    EXPECT_EQ(spSkeletonBounds_getPolygon(bounds, boxed.square), nullptr);
    spSkeletonBounds_dispose(bounds);
}

TEST(SkeletonBounds, HalfOpenEdgesOfASquare) {
    // The size is in floats: 8 holds four corners, and count, also in floats, says how many are
    // used.
    spPolygon* square = spPolygon_create(8);
    const float corners[] = {0, 0, 0, 10, 10, 10, 10, 0};
    std::copy(corners, corners + 8, square->vertices);
    square->count = 8;
    EXPECT_EQ(spPolygon_containsPoint(square, 5, 10), 1); // edge of greatest y: inside
    EXPECT_EQ(spPolygon_containsPoint(square, 5, 0), 0);  // edge of least y: outside
    EXPECT_EQ(spPolygon_containsPoint(square, 5, 5), 1);
    EXPECT_EQ(spPolygon_intersectsSegment(square, 10, -5, 10, 5), 1); // through a corner: bounds inclusive
    // With count 0 there are no edges, so no point is inside and no segment crosses.
    square->count = 0;
    EXPECT_EQ(spPolygon_containsPoint(square, 5, 5), 0);
    EXPECT_EQ(spPolygon_intersectsSegment(square, -5, 5, 15, 5), 0);
    spPolygon_dispose(square);
}

} // namespace
