// Vector sprite drawing: the vertices a frame puts in the batch (colour
// transforms, fringes, frame wrapping, tiling), the states it leaves as it
// found them, shapes drawn and hit-tested by id, and clip layers drawn on
// Mesa and read back pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "console_capture.h"
#include "fake_gl_layer.h"
#include "gl_device_fixture.h"
#include "model/assets/sprite.h"
#include "render/render_state.h"
#include "render/texture_draw.h"
#include "render/vertex_batch.h"
#include "render/view.h"
#include "sprite_chunk.h"
#include "sprites/vector_data.h"
#include "sprites/vector_draw.h"
#include "vector_fixture.h"

namespace {

using wad::VectorSubShape;

// One untextured vertex as the tests read it from the capture: position, then the packed colour.
// Drawn<V16>() reads the captured vertices with this layout, so the field order and the 16-byte
// size must match what the drawer emits.
struct V16 {
    float x, y, z;
    uint32_t colour;
};

// Each test starts with an empty batch. It ends by resetting the vector drawer, in the reverse
// order of setup, so a shape run or mask left open by one test does not reach the next.
class VectorDraw : public QuietTest {
protected:
    void SetUp() override {
        QuietTest::SetUp();
        Batch_Empty();
    }
    void TearDown() override {
        VectorDraw_Reset();
        QuietTest::TearDown();
    }
    // Serialises the description with the same writer the asset pipeline uses, then builds it. The
    // kind is set after the build so the generic draw calls route to the vector path. ASSERT_TRUE
    // here leaves only Load, not the test, so a failed build shows up as later mismatches too.
    void Load(const wad::VectorSprite& v) {
        const std::vector<uint8_t> bytes = wad::WriteVectorData(v);
        ASSERT_TRUE(sprite.BuildSWFData(bytes.data(), bytes.size(), 0, 0));
        sprite.m_kind = SPRITE_KIND_VECTOR;
    }
    // The tests compare each call's count with one draw's worth of vertices, so the capture yields
    // only what was drawn since the previous call.
    std::vector<V16> Drawn() { return capture.Drawn<V16>(); }

