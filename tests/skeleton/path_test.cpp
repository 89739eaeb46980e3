// The path constraint: two bones of length 50 laid along a path.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "skeleton_builder.h"
#include "skeleton_fixture.h"

namespace {

constexpr float kTolerance = 1e-3f;

// Straight along x: points at 0, 100 and 200 with handles a third of the way
// to their neighbours, so that the curve parameter runs evenly with length.
const std::vector<float> kStraight = {-33.333333f, 0, 0,          0, 33.333333f, 0, 66.666667f, 0, 100, 0,
                                      133.33333f,  0, 166.66667f, 0, 200,        0, 233.33333f, 0};
// The same, but the first point's out-handle points up and right (3, 4).
const std::vector<float> kBentStart = {-30, -40,        0, 0,          30, 40,  66.666667f, 0,          100,
                                       0,   133.33333f, 0, 166.66667f, 0,  200, 0,          233.33333f, 0};
// Closed, from 0 to 100 and straight back.
const std::vector<float> kLoop = {33.333333f, 0, 0, 0, 33.333333f, 0, 66.666667f, 0, 100, 0, 66.666667f, 0};

// The defaults give a straight path, fixed position, spacing by bone length, chain rotation and
// full mixes, so each case changes only what it tests. lengths run cumulatively: 100 after the
// first curve and 200 after the second, which is why the percent case takes half of 200. vertices
// points at one of the constant arrays, which outlive every setup.
struct PathSetup {
    const std::vector<float>* vertices = &kStraight;
    std::vector<float> lengths = {100, 200, 300};
    int closed = 0, constantSpeed = 0;
    int positionMode = SP_POSITION_MODE_FIXED, spacingMode = SP_SPACING_MODE_LENGTH;
    int rotateMode = SP_ROTATE_MODE_CHAIN;
    float position = 0, spacing = 0, rotateMix = 1, translateMix = 1;
};

// Root, b0 (length 50) and b1 (50 along b0, length 50); the slot on the
// root shows the path.
struct PathSkeleton {
    // The vertices and lengths are copied into SP_MALLOC buffers, so the attachment holds its own
    // arrays rather than pointers into the shared constants. Both vertex counts are counts of
    // floats, not of points. The modes, position, spacing and mixes are set on the constraint data
    // before Posed builds the skeleton from it. One world update then applies the constraint.
    explicit PathSkeleton(const PathSetup& setup) {
        SkeletonBuilder builder;
        spBoneData* root = builder.Bone("root", nullptr);
        spBoneData* b0 = builder.Bone("b0", root, {.length = 50});
        spBoneData* b1 = builder.Bone("b1", b0, {.x = 50, .length = 50});
        spSlotData* slot = builder.Slot("path", root, "path");
        spPathAttachment* path = spPathAttachment_create("path");
        path->super.vertices = SP_MALLOC(float, setup.vertices->size());
        std::copy(setup.vertices->begin(), setup.vertices->end(), path->super.vertices);
        path->super.verticesCount = path->super.worldVerticesLength =
            static_cast<int>(setup.vertices->size());
        path->lengths = SP_MALLOC(float, setup.lengths.size());
        std::copy(setup.lengths.begin(), setup.lengths.end(), path->lengths);
        path->lengthsLength = static_cast<int>(setup.lengths.size());
        path->closed = setup.closed;
        path->constantSpeed = setup.constantSpeed;
        // The path is added under "path", the slot's setup attachment name, so the slot shows it
        // with no further call.
        spSkin_addAttachment(builder.Skin("default"), slot->index, "path", &path->super.super);
        spPathConstraintData* data = builder.Path("along", {b0, b1}, slot);
        data->positionMode = setup.positionMode;
        data->spacingMode = setup.spacingMode;
        data->rotateMode = setup.rotateMode;
        data->position = setup.position;
        data->spacing = setup.spacing;
        data->rotateMix = setup.rotateMix;
        data->translateMix = setup.translateMix;
        posed = std::make_unique<Posed>(builder);
        spSkeleton_updateWorldTransform(posed->skeleton);
    }
    const spBone* Bone(const char* name) const { return posed->Bone(name); }
    std::unique_ptr<Posed> posed;
};

TEST(SkeletonPath, PlacesTheBonesAlongThePath) {
    struct Case {
        const char* name;
        PathSetup setup;
        float x0, y0, x1, y1;
    };
    // Starts from the defaults and applies one change, so each row lists only what differs.
    auto setup = [](auto change) {
        PathSetup s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"percent position 0.5 of 200, spaced by the bone lengths", setup([](PathSetup& s) {
             s.positionMode = SP_POSITION_MODE_PERCENT;
             s.position = 0.5f;
         }),
         100, 0, 150, 0},
        {"fixed spacing", setup([](PathSetup& s) {
             s.spacingMode = SP_SPACING_MODE_FIXED;
             s.position = 20;
             s.spacing = 30;
         }),
         20, 0, 50, 0},
        {"percent spacing", setup([](PathSetup& s) {
             // Percent spacing is a share of the path's length: 0.25 of 200 is 50, which puts b1
             // at 20 + 50.
             s.spacingMode = SP_SPACING_MODE_PERCENT;
             s.position = 20;
             s.spacing = 0.25f;
         }),
         20, 0, 70, 0},
        {"before the start, along the first out-handle", setup([](PathSetup& s) {
             // The out-handle (30, 40) is 50 long, with direction (0.6, 0.8). Going back 20 along
             // it from the origin gives (-12, -16). b1 is 10 further on, at -10 along the handle,
             // which gives (-6, -8).
             s.vertices = &kBentStart;
             s.spacingMode = SP_SPACING_MODE_FIXED;
             s.position = -20;
             s.spacing = 10;
         }),
         -12, -16, -6, -8},
        {"past the end, along the last in-handle", setup([](PathSetup& s) { s.position = 190; }), 190, 0, 240,
         0},
        {"a closed path wraps", setup([](PathSetup& s) {
             // The loop is 200 long, so 210 wraps to 10 and b1 lands at 60.
             s.vertices = &kLoop;
             s.lengths = {100, 200};
             s.closed = 1;
             s.position = 210;
         }),
         10, 0, 60, 0},
        {"a closed path's closing curve", setup([](PathSetup& s) {
             s.vertices = &kLoop;
             s.lengths = {100, 200};
             s.closed = 1;
             // -240 wraps to 160. That point is 60 into the closing curve from 100 back to 0, so x
             // is 40. b1 at 210 wraps to 10 on the first curve.
             s.position = 160 - 400;
         }),
         40, 0, 10, 0},
        {"constant speed", setup([](PathSetup& s) {
             s.constantSpeed = 1;
             s.position = 75;
         }),
         75, 0, 125, 0},
        {"constant speed, closed, wrapping", setup([](PathSetup& s) {
             // lengths keeps its defaults here; the row still expects 230 to wrap to 30, a loop
             // length of 200.
             s.vertices = &kLoop;
             s.constantSpeed = 1;
             s.closed = 1;
             s.position = 230;
         }),
         30, 0, 80, 0},
        {"half the translation", setup([](PathSetup& s) {
             // b0 moves halfway from 0 to 100, and b1 halfway from 50 to 150, with no rotation
             // mixed in.
             s.position = 100;
             s.translateMix = 0.5f;
             s.rotateMix = 0;
         }),
         50, 0, 100, 0},
    };
    for (const Case& c : cases) {
        PathSkeleton skeleton(c.setup);
        EXPECT_NEAR(skeleton.Bone("b0")->worldX, c.x0, kTolerance) << c.name;
        EXPECT_NEAR(skeleton.Bone("b0")->worldY, c.y0, kTolerance) << c.name;
        EXPECT_NEAR(skeleton.Bone("b1")->worldX, c.x1, kTolerance) << c.name;
        EXPECT_NEAR(skeleton.Bone("b1")->worldY, c.y1, kTolerance) << c.name;
    }
}

