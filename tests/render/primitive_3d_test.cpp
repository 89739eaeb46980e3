// The legacy 3D primitive builder and the solid shapes: the vertices each
// hands the batch, captured by the fake device layer at every flush (pieces
// of long primitives and what they carry over, colours, texture
// coordinates, the shapes' exact vertices), and the texture-repeat setting
// every shape leaves as it found it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "console_capture.h"
#include "fake_gl_layer.h"
#include "model/datafile/options.h"
#include "render/page_entry.h"
#include "render/primitive_3d.h"
#include "render/render_settings.h"
#include "render/render_state.h"
#include "render/texture.h"
#include "render/texture_table.h"
#include "render/vertex_batch.h"

namespace {

using V = SVertexNormal_Float;

// One flushed batch as the test sees it: the primitive kind the device was asked for, the texture
// bound at that time, and its vertices decoded as position, normal, colour and texture
// coordinates.
struct Draw {
    int kind;
    Texture* texture;
    std::vector<V> vertices;
};

// Each test starts from render states that are reset and then flushed, so the device already holds
// the defaults. It also starts from an empty batch and an opaque black draw colour. TearDown
// empties the batch again so that nothing buffered carries over into the next test.
class Primitive3D : public QuietTest {
protected:
    void SetUp() override {
        g_States.Reset();
        g_States.Flush();
        Batch_Empty();
        Draw_Color = 0xFF000000u;
    }
    void TearDown() override { Batch_Empty(); }

    // The batches that `draw` hands the device, the last one flushed.
    template <typename F>
    std::vector<Draw> Capture(F draw) {
        // The record is cleared first so that only the batches made by `draw` come back. The Flush
        // that follows pushes out the batch still pending, which would otherwise never reach the
        // layer.
        layer.batches.clear();
        draw();
        Graphics::Flush();
        std::vector<Draw> out;
        for (const FakeBatch& b : layer.batches) {
            // Every primitive and shape in these tests must reach the device in the
            // position-normal-colour-texture format; As<V> decodes the vertices on that
            // assumption.
            EXPECT_EQ(b.format, eVF_PosNormalColourTex);
            out.push_back({b.kind, b.texture, b.As<V>()});
        }
        return out;
    }

    // In capture mode the fake layer keeps each batch it is handed, which Capture then reads back.
    FakeGLLayer layer{FakeGLLayer::kCapture};
};

// Vertex i of a long primitive: its index in x, so pieces can be traced.
void Numbered(int kind, int count) {
    // A texture of -1 draws untextured, as the "no texture" case below shows.
    GR_3D_Primitive_Begin(kind, -1);
    for (int i = 0; i < count; ++i) GR_3D_Vertex(static_cast<float>(i), 0, 0);
    GR_3D_Primitive_End();
}

// Small whole numbers are exact in a float, so converting x back to int recovers the index
// Numbered gave the vertex.
std::vector<int> Indices(const std::vector<V>& vertices) {
    std::vector<int> out;
    for (const V& v : vertices) out.push_back(static_cast<int>(v.x));
    return out;
}

// For example, Range(0, 2) gives {0, 1, 2}, and a first value greater than the last gives an empty
// list.
std::vector<int> Range(int first, int last) { // inclusive
    std::vector<int> out;
    for (int i = first; i <= last; ++i) out.push_back(i);
    return out;
}

// `a` is taken by value, so the joined list is built in the copy and returned without touching the
// caller's vector.
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Primitive3D, LongPrimitivesFlushAtTheirLimitsAndCarryOn) {
    // Lists merge in the batch: pieces of 999, 999 and 502 come out in order,
    // the last vertex, which makes no triangle, left out.
    auto draws = Capture([] { Numbered(ePrim_TriangleList, 2500); });
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(Indices(draws[0].vertices), Range(0, 2498));

    // A fan starts each piece with its centre and the last vertex drawn.
    draws = Capture([] { Numbered(ePrim_TriangleFan, 1500); });
    // A fan of 1,500 vertices: the first piece holds vertices 0 to 999. The second piece repeats
    // centre 0 and vertex 999 before 1000 to 1499, which is 502 vertices, so no triangle is lost
    // at the seam.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(Indices(draws[0].vertices), Range(0, 999));
    EXPECT_EQ(Indices(draws[1].vertices), Join({0, 999}, Range(1000, 1499)));

    // A line strip of 1,001: the second piece repeats vertex 999 so that the segment from 999 to
    // 1000 is still drawn.
    draws = Capture([] { Numbered(ePrim_LineStrip, 1001); });
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(Indices(draws[0].vertices), Range(0, 999));
    EXPECT_EQ(Indices(draws[1].vertices), (std::vector<int>{999, 1000}));

    // The strip's second piece starts with its 999th and 1,000th vertices; in
    // the batch the two pieces are joined by the degenerate pair 999, 998.
    draws = Capture([] { Numbered(ePrim_TriangleStrip, 1500); });
    // The strip count works out as 1,000 vertices, plus the pair 999, 998, plus 502, giving 1,504
    // in one merged batch.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(Indices(draws[0].vertices), Join(Join(Range(0, 999), {999, 998}), Range(998, 1499)));

    // 1,000 points fit; the 1,001st flushes them first and starts alone.
    GR_3D_Primitive_Begin(ePrim_PointList, -1);
    for (int i = 0; i < 1000; ++i) GR_3D_Vertex(static_cast<float>(i), 0, 0);
    // prim_numb counts the vertices now buffered; a full buffer holds 1,000.
    EXPECT_EQ(prim_numb, 1000);
    GR_3D_Vertex(1000, 0, 0);
    // After the flush the buffer holds only the new vertex, at entry 0.
    EXPECT_EQ(prim_numb, 1);
    EXPECT_EQ(g_prim_v[0].x, 1000);
}

