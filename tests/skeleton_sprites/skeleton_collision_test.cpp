// Skeleton collisions by the posed bounding-box polygons: the instance box
// (+0.5 truncated), points, lines, rectangles, ellipses, sprite masks and
// other skeletons. The skeleton is one 20 × 20 square box on its root bone.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/assets/sprite.h"
#include "render/bitmap32.h"
#include "skeleton/runtime/bone.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "square_skeleton.h"

namespace {

class SkeletonCollision : public ::testing::Test {
protected:
    void SetUp() override {
        spBone_setYDown(1);
        m_sprite.reset(NewSquareSkeleton());
        ASSERT_TRUE(m_sprite->HasData());
    }
    void TearDown() override { spBone_setYDown(0); }

    // Posed at (x, y), unscaled: the square spans x to x + 20 and, y down,
    // y - 20 to y.
    std::unique_ptr<CSkeletonInstance> Make() { return std::make_unique<CSkeletonInstance>(m_sprite.get()); }

    std::unique_ptr<CSkeletonSprite> m_sprite;
};

} // namespace

TEST_F(SkeletonCollision, BoundingBoxOnlyOncePosedAndRoundedHalfUp) {
    auto s = Make();
    tagZQRECT box{};
    EXPECT_FALSE(s->ComputeBoundingBox(&box, 0, 10, 30, 1, 1, 0)) << "never posed: the sprite's box serves";
    s->SetAnimationTransform(0, 10, 30, 1, 1, 0, nullptr);
    ASSERT_TRUE(s->ComputeBoundingBox(&box, 0, 10.2f, 30, 1, 1, 0));
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.bottom, 30);
    ASSERT_TRUE(s->ComputeBoundingBox(&box, 0, -1.3f, 30, 1, 1, 0));
    EXPECT_EQ(box.left, 0); // -0.8 truncates toward zero
    ASSERT_TRUE(s->ComputeBoundingBox(&box, 0, 10.6f, 30, 1, 1, 0));
    EXPECT_EQ(box.left, 11);

    float minX, minY, maxX, maxY;
    ASSERT_TRUE(s->GetBoundingBox(minX, minY, maxX, maxY));
    EXPECT_FLOAT_EQ(maxX - minX, 20.0f);
    EXPECT_EQ(s->GetNumBoundingBoxAttachments(), 1);
    const char* name = nullptr;
    int points = 0;
    float v[8];
    ASSERT_TRUE(s->GetBoundingBoxAttachment(0, &name, &points, v));
    EXPECT_STREQ(name, "box");
    EXPECT_EQ(points, 4);
    EXPECT_FALSE(s->GetBoundingBoxAttachment(1, &name, &points, nullptr));
    EXPECT_FALSE(s->GetBoundingBoxAttachment(-1, &name, &points, nullptr));
}

TEST_F(SkeletonCollision, PointsLinesAndRectanglesAgreeWithThePolygon) {
    auto s = Make();
    // Square (10, 10)-(30, 30).
    EXPECT_TRUE(s->PointCollision(0, 10, 30, 1, 1, 0, 20, 20));
    EXPECT_FALSE(s->PointCollision(0, 10, 30, 1, 1, 0, 5, 20));
    EXPECT_TRUE(s->LineCollision(0, 10, 30, 1, 1, 0, 0, 20, 40, 20));
    EXPECT_FALSE(s->LineCollision(0, 10, 30, 1, 1, 0, 15, 15, 25, 25)) << "inside, no edge crossed";
    EXPECT_TRUE(s->RectangleCollision(0, 10, 30, 1, 1, 0, 25, 25, 40, 40));
    EXPECT_FALSE(s->RectangleCollision(0, 10, 30, 1, 1, 0, 15, 15, 25, 25)) << "inside, no edge crossed";
    EXPECT_FALSE(s->RectangleCollision(0, 10, 30, 1, 1, 0, 40, 40, 50, 50));
    // Scaled by 2 about the root: (10, -10)-(50, 30).
    EXPECT_TRUE(s->PointCollision(0, 10, 30, 2, 2, 0, 45, 0));
}