// With zero mixes both bones stay at their setup x, 0 and 50, although position is 120. With full
// mixes but the path attachment removed, a second world update leaves them there too.
TEST(SkeletonPath, NothingWithoutMixOrPath) {
    PathSetup setup;
    setup.position = 120;
    setup.rotateMix = setup.translateMix = 0;
    PathSkeleton still(setup);
    EXPECT_EQ(still.Bone("b0")->worldX, 0);
    EXPECT_EQ(still.Bone("b1")->worldX, 50);

    setup.rotateMix = setup.translateMix = 1;
    PathSkeleton hidden(setup);
    // slots[0] is the only slot, the one showing the path.
    spSlot_setAttachment(hidden.posed->skeleton->slots[0], nullptr);
    spSkeleton_updateWorldTransform(hidden.posed->skeleton);
    EXPECT_EQ(hidden.Bone("b0")->worldX, 0);
    EXPECT_EQ(hidden.Bone("b1")->worldX, 50);
}

// Fixed spacing 100 places b0 at 10 and its next position at 110. Reaching 110 from a bone 50 long
// takes scale 2, mixed toward 1 by rotateMix, so scale 1.5 at half mix. sqrt(a² + c²), the length
// of the first world column, is that scale. For b1 at half mix the expectation is 110 + (75 - 100)
// * 0.5 = 97.5; at full mix it is 110.
TEST(SkeletonPath, ChainScaleStretchesTowardTheNextBone) {
    for (float mix : {1.0f, 0.5f}) {
        PathSetup setup;
        setup.rotateMode = SP_ROTATE_MODE_CHAIN_SCALE;
        setup.spacingMode = SP_SPACING_MODE_FIXED;
        setup.position = 10;
        setup.spacing = 100;
        setup.rotateMix = mix;
        PathSkeleton skeleton(setup);
        const spBone* b0 = skeleton.Bone("b0");
        // 100 between the positions for a bone 50 long: scale 2 at full mix.
        EXPECT_NEAR(std::sqrt(b0->a * b0->a + b0->c * b0->c), 1 + mix, kTolerance) << mix;
        // The next bone moves toward the stretched bone's tip by the mix.
        EXPECT_NEAR(skeleton.Bone("b1")->worldX, 110 + (50 * (1 + mix) - 100) * mix, kTolerance) << mix;
    }
}

// Position -10 lies before the start, on the line of the out-handle (3, 4). The tangent there is
// atan2(4, 3) radians, and 57.295776 turns that into degrees, about 53.13.
TEST(SkeletonPath, TangentsTurnTheBones) {
    PathSetup setup;
    setup.vertices = &kBentStart;
    setup.rotateMode = SP_ROTATE_MODE_TANGENT;
    setup.spacingMode = SP_SPACING_MODE_FIXED;
    setup.position = -10;
    PathSkeleton skeleton(setup);
    // Before the start both bones lie on the out-handle's line, turned along it.
    EXPECT_NEAR(spBone_getWorldRotationX(skeleton.Bone("b0")), std::atan2(4.0f, 3.0f) * 57.295776f,
                kTolerance);
}

} // namespace