TEST_F(Primitive3D, ColoursMarkWhereTheyCameFrom) {
    Draw_Color = 0xFF0000FFu;
    GR_3D_Primitive_Begin(ePrim_PointList, -1);
    GR_3D_Vertex(0, 0, 0);
    // With alpha 0.5 the top byte becomes 0x7F, while the given 0x00FF00 keeps its low bytes apart
    // from bit 0.
    GR_3D_Vertex_Color(0, 0, 0, 0x00FF00, 0.5f);
    GR_3D_Vertex_N_Color(0, 0, 0, 0, 0, 1, 0x00FF00, 1.7f);
    GR_3D_Vertex_Texture_Color(0, 0, 0, 0, 0, 0x00FF00, -0.2f);
    EXPECT_EQ(g_prim_v[0].colour, 0xFF0000FEu) << "the draw colour with bit 0 cleared";
    EXPECT_EQ(g_prim_v[1].colour, 0x7F00FF01u) << "a given colour with bit 0 set";
    EXPECT_EQ(g_prim_v[2].colour, 0xFF00FF01u) << "alpha clamped to 1";
    EXPECT_EQ(g_prim_v[3].colour, 0x0000FF01u) << "alpha clamped to 0";
    // The normal passed to GR_3D_Vertex_N_Color reaches the vertex unchanged.
    EXPECT_EQ(g_prim_v[2].nz, 1.0f);
}

TEST_F(Primitive3D, TextureHandlesResolveOnlyThroughTheTables) {
    // An empty 1024 × 512 page; the entry below names a 128 × 256 region of it at (64, 32).
    const int page = GR_Texture_Create_Empty(1024, 512, false, false, 0);
    ZQTPageEntry entry{};
    entry.x = 64, entry.y = 32, entry.cropWidth = 128, entry.cropHeight = 256;
    entry.page = static_cast<int16_t>(page);
    // The handle returned here is resolved through the page-entry table, unlike a plain texture
    // id.
    const int64_t handle = TPageEntry_Register(&entry);
    Texture* const texture = GR_Texture_Get_Surface(page);

    struct Case {
        const char* name;
        int64_t handle;
        Texture* texture;
        float u, v;
    };
    // For the page entry, u = (64 + 1 × 128) / 1024 = 0.1875 and v = (32 + 1 × 256) / 512 =
    // 0.5625. Handles that resolve to nothing keep the raw (1, 1).
    const Case cases[] = {
        {"page entry: its region of the page", handle, texture, 0.1875f, 0.5625f},
        {"texture id: unchanged", page, texture, 1, 1},
        {"no texture", -1, nullptr, 1, 1},
        {"a number naming nothing draws untextured", 0x12345678, nullptr, 1, 1},
        {"an id past the table", page + 7, nullptr, 1, 1},
    };
    for (const Case& c : cases) {
        const auto draws = Capture([&] {
            GR_3D_Primitive_Begin(ePrim_PointList, c.handle);
            GR_3D_Vertex_N_Texture(1, 2, 3, 0, 0, 1, 1, 1);
            GR_3D_Primitive_End();
        });
        ASSERT_EQ(draws.size(), 1u) << c.name;
        EXPECT_EQ(draws[0].texture, c.texture) << c.name;
        EXPECT_FLOAT_EQ(draws[0].vertices[0].u, c.u) << c.name;
        EXPECT_FLOAT_EQ(draws[0].vertices[0].v, c.v) << c.name;
    }
    // The entry is unregistered before its page is freed.
    TPageEntry_Unregister(&entry);
    GR_Texture_Free(page);
}

