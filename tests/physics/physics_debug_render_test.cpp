// Debug drawing: the scripts' flags mapped onto the library's, the flag word
// back at 0 after a frame, colours, and a body's own outline drawing (lines
// in the current draw colour, edges not drawn).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "physics/physics_debug_render.h"
#include "physics_scene.h"
#include "render/draw_primitives.h"
#include "render/vertex_batch.h"

namespace {

class PhysicsDebugRenderTest : public PhysicsScene {
protected:
    void SetUp() override {
        PhysicsScene::SetUp();
        MakeObjects(2);
        Batch_Empty();
    }
    void TearDown() override {
        Batch_Empty();
        PhysicsScene::TearDown();
    }
};

TEST_F(PhysicsDebugRenderTest, ScriptFlagsMapOntoTheLibrarysBits) {
    const struct {
        uint32_t script, library;
    } cases[] = {
        {1, b2Draw::e_shapeBit},
        {2, b2Draw::e_jointBit},
        {4, b2Draw::e_centerOfMassBit},
        {8, b2Draw::e_aabbBit},
        {16, 0},
        {32, 0},
        {64, b2Draw::e_pairBit},
        {127, b2Draw::e_shapeBit | b2Draw::e_jointBit | b2Draw::e_centerOfMassBit | b2Draw::e_aabbBit |
                  b2Draw::e_pairBit},
    };
    for (const auto& c : cases) EXPECT_EQ(CPhysicsDebugRender::LibraryFlags(c.script), c.library) << c.script;
    EXPECT_EQ(CPhysicsDebugRender::TranslateColour(b2Color(0.5f, 0.25f, 0.9f)),
              GR_Draw_Create_Color(128, 64, 230));
}

TEST_F(PhysicsDebugRenderTest, WorldDrawsOnlyWhatTheFlagsAskAndClearsThemAfter) {
    SetBox(0, 8.0f);
    MakeWorld(0.1f, 60);
    Add(100, 100, 0);
    World()->DebugRender(16); // bounding boxes of the obb flag: nothing
    EXPECT_EQ(g_CurrentVertexCount, 0);
    EXPECT_EQ(World()->DebugDrawer()->GetFlags(), 0u);
    World()->DebugRender(8); // the body's bounding box, in lines
    EXPECT_GT(g_CurrentVertexCount, 0);
    EXPECT_EQ(World()->DebugDrawer()->GetFlags(), 0u);
}

TEST_F(PhysicsDebugRenderTest, BodyOutlinesAreLinesInTheDrawColour) {
    SetShape(0, 1, {{0, -10}, {10, 10}, {-10, 10}});
    MakeWorld(0.1f, 60);
    CInstance* triangle = Add(100, 100, 0);
    ASSERT_NE(triangle->m_pPhysicsObject, nullptr);
    ZQVTL_draw_set_colour(0x00FF00);
    triangle->m_pPhysicsObject->DebugRender(10.0f);
    // Without a device each line is a batch of its own: the batch holds the
    // last, between two corners of the triangle, in pixels.
    ASSERT_EQ(g_CurrentVertexCount, 2);
    const uint8_t* bytes = Batch_Vertices();
    const float corners[3][2] = {{100, 90}, {110, 110}, {90, 110}};
    int matched[2] = {-1, -1};
    for (int end = 0; end < 2; ++end) {
        float p[2];
        std::memcpy(p, bytes + 16 * end, 8);
        for (int c = 0; c < 3; ++c)
            if (std::fabs(p[0] - corners[c][0]) < 0.05f && std::fabs(p[1] - corners[c][1]) < 0.05f)
                matched[end] = c;
    }
    EXPECT_GE(matched[0], 0);
    EXPECT_GE(matched[1], 0);
    EXPECT_NE(matched[0], matched[1]);
    uint32_t colour;
    std::memcpy(&colour, bytes + 12, 4);
    EXPECT_EQ(colour & 0xFFFFFF, 0x00FF00u);

    // A body with only an edge fixture draws nothing.
    b2BodyDef def;
    b2Body* body = World()->World()->CreateBody(&def);
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(0, 0), b2Vec2(1, 0));
    body->CreateFixture(&edge, 0.0f);
    CPhysicsObject edgeOnly(World(), body, 0, 0.0f, 0.0f);
    Batch_Empty();
    edgeOnly.DebugRender(10.0f);
    EXPECT_EQ(g_CurrentVertexCount, 0);
    edgeOnly.Detach();
    World()->World()->DestroyBody(body);
}

} // namespace