TEST_F(SkeletonCollision, SkeletonsCollideByCrossingEdgesOnly) {
    auto a = Make();
    auto b = Make();
    EXPECT_TRUE(a->SkeletonCollision(0, 10, 30, 1, 1, 0, b.get(), 0, 20, 40, 1, 1, 0));
    EXPECT_FALSE(a->SkeletonCollision(0, 10, 30, 1, 1, 0, b.get(), 0, 60, 30, 1, 1, 0));
    // b a quarter size in a's middle: wholly inside, no crossing.
    EXPECT_FALSE(a->SkeletonCollision(0, 10, 30, 1, 1, 0, b.get(), 0, 18, 22, 0.25f, 0.25f, 0));
}

TEST_F(SkeletonCollision, SpriteMasksAreScannedInsideBothBoxes) {
    auto s = Make();
    CSprite sprite;
    sprite.m_width = sprite.m_height = 8;
    sprite.m_numb = 1;
    sprite.m_maskCreated = true;
    const tagZQRECT box{25, 25, 32, 32}; // the sprite at (25, 25), origin 0
    // Without masks every pixel of the frame counts.
    EXPECT_TRUE(s->SpriteCollision(0, 10, 30, 1, 1, 0, &sprite, &box, 0, 25, 25, 1, 1, 0));
    const tagZQRECT far{60, 60, 67, 67};
    EXPECT_FALSE(s->SpriteCollision(0, 10, 30, 1, 1, 0, &sprite, &far, 0, 60, 60, 1, 1, 0));
    // An empty mask, and a mask shorter than its sprite: nothing read past it.
    sprite.m_masks.assign(1, CMask{std::vector<uint8_t>(64, 0)});
    EXPECT_FALSE(s->SpriteCollision(0, 10, 30, 1, 1, 0, &sprite, &box, 0, 25, 25, 1, 1, 0));
    sprite.m_masks.assign(1, CMask{std::vector<uint8_t>(3, 1)});
    EXPECT_TRUE(s->SpriteCollision(0, 10, 30, 1, 1, 0, &sprite, &box, -1, 25, 25, 1, 1, 0));
    // Only rows 1 and on of the sprite in the scan: all past the 3 mask bytes.
    const tagZQRECT lower{25, 27, 32, 33};
    EXPECT_FALSE(s->SpriteCollision(0, 10, 30, 1, 1, 0, &sprite, &lower, 0, 25, 26, 1, 1, 0));
    EXPECT_FALSE(s->SpriteCollision(0, 10, 30, 1, 1, 0, nullptr, &box, 0, 25, 25, 1, 1, 0));
}

TEST_F(SkeletonCollision, EllipsesPlainScaledAndDegenerate) {
    auto s = Make();
    const tagZQRECT around{14, 14, 26, 26};
    EXPECT_TRUE(s->EllipseCollision(0, 10, 30, 1, 1, 0, &around));
    EXPECT_TRUE(s->EllipseCollision(0, 10, 30, 1, 1, 0.00005f, &around)) << "the plain path";
    const tagZQRECT corner{0, 0, 12, 12}; // its box meets the square's corner; the ellipse does not
    EXPECT_FALSE(s->EllipseCollision(0, 10, 30, 1, 1, 0, &corner));
    EXPECT_TRUE(s->EllipseCollision(0, 10, 30, 2, 2, 0, &around));
    EXPECT_TRUE(s->EllipseCollision(0, 10, 30, 1, 1, 30, &around));
    const tagZQRECT flat{14, 20, 26, 20};
    EXPECT_FALSE(s->EllipseCollision(0, 10, 30, 1, 1, 0, &flat)) << "zero height: no point passes";
}
