// Bones and the skeleton pose: world transforms under the inheritance modes,
// flips and y-down, conversions between world and local, the update order,
// the setup pose, skins and attachments.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console_capture.h"
#include "skeleton/runtime/skeleton.h"
#include "skeleton_builder.h"
#include "skeleton_fixture.h"

namespace {

constexpr float kTolerance = 1e-4f;

// With root scale 2 and rotation 90, the child sits 10 along the root, at (0, 20). When the child
// inherits both, the tip is 20 further up y, at (0, 40). With scale only, the child's axis stays
// along world x, so the tip is at (20, 20). With rotation only, the tip is 10 up y, at (0, 30);
// with neither, it is 10 along x, at (10, 20). Flip y and y-down each mirror y, and together they
// cancel.
TEST(SkeletonPose, ThreeBoneChainUnderInheritModesFlipsAndYDown) {
    struct Case {
        const char* name;
        float rootRotation;
        int inheritRotation, inheritScale, flipX, flipY, yDown;
        float childX, childY, tipX, tipY;
    };
    // Root scaled 2 at the origin; the child 10 along the root, turned by 90
    // degrees in the flip rows; the tip 10 along the child.
    const Case cases[] = {
        {"all inherited", 90, 1, 1, 0, 0, 0, 0, 20, 0, 40},
        {"scale only", 90, 0, 1, 0, 0, 0, 0, 20, 20, 20},
        {"rotation only", 90, 1, 0, 0, 0, 0, 0, 20, 0, 30},
        {"neither", 90, 0, 0, 0, 0, 0, 0, 20, 10, 20},
        {"flip x", 0, 1, 1, 1, 0, 0, -20, 0, -20, 20},
        {"flip y", 0, 1, 1, 0, 1, 0, 20, 0, 20, -20},
        {"y down", 0, 1, 1, 0, 0, 1, 20, 0, 20, -20},
        {"y down and flip y", 0, 1, 1, 0, 1, 1, 20, 0, 20, 20},
        {"flip x, rotation only", 0, 1, 0, 1, 0, 0, -20, 0, -20, 10},
        {"flip y, y down, neither", 0, 0, 0, 0, 1, 1, 20, 0, 20, 10},
    };
    for (const Case& c : cases) {
        SkeletonBuilder builder;
        spBoneData* root =
            builder.Bone("root", nullptr, {.rotation = c.rootRotation, .scaleX = 2, .scaleY = 2});
        // The flip rows leave the root unturned and turn the child by 90 instead, so the tip's
        // step runs along y, where a mirror of y shows.
        const float childRotation = c.rootRotation == 0 ? 90 : 0;
        spBoneData* child = builder.Bone("child", root, {.x = 10, .rotation = childRotation});
        child->inheritRotation = c.inheritRotation;
        child->inheritScale = c.inheritScale;
        builder.Bone("tip", child, {.x = 10});
        Posed posed(builder);
        spSkeleton* skeleton = posed.skeleton;
        skeleton->flipX = c.flipX;
        skeleton->flipY = c.flipY;
        // spBone_setYDown takes no bone, so the setting reaches beyond this skeleton. It is set
        // back to 0 after the loop so that later tests run with y up.
        spBone_setYDown(c.yDown);
        spSkeleton_updateWorldTransform(skeleton);
        // bones[1] and bones[2] are the child and the tip, in the order they were built.
        EXPECT_NEAR(skeleton->bones[1]->worldX, c.childX, kTolerance) << c.name;
        EXPECT_NEAR(skeleton->bones[1]->worldY, c.childY, kTolerance) << c.name;
        EXPECT_NEAR(skeleton->bones[2]->worldX, c.tipX, kTolerance) << c.name;
        EXPECT_NEAR(skeleton->bones[2]->worldY, c.tipY, kTolerance) << c.name;
    }
    spBone_setYDown(0);
}

// With y down, the root's y of 10 lands at world y -10. The root's negative scaleX makes
// worldSignX -1, and the child carries it too. The child's own scaleY of -2 makes its worldSignY
// -1.
TEST(SkeletonPose, RootWithYDownAndWorldSigns) {
    SkeletonBuilder builder;
    spBoneData* root = builder.Bone("root", nullptr, {.y = 10, .scaleX = -1});
    builder.Bone("child", root, {.scaleY = -2});
    Posed posed(builder);
    spBone_setYDown(1);
    spSkeleton_updateWorldTransform(posed.skeleton);
    const spBone* bone = posed.skeleton->root;
    EXPECT_FLOAT_EQ(bone->worldY, -10);
    EXPECT_EQ(bone->worldSignX, -1);
    EXPECT_EQ(posed.skeleton->bones[1]->worldSignX, -1);
    EXPECT_EQ(posed.skeleton->bones[1]->worldSignY, -1);
    spBone_setYDown(0);
}

// localToWorld followed by worldToLocal must return the point (5, 6) on the scaled, rotated child.
TEST(SkeletonPose, WorldAndLocalConversions) {
    SkeletonBuilder builder;
    spBoneData* root =
        builder.Bone("root", nullptr, {.x = 3, .y = 4, .rotation = 30, .scaleX = 2, .scaleY = 0.5f});
    builder.Bone("child", root, {.x = 7, .y = -2, .rotation = 40, .scaleX = 1.5f, .scaleY = 0.75f});
    Posed posed(builder);
    spSkeleton_updateWorldTransform(posed.skeleton);
    spBone* child = posed.skeleton->bones[1];
    float lx, ly, wx, wy;
    spBone_localToWorld(child, 5, 6, &wx, &wy);
    spBone_worldToLocal(child, wx, wy, &lx, &ly);
    EXPECT_NEAR(lx, 5, kTolerance);
    EXPECT_NEAR(ly, 6, kTolerance);

    // The local pose recovered from the world transform gives that transform
    // back (for a pose without shear: with shear the recovery is not exact).
    const float a = child->a, b = child->b, c = child->c, d = child->d, x = child->worldX, y = child->worldY;
    spBone_updateLocalTransform(child);
    EXPECT_NEAR(child->x, 7, kTolerance);
    EXPECT_NEAR(child->y, -2, kTolerance);
    spBone_updateWorldTransform(child);
    EXPECT_NEAR(child->a, a, kTolerance);
    EXPECT_NEAR(child->b, b, kTolerance);
    EXPECT_NEAR(child->c, c, kTolerance);
    EXPECT_NEAR(child->d, d, kTolerance);
    EXPECT_NEAR(child->worldX, x, kTolerance);
    EXPECT_NEAR(child->worldY, y, kTolerance);

    spBone* rootBone = posed.skeleton->root;
    EXPECT_NEAR(spBone_getWorldRotationX(rootBone), 30, kTolerance);
    // Without shear the world y axis stays 90 degrees past the x axis: 30 + 90 = 120. rotateWorld
    // adds 15 to give 45.
    EXPECT_NEAR(spBone_getWorldRotationY(rootBone), 120, kTolerance);
    spBone_rotateWorld(rootBone, 15);
    EXPECT_NEAR(spBone_getWorldRotationX(rootBone), 45, kTolerance);

    // A zero first column: scale 0 and the rotation from the second column.
    child->a = child->c = 0;
    // The second column copies the root's first column, negated and nonzero, so only the first
    // column is degenerate and the rotation has a column to come from.
    child->b = -rootBone->a; // any second column
    child->d = -rootBone->c;
    spBone_updateLocalTransform(child);
    EXPECT_EQ(child->scaleX, 0);
    EXPECT_EQ(child->shearY, 0);
    EXPECT_TRUE(std::isfinite(child->rotation));

    // A collapsed parent never divides: its space maps to its origin.
    rootBone->a = rootBone->b = rootBone->c = rootBone->d = 0;
    // The child's recovered position and any world point, here (10, 10), all land on 0.
    spBone_updateLocalTransform(child);
    EXPECT_EQ(child->x, 0);
    EXPECT_EQ(child->y, 0);
    spBone_worldToLocal(rootBone, 10, 10, &lx, &ly);
    EXPECT_EQ(lx, 0);
    EXPECT_EQ(ly, 0);
}

// The kinds and objects of the update cache, as names.
std::vector<std::string> CacheOrder(const spSkeleton* skeleton) {
    std::vector<std::string> order;
    for (int i = 0; i < skeleton->updateCacheCount; ++i) {
        const spUpdate& update = skeleton->updateCache[i];
        switch (update.type) {
            case SP_UPDATE_BONE: order.push_back(static_cast<spBone*>(update.object)->data->name); break;
            case SP_UPDATE_IK_CONSTRAINT:
                order.push_back(std::string("ik:") + static_cast<spIkConstraint*>(update.object)->data->name);
                break;
            case SP_UPDATE_PATH_CONSTRAINT:
                order.push_back(std::string("path:") +
                                static_cast<spPathConstraint*>(update.object)->data->name);
                break;
            case SP_UPDATE_TRANSFORM_CONSTRAINT:
                order.push_back(std::string("transform:") +
                                static_cast<spTransformConstraint*>(update.object)->data->name);
                break;
        }
    }
    return order;
}

// root comes first, then target, which both IK constraints read. Each IK constraint follows the
// bones it poses: b1 before ik:shallow, and a1 and a2 before ik:deep. transform:copy reads a3,
// which ik:deep poses, so it comes after ik:deep, preceded by follower. pathBone precedes
// path:along, and the path's slot hangs on root, which is placed first. ikConstraintsSorted puts
// the shallower constraint first.
TEST(SkeletonPose, UpdateCacheOrdersConstraintsAfterTheirBones) {
    SkeletonBuilder builder;
    spBoneData* root = builder.Bone("root", nullptr);
    spBoneData* a1 = builder.Bone("a1", root);
    spBoneData* a2 = builder.Bone("a2", a1);
    spBoneData* a3 = builder.Bone("a3", a2);
    spBoneData* b1 = builder.Bone("b1", root);
    spBoneData* target = builder.Bone("target", root);
    spBoneData* follower = builder.Bone("follower", root);
    spBoneData* pathBone = builder.Bone("pathBone", root);
    spSlotData* slot = builder.Slot("path", root, "curve");
    spPathAttachment* curve = spPathAttachment_create("curve");
    // Six points along x with lengths 3 and 6 form a path that creation accepts. Only its place in
    // the cache matters here.
    SkeletonBuilder::SetVertices(&curve->super, {0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0});
    curve->lengths = SkeletonBuilder::Array({3.f, 6.f});
    curve->lengthsLength = 2;
    spSkin_addAttachment(builder.Skin("default"), slot->index, "curve", &curve->super.super);
    // The two-bone constraint poses a3 itself: a3 gets no entry of its own.
    builder.Ik("deep", {a2, a3}, target); // first bone at depth 2
    builder.Ik("shallow", {b1}, target);  // depth 1: applied first
    builder.Transform("copy", {follower}, a3);
    builder.Path("along", {pathBone}, slot);
    Posed posed(builder);
    ASSERT_NE(posed.skeleton, nullptr);
    EXPECT_EQ(posed.skeleton->ikConstraintsSorted[0]->data->name, std::string("shallow"));
    const std::vector<std::string> expected = {
        "root",     "target",     "b1",       "ik:shallow",    "a1", "a2", "ik:deep",
        "pathBone", "path:along", "follower", "transform:copy"};
    EXPECT_EQ(CacheOrder(posed.skeleton), expected);
}

// Each bone is parented to the one before, so the deepest bone sits 199999 levels down. The IK
// constraint poses the last bone, so the cache holds 199999 bones plus one constraint: 200000
// entries. Calling spSkeleton_updateCache again must give the same count, so a rebuild replaces
// the cache rather than adding to it. The skeleton is disposed before the data it was created
// from.
TEST(SkeletonPose, AChainAsLongAsTheBoneListSortsWithoutRecursion) {
    constexpr int kBones = 200000;
    spSkeletonData* data = spSkeletonData_create();
    data->bones = SP_MALLOC(spBoneData*, kBones);
    // All the bones share the name "b"; nothing here looks a bone up by name.
    for (int i = 0; i < kBones; ++i)
        data->bones[i] = spBoneData_create(i, "b", i > 0 ? data->bones[i - 1] : nullptr);
    data->bonesCount = kBones;
    data->ikConstraints = SP_MALLOC(spIkConstraintData*, 1);
    data->ikConstraints[0] = spIkConstraintData_create("ik");
    data->ikConstraints[0]->bones =
        SkeletonBuilder::Array({data->bones[kBones - 2], data->bones[kBones - 1]});
    data->ikConstraints[0]->bonesCount = 2;
    data->ikConstraints[0]->target = data->bones[0];
    data->ikConstraintsCount = 1;
    spSkeleton* skeleton = spSkeleton_create(data);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->updateCacheCount, kBones); // the last bone is posed by the constraint
    spSkeleton_updateCache(skeleton);
    EXPECT_EQ(skeleton->updateCacheCount, kBones);
    spSkeleton_dispose(skeleton);
    spSkeletonData_dispose(data);
}

