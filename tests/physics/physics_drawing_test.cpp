// What the world draws: particles as sprite quads (the vertices each
// particle gives, the filters by flags and category, the styled form's
// scale, turn and colour, chunks beyond one batch), and a world's debug
// drawing on Mesa read back against a committed frame
// (tests/physics/golden/).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "../sprites/golden_frame.h"
#include "fake_gl_layer.h"
#include "gl_device_fixture.h"
#include "headless_gl.h"
#include "model/assets/sprite.h"
#include "physics/physics_debug_render.h"
#include "physics_scene.h"
#include "render/bitmap32.h"
#include "render/draw_primitives.h"
#include "render/gl_layer.h"
#include "render/graphics_device.h"
#include "render/page_entry.h"
#include "render/render_context.h"
#include "render/render_state.h"
#include "render/texture.h"
#include "render/texture_table.h"
#include "render/vertex_batch.h"
#include "render/view.h"

namespace {

// ---------------------------------------------------------------------------
// Particle quads

// A sprite of one 4 × 2 frame, origin (1, 1), with its own texture and a
// whole-bitmap entry; a world of 10 pixels a metre.
class PhysicsParticleDraw : public PhysicsScene {
protected:
    void SetUp() override {
        PhysicsScene::SetUp();
        Batch_Empty();
        sprite.m_width = 4;
        sprite.m_height = 2;
        sprite.m_numb = 1;
        sprite.m_xorigin = sprite.m_yorigin = 1;
        sprite.m_bitmaps.push_back(std::make_unique<CBitmap32>(4, 2, 0xFFFFFFFFu));
        sprite.InitTexture();
        sprite.InitLocalTPE();
        MakeWorld(0.1f, 60);
    }
    void TearDown() override {
        Batch_Empty();
        sprite.Clear();
        PhysicsScene::TearDown();
    }
    const ZQTPageEntry& Entry() const { return *sprite.FrameEntry(0); }
    float InvWidth() const { return GR_Texture_Entry(Entry().page)->invWidth; }
    float InvHeight() const { return GR_Texture_Entry(Entry().page)->invHeight; }

    CSprite sprite;
    FakeGLLayer capture{FakeGLLayer::kCapture};
};

struct Corner {
    float x, y;
};

// The six vertices of quads from index `first`, against their corners.
void ExpectQuad(const std::vector<V24>& v, size_t first, const Corner (&corners)[6], const char* what) {
    ASSERT_GE(v.size(), first + 6) << what;
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_NEAR(v[first + k].x, corners[k].x, 1e-3f) << what << ", vertex " << k;
        EXPECT_NEAR(v[first + k].y, corners[k].y, 1e-3f) << what << ", vertex " << k;
    }
}

TEST_F(PhysicsParticleDraw, EachParticleIsAQuadAroundItsPixelPositionInItsColour) {
    ASSERT_TRUE(GR_Texture_Exists(Entry().page));
    // Red at full alpha, then green at half; both water (flags 0).
    ASSERT_EQ(World()->CreateParticle(0, 10, 20, 0, 0, 0x0000FF, 1.0f, 0), 0);
    ASSERT_EQ(World()->CreateParticle(0, 50, 60, 0, 0, 0x00FF00, 0.5f, 0), 1);
    World()->DrawParticles(0, 0, &sprite, 0);
    const std::vector<V24> v = capture.Drawn();
    ASSERT_EQ(v.size(), 12u);
    // (left, top), (right, top), (right, bottom) twice, (left, bottom),
    // (left, top): the particle less the origin, the crop size across.
    ExpectQuad(v, 0, {{9, 19}, {13, 19}, {13, 21}, {13, 21}, {9, 21}, {9, 19}}, "red");
    ExpectQuad(v, 6, {{49, 59}, {53, 59}, {53, 61}, {53, 61}, {49, 61}, {49, 59}}, "green");
    EXPECT_EQ(v[0].colour, 0xFF0000FFu);
    EXPECT_EQ(v[5].colour, 0xFF0000FFu);
    EXPECT_EQ(v[6].colour >> 24, 127u);
    EXPECT_EQ(v[6].colour & 0xFFFFFF, 0x00FF00u);
    const float u2 = static_cast<float>(Entry().x + Entry().width) * InvWidth();
    const float v2 = static_cast<float>(Entry().y + Entry().height) * InvHeight();
    const float texels[6][2] = {{0, 0}, {u2, 0}, {u2, v2}, {u2, v2}, {0, v2}, {0, 0}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(v[static_cast<size_t>(k)].u, texels[k][0]) << k;
        EXPECT_FLOAT_EQ(v[static_cast<size_t>(k)].v, texels[k][1]) << k;
    }
}