TEST_F(Primitive3D, EndDrawsWhatIsBufferedAndOnlyForDrawingKinds) {
    auto draws = Capture([] {
        GR_3D_Primitive_Begin(ePrim_LineList, -1);
        GR_3D_Vertex(1, 0, 0);
        GR_3D_Vertex(2, 0, 0);
        GR_3D_Primitive_End();
        // The second End draws the same two buffered vertices again, because End leaves the buffer
        // as it was.
        GR_3D_Primitive_End();
    });
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(Indices(draws[0].vertices), (std::vector<int>{1, 2, 1, 2})) << "End twice draws twice";

    // None of these kinds draws. The point of the loop is that End sends nothing for any of them.
    for (int kind : {0, 7, 99, -1}) {
        draws = Capture([kind] {
            GR_3D_Primitive_Begin(kind, -1);
            for (int i = 0; i < 5; ++i) GR_3D_Vertex(static_cast<float>(i), 0, 0);
            GR_3D_Primitive_End();
        });
        EXPECT_TRUE(draws.empty()) << "kind " << kind;
        EXPECT_LE(prim_numb, 1) << "kind " << kind << " keeps overwriting the first entry";
    }

    // A list's incomplete last primitive stays out of the shared batch.
    draws = Capture([] {
        // The 4-vertex list drops vertex 3, and the 3-vertex list adds 0, 1, 2, so both merge into
        // one batch of six.
        Numbered(ePrim_TriangleList, 4);
        Numbered(ePrim_TriangleList, 3);
    });
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(Indices(draws[0].vertices), (std::vector<int>{0, 1, 2, 0, 1, 2}));
}

// ---------------------------------------------------------------------------
// shapes

struct P {
    float x, y, z;
};

// Only the first want.size() vertices are compared, each to within 1e-4; any extra vertices are
// ignored. A failed ASSERT leaves only this helper, not the test.
void ExpectPositions(const std::vector<V>& got, const std::vector<P>& want, const char* what) {
    ASSERT_GE(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-4f) << what << " v" << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-4f) << what << " v" << i;
        EXPECT_NEAR(got[i].z, want[i].z, 1e-4f) << what << " v" << i;
    }
}

TEST_F(Primitive3D, CylinderOfFourStepsHasTheExactRing) {
    // The bounds (0, 0, 0) and (10, 20, 30) give a centre of (5, 10) with radii 5 and 10. The four
    // steps land on (10, 10), (5, 20), (0, 10) and (5, 0), and the ring closes back at (10, 10).
    const auto draws = Capture([] { GR_3D_Draw_Cylinder(0, 0, 0, 10, 20, 30, -1, 2, 3, true, 4); });
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].kind, ePrim_TriangleFan);
    ExpectPositions(draws[0].vertices,
                    {{5, 10, 30}, {10, 10, 30}, {5, 20, 30}, {0, 10, 30}, {5, 0, 30}, {10, 10, 30}},
                    "top cap");
    for (const V& v : draws[0].vertices) EXPECT_EQ(v.nz, 1) << "top cap faces up";
    for (const V& v : draws[0].vertices) EXPECT_EQ(v.v, 3) << "top cap uv (0, v)";

    EXPECT_EQ(draws[1].kind, ePrim_TriangleStrip);
    // The side strip has 2 × (4 + 1) = 10 vertices, one top and one bottom per ring point
    // including the closing one.
    ASSERT_EQ(draws[1].vertices.size(), 10u);
    ExpectPositions(draws[1].vertices, {{10, 10, 30}, {10, 10, 0}, {5, 20, 30}}, "side");
    EXPECT_EQ(draws[1].vertices[0].u, 0);
    EXPECT_EQ(draws[1].vertices[0].v, 3);
    EXPECT_EQ(draws[1].vertices[1].v, 0);
    // Step 1 of 4 at horizontal repeat 2 gives u = 2 / 4 = 0.5. At 90 degrees the ring normal
    // points along +y.
    EXPECT_FLOAT_EQ(draws[1].vertices[2].u, 0.5f) << "h / 4";
    EXPECT_NEAR(draws[1].vertices[2].ny, 1, 1e-6f) << "the ring normal";

    EXPECT_EQ(draws[2].kind, ePrim_TriangleFan);
    // The bottom cap walks the ring in the opposite direction, which makes it face down.
    ExpectPositions(draws[2].vertices,
                    {{5, 10, 0}, {10, 10, 0}, {5, 0, 0}, {0, 10, 0}, {5, 20, 0}, {10, 10, 0}}, "bottom cap");
    for (const V& v : draws[2].vertices) EXPECT_EQ(v.nz, -1) << "bottom cap faces down";
}