TEST(SkeletonPose, SetupPoseSkinsAndAttachments) {
    SkeletonBuilder builder;
    spBoneData* root = builder.Bone("root", nullptr, {.x = 5});
    spSlotData* hand = builder.Slot("hand", root, "glove");
    spSlotData* hat = builder.Slot("hat", root, "cap");
    hand->r = 0.5f;
    spSkin* base = builder.Skin("default");
    spSkin* red = builder.Skin("red");
    spSkin* blue = builder.Skin("blue");
    auto region = [](const char* name) { return &spRegionAttachment_create(name)->super; };
    spAttachment* baseGlove = region("glove");
    spAttachment* redGlove = region("glove");
    spAttachment* redCap = region("cap");
    spAttachment* blueGlove = region("glove");
    spAttachment* mitten = region("mitten");
    spSkin_addAttachment(base, hand->index, "glove", baseGlove);
    spSkin_addAttachment(base, hand->index, "mitten", mitten);
    spSkin_addAttachment(red, hand->index, "glove", redGlove);
    spSkin_addAttachment(red, hat->index, "cap", redCap);
    spSkin_addAttachment(blue, hand->index, "glove", blueGlove);
    Posed posed(builder);
    spSkeleton* skeleton = posed.skeleton;
    spSlot* handSlot = skeleton->slots[0];
    spSlot* hatSlot = skeleton->slots[1];
    // At creation the hand shows its setup "glove" from the default skin. "cap" exists only in
    // red, so with no skin chosen the hat shows nothing.
    EXPECT_EQ(handSlot->attachment, baseGlove);
    EXPECT_EQ(hatSlot->attachment, nullptr); // no skin has it yet
    EXPECT_FLOAT_EQ(handSlot->r, 0.5f);

    // The first skin takes the setup attachments it has.
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton, "red"), 1);
    EXPECT_EQ(handSlot->attachment, redGlove);
    EXPECT_EQ(hatSlot->attachment, redCap);
    // An unknown skin name returns 0 and leaves red chosen.
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton, "green"), 0);
    EXPECT_EQ(skeleton->skin, spSkeletonData_findSkin(posed.data, "red"));

    // Changing skins swaps what came from the old skin; other attachments stay.
    spSkeleton_update(skeleton, 2);
    // The time is advanced by 2 first, yet the new attachment reads 0 because setting it restarts
    // its time. "mitten" is found in the default skin although red is chosen.
    EXPECT_EQ(spSkeleton_setAttachment(skeleton, "hand", "mitten"), 1); // from the default skin
    EXPECT_EQ(handSlot->attachment, mitten);
    EXPECT_FLOAT_EQ(spSlot_getAttachmentTime(handSlot), 0);
    // Blue leaves mitten in place because mitten did not come from red, and blue has no cap to
    // swap in for red's.
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton, "blue"), 1);
    EXPECT_EQ(handSlot->attachment, mitten);
    EXPECT_EQ(hatSlot->attachment, redCap); // blue has no cap: kept
    // "glove" now resolves to blue's glove.
    EXPECT_EQ(spSkeleton_setAttachment(skeleton, "hand", "glove"), 1);
    EXPECT_EQ(handSlot->attachment, blueGlove);
    // A name found in no skin returns 0 and leaves the slot as it was; an unknown slot name also
    // returns 0.
    EXPECT_EQ(spSkeleton_setAttachment(skeleton, "hand", "boot"), 0);
    EXPECT_EQ(handSlot->attachment, blueGlove);
    EXPECT_EQ(spSkeleton_setAttachment(skeleton, "foot", "glove"), 0);
    EXPECT_EQ(spSkeleton_getAttachmentForSlotName(skeleton, "hand", "mitten"), mitten);
    // A negative slot index finds nothing.
    EXPECT_EQ(spSkeleton_getAttachmentForSlotIndex(skeleton, -1, "glove"), nullptr);

    // Setting the shown attachment again keeps its time and deform.
    handSlot->deformCount = 3;
    // deformCount is set by hand and the time advanced by 1. Re-setting the attachment already
    // shown must keep both, unlike the switch to mitten above, which restarted the time.
    spSkeleton_update(skeleton, 1);
    spSlot_setAttachment(handSlot, blueGlove);
    EXPECT_EQ(handSlot->deformCount, 3);
    EXPECT_FLOAT_EQ(spSlot_getAttachmentTime(handSlot), 1);

    // The setup pose finds the attachment again and restarts it.
    skeleton->bones[0]->x = 99;
    // setToSetupPose must restore root's x of 5 and the draw order. It looks the setup "glove" up
    // again, now blue's, and clears deform and time, even though red's cap was shown before.
    skeleton->drawOrder[0] = hatSlot;
    spSkeleton_setToSetupPose(skeleton);
    EXPECT_EQ(skeleton->bones[0]->x, 5);
    EXPECT_EQ(skeleton->drawOrder[0], handSlot);
    EXPECT_EQ(handSlot->attachment, blueGlove);
    EXPECT_EQ(handSlot->deformCount, 0);
    EXPECT_FLOAT_EQ(spSlot_getAttachmentTime(handSlot), 0);
    EXPECT_EQ(hatSlot->attachment, nullptr); // neither blue nor default has a cap

    // A null skin name clears the skin and still returns 1.
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton, nullptr), 1);
    EXPECT_EQ(skeleton->skin, nullptr);
    EXPECT_EQ(spSkeleton_findSlot(skeleton, "hat"), hatSlot);
    EXPECT_EQ(spSkeleton_findBoneIndex(skeleton, "root"), 0);
    EXPECT_EQ(spSkeleton_findBone(skeleton, "none"), nullptr);
}

