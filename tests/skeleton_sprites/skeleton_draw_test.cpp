// Skeleton drawing through the renderer's batch (on the fake GL layer):
// packed colours, a region as two triangles and a mesh by its triangles, all
// at the drawing depth, in one batch while the page texture stays the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fake_gl_layer.h"
#include "model/assets/sprite.h"
#include "render/texture_draw.h"
#include "render/texture_table.h"
#include "skeleton/runtime/atlas.h"
#include "skeleton/runtime/attachment.h"
#include "skeleton/runtime/skeleton.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "skeleton_files.h"
#include "temp_path.h"
#include "temp_save_area.h"

TEST(SkeletonDraw, PackedColours) {
    spSkeleton skeleton{};
    skeleton.r = skeleton.g = skeleton.b = skeleton.a = 1.0f;
    spSlot slot{};
    struct Case {
        float r, g, b, a;
        uint32_t colour;
        float alpha;
        uint32_t packed;
    };
    const Case cases[] = {
        {1, 0, 0, 1, 0xFFFFFF, 1.0f, 0xFF0000FFu},
        {1, 1, 1, 0.5f, 0xFFFFFF, 1.0f, 0x7FFFFFFFu},
        {1, 1, 1, 1, 0x102030, 0.5f, 0x7F102030u},
        {0.5f, 1, 1, 1, 0x0000FF, 1.0f, 0xFF00007Fu},
    };
    for (const Case& c : cases) {
        slot.r = c.r, slot.g = c.g, slot.b = c.b, slot.a = c.a;
        EXPECT_EQ(SkeletonSprite_PackColour(&skeleton, &slot, c.colour, c.alpha), c.packed)
            << std::hex << c.packed;
    }
}

TEST(SkeletonDraw, RegionsAndMeshesGoToOneBatchAtTheDrawingDepth) {
    FakeGLLayer capture{FakeGLLayer::kCapture};
    const std::string dir = TestTempPath("skeleton_draw");
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(wad::WriteTestSkeleton(dir));
    UseAsBundle(dir);
    CSprite sprite;
    ASSERT_TRUE(
        sprite.LoadFromFile((dir + "/hero.json").c_str(), 1, false, false, false, false, 0, 0, false));
    CSkeletonSprite* skeleton = sprite.m_pSkeletonSprite;
    ASSERT_NE(skeleton, nullptr);

    CSkeletonInstance posed(skeleton);
    posed.SetAnimationTransform(0, 100, 80, 1, 1, 0, nullptr);
    int expected = 0;
    for (int i = 0; i < posed.Skeleton()->slotsCount; ++i) {
        const spAttachment* a = posed.Skeleton()->slots[i]->attachment;
        if (a == nullptr) continue;
        if (a->type == SP_ATTACHMENT_REGION) expected += 6;
        if (a->type == SP_ATTACHMENT_MESH)
            expected += reinterpret_cast<const spMeshAttachment*>(a)->trianglesCount;
    }
    ASSERT_GT(expected, 6);

    GR_Depth = 7.0f;
    const size_t batchesBefore = capture.batches.size();
    sprite.Draw(0, 100, 80, 1, 1, 0, 0xFFFFFF, 1.0f);
    sprite.Draw(0, 100, 80, 1, 1, 0, 0xFFFFFF, 1.0f);
    const std::vector<V24> v = capture.Drawn();
    ASSERT_EQ(v.size(), static_cast<size_t>(2 * expected));
    EXPECT_EQ(capture.batches.size(), batchesBefore + 1) << "one draw call while the texture stays";
    const Texture* page =
        GR_Texture_Entry(SkeletonPage_TextureId(skeleton->Atlas()->pages->texture))->texture;
    EXPECT_EQ(capture.batches.back().texture, page);
    for (const V24& p : v) EXPECT_EQ(p.z, 7.0f);
    // "walk" keys the torso's slot white at time 0, over its set-up colour.
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    // A region's two triangles share the corners c2 and c4.
    EXPECT_EQ(v[0].x, v[5].x);
    EXPECT_EQ(v[2].y, v[3].y);
    GR_Depth = 0.0f;
}