TEST_F(Primitive3D, StepsAreClampedAndTheConeHasNoTopCap) {
    struct Case {
        const char* name;
        void (*shape)();
        std::vector<std::pair<int, size_t>> draws; // kind, vertices
    };
    // Kind 6 is the fan and 5 the strip, as in the test above; kind 4 is the triangle list. With 1
    // step clamped to 3, the fan has 3 + 2 = 5 vertices and the strip 2 × 4 = 8. With 500 steps
    // clamped to 128, the counts are 130 and 258.
    const Case cases[] = {
        {"cylinder, 1 step as 3",
         [] { GR_3D_Draw_Cylinder(0, 0, 0, 1, 1, 1, -1, 1, 1, true, 1); },
         {{6, 5}, {5, 8}, {6, 5}}},
        {"cylinder, 500 steps as 128",
         [] { GR_3D_Draw_Cylinder(0, 0, 0, 1, 1, 1, -1, 1, 1, true, 500); },
         {{6, 130}, {5, 258}, {6, 130}}},
        {"open cylinder", [] { GR_3D_Draw_Cylinder(0, 0, 0, 1, 1, 1, -1, 1, 1, false, 8); }, {{5, 18}}},
        {"open cone", [] { GR_3D_Draw_Cone(0, 0, 0, 1, 1, 1, -1, 1, 1, false, 8); }, {{5, 18}}},
        {"closed cone", [] { GR_3D_Draw_Cone(0, 0, 0, 1, 1, 1, -1, 1, 1, true, 8); }, {{5, 18}, {6, 10}}},
        // Four strips of 18 in one batch, each joined by a degenerate pair.
        {"ellipsoid of 8 steps",
         [] { GR_3D_Draw_Ellipsoid(0, 0, 0, 2, 4, 6, -1, 1, 1, 8); },
         {{5, 18 * 4 + 3 * 2}}},
        {"block of zero size", [] { GR_3D_Draw_Block(1, 1, 1, 1, 1, 1, -1, 1, 1); }, {{4, 36}}},
        {"wall of zero length", [] { GR_3D_Draw_Wall(1, 1, 0, 1, 1, 5, -1, 1, 1); }, {}},
        {"floor of zero length", [] { GR_3D_Draw_Floor(1, 0, 1, 1, 5, 1, -1, 1, 1); }, {}},
    };
    for (const Case& c : cases) {
        // Each shape is a capture-free lambda, so it converts to the plain function pointer that
        // Capture accepts.
        const auto draws = Capture(c.shape);
        ASSERT_EQ(draws.size(), c.draws.size()) << c.name;
        for (size_t d = 0; d < draws.size(); ++d) {
            EXPECT_EQ(draws[d].kind, c.draws[d].first) << c.name << " draw " << d;
            EXPECT_EQ(draws[d].vertices.size(), c.draws[d].second) << c.name << " draw " << d;
        }
    }
}

