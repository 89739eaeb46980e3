// Drawing particle systems: quads of the runtime's shape textures in draw
// order and at the system's offset, additive blending switched per type
// (one batch more per switch) and normal blending after the system, and the
// two effect systems placed below and above the instances.
#include <gtest/gtest.h>

#include <vector>

#include "console_capture.h"
#include "core/base/random.h"
#include "core/settings/header_globals.h"
#include "engine/main_loop.h"
#include "fake_gl_layer.h"
#include "gl_device_fixture.h"
#include "render/gl_api.h"
#include "render/graphics_device.h"
#include "render/render_state.h"
#include "render/texture_draw.h"
#include "render/texture_table.h"
#include "render/vertex_batch.h"
#include "render/view.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "sprite_fixture.h"
#include "sprites/effects.h"
#include "sprites/particle_draw.h"
#include "sprites/particle_system.h"
#include "sprites/sprite_table.h"

namespace {

// Each test starts with random numbers seeded alike, render states reset, the shape textures made
// and one system in ps. TearDown undoes these, empties the pending batch and clears the sprite
// cull flag one test sets, so nothing a test leaves behind reaches the next one's counts.
class ParticleDrawing : public QuietTest {
protected:
    void SetUp() override {
        InitRandom(1);
        g_States.Reset();
        // Made before any drawing, since every shape quad looks its texture up in
        // g_ParticleTextures.
        Part_CreateTextures();
        ps = ParticleSystem_Create(-1, true);
    }
    void TearDown() override {
        // Drops quads a test drew but never flushed, so they are not counted against the next
        // test.
        Batch_Empty();
        CSprite::ms_ignoreCull = false;
        Sprite_Free();
        Particles_Reset();
        TextureTable_Reset();
        g_States.Reset();
    }
    // A type of a shape that lives long and stands still.
    int Type(int shape, bool additive) {
        int t = ParticleType_Create();
        ParticleType_Shape(t, shape);
        ParticleType_Blend(t, additive);
        return t;
    }
    // Draws the system and flushes; the batches it took.
    int Draw() {
        ParticleSystem_Draw(ps);
        Graphics::Flush();
        // batchCount adds up over every flush the fake layer sees, so a test that draws twice
        // either resets it or reads only the vertices of the batches it cleared.
        return static_cast<int>(layer.batchCount);
    }