    FakeGLLayer capture{FakeGLLayer::kCapture};
    CSprite sprite;
};

TEST_F(VectorDraw, SolidColourTransforms) {
    struct Case {
        const char* what;
        uint32_t colour;
        float alpha;
        std::array<int32_t, 4> mul, add;
        uint32_t main;
    };
    const Case cases[] = {
        // Two 8-bit scalings: 255 × 255 >> 8 = 254, then × 256 >> 8.
        {"white over red", 0xFFFFFF, 1.0f, {256, 256, 256, 256}, {0, 0, 0, 0}, 0xFE0000FEu},
        {"alpha above 1 is 255", 0xFFFFFF, 1.5f, {256, 256, 256, 256}, {0, 0, 0, 0}, 0xFE0000FEu},
        {"alpha below 0 is 0", 0xFFFFFF, -0.2f, {256, 256, 256, 256}, {0, 0, 0, 0}, 0x000000FEu},
        {"half multiply, add 16", 0xFFFFFF, 1.0f, {128, 128, 128, 128}, {16, 16, 16, 16}, 0x8F10108Fu},
        {"negative multiply goes under 0", 0xFFFFFF, 1.0f, {-256, 256, 256, 256}, {0, 0, 0, 0}, 0xFE000000u},
        {"add past 255 is 255", 0xFFFFFF, 1.0f, {256, 256, 256, 256}, {0, 300, 0, 0}, 0xFE00FFFEu},
        {"draw colour tints", 0x00FF80, 1.0f, {256, 256, 256, 256}, {0, 0, 0, 0}, 0xFE00007Fu},
    };
    // Each case starts from a fresh red square. Example, "half multiply, add 16": red 255 × 128 >>
    // 8 = 127, plus 16 = 0x8F; green and blue are 0 × 128 + 16 = 0x10.
    for (const Case& c : cases) {
        wad::VectorSprite v = vfix::Square(0xFF0000FFu);
        v.frames[0].objects[0].mul = c.mul;
        v.frames[0].objects[0].add = c.add;
        Load(v);
        // The arguments are frame 0, origin (0, 0), position (0, 0), scale 1 × 1, rotation 0, then
        // the draw colour and alpha of the case.
        sprite.DrawSWF(0, 0, 0, 0, 0, 1, 1, 0, c.colour, c.alpha);
        const std::vector<V16> d = Drawn();
        ASSERT_EQ(d.size(), 6u) << c.what << ": two triangles, no fringe";
        for (const V16& p : d) EXPECT_EQ(p.colour, c.main) << c.what;
    }
    // The square's corners in pixels: 400 twips are 20 pixels.
    wad::VectorSprite v = vfix::Square(0xFF0000FFu);
    Load(v);
    // Corner 1 is 20 pixels right of the local origin. With origin x 5 and position x 100, that
    // gives 100 − 5 + 20 = 115. Corner 2 lies 20 pixels below, at 50 + 20 = 70.
    sprite.DrawSWF(0, 5, 0, 100, 50, 1, 1, 0, 0xFFFFFF, 1);
    const std::vector<V16> d = Drawn();
    EXPECT_FLOAT_EQ(d[1].x, 115) << "origin 5 at x 100";
    EXPECT_FLOAT_EQ(d[2].y, 70);
    EXPECT_FLOAT_EQ(d[0].z, GR_Depth);
}

TEST_F(VectorDraw, FringesFollowTheSettings) {
    Load(vfix::Square(0xFF0000FFu));
    // Extra scale 0 gives the fringes zero width. The quads are still emitted, which lets the test
    // check their order and colours.
    g_SWF_AA = true;
    g_AA_extrascale = 0.0f;
    sprite.DrawSWF(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    std::vector<V16> d = Drawn();
    ASSERT_EQ(d.size(), 4u * 6 + 6) << "four fringe quads, then the triangles";
    // Quad of edge (0, 1): inner 0, inner 1, outer 0, outer 0, inner 1, outer 1.
    EXPECT_FLOAT_EQ(d[2].x, d[0].x) << "level 0: outer vertices on the inner ones";
    EXPECT_EQ(d[2].colour >> 24, 0u) << "the edge colour has alpha 0";
    EXPECT_EQ(d[0].colour, 0xFE0000FEu);

    // Under an identity camera over a 2 × 2 viewport a pixel is one unit, so
    // the fringe is one pixel wide at level 1 whatever the scale.
    zqMatrix saved[3];
    // The three matrices are saved through GetMatrix but set by writing m_CurrentMatrix directly.
    // They are restored the same way before the settings are turned back.
    for (int m = 0; m < 3; ++m) Graphics::GetMatrix(m, saved[m].m);
    for (int m = 0; m < 3; ++m) m_CurrentMatrix[m] = zqMatrix::Identity();
    const int32_t w = g_ViewPortW, h = g_ViewPortH;
    g_ViewPortW = g_ViewPortH = 2;
    g_AA_extrascale = 1.0f;
    for (float scale : {1.0f, 2.0f}) {
        sprite.DrawSWF(0, 0, 0, 0, 0, scale, scale, 0, 0xFFFFFF, 1);
        d = Drawn();
        ASSERT_EQ(d.size(), 30u);
        // Vertex 0's offset is (−1, −1), so outer 0 sits one unit left of inner 0. Vertex 1's
        // offset is (1, −1), so outer 1 (d[5]) sits one unit right of inner 1 (d[4]). The same
        // widths at scale 2 show the fringe is sized in pixels, not scaled with the sprite.
        EXPECT_NEAR(d[2].x - d[0].x, -1.0f, 1e-4f) << scale;
        EXPECT_NEAR(d[5].x - d[4].x, 1.0f, 1e-4f) << scale;
    }
    for (int m = 0; m < 3; ++m) m_CurrentMatrix[m] = saved[m];
    g_ViewPortW = w;
    g_ViewPortH = h;

    // With fringes off again, only the six triangle vertices remain.
    g_SWF_AA = false;
    sprite.DrawSWF(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Drawn().size(), 6u);
}

TEST_F(VectorDraw, FramesWrapAndStatesComeBack) {
    wad::VectorSprite v;
    for (uint32_t c : {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u}) {
        // Frame k places item k + 1, whose id is k + 1, at dictionary index k. The colours are
        // red, green, then blue, each in its own frame.
        v.items.push_back(vfix::SquareItem(static_cast<int32_t>(v.items.size()) + 1, c));
        wad::VectorFrame f;
        f.objects = {
            vfix::Place(static_cast<int32_t>(v.items.size()), static_cast<int32_t>(v.items.size()) - 1, 1)};
        v.frames.push_back(f);
    }
    v.bounds = {0, 400, 0, 400};
    Load(v);
    ASSERT_EQ(sprite.m_numb, 3);
    // These non-default values must survive the draw, which changes states for its own use.
    g_States.SetRenderState(eRS_StencilRef, 7);
    g_States.SetRenderState(eRS_ColourWriteMask, 15);
    g_States.SetSamplerState(0, eSS_AddressU, 1);
    sprite.DrawSWF(-1, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    const std::vector<V16> d = Drawn();
    ASSERT_EQ(d.size(), 6u);
    // Blue 0xFF scaled once by 255 and once by 256 gives 0xFE.
    EXPECT_EQ(d[0].colour & 0xFFFFFF, 0xFE0000u) << "frame -1 of three is frame 2 (blue)";
    EXPECT_EQ(g_States.GetRenderState(eRS_StencilRef), 7u);
    EXPECT_EQ(g_States.GetRenderState(eRS_ColourWriteMask), 15u);
    EXPECT_EQ(g_States.GetSamplerState(0, eSS_AddressU), 1u);

    // An object whose index lies outside the dictionary, or with id 0, draws nothing.
    v.frames[0].objects = {vfix::Place(1, 7, 1), vfix::Place(0, 0, 2)};
    Load(v);
    sprite.DrawSWF(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(VectorDraw, TilesCoverTheArea) {
    wad::VectorSprite v;
    v.items = {vfix::SquareItem(1, 0xFF0000FFu, 0, 0, 640)};
    v.bounds = {0, 640, 0, 640}; // 32 pixels
    wad::VectorFrame f;
    f.objects = {vfix::Place(1, 0, 1)};
    v.frames = {f};
    Load(v);
    ASSERT_EQ(sprite.m_width, 32);
    // The arguments are frame 0, position (10, 7), scale 1 × 1, horizontal tiling only, area (0,
    // 0, 100, 100). Columns start one tile before x 10, at 10 − 32 = −22, and step by 32 to 106.
    // That is ceil(100 / 32) + 1 = 5 columns.
    sprite.DrawSWFTiled(0, 10, 7, 1, 1, true, false, 0, 0, 100, 100, 0xFFFFFF, 1);
    const std::vector<V16> d = Drawn();
    ASSERT_EQ(d.size(), 5u * 6) << "ceil(100 / 32) + 1 columns, one row";
    std::vector<float> lefts;
    for (size_t i = 0; i < d.size(); i += 6) lefts.push_back(d[i].x);
    EXPECT_EQ(lefts, (std::vector<float>{-22, 10, 42, 74, 106}));
    EXPECT_FLOAT_EQ(d[0].y, 7) << "an axis that does not tile stays where it was put";
    // A horizontal scale of 0 gives tiles no width, and nothing is drawn.
    sprite.DrawSWFTiled(0, 10, 7, 0, 1, true, true, 0, 0, 100, 100, 0xFFFFFF, 1);
    EXPECT_TRUE(Drawn().empty()) << "scale 0 draws nothing";
}

TEST_F(VectorDraw, SpriteFormsSendVectorSpritesHere) {
    Load(vfix::Square(0xFF0000FFu));
    // The cull skip is set only around these calls and cleared before the asserts, so no later
    // test inherits it.
    CSprite::ms_ignoreCull = true;
    sprite.Draw(0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    sprite.DrawSimple(0, 10, 10);
    sprite.DrawStretched(0, 0, 0, 40, 40, 0xFFFFFF, 1);
    sprite.DrawPart(0, 0, 0, 5, 5, 0, 0, 1, 1, 0xFFFFFF, 1);
    CSprite::ms_ignoreCull = false;
    const std::vector<V16> d = Drawn();
    ASSERT_EQ(d.size(), 18u) << "Draw, DrawSimple and DrawStretched; DrawPart draws nothing";
    // d[14] is corner 2 of the third draw's square (vertices 12 to 17), which is stretched from 0
    // to 40.
    EXPECT_FLOAT_EQ(d[14].x, 40) << "stretched to 40 pixels";
}

TEST_F(VectorDraw, TexturedFillsSaturateAndMapTheirTexture) {
    // A linear gradient over the square with an identity fill matrix: local
    // (0, 0) is the middle of the gradient square.
    wad::VectorSprite v = vfix::Square(0xFF0000FFu);
    wad::VectorFill g;
    g.type = 2;
    g.stops = {{0, 0xFF000000u}, {255, 0xFFFFFFFFu}};
    v.items[0].groups[0].fills = {g};
    v.frames[0].objects[0].mul = {-256, 256, 128, 256};
    v.frames[0].objects[0].add = {0, 0, 0, -300};
    Load(v);
    // The state is read before the draw so the test can check that the fill's own address mode is
    // put back afterwards.
    const uint32_t before = g_States.GetSamplerState(0, eSS_AddressU);
    sprite.DrawSWF(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    // A textured fill produces vertices with texture coordinates, so the capture is read as V24,
    // not V16.
    const std::vector<V24> d = capture.Drawn<V24>();
    ASSERT_EQ(d.size(), 6u);
    EXPECT_FLOAT_EQ(d[0].u, 0.5f);
    EXPECT_FLOAT_EQ(d[0].v, 0.5f);
    EXPECT_FLOAT_EQ(d[1].u, 0.5f + 400.0f / 32768.0f) << "400 twips along the gradient";
    // Red: 255 × -256 as an unsigned product saturates; green 255; blue
    // half; alpha 255 - 300 is 0.
    EXPECT_EQ(d[0].colour, 0x007FFFFFu);
    EXPECT_EQ(g_States.GetSamplerState(0, eSS_AddressU), before) << "the clamp of the fill is undone";
}

TEST_F(VectorDraw, SampleDrawsEveryKindOfFill) {
    Load(wad::SampleVectorSprite(6));
    g_SWF_AA = true;
    sprite.DrawSWF(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    // Mask (triangles and line, no fringe), its redraw, the gradient square
    // and the bitmap square, each with four fringe quads.
    const size_t vertices = capture.Drawn<V16>().size();
    // (6 + 6) × 2 + (24 + 6) × 2 = 84.
    EXPECT_EQ(vertices, (6u + 6u) * 2 + (24u + 6u) * 2);
}

// ---- shapes by id

TEST_F(VectorDraw, ShapeRunsMaskAndRestore) {
    wad::VectorSprite v = vfix::Square(0xFF0000FFu);
    v.items.push_back(vfix::SquareItem(2, 0xFF00FF00u));
    Load(v);
    g_States.SetRenderState(eRS_StencilRef, 9);
    g_States.SetRenderState(eRS_ColourWriteMask, 15);
    // Id −1 opens a shape run and draws nothing. Id −2 closes it and restores the states that were
    // saved at the open.
    sprite.DrawShape(-1, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    EXPECT_TRUE(Drawn().empty());
    // The arguments are id 1, depth 1, clip depth 5. Depths 2 to 5 are drawn inside this mask
    // until a later depth passes 5.
    sprite.DrawShape(1, 1, 5, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1); // a mask
    EXPECT_EQ(g_States.GetRenderState(eRS_StencilRef), 1u);
    EXPECT_EQ(g_States.GetRenderState(eRS_StencilFunc), 3u);
    // The second colour, 0x000010, is the add term that appears as red 16 in d[6].
    sprite.DrawShape(2, 2, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0x000010, 1);
    EXPECT_EQ(g_States.GetRenderState(eRS_StencilEnable), 1u) << "inside the mask";
    // Depth 6 passes the clip depth. The mask is drawn once more to undo it before the shape,
    // which gives the third group of six vertices.
    sprite.DrawShape(2, 6, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    EXPECT_EQ(g_States.GetRenderState(eRS_StencilEnable), 0u) << "past the mask's clip depth";
    const std::vector<V16> d = Drawn();
    ASSERT_EQ(d.size(), 4u * 6) << "mask, shape, mask again (undone), shape";
    // Colour 1 white scales by 255 × 255 / 65536 (255 → 253) and colour 2
    // of red 16 is added; alpha enters as a multiplier and an add term.
    EXPECT_EQ(d[6].colour, 0xFF00FD10u);
    sprite.DrawShape(-2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    EXPECT_EQ(g_States.GetRenderState(eRS_StencilRef), 9u) << "the run's states come back";
    EXPECT_EQ(g_States.GetRenderState(eRS_ColourWriteMask), 15u);

    // More masks than the table holds: the ones past it are not drawn, and
    // the end of the run undoes exactly those that were.
    sprite.DrawShape(-1, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    // All 300 masks get clip depth 1000, so none is undone along the way. Only 256 are drawn.
    for (int i = 0; i < 300; ++i) sprite.DrawShape(1, 1, 1000, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    EXPECT_EQ(Drawn().size(), 256u * 6);
    // Closing the run redraws exactly the 256 masks that were drawn in order to undo them, which
    // gives another 256 × 6 vertices.
    sprite.DrawShape(-2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    EXPECT_EQ(Drawn().size(), 256u * 6);
    EXPECT_EQ(g_States.GetRenderState(eRS_StencilRef), 9u);

    // A sprite with no vector data loaded. DrawShape and Collision must both do nothing on it.
    CSprite bitmap;
    bitmap.DrawShape(1, 1, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    EXPECT_FALSE(bitmap.Collision(1, 0, 0, 0, 1, 1, 1, 1)) << "not a vector sprite";
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(VectorDraw, HitTestsFillTrianglesOnly) {
    wad::VectorSprite v = vfix::Square(0xFF0000FFu);
    wad::VectorItem lines = vfix::SquareItem(3, 0xFF0000FFu);
    lines.groups[0].lineColours = {0xFF00FF00u};
    VectorSubShape& s = lines.groups[0].subshapes[0];
    s.fill = -1;
    s.line = 0;
    s.lineVertices = s.vertices;
    s.lineTriangles = s.triangles;
    v.items.push_back(lines);
    Load(v);
    // Square 1 placed at (100, 100): 100 … 120.
    EXPECT_TRUE(sprite.Collision(1, 100, 100, 0, 1, 1, 100, 100)) << "the first vertex";
    EXPECT_TRUE(sprite.Collision(1, 100, 100, 0, 1, 1, 110, 105));
    // x 120 lies on the edge from corner 1 to corner 2, and a point on that edge is not a hit.
    EXPECT_FALSE(sprite.Collision(1, 100, 100, 0, 1, 1, 120, 110)) << "the far edge of the first triangle";
    EXPECT_FALSE(sprite.Collision(1, 100, 100, 0, 1, 1, 121, 110));
    // At scale 2 the square spans 100 to 140, so (130, 130) is inside it.
    EXPECT_TRUE(sprite.Collision(1, 100, 100, 0, 2, 2, 130, 130)) << "scaled";
    EXPECT_FALSE(sprite.Collision(3, 100, 100, 0, 1, 1, 110, 105)) << "lines are never hit";
    EXPECT_FALSE(sprite.Collision(9, 100, 100, 0, 1, 1, 110, 105)) << "no such id";
}

// ---- on Mesa

class VectorOnScreen : public GLDeviceTest {
protected:
    // glReadPixels counts rows from the bottom, so a row counted from the top is flipped with
    // kSize − 1 − y.
    std::vector<uint8_t> Pixel(int x, int yFromTop) {
        std::vector<uint8_t> p(4);
        glReadPixels(x, kSize - 1 - yFromTop, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }
};

TEST_F(VectorOnScreen, ClipLayersClipTheirDepthsOnly) {
    // A mask over the left half at depth 1, clip depth 3; full-width bands
    // at depths 2 (red, rows 0-7), 3 (green, rows 8-15) and 4 (blue, rows 16-23).
    wad::VectorSprite v;
    v.items = {vfix::SquareItem(1, 0xFFFFFFFFu, 0, 0, 640), vfix::SquareItem(2, 0xFF0000FFu, 0, 0, 640),
               vfix::SquareItem(3, 0xFF00FF00u, 0, 0, 640), vfix::SquareItem(4, 0xFFFF0000u, 0, 0, 640)};
    v.bounds = {0, 640, 0, 640};
    wad::VectorFrame f;
    wad::VectorObject mask = vfix::Place(1, 0, 1, 3);
    // Horizontal scale 0.5 shrinks the 32-pixel mask to the left 16 pixels.
    mask.matrix = {0.5f, 0, 0, 0, 1, 0};
    f.objects = {mask};
    for (int i = 0; i < 3; ++i) {
        wad::VectorObject band = vfix::Place(i + 2, i + 1, i + 2);
        // Vertical scale 0.25 makes each band 8 pixels tall. Shifting by 160 twips per band (8
        // pixels) stacks them in rows 0–7, 8–15 and 16–23.
        band.matrix = {1, 0, 0, 0, 0.25f, 160.0f * static_cast<float>(i)};
        f.objects.push_back(band);
    }
    v.frames = {f};
    const std::vector<uint8_t> bytes = wad::WriteVectorData(v);
    CSprite sprite;
    ASSERT_TRUE(sprite.BuildSWFData(bytes.data(), bytes.size(), 0, 0));

    GR_D3D_Start_Frame();
    // The colour is cleared to 0, the depth to 1, and the stencil is cleared as well. The final
    // stencil check relies on this starting point.
    Graphics::Clear(0, 1.0f, 0, eClear_Colour | eClear_DepthStencil);
    // With blending off, the read-back bytes are the vertex colours themselves: 255 scaled twice
    // gives 254.
    g_States.SetRenderState(eRS_BlendEnable, 0);
    sprite.DrawSWF(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    GR_D3D_Finish_Frame(true);
    const std::vector<uint8_t> none = {0, 0, 0, 0};
    for (int x : {2, 13}) {
        EXPECT_EQ(Pixel(x, 4), (std::vector<uint8_t>{254, 0, 0, 254})) << "depth 2 inside the mask, x " << x;
        EXPECT_EQ(Pixel(x, 12), (std::vector<uint8_t>{0, 254, 0, 254})) << "depth 3 inside the mask, x " << x;
        // Row 28 is below every band. The mask writes no colour, so that row stays clear even
        // inside the mask.
        EXPECT_EQ(Pixel(x, 28), none) << "the mask itself is never seen";
    }
    for (int x : {18, 30}) {
        EXPECT_EQ(Pixel(x, 4), none) << "depth 2 outside the mask, x " << x;
        EXPECT_EQ(Pixel(x, 12), none) << "depth 3 outside the mask, x " << x;
    }
    // Depth 4 is past clip depth 3, so the blue band covers the full width, outside the mask as
    // well.
    for (int x : {2, 18, 30})
        EXPECT_EQ(Pixel(x, 20), (std::vector<uint8_t>{0, 0, 254, 254})) << "depth 4, x " << x;
    GLint stencil = -1;
    // The stencil at pixel (4, 4) must be 0 again once the frame is done.
    glReadPixels(4, kSize - 1 - 4, 1, 1, GL_STENCIL_INDEX, GL_INT, &stencil);
    EXPECT_EQ(stencil, 0) << "every mask undone";
}

} // namespace