TEST_F(PhysicsParticleDraw, TypeMaskAndCategoryChooseWhichParticlesAreDrawn) {
    World()->CreateParticle(0, 10, 10, 0, 0, 0xFFFFFF, 1, 0); // water, no category
    World()->CreateParticle(4, 20, 10, 0, 0, 0xFFFFFF, 1, 5); // flag 4, category 5
    World()->CreateParticle(8, 30, 10, 0, 0, 0xFFFFFF, 1, 5); // flag 8, category 5
    World()->CreateParticle(8, 40, 10, 0, 0, 0xFFFFFF, 1, 6); // flag 8, category 6
    const struct {
        unsigned typeMask;
        int category;
        std::vector<float> lefts; // of the quads drawn, in index order
    } cases[] = {
        {0, 0, {9}},              // mask 0: only particles without flags
        {4, 0, {9, 19}},          // water always, flag 4 too
        {12, 0, {9, 19, 29, 39}}, //
        {12, 5, {19, 29}},        // category 5 only
        {8, 6, {39}},             //
        {0, 5, {}},               // no water of category 5
        {0xFFFFFFFF, 7, {}},      // no particle of category 7
    };
    for (const auto& c : cases) {
        World()->DrawParticles(c.typeMask, c.category, &sprite, 0);
        const std::vector<V24> v = capture.Drawn();
        ASSERT_EQ(v.size(), 6 * c.lefts.size()) << c.typeMask << ", " << c.category;
        for (size_t q = 0; q < c.lefts.size(); ++q)
            EXPECT_NEAR(v[6 * q].x, c.lefts[q], 1e-3f) << c.typeMask << ", " << c.category << ", quad " << q;
    }
}

TEST_F(PhysicsParticleDraw, StyledQuadsAreScaledTurnedAndTakeOneClampedColour) {
    World()->CreateParticle(0, 10, 20, 0, 0, 0x0000FF, 1, 0);
    // Scaled 2 × 3 about the origin: left -(1) × 2, right (4 - 1) × 2, top
    // -(1) × 3, bottom (2 - 1) × 3. Alpha above 1 packs as 255.
    World()->DrawParticlesExt(0, 0, &sprite, 0, 2, 3, 0, 0x00FF00, 2.5f);
    std::vector<V24> v = capture.Drawn();
    ExpectQuad(v, 0, {{8, 17}, {16, 17}, {16, 23}, {16, 23}, {8, 23}, {8, 17}}, "scaled");
    for (const V24& p : v) EXPECT_EQ(p.colour, 0xFF00FF00u) << "one colour, the particle's own ignored";

    // A quarter turn (radians): corner (dx, dy) lands at (px + dy, py - dx),
    // counter-clockwise on screen. Alpha below 0 packs as 0.
    World()->DrawParticlesExt(0, 0, &sprite, 0, 1, 1, 1.5707964f, 0x123456, -1.0f);
    v = capture.Drawn();
    ExpectQuad(v, 0, {{9, 21}, {9, 17}, {11, 17}, {11, 17}, {11, 21}, {9, 21}}, "turned");
    EXPECT_EQ(v[0].colour, 0x00123456u);

    // A turn below a thousandth of a radian is none.
    World()->DrawParticlesExt(0, 0, &sprite, 0, 1, 1, 0.0005f, 0xFFFFFF, 0.5f);
    v = capture.Drawn();
    ExpectQuad(v, 0, {{9, 19}, {13, 19}, {13, 21}, {13, 21}, {9, 21}, {9, 19}}, "unturned");
    EXPECT_EQ(v[0].colour, 0x7FFFFFFFu);
}