// Each case builds root, arm, one slot, a default skin and one IK constraint, and checks that this
// skeleton is created. It then damages the same data and expects creation to fail with the named
// message. With bones 0 and 1 only, a bone index of 5 is out of range; with one slot, index 4 is.
// Six floats give vertices 0 to 2, so triangle index 3 is past them.
TEST(SkeletonPose, OutOfRangeIndicesAreRefusedAtCreation) {
    struct Case {
        const char* name;
        void (*damage)(SkeletonBuilder& builder);
        const char* message;
    };
    const Case cases[] = {
        {"weighted vertex on a missing bone",
         [](SkeletonBuilder& b) {
             spMeshAttachment* mesh = spMeshAttachment_create("m");
             SkeletonBuilder::SetWeights(&mesh->super, 1, {1, 5}, {0, 0, 1});
             spSkin_addAttachment(b.Data()->skins[0], 0, "m", &mesh->super.super);
         },
         "Vertex bone index out of range"},
        {"bone count running past the table",
         [](SkeletonBuilder& b) {
             spBoundingBoxAttachment* box = spBoundingBoxAttachment_create("b");
             SkeletonBuilder::SetWeights(&box->super, 1, {3, 0}, {0, 0, 1});
             spSkin_addAttachment(b.Data()->skins[0], 0, "b", &box->super.super);
         },
         "Vertex bone count out of range"},
        {"weights short of the table",
         [](SkeletonBuilder& b) {
             spBoundingBoxAttachment* box = spBoundingBoxAttachment_create("b");
             SkeletonBuilder::SetWeights(&box->super, 1, {2, 0, 0}, {0, 0, 1});
             spSkin_addAttachment(b.Data()->skins[0], 0, "b", &box->super.super);
         },
         "Weighted vertex list does not match its bone table"},
        {"mesh triangle past its vertices",
         [](SkeletonBuilder& b) {
             spMeshAttachment* mesh = spMeshAttachment_create("m");
             SkeletonBuilder::SetVertices(&mesh->super, {0, 0, 1, 0, 0, 1});
             mesh->triangles = SkeletonBuilder::Array<unsigned short>({0, 1, 3});
             mesh->trianglesCount = 3;
             spSkin_addAttachment(b.Data()->skins[0], 0, "m", &mesh->super.super);
         },
         "Mesh triangle vertex index out of range"},
        {"path of one curve",
         [](SkeletonBuilder& b) {
             spPathAttachment* path = spPathAttachment_create("p");
             SkeletonBuilder::SetVertices(&path->super, {0, 0, 1, 1, 2, 2});
             path->lengths = SkeletonBuilder::Array({1.f});
             path->lengthsLength = 1;
             path->closed = 1;
             spSkin_addAttachment(b.Data()->skins[0], 0, "p", &path->super.super);
         },
         "Path has fewer than two curves"},
        {"path with too few lengths",
         [](SkeletonBuilder& b) {
             spPathAttachment* path = spPathAttachment_create("p");
             SkeletonBuilder::SetVertices(&path->super, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5});
             path->closed = 1;
             path->lengths = SkeletonBuilder::Array({1.f});
             path->lengthsLength = 1;
             spSkin_addAttachment(b.Data()->skins[0], 0, "p", &path->super.super);
         },
         "Path has fewer lengths than curves"},
        {"skin entry on a missing slot",
         [](SkeletonBuilder& b) {
             spSkin_addAttachment(b.Data()->skins[0], 4, "r", &spRegionAttachment_create("r")->super);
         },
         "Skin attachment slot index out of range"},
        {"slot on a bone of another skeleton",
         [](SkeletonBuilder& b) {
             // Kept static so that it outlives the case while the damaged data points at it; it is
             // in no skeleton's bone list.
             static spBoneData stranger{};
             b.Data()->slots[0]->boneData = &stranger;
         },
         "Slot bone is not a bone of the skeleton"},
        {"parent listed after its child",
         [](SkeletonBuilder& b) { b.Data()->bones[0]->parent = b.Data()->bones[1]; },
         "Bone parent must be a bone listed before it"},
        {"constraint bone of another skeleton",
         [](SkeletonBuilder& b) {
             static spBoneData stranger{};
             b.Data()->ikConstraints[0]->target = &stranger;
         },
         "IK target is not a bone of the skeleton"},
    };
    for (const Case& c : cases) {
        ConsoleCapture console;
        SkeletonBuilder builder;
        spBoneData* root = builder.Bone("root", nullptr);
        spBoneData* arm = builder.Bone("arm", root);
        builder.Slot("slot", arm);
        builder.Skin("default");
        builder.Ik("ik", {arm}, root);
        spSkeleton* sound = spSkeleton_create(builder.Data());
        EXPECT_NE(sound, nullptr) << c.name;
        // The sound skeleton is disposed before its data is damaged and used again.
        spSkeleton_dispose(sound);
        c.damage(builder);
        EXPECT_EQ(spSkeleton_create(builder.Data()), nullptr) << c.name;
        // The whole capture is searched for the prefix and message, and printed when they are
        // missing.
        EXPECT_NE(std::string(console.Text()).find(std::string("Skeleton Error:") + c.message),
                  std::string::npos)
            << c.name << ": " << console.Text();
    }
}

} // namespace
