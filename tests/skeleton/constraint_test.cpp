// IK and transform constraints.
#include <gtest/gtest.h>

#include <cmath>

#include "skeleton/runtime/skeleton.h"
#include "skeleton_builder.h"
#include "skeleton_fixture.h"

namespace {

constexpr float kTolerance = 1e-3f;

// The angle from a bone's x axis to its y axis, in (-180, 180].
float ColumnAngle(const spBone* bone) {
    // std::remainder folds the difference into [-180, 180]; an unsheared bone gives 90, and y
    // shear adds to that.
    return std::remainder(spBone_getWorldRotationY(bone) - spBone_getWorldRotationX(bone), 360.0f);
}

// The arm lies along the root's x axis and the target sits straight above the root's origin, 90
// degrees away; a mix of 0.5 turns the arm halfway, to 45.
TEST(SkeletonIk, OneBoneTurnsByItsMix) {
    SkeletonBuilder builder;
    spBoneData* root = builder.Bone("root", nullptr, {.x = 5, .y = 5});
    spBoneData* arm = builder.Bone("arm", root, {.x = 0, .length = 10});
    spBoneData* target = builder.Bone("target", root, {.y = 10});
    builder.Ik("reach", {arm}, target)->mix = 0.5f;
    Posed posed(builder);
    spSkeleton_updateWorldTransform(posed.skeleton);
    EXPECT_NEAR(spBone_getWorldRotationX(posed.Bone("arm")), 45, kTolerance);
    // Changing mix on the posed constraint takes effect on the next update.
    posed.skeleton->ikConstraints[0]->mix = 1;
    spSkeleton_updateWorldTransform(posed.skeleton);
    EXPECT_NEAR(spBone_getWorldRotationX(posed.Bone("arm")), 90, kTolerance);
}

// With two bones of length 10 and the target at (10, 10), the elbow can only be at (10, 0) or (0,
// 10), one per bend direction, whatever the setup rotations.
TEST(SkeletonIk, TwoBonesReachTheTargetBendingEitherWay) {
    struct Case {
        const char* name;
        bool rootChain; // the chain's first bone has no parent
        int bendDirection;
        float elbowX, elbowY;
    };
    const Case cases[] = {
        {"bend +1", false, 1, 10, 0},
        {"bend -1", false, -1, 0, 10},
        {"root chain, bend +1", true, 1, 10, 0},
        {"root chain, bend -1", true, -1, 0, 10},
    };
    for (const Case& c : cases) {
        SkeletonBuilder builder;
        // For a root chain the target has no parent either, so both sit in skeleton space.
        spBoneData* root = c.rootChain ? nullptr : builder.Bone("root", nullptr);
        spBoneData* upper = builder.Bone("upper", root, {.rotation = 30, .length = 10});
        spBoneData* lower = builder.Bone("lower", upper, {.x = 10, .rotation = -20, .length = 10});
        spBoneData* target = builder.Bone("target", root, {.x = 10, .y = 10});
        builder.Ik("reach", {upper, lower}, target)->bendDirection = c.bendDirection;
        Posed posed(builder);
        spSkeleton_updateWorldTransform(posed.skeleton);
        const spBone* bone = posed.Bone("lower");
        EXPECT_NEAR(bone->worldX, c.elbowX, kTolerance) << c.name;
        EXPECT_NEAR(bone->worldY, c.elbowY, kTolerance) << c.name;
        float tipX, tipY;
        BoneTip(bone, &tipX, &tipY);
        EXPECT_NEAR(tipX, 10, kTolerance) << c.name;
        EXPECT_NEAR(tipY, 10, kTolerance) << c.name;
    }
}

TEST(SkeletonIk, NonUniformScaleAndOutOfReach) {
    SkeletonBuilder builder;
    spBoneData* root = builder.Bone("root", nullptr);
    // Scaling the upper bone's y by 2 makes its transform non-uniform; the target at (12, 8) is
    // about 14.4 from the root, within reach.
    spBoneData* upper = builder.Bone("upper", root, {.scaleY = 2, .length = 10});
    spBoneData* lower = builder.Bone("lower", upper, {.x = 10, .length = 10});
    spBoneData* target = builder.Bone("target", root, {.x = 12, .y = 8});
    builder.Ik("reach", {upper, lower}, target);
    Posed posed(builder);
    spSkeleton_updateWorldTransform(posed.skeleton);
    float tipX, tipY;
    BoneTip(posed.Bone("lower"), &tipX, &tipY);
    EXPECT_NEAR(tipX, 12, kTolerance);
    EXPECT_NEAR(tipY, 8, kTolerance);

    // Out of reach: the chain's farthest point turns toward the target. With
    // the parent's y scaled 2 that is not the straight chain (20 long) but the
    // child at acos(1/3) from it, sqrt(1600 / 3) from the root.
    posed.Bone("target")->x = 0;
    posed.Bone("target")->y = 100;
    spSkeleton_updateWorldTransform(posed.skeleton);
    BoneTip(posed.Bone("lower"), &tipX, &tipY);
    EXPECT_NEAR(tipX, 0, kTolerance);
    EXPECT_NEAR(tipY, std::sqrt(1600.0f / 3), kTolerance);
}

TEST(SkeletonIk, AlphaZeroAndShear) {
    SkeletonBuilder builder;
    spBoneData* root = builder.Bone("root", nullptr);
    spBoneData* upper = builder.Bone("upper", root, {.rotation = 30, .shearY = 20, .length = 10});
    spBoneData* lower = builder.Bone("lower", upper, {.x = 10, .length = 10});
    spBoneData* target = builder.Bone("target", root, {.x = 10, .y = 10});
    // With mix 0 the bones keep their setup pose: rotation 30 and a column angle of 90 + 20 shear
    // = 110.
    builder.Ik("reach", {upper, lower}, target)->mix = 0;
    Posed posed(builder);
    spSkeleton_updateWorldTransform(posed.skeleton);
    spBone* up = posed.Bone("upper");
    EXPECT_NEAR(spBone_getWorldRotationX(up), 30, kTolerance);
    EXPECT_NEAR(ColumnAngle(up), 110, kTolerance);

    // Any mix above 0 poses the parent without shear: its columns stay square.
    posed.skeleton->ikConstraints[0]->mix = 0.5f;
    spSkeleton_updateWorldTransform(posed.skeleton);
    EXPECT_NEAR(up->a * up->b + up->c * up->d, 0, kTolerance);
}

// Each case turns on one mix and checks the bone's world rotation, position, x-axis scale and
// column angle against what that mix and offset give.
TEST(SkeletonTransform, MixesTowardTheTarget) {
    struct Case {
        const char* name;
        float rotateMix, translateMix, scaleMix, shearMix;
        float offsetRotation, offsetX, boneScale;
        float rotation, x, y, scaleX, shearAngle;
    };
    // The target: at (10, 0), turned 90 degrees, scaled 3, sheared 30.
    const Case cases[] = {
        {"half the rotation", 0.5f, 0, 0, 0, 0, 0, 1, 45, 0, 0, 1, 90},
        {"rotation with an offset", 1, 0, 0, 0, 20, 0, 1, 110, 0, 0, 1, 90},
        {"translation with an offset", 0, 1, 0, 0, 0, 5, 1, 0, 10, 5, 1, 90},
        {"half the translation", 0, 0.5f, 0, 0, 0, 0, 1, 0, 5, 0, 1, 90},
        {"the target's scale", 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 3, 90},
        {"a bone of zero scale stays at zero", 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 90},
        {"the target's shear", 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 120},
    };
    for (const Case& c : cases) {
        SkeletonBuilder builder;
        spBoneData* root = builder.Bone("root", nullptr);
        // Only the bone's x scale varies between cases; zero collapses its x column.
        spBoneData* bone = builder.Bone("bone", root, {.scaleX = c.boneScale});
        spBoneData* target =
            builder.Bone("target", root, {.x = 10, .rotation = 90, .scaleX = 3, .scaleY = 3, .shearY = 30});
        spTransformConstraintData* data = builder.Transform("copy", {bone}, target);
        data->rotateMix = c.rotateMix;
        data->translateMix = c.translateMix;
        data->scaleMix = c.scaleMix;
        data->shearMix = c.shearMix;
        // Rotation mixes toward the target's 90 plus offsetRotation, so offset 20 at full mix
        // gives 110; the target's shear gives its column angle of 90 + 30 = 120.
        data->offsetRotation = c.offsetRotation;
        // The offset is scaled by the target's 3 and turned by its 90 degrees: 5 / 3 becomes (5,
        // 0), then (0, 5), added to the target's (10, 0) to give (10, 5).
        data->offsetX = c.offsetX / 3; // in the target's scaled space
        Posed posed(builder);
        spSkeleton_updateWorldTransform(posed.skeleton);
        const spBone* b = posed.Bone("bone");
        // A zero x column has no direction, so rotation and column angle are only checked for a
        // nonzero scale.
        if (c.boneScale != 0) {
            EXPECT_NEAR(spBone_getWorldRotationX(b), c.rotation, kTolerance) << c.name;
            EXPECT_NEAR(ColumnAngle(b), c.shearAngle, kTolerance) << c.name;
        }
        EXPECT_NEAR(b->worldX, c.x, kTolerance) << c.name;
        EXPECT_NEAR(b->worldY, c.y, kTolerance) << c.name;
        // The x scale is the length of the x column (a, c).
        EXPECT_NEAR(std::sqrt(b->a * b->a + b->c * b->c), c.scaleX, kTolerance) << c.name;
    }
}

} // namespace