TEST_F(PhysicsParticleDraw, FramesWrapAndAnEntryOfNoSizeIsDrawnAsOnePixelWithoutChangingIt) {
    World()->CreateParticle(0, 10, 20, 0, 0, 0xFFFFFF, 1, 0);
    World()->DrawParticles(0, 0, &sprite, -1); // wraps to the one frame
    EXPECT_EQ(capture.Drawn().size(), 6u);
    World()->DrawParticles(0, 0, &sprite, 7);
    EXPECT_EQ(capture.Drawn().size(), 6u);

    ZQTPageEntry* entry = sprite.FrameEntry(0);
    entry->cropWidth = 0;
    entry->cropHeight = 0;
    World()->DrawParticles(0, 0, &sprite, 0);
    const std::vector<V24> v = capture.Drawn();
    ExpectQuad(v, 0, {{9, 19}, {10, 19}, {10, 20}, {10, 20}, {9, 20}, {9, 19}}, "one pixel");
    EXPECT_EQ(entry->cropWidth, 0) << "the entry every draw of the sprite shares is left alone";
    EXPECT_EQ(entry->cropHeight, 0);

    // Nothing without frames or without a sprite.
    CSprite empty;
    World()->DrawParticles(0, 0, &empty, 0);
    World()->DrawParticlesExt(0, 0, nullptr, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_TRUE(capture.Drawn().empty());
}

TEST_F(PhysicsParticleDraw, MoreQuadsThanOneBatchHoldsAreDrawnInChunks) {
    const int perChunk = Graphics::GetMaxDynamicVertexCount() / 6;
    const int count = perChunk + 3;
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(World()->CreateParticle(0, static_cast<float>(i % 100), static_cast<float>(i / 100), 0, 0,
                                          0xFFFFFF, 1, 0),
                  i);
    World()->DrawParticlesExt(0, 0, &sprite, 0, 1, 1, 0, 0xFFFFFF, 1);
    const std::vector<V24> v = capture.Drawn();
    ASSERT_EQ(v.size(), 6u * static_cast<size_t>(count));
    // The last quad is the last particle's, in index order.
    const int last = count - 1;
    EXPECT_NEAR(v[6 * static_cast<size_t>(last)].x, static_cast<float>(last % 100) - 1, 1e-3f);
    EXPECT_NEAR(v[6 * static_cast<size_t>(last)].y, static_cast<float>(last / 100) - 1, 1e-3f);
}

// ---------------------------------------------------------------------------
// Debug drawing, read back

constexpr int kFrame = 128;

class PhysicsDebugGolden : public PhysicsScene {
protected:
    void SetUp() override {
        PhysicsScene::SetUp();
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        ASSERT_TRUE(OpenHeadlessRenderer(kFrame));
    }
    void TearDown() override {
        RenderContext_Close();
        PhysicsScene::TearDown();
    }
    HeadlessGL gl{kFrame, kFrame};
};

// A static floor, a box turned 30 degrees and a circle joined by a revolute
// joint, a triangle hung from the box by a distance joint, and an edge; the
// world drawn with shapes, joints, centres of mass and bounding boxes, then
// the triangle's own outline drawing in yellow over it.
TEST_F(PhysicsDebugGolden, WorldShapesJointsCentresAndBoxes) {
    MakeObjects(4);
    SetShape(0, 1, {{-50, -5}, {50, -5}, {50, 5}, {-50, 5}}, 0.0f);
    SetBox(1, 12.0f);
    SetShape(2, 0, {{0, 0}, {10, 0}});
    SetShape(3, 1, {{0, -10}, {10, 8}, {-10, 8}});
    MakeWorld(0.1f, 60);
    CInstance* floor = Add(64, 112, 0);
    CInstance* box = Add(34, 40, 1);
    CInstance* circle = Add(92, 36, 2);
    CInstance* triangle = Add(64, 80, 3);
    for (CInstance* i : {floor, box, circle, triangle}) ASSERT_NE(i->m_pPhysicsObject, nullptr);
    box->m_pPhysicsObject->SetRotation(30.0f);
    ASSERT_GE(World()->CreateRevoluteJoint(box->m_pPhysicsObject, circle->m_pPhysicsObject, 64, 38, 0, 0,
                                           false, 0, 0, false, false),
              1);
    ASSERT_GE(World()->CreateDistanceJoint(box->m_pPhysicsObject, triangle->m_pPhysicsObject, 34, 40, 64, 80,
                                           false),
              1);
    b2BodyDef def;
    b2Body* ground = World()->World()->CreateBody(&def);
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(1.0f, 12.0f), b2Vec2(3.0f, 9.0f));
    ground->CreateFixture(&edge, 0.0f);

    GR_D3D_Start_Frame();
    Graphics::Clear(0xFF202020u, 1.0f, 0, eClear_Colour);
    GR_D3D_Set_View_Area(0, 0, kFrame, kFrame, 0);
    g_States.SetRenderState(eRS_BlendEnable, 1);
    World()->DebugRender(1 | 2 | 4 | 8);
    ZQVTL_draw_set_colour(0x00FFFF);
    triangle->m_pPhysicsObject->DebugRender(1.0f / World()->Scale());
    GR_D3D_Finish_Frame(true);
    EXPECT_TRUE(
        MatchesGoldenAt(ReadFrame(kFrame, kFrame), kFrame, kFrame,
                        std::filesystem::path(__FILE__).parent_path() / "golden" / "debug_world.png"));
    World()->World()->DestroyBody(ground);
}

} // namespace