    // Records each batch sent to the device, with its vertices and textures, for the tests to read
    // back.
    FakeGLLayer layer{FakeGLLayer::kCapture};
    int ps = -1;
};

TEST_F(ParticleDrawing, TheEmbeddedShapesAndTheFlatTextureAre64Square) {
    // The bound is inclusive: the shape textures plus one more, the flat texture.
    for (int i = 0; i <= kParticleShapeCount; ++i) {
        const TextureEntry* e = GR_Texture_Entry(g_ParticleTextures[i]);
        ASSERT_NE(e, nullptr) << i;
        EXPECT_TRUE(e->inUse && e->texture != nullptr) << i;
        EXPECT_EQ(e->width, 64) << i;
        EXPECT_EQ(e->height, 64) << i;
    }
    Part_FreeTextures();
    // Freeing sets the table entries back to -1, checked here on the first.
    EXPECT_EQ(g_ParticleTextures[0], -1);
}

// Shape textures freed while their quads wait in the batch: the quads are
// drawn with them first, and nothing pending names a freed texture after.
TEST_F(ParticleDrawing, FreedShapeTexturesAreDrawnFirst) {
    ParticleSystem_Particles_Create(ps, 0, 0, Type(1, false), 1);
    // Drawn without a flush, so the quad is still pending: no batch yet, and the shape is the
    // current texture.
    ParticleSystem_Draw(ps);
    const Texture* shape = GR_Texture_Get_Surface(g_ParticleTextures[1]);
    ASSERT_EQ(g_pLastTexture, shape);
    EXPECT_EQ(layer.batchCount, 0);
    Part_FreeTextures();
    EXPECT_EQ(layer.batchCount, 1) << "drawn before the textures went";
    // Six vertices, one quad of two triangles, all naming the shape that was freed afterwards.
    ASSERT_EQ(layer.VertexTextures().size(), 6u);
    EXPECT_EQ(layer.VertexTextures()[0], shape);
    EXPECT_EQ(g_pLastTexture, nullptr);
    // Nothing was left pending, so a later flush adds no batch.
    Graphics::Flush();
    EXPECT_EQ(layer.batchCount, 1);
}

TEST_F(ParticleDrawing, ShapesAreQuadsAtTheSystemOffsetInDrawOrder) {
    int t = Type(1, false);
    // Worked through: x 10.7 truncates to 10 and the system offset adds 100, giving 110, so the
    // first quad spans 78 to 142; y 20.2 truncates to 20 with no offset. Each quad is six
    // vertices, so the second particle's start at index 6.
    ParticleSystem_Particles_Create_Color(ps, 10.7f, 20.2f, t, 0x0000FF, 1);
    ParticleSystem_Particles_Create_Color(ps, 50, 60, t, 0x00FF00, 1);
    ParticleSystem_Position(ps, 100, 0);
    EXPECT_EQ(Draw(), 1);
    ASSERT_EQ(layer.Vertices<V24>().size(), 12u);
    // Corners at ±32 around the truncated position; the colour word carries
    // the alpha byte.
    EXPECT_EQ(layer.Vertices<V24>()[0].x, 110.0f - 32);
    EXPECT_EQ(layer.Vertices<V24>()[0].y, 20.0f - 32);
    EXPECT_EQ(layer.Vertices<V24>()[2].x, 110.0f + 32);
    EXPECT_EQ(layer.Vertices<V24>()[2].y, 20.0f + 32);
    EXPECT_EQ(layer.Vertices<V24>()[0].colour, 0xFF0000FFu);
    EXPECT_EQ(layer.Vertices<V24>()[6].colour, 0xFF00FF00u);

    layer.batches.clear();
    // Drawing from newest to oldest puts the green particle's quad first in the vertices.
    ParticleSystem_DrawOrder(ps, false);
    Draw();
    ASSERT_EQ(layer.Vertices<V24>().size(), 12u);
    EXPECT_EQ(layer.Vertices<V24>()[0].colour, 0xFF00FF00u) << "new to old puts the newest underneath";
}

TEST_F(ParticleDrawing, BlendSwitchesShowAsBatchesAndNormalBlendingFollows) {
    int normal = Type(1, false), additive = Type(1, true);
    struct Case {
        std::vector<int> types;
        int batches;
    };
    // Each change between normal and additive blending starts a new batch, so the count is the
    // number of runs of one blend: four alternating particles give four, any single blend gives
    // one.
    for (const Case& c : {Case{{normal, normal, normal}, 1}, Case{{additive, additive}, 1},
                          Case{{normal, additive}, 2}, Case{{normal, additive, normal, additive}, 4}}) {
        ParticleSystem_Particles_Clear(ps);
        for (int type : c.types) ParticleSystem_Particles_Create(ps, 0, 0, type, 1);
        // Reset so each case counts only its own batches.
        layer.batchCount = 0;
        EXPECT_EQ(Draw(), c.batches) << c.types.size() << " particles";
        // Checked after every case, the all-additive one too, so the destination blend is the same
        // whatever blend the last particle had.
        EXPECT_EQ(g_States.GetRenderState(eRS_DestBlend), 6u) << "normal blending after the system";
    }
}

TEST_F(ParticleDrawing, WhatEndsOrSkipsASystemsDrawing) {
    // Shape 20 lies past the last shape index, which stops the drawing rather than skipping one
    // particle.
    int good = Type(1, false), gone = Type(1, false), bad = Type(20, false);
    ParticleSystem_Particles_Create(ps, 0, 0, good, 1);
    ParticleSystem_Particles_Create(ps, 0, 0, gone, 1);
    ParticleSystem_Particles_Create(ps, 0, 0, good, 1);
    ParticleType_Destroy(gone);
    Draw();
    EXPECT_EQ(layer.Vertices<V24>().size(), 12u) << "a particle of a destroyed type is skipped";
    layer.batches.clear();
    ParticleSystem_Particles_Create(ps, 0, 0, bad, 1);
    ParticleSystem_Particles_Create(ps, 0, 0, good, 1);
    // The table now holds good, gone, good, bad, good: the destroyed type's particle is skipped,
    // the two good ones give 12 vertices, and the bad shape stops the system before the last good
    // one.
    Draw();
    EXPECT_EQ(layer.Vertices<V24>().size(), 12u) << "a shape past the last ends the system's drawing";
    layer.batches.clear();
    ParticleSystem_AutomaticDraw(ps, false);
    // With automatic drawing off, the automatic draw adds no quads.
    ParticleSystem_AutoDraw(ps);
    Graphics::Flush();
    EXPECT_TRUE(layer.Vertices<V24>().empty());
}

TEST_F(ParticleDrawing, SpriteFramesFollowAgeOrStretchOverTheLife) {
    auto sprite = std::make_unique<CSprite>();
    // Four 4 by 4 white frames, each with its own texture, so the texture a quad names tells which
    // frame was drawn.
    sprite->m_width = sprite->m_height = 4;
    sprite->m_numb = 4;
    for (int f = 0; f < 4; ++f)
        sprite->m_bitmaps.push_back(MakeFrame(4, 4, [](int, int) { return 0xFFFFFFFFu; }));
    sprite->InitTexture();
    sprite->InitLocalTPE();
    const CSprite* drawn = sprite.get();
    // The sprite table takes ownership; drawn keeps a pointer to read the frame textures from.
    const int index = Sprite_AddRecord(std::move(sprite));
    // Keeps the small sprite quad from being culled; TearDown clears it again.
    CSprite::ms_ignoreCull = true;
    int t = ParticleType_Create();
    ParticleType_Life(t, 8, 8);
    ParticleType_Sprite(t, index, true, false, false);
    ParticleSystem_Particles_Create(ps, 0, 0, t, 1);
    // Two updates make the particle's age 2 of a life of 8; the cases below only change how the
    // type picks its frame.
    ParticleSystem_Update(ps);
    ParticleSystem_Update(ps);
    struct Case {
        bool animate, stretch;
        int frame;
    };
    // Worked through: without animation, the first frame; following age, age 2 is frame 2;
    // stretched over the life, 2 of 8 across 4 frames is frame 1.
    for (Case c : {Case{false, false, 0}, Case{true, false, 2}, Case{true, true, 1}}) {
        ParticleType_Sprite(t, index, c.animate, c.stretch, false);
        layer.batches.clear();
        Draw();
        ASSERT_EQ(layer.VertexTextures().size(), 6u);
        EXPECT_EQ(layer.VertexTextures()[0],
                  GR_Texture_Get_Surface(drawn->m_textures[static_cast<size_t>(c.frame)]))
            << "frame " << c.frame;
    }
}

TEST_F(ParticleDrawing, LegacyDepthsWalkFromTheDeepest) {
    // b shares ps's depth of 10, so the walk must list 10 only once.
    int a = ParticleSystem_Create(-1, true), b = ParticleSystem_Create(-1, true);
    ParticleSystem_Depth(ps, 10);
    ParticleSystem_Depth(a, -5);
    ParticleSystem_Depth(b, 10);
    std::vector<float> walk;
    // Each step asks for the next depth below the last, until the end marker.
    for (float d = ParticleSystem_LargestDepth(); d > kParticleNoDepth; d = ParticleSystem_NextDepth(d))
        walk.push_back(d);
    EXPECT_EQ(walk, (std::vector<float>{10, -5}));
    // A system not drawn automatically drops out of the walk, so nothing lies below 10 once a is
    // left out.
    ParticleSystem_AutomaticDraw(a, false);
    EXPECT_EQ(ParticleSystem_NextDepth(10), kParticleNoDepth);
}

// ---- the built-in effects

class Effects : public QuietTest {
protected:
    // Room speed 30 and a 500 by 300 room are what the speed factor and the weather below are read
    // from; Run_Room points at it, and TearDown clears the layers, the room, and the g_isNimbar
    // and Fps that tests set.
    void SetUp() override {
        InitRandom(3);
        m_room = std::make_unique<CRoom>();
        m_room->m_speed = 30;
        m_room->m_width = 500;
        m_room->m_height = 300;
        Run_Room = m_room.get();
    }
    void TearDown() override {
        Particles_Reset();
        CLayerManager::CleanRoomLayers(m_room.get());
        Run_Room = nullptr;
        m_room.reset();
        g_isNimbar = false;
        Fps = 0;
    }
    // Reads a system's particle table directly, in creation order.
    static const std::vector<RParticle>& Of(int ps) { return ParticleSystem_Get(ps)->particles; }
    std::unique_ptr<CRoom> m_room;
};

TEST_F(Effects, BelowAndAboveSystemsStandBehindAndBeforeTheInstances) {
    // The first effect creates all 35 effect types and both systems, even when, as here, it adds
    // no particles.
    Effect_Create(true, 12, 0, 0, 1, 0);
    ASSERT_TRUE(ParticleSystem_Exists(ps_below));
    ASSERT_TRUE(ParticleSystem_Exists(ps_above));
    EXPECT_TRUE(types_created);
    EXPECT_EQ(ParticleType_Count(), 35);
    EXPECT_EQ(ParticleSystem_Particles_Count(ps_below) + ParticleSystem_Particles_Count(ps_above), 0);
    EXPECT_EQ(ParticleSystem_Get(ps_below)->depth, 100000.0f);
    EXPECT_EQ(ParticleSystem_Get(ps_above)->depth, -100000.0f);
    // Legacy drawing walks the deepest first: below, then (instances), then above.
    EXPECT_EQ(ParticleSystem_LargestDepth(), 100000.0f);
    EXPECT_EQ(ParticleSystem_NextDepth(0), -100000.0f);

    // Reset and made again with g_isNimbar set, the two systems become elements on room layers at
    // their own depths.
    Particles_Reset();
    g_isNimbar = true;
    // Kind 6 with these arguments adds one particle to the above system, which Effect_Clear then
    // removes.
    Effect_Create(false, 6, 10, 10, 0, 0xFF);
    CLayer* below = nullptr;
    CLayer* above = nullptr;
    CLayerManager::GetElementFromID(Run_Room, ParticleSystem_Get(ps_below)->elementId, &below);
    CLayerManager::GetElementFromID(Run_Room, ParticleSystem_Get(ps_above)->elementId, &above);
    ASSERT_NE(below, nullptr);
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(below->m_depth, 50);
    EXPECT_EQ(above->m_depth, -15000);
    EXPECT_EQ(ParticleSystem_Particles_Count(ps_above), 1);
    Effect_Clear();
    EXPECT_EQ(ParticleSystem_Particles_Count(ps_above), 0);
}

TEST_F(Effects, SpeedFactorScalesSpeedsAndLives) {
    struct Case {
        int roomSpeed, fps;
        float f;
    };
    // Worked values: room speed 30 at 60 frames gives 1, room speed 60 at 60 gives 0.5, at 40
    // gives 0.75, yet at 55 it stays 0.5.
    for (Case c : {Case{30, 60, 1.0f}, Case{60, 60, 0.5f}, Case{60, 40, 0.75f}, Case{60, 55, 0.5f}}) {
        m_room->m_speed = c.roomSpeed;
        Fps = c.fps;
        EXPECT_FLOAT_EQ(Effect_SpeedFactor(), c.f) << c.roomSpeed << "/" << c.fps;
    }
    m_room->m_speed = 60;
    Fps = 60;
    // At factor 0.5 this effect gives 20 coloured particles of speed 1 with lives from 20 to 29,
    // then one more, the core, last in the table.
    Effect_Create(false, 0, 100, 100, 0, 0x123456);
    ASSERT_EQ(Of(ps_above).size(), 21u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(Of(ps_above)[i].speed, 1.0f);
        EXPECT_GE(Of(ps_above)[i].lifetime, 20);
        EXPECT_LT(Of(ps_above)[i].lifetime, 30);
        EXPECT_EQ(Of(ps_above)[i].colour, 0x123456u);
    }
    EXPECT_EQ(Of(ps_above)[20].colour, 0u) << "the core is black";
}

TEST_F(Effects, SizesAndWeather) {
    // Kind 6 adds one particle per call; the size argument picks small, large or medium.
    Effect_Create(false, 6, 0, 0, 0, 0);
    Effect_Create(false, 6, 0, 0, 2, 0);
    Effect_Create(false, 6, 0, 0, 5, 0);
    ASSERT_EQ(Of(ps_above).size(), 3u);
    EXPECT_FLOAT_EQ(Of(ps_above)[0].size, 0.4f) << "the small star's maximum is below its minimum";
    EXPECT_FLOAT_EQ(Of(ps_above)[1].size, 1.2f);
    EXPECT_FLOAT_EQ(Of(ps_above)[2].size, 0.75f) << "any other size is medium";
    Effect_Clear();

    // The weather kind ignores the given position: its 9 particles start across the top, above the
    // room, with lives set from the room's height.
    Effect_Create(true, 10, -999, -999, 2, 0);
    ASSERT_EQ(Of(ps_below).size(), 9u);
    for (const RParticle& p : Of(ps_below)) {
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LT(p.x, 600.0f);
        EXPECT_GE(p.y, -30.0f);
        EXPECT_LT(p.y, -10.0f);
        EXPECT_EQ(p.lifetime, 60) << "room height × 0.2";
    }
}

} // namespace