TEST_F(Primitive3D, EllipsoidRunsFromPoleToPole) {
    // The 2 × 4 × 6 box has its centre at (1, 2, 3), so the poles lie at z 6 and z 0. The last
    // vertex carries the full repeats (2, 3) as its texture coordinates.
    const auto draws = Capture([] { GR_3D_Draw_Ellipsoid(0, 0, 0, 2, 4, 6, -1, 2, 3, 8); });
    ASSERT_EQ(draws.size(), 1u);
    const V& first = draws[0].vertices.front();
    const V& last = draws[0].vertices.back();
    ExpectPositions({first}, {{1, 2, 6}}, "top pole");
    EXPECT_NEAR(first.nz, 1, 1e-6f);
    EXPECT_EQ(first.u, 0);
    EXPECT_EQ(first.v, 0);
    ExpectPositions({last}, {{1, 2, 0}}, "bottom pole");
    EXPECT_FLOAT_EQ(last.u, 2);
    EXPECT_FLOAT_EQ(last.v, 3);
}

TEST_F(Primitive3D, BlockWallAndFloorFaces) {
    auto draws = Capture([] { GR_3D_Draw_Block(0, 0, 0, 1, 2, 3, -1, 4, 5); });
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<V>& b = draws[0].vertices;
    // A block is 6 faces × 2 triangles × 3 vertices = 36. The second triangle of each face repeats
    // c and a, so b[9] and b[11] need no check.
    ASSERT_EQ(b.size(), 36u);
    // Each face: (a, b, c) then (c, d, a), one normal.
    ExpectPositions(b, {{0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {1, 2, 0}, {1, 0, 0}, {0, 0, 0}}, "bottom");
    ExpectPositions({b[6], b[7], b[8], b[10]}, {{0, 0, 3}, {1, 0, 3}, {1, 2, 3}, {0, 2, 3}}, "top");
    const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < 6; ++i) {
            const V& v = b[static_cast<size_t>(6 * f + i)];
            EXPECT_EQ(v.nx, normals[f][0]) << "face " << f;
            EXPECT_EQ(v.ny, normals[f][1]) << "face " << f;
            EXPECT_EQ(v.nz, normals[f][2]) << "face " << f;
        }
    // The far corner of the bottom face takes the full repeats (4, 5).
    EXPECT_EQ(b[2].u, 4);
    EXPECT_EQ(b[2].v, 5);

    draws = Capture([] { GR_3D_Draw_Wall(1, 2, 3, 11, 22, 33, -1, 4, 5); });
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].kind, ePrim_TriangleFan);
    const std::vector<V>& w = draws[0].vertices;
    ExpectPositions(w, {{1, 2, 3}, {11, 22, 3}, {11, 22, 33}, {1, 2, 33}}, "wall");
    // The wall runs along (10, 20) in the plane. Its normal is (20, -10) scaled to unit length,
    // which is (2, -1) / √5 ≈ (0.894427, -0.447214).
    EXPECT_NEAR(w[0].nx, 0.894427f, 1e-5f);
    EXPECT_NEAR(w[0].ny, -0.447214f, 1e-5f);
    EXPECT_EQ(w[1].u, 4);
    EXPECT_EQ(w[1].v, 0);

    draws = Capture([] { GR_3D_Draw_Floor(0, 0, 2, 10, 5, 2, -1, 4, 5); });
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<V>& f = draws[0].vertices;
    ExpectPositions(f, {{0, 0, 2}, {0, 5, 2}, {10, 5, 2}, {10, 0, 2}}, "floor");
    EXPECT_EQ(f[0].nz, 1) << "a level floor faces up";
    EXPECT_EQ(f[1].v, 5);
    EXPECT_EQ(f[3].u, 4);
}

TEST_F(Primitive3D, ShapesPutTextureRepeatBackAsTheyFoundIt) {
    for (bool before : {false, true}) {
        GR_D3D_Set_Texture_Repeat(before);
        // A floor of zero length returns before drawing, yet must still leave the repeat setting
        // as it was; the cone checks the drawing path.
        GR_3D_Draw_Floor(1, 0, 1, 1, 5, 1, -1, 1, 1); // draws nothing
        EXPECT_EQ(GR_D3D_Get_Texture_Repeat(), before);
        GR_3D_Draw_Cone(0, 0, 0, 1, 1, 1, -1, 1, 1, true, 5);
        EXPECT_EQ(GR_D3D_Get_Texture_Repeat(), before);
    }
}

} // namespace