// ---- on Mesa

class ParticlesOnScreen : public GLDeviceTest {
protected:
    // glReadPixels counts rows from the bottom, so the row is flipped to count from the top of the
    // kSize square.
    std::vector<uint8_t> Pixel(int x, int yFromTop) {
        std::vector<uint8_t> p(4);
        glReadPixels(x, kSize - 1 - yFromTop, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }
    void TearDown() override {
        // Particles go before the device fixture tears down its context.
        Particles_Reset();
        GLDeviceTest::TearDown();
    }
};

TEST_F(ParticlesOnScreen, ADiskUnderAnAdditiveSquareMixesTheirColours) {
    Part_CreateTextures();
    int ps = ParticleSystem_Create(-1, true);
    int disk = ParticleType_Create(), square = ParticleType_Create();
    ParticleType_Shape(disk, 1);
    // Quads are 64 units square times the size, so the disk spans 8 to 24 around (16,16) and the
    // square 12 to 20; the ring pixel at 10 lies in the disk but outside the square.
    ParticleType_Size(disk, 0.25f, 0.25f, 0, 0);
    ParticleType_Shape(square, 2);
    ParticleType_Size(square, 0.125f, 0.125f, 0, 0);
    ParticleType_Blend(square, true);
    // 0x0000FF shows as red and 0x00FF00 as green in the pixels read back.
    ParticleSystem_Particles_Create_Color(ps, 16, 16, disk, 0x0000FF, 1);
    ParticleSystem_Particles_Create_Color(ps, 16, 16, square, 0x00FF00, 1);
    GR_D3D_Start_Frame();
    // Cleared to colour 0, so any red or green read back comes from the particles.
    Graphics::Clear(0, 1.0f, 0, eClear_Colour);
    ParticleSystem_Draw(ps);
    GR_D3D_Finish_Frame(true);
    const std::vector<uint8_t> centre = Pixel(16, 16), ring = Pixel(16, 10), outside = Pixel(1, 1);
    EXPECT_GE(centre[0], 250);
    EXPECT_GE(centre[1], 250) << "the additive square adds green to the red disk";
    EXPECT_GE(ring[0], 250);
    EXPECT_LE(ring[1], 5) << "outside the square the disk stays red";
    EXPECT_LE(outside[0], 5) << "beyond the disk nothing is drawn";
}
