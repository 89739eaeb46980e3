// Legacy 3D models and their geometry recorder: strips and fans expanded
// with their winding, list growth, recolouring by colour bit 0, the text
// form written and read exactly (files, buffers, any locale), refused texts
// that leave the model as it was, the model table, and recordings that
// follow the entries and the texture a handle names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comma_locale.h"
#include "console_capture.h"
#include "core/values/buffer_table.h"
#include "fake_gl_layer.h"
#include "model/datafile/options.h"
#include "render/graphics_recorder.h"
#include "render/model_3d.h"
#include "render/primitive_3d.h"
#include "render/render_state.h"
#include "render/texture_table.h"
#include "render/vertex_batch.h"
#include "render/view.h"
#include "temp_save_area.h"

namespace {

using V = SVertexNormal_Float;

// Vertex i has x = i and the given colour, so the x read back by Indices names the source vertex.
std::vector<V> Numbered(int n, uint32_t colour = 0) {
    std::vector<V> out;
    for (int i = 0; i < n; ++i) out.push_back({static_cast<float>(i), 0, 0, 0, 0, 0, colour, 0, 0});
    return out;
}

// Reads back the x of each of the first count vertices, giving their source order.
std::vector<int> Indices(const RecordedVertices& list) {
    std::vector<int> out;
    for (int i = 0; i < list.count; ++i) out.push_back(static_cast<int>(list.verts[i].x));
    return out;
}

TEST(GraphicsRecorderTest, StripsFansAndLineStripsBecomeLists) {
    GraphicsRecorder r(0, -1, nullptr);
    // A strip of five gives three triangles, (0,1,2), (3,2,1) and (2,3,4); every second one is
    // reversed so all keep the same winding.
    r.AddPrims(ePrim_TriangleStrip, 5, Numbered(5).data());
    EXPECT_EQ(Indices(r.Triangles()), (std::vector<int>{0, 1, 2, 3, 2, 1, 2, 3, 4})) << "winding kept";
    GraphicsRecorder fan(0, -1, nullptr);
    // A fan of five shares vertex 0: (0,1,2), (0,2,3), (0,3,4).
    fan.AddPrims(ePrim_TriangleFan, 5, Numbered(5).data());
    EXPECT_EQ(Indices(fan.Triangles()), (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
    // Three line-strip vertices give two segments, each written as a pair.
    fan.AddPrims(ePrim_LineStrip, 3, Numbered(3).data());
    EXPECT_EQ(Indices(fan.Lines()), (std::vector<int>{0, 1, 1, 2}));
    fan.AddPrims(ePrim_PointList, 2, Numbered(2).data());
    // Kind 42 is none of the known kinds; its one vertex lands in the point list after the two
    // points.
    fan.AddPrims(42, 1, Numbered(1).data());
    EXPECT_EQ(Indices(fan.Points()), (std::vector<int>{0, 1, 0})) << "an unknown kind is a point list";

    // Too few vertices for a single primitive, and a count of 0, add nothing to any list.
    GraphicsRecorder none(0, -1, nullptr);
    none.AddPrims(ePrim_TriangleStrip, 2, Numbered(2).data());
    none.AddPrims(ePrim_TriangleFan, 1, Numbered(1).data());
    none.AddPrims(ePrim_LineStrip, 1, Numbered(1).data());
    none.AddPrims(ePrim_LineStrip, 0, Numbered(1).data());
    EXPECT_EQ(none.Triangles().count + none.Lines().count + none.Points().count, 0);
}

TEST(GraphicsRecorderTest, ListsGrowByDoublingAndTrimToTheirCount) {
    // ReAllocVerts adds its argument to count and grows the block: 5 fits a block of 5, one more
    // doubles it to 10, and -1 trims the capacity to the count, 6.
    RecordedVertices list;
    ASSERT_TRUE(GraphicsRecorder::ReAllocVerts(list, 5));
    EXPECT_EQ(list.capacity, 5);
    ASSERT_TRUE(GraphicsRecorder::ReAllocVerts(list, 1));
    EXPECT_EQ(list.capacity, 10);
    EXPECT_EQ(list.count, 6);
    ASSERT_TRUE(GraphicsRecorder::ReAllocVerts(list, -1));
    EXPECT_EQ(list.capacity, 6);
    // Adding INT32_MAX to 6 would overflow; the call fails and the count stays 6.
    EXPECT_FALSE(GraphicsRecorder::ReAllocVerts(list, INT32_MAX)) << "refused, not wrapped";
    EXPECT_EQ(list.count, 6);
    ASSERT_TRUE(GraphicsRecorder::ReAllocVerts(list, -1));
    // With the count at 0 a trim frees the block and leaves verts null.
    list.count = 0;
    ASSERT_TRUE(GraphicsRecorder::ReAllocVerts(list, -1)) << "an empty trim frees the block";
    EXPECT_EQ(list.verts, nullptr);
}

TEST(GraphicsRecorderTest, RecolouringTouchesOnlyVerticesThatTookTheDrawColour) {
    // The first two vertices carry the recorder's colour, so they count as having taken the draw
    // colour.
    GraphicsRecorder r(0xFF000000u, -1, nullptr);
    r.AddPrims(ePrim_PointList, 2, Numbered(2, 0xFF000000u).data());
    r.AddPrims(ePrim_PointList, 1, Numbered(1, 0xFF000001u).data()); // its own colour: black, bit 0 set
    // The new colour is stored with bit 0 cleared, 0xFF0000FF becoming 0xFF0000FE, on the recorder
    // and on each vertex that held the old colour; the third vertex keeps its own.
    r.ChangeColour(0xFF0000FFu);
    EXPECT_EQ(r.Points().verts[0].colour, 0xFF0000FEu);
    EXPECT_EQ(r.Points().verts[1].colour, 0xFF0000FEu);
    EXPECT_EQ(r.Points().verts[2].colour, 0xFF000001u);
    EXPECT_EQ(r.Colour(), 0xFF0000FEu);

    // A recorder made with kOwnColoursOnly ignores ChangeColour and keeps the marker as its
    // colour.
    GraphicsRecorder own(GraphicsRecorder::kOwnColoursOnly, -1, nullptr);
    own.AddPrims(ePrim_PointList, 1, Numbered(1, 1).data());
    own.ChangeColour(0xFF00FF00u);
    EXPECT_EQ(own.Points().verts[0].colour, 1u) << "the marker: nothing recoloured";
    EXPECT_EQ(own.Colour(), GraphicsRecorder::kOwnColoursOnly);
}

TEST(GraphicsRecorderTest, DrawingSendsWholeLinesAndPutsTheWorldBack) {
    FakeGLLayer layer{FakeGLLayer::kCapture};
    g_States.Reset();
    g_States.Flush();
    GraphicsRecorder r(0, -1, nullptr);
    r.AddPrims(ePrim_LineList, 3, Numbered(3).data());
    r.AddPrims(ePrim_PointList, 2, Numbered(2).data());
    float before[16];
    // The world matrix before the draw, compared element by element afterwards.
    Graphics::GetMatrix(eMatrix_World, before);
    // Drawing at (10, 20, 30) gives two captured batches here, the lines and then the points.
    r.Draw(10, 20, 30);
    ASSERT_EQ(layer.batches.size(), 2u);
    EXPECT_EQ(layer.batches[0].kind, ePrim_LineList);
    EXPECT_EQ(layer.batches[0].count, 2) << "the unpaired last vertex is not drawn";
    EXPECT_EQ(layer.batches[1].kind, ePrim_PointList);
    EXPECT_EQ(layer.batches[1].count, 2);
    float after[16];
    Graphics::GetMatrix(eMatrix_World, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]) << i;
}

// ---------------------------------------------------------------------------
// models

class Models3D : public QuietTest {
protected:
    // Each test starts from reset and flushed render states, an empty vertex batch and opaque
    // white as the draw colour, so recordings see 0xFFFFFFFF.
    void SetUp() override {
        g_States.Reset();
        g_States.Flush();
        Batch_Empty();
        Draw_Color = 0xFFFFFFFFu;
    }
    void TearDown() override { Batch_Empty(); }

    // A capturing GL layer that lives for the whole test.
    FakeGLLayer layer{FakeGLLayer::kCapture};
};

// One entry of every kind.
int EveryKind() {
    // The sixteen calls below match the sixteen kinds, 0 to 15, that a text load accepts.
    const int id = GR_3DM_Create();
    GR_3DM_Primitive_Begin(id, ePrim_TriangleList);
    GR_3DM_Vertex(id, 1, 2, 3);
    GR_3DM_Vertex_Color(id, 1, 2, 3, 255, 0.5f);
    GR_3DM_Vertex_Texture(id, 1, 2, 3, 0.25f, 0.75f);
    GR_3DM_Vertex_Texture_Color(id, 1, 2, 3, 0.25f, 0.75f, 0xFF00, 1);
    GR_3DM_Vertex_N(id, 1, 2, 3, 0, 0, 1);
    GR_3DM_Vertex_N_Color(id, 1, 2, 3, 0, 1, 0, 0xABCDEF, 0.125f);
    GR_3DM_Vertex_N_Texture(id, 1, 2, 3, 1, 0, 0, 0.5f, 0.5f);
    // -1.5 gives a negative, non-integer coordinate for the round trip.
    GR_3DM_Vertex_N_Texture_Color(id, -1.5f, 2, 3, 1, 0, 0, 0.5f, 0.5f, 0x123456, 0.5f);
    GR_3DM_Primitive_End(id);
    GR_3DM_Block(id, 0, 0, 0, 1, 1, 1, 1, 1);
    GR_3DM_Cylinder(id, 0, 0, 0, 1, 1, 1, 2, 1, true, 24);
    GR_3DM_Cone(id, 0, 0, 0, 1, 1, 1, 1, 2, false, 7);
    GR_3DM_Ellipsoid(id, 0, 0, 0, 1, 1, 1, 1, 1, 16);
    GR_3DM_Wall(id, 0, 0, 0, 1, 1, 1, 1, 1);
    GR_3DM_Floor(id, 0, 0, 0, 1, 1, 1, 1, 1);
    return id;
}

// Compares the kind and all ten values of each entry: integer slots exactly, float slots within
// EXPECT_FLOAT_EQ's few-ulp tolerance.
void ExpectSameEntries(const C3D_Model& a, const C3D_Model& b) {
    ASSERT_EQ(a.Entries().size(), b.Entries().size());
    for (size_t e = 0; e < a.Entries().size(); ++e) {
        const SModelEntry &x = a.Entries()[e], &y = b.Entries()[e];
        EXPECT_EQ(x.kind, y.kind) << "entry " << e;
        for (int i = 0; i < 10; ++i) {
            // ModelEntry_IsInteger picks which member of the value slot holds the value for that
            // kind and position.
            if (ModelEntry_IsInteger(x.kind, i))
                EXPECT_EQ(x.value[i].i, y.value[i].i) << "entry " << e << " value " << i;
            else
                EXPECT_FLOAT_EQ(x.value[i].f, y.value[i].f) << "entry " << e << " value " << i;
        }
    }
}

TEST_F(Models3D, TheFileFormIsExact) {
    const int id = GR_3DM_Create();
    GR_3DM_Cylinder(id, 0, 0, 0, 10, 20, 30, 1, 1, true, 24);
    GR_3DM_Vertex_Color(id, 1, 2, 3, 255, 0.5f);
    EXPECT_EQ(GR_3DM_Get(id)->FileText(),
              "100\n2\n"
              "11     0.0000     0.0000     0.0000    10.0000    20.0000    30.0000     1.0000     1.0000"
              "     1.0000    24.0000\n"
              "3     1.0000     2.0000     3.0000   255.0000     0.5000     0.0000     0.0000     0.0000"
              "     0.0000     0.0000\n");
    // A locale with a comma decimal point is switched on where the system has one; otherwise the
    // test is skipped with the reason.
    CommaDecimalLocale comma;
    if (!comma.Active()) GTEST_SKIP() << comma.Why();
    // Under that locale the text still uses a point, so 255.0000 is found.
    EXPECT_NE(GR_3DM_Get(id)->FileText().find("   255.0000"), std::string::npos) << "the C locale always";
}

TEST_F(Models3D, RoundTripsThroughAFileAndABuffer) {
    TempSaveArea area;
    const int id = EveryKind();
    const std::string path = area.SavePath("model.d3d");
    ASSERT_TRUE(GR_3DM_SaveToFile(id, path.c_str()));
    const int back = GR_3DM_Create();
    ASSERT_TRUE(GR_3DM_LoadFromFile(back, path.c_str()));
    ExpectSameEntries(*GR_3DM_Get(id), *GR_3DM_Get(back));
    // Entry 2 is the coloured vertex, after the begin entry and the plain vertex; its value 3, the
    // colour 255, reads back into the integer member.
    EXPECT_EQ(GR_3DM_Get(back)->Entries()[2].value[3].i, 255) << "the colour read back as an integer";

    // A growable buffer.
    const int buffer = CreateBuffer(0, eBuffer_Format_Grow, 1);
    ASSERT_TRUE(GR_3DM_SaveToBuffer(id, buffer));
    // Saving leaves the read position back at 0, so the load that follows starts at the text.
    EXPECT_EQ(GetIBuffer(buffer)->Tell(), 0) << "back at the start";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(GetIBuffer(buffer)->Data()), 5),
              std::string("100\n\0", 5));
    const int fromBuffer = GR_3DM_Create();
    ASSERT_TRUE(GR_3DM_LoadFromBuffer(fromBuffer, buffer));
    ExpectSameEntries(*GR_3DM_Get(id), *GR_3DM_Get(fromBuffer));

    // buffer + 1 is a handle never created here.
    EXPECT_FALSE(GR_3DM_LoadFromBuffer(fromBuffer, buffer + 1)) << "no such buffer";
    EXPECT_FALSE(GR_3DM_SaveToBuffer(fromBuffer, buffer + 1));
    EXPECT_FALSE(GR_3DM_LoadFromFile(fromBuffer, area.SavePath("missing.d3d").c_str()));
    // The failed calls leave fromBuffer with the entries of the earlier successful load.
    EXPECT_EQ(GR_3DM_Get(fromBuffer)->Entries().size(), GR_3DM_Get(id)->Entries().size()) << "left as it was";

    const int fixed = CreateBuffer(16, eBuffer_Format_Fixed, 1);
    // A fixed 16-byte buffer cannot take the whole text, so the save fails.
    EXPECT_FALSE(GR_3DM_SaveToBuffer(id, fixed)) << "a buffer too small for the text";
}

TEST_F(Models3D, RefusedTextsLeaveTheModelAsItWas) {
    // Kind 2 followed by ten values: the eleven numbers every entry line needs.
    const std::string line = "2 1 2 3 0 0 0 0 0 0 0";
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        size_t entries; // after a successful load
    };
    // Accepted texts have the version line exactly 100, a count read as atoi reads it, and numbers
    // as the C library parses them, with CR, LF, zero bytes and empty lines as separators. Refused
    // texts have other version text, fewer lines than counted, a line not of exactly eleven
    // numbers, a kind outside 0 to 15, an out-of-range number or an overlong line.
    const Case cases[] = {
        {"one entry", "100\n1\n" + line, true, 1},
        {"CR LF, zero bytes and empty lines", std::string("\r\n100\r\n\r\n1\0", 11) + line + "\r\n", true, 1},
        {"extra lines are not read", "100\n1\n" + line + "\ngarbage", true, 1},
        {"a count below 1 is an empty model", "100\n0\n" + line, true, 0},
        {"no count line is an empty model", "100\n", true, 0},
        {"the count as atoi reads it", "100\n1 entries\n" + line, true, 1},
        {"signs and blanks as the C library reads them", "100\n1\n  +2\t-1 +2 3 0 0 0 0 0 0 0  ", true, 1},
        {"version with a trailing blank", "100 \n1\n" + line, false, 0},
        {"version with a leading zero", "0100\n1\n" + line, false, 0},
        {"empty", "", false, 0},
        {"a count larger than the lines", "100\n3\n" + line + "\n" + line, false, 0},
        {"a huge count", "100\n2000000000\n" + line, false, 0},
        {"a short line", "100\n1\n2 1 2 3 0 0 0 0 0 0", false, 0},
        {"an overlong line", "100\n1\n" + line + " 7", false, 0},
        {"text after the numbers", "100\n1\n" + line + "x", false, 0},
        {"a kind past 15", "100\n1\n16 1 2 3 0 0 0 0 0 0 0", false, 0},
        {"a negative kind", "100\n1\n-1 1 2 3 0 0 0 0 0 0 0", false, 0},
        {"a number out of range", "100\n1\n2 1e999 2 3 0 0 0 0 0 0 0", false, 0},
        {"a line past the length limit", "100\n1\n2" + std::string(3000, ' ') + " 1 2 3 0 0 0 0 0 0 0", false,
         0},
    };
    for (const Case& c : cases) {
        // Each case starts from a model holding two entries; a refused text must leave both.
        C3D_Model model;
        model.AddEntry({});
        model.AddEntry({});
        // The length is passed explicitly, so embedded zero bytes and a missing final newline
        // reach the parser.
        EXPECT_EQ(model.LoadFromText(c.text.data(), static_cast<int64_t>(c.text.size())), c.ok) << c.name;
        EXPECT_EQ(model.Entries().size(), c.ok ? c.entries : 2u) << c.name;
    }
}

TEST_F(Models3D, TheTableReusesFreedSlotsAndIgnoresOthers) {
    // Ids start at 0 in creation order.
    EXPECT_EQ(GR_3DM_Create(), 0);
    EXPECT_EQ(GR_3DM_Create(), 1);
    EXPECT_EQ(GR_3DM_Create(), 2);
    GR_3DM_Destroy(1);
    EXPECT_EQ(GR_3DM_Get(1), nullptr);
    // A freed id, a negative one, one never made and a huge one are each ignored by vertex and
    // draw calls, and saving from them fails.
    for (int id : {1, -1, 3, 1 << 30}) {
        GR_3DM_Vertex(id, 0, 0, 0);
        GR_3DM_Draw(id, 0, 0, 0, -1);
        EXPECT_FALSE(GR_3DM_SaveToBuffer(id, 0)) << id;
    }
    // The freed slot 1 is handed out again, empty.
    EXPECT_EQ(GR_3DM_Create(), 1);
    EXPECT_TRUE(GR_3DM_Get(1)->Entries().empty());
    // Ids 0 to 2 are taken, so forty more creates use 3 to 42 and the next is 43.
    for (int i = 0; i < 40; ++i) GR_3DM_Create();
    EXPECT_EQ(GR_3DM_Create(), 43);
}

// A model of one triangle: two vertices that take the draw colour, one red.
int Triangle() {
    const int id = GR_3DM_Create();
    GR_3DM_Primitive_Begin(id, ePrim_TriangleList);
    GR_3DM_Vertex(id, 0, 0, 0);
    GR_3DM_Vertex(id, 1, 0, 0);
    // 0x0000FF sits in the low byte, red; this vertex keeps its own colour.
    GR_3DM_Vertex_Color(id, 0, 1, 0, 0x0000FF, 1);
    GR_3DM_Primitive_End(id);
    return id;
}

TEST_F(Models3D, DrawingRecordsOncePerTextureAndRecolours) {
    const int id = Triangle();
    const C3D_Model& model = *GR_3DM_Get(id);
    // The first draw records the model once. The two plain vertices get the white draw colour with
    // bit 0 cleared, 0xFFFFFFFE, and the red one gets 0xFF0000FF with alpha added.
    GR_3DM_Draw(id, 5, 6, 7, -1);
    ASSERT_EQ(model.Recorders().size(), 1u);
    const GraphicsRecorder* r = model.Recorders()[0].get();
    ASSERT_EQ(r->Triangles().count, 3);
    EXPECT_EQ(r->Triangles().verts[0].colour, 0xFFFFFFFEu);
    EXPECT_EQ(r->Triangles().verts[2].colour, 0xFF0000FFu);
    EXPECT_EQ(g_pRecorder, nullptr) << "recording ends with the draw";

    Draw_Color = 0xFF0000FFu; // red
    // A second draw with a new colour reuses the recording and recolours it instead of recording
    // again.
    GR_3DM_Draw(id, 0, 0, 0, -1);
    ASSERT_EQ(model.Recorders().size(), 1u) << "the recording is reused";
    EXPECT_EQ(model.Recorders()[0].get(), r);
    EXPECT_EQ(r->Triangles().verts[0].colour, 0xFF0000FEu) << "took the draw colour: recoloured";
    EXPECT_EQ(r->Triangles().verts[2].colour, 0xFF0000FFu) << "its own colour: kept";

    const int texture = GR_Texture_Create_Empty(4, 4, false, false, 0);
    // A texture handle gets a recording of its own, holding that texture's surface.
    GR_3DM_Draw(id, 0, 0, 0, texture);
    ASSERT_EQ(model.Recorders().size(), 2u) << "one recording per texture handle";
    EXPECT_EQ(model.Recorders()[1]->GetTexture(), GR_Texture_Get_Surface(texture));
    GR_Texture_Free(texture);
    // After the texture is freed, drawing with its handle still leaves two recordings, the second
    // now untextured.
    GR_3DM_Draw(id, 0, 0, 0, texture);
    ASSERT_EQ(model.Recorders().size(), 2u);
    EXPECT_EQ(model.Recorders()[1]->GetTexture(), nullptr)
        << "the freed texture is recorded anew, untextured";

    // Entries added after a draw show in the next one.
    GR_3DM_Primitive_Begin(id, ePrim_PointList);
    GR_3DM_Vertex(id, 9, 9, 9);
    GR_3DM_Primitive_End(id);
    // Adding entries drops the earlier recordings; this draw records again, keeping only the
    // untextured one, which now holds the new point.
    GR_3DM_Draw(id, 0, 0, 0, -1);
    ASSERT_EQ(model.Recorders().size(), 1u);
    EXPECT_EQ(model.Recorders()[0]->Points().count, 1);
}

TEST_F(Models3D, AModelOfOwnColoursOnlyIsNeverRecoloured) {
    const int id = GR_3DM_Create();
    GR_3DM_Primitive_Begin(id, ePrim_PointList);
    GR_3DM_Vertex_Color(id, 0, 0, 0, 0x00FF00, 1);
    GR_3DM_Primitive_End(id);
    // Every vertex has its own colour, so the recording gets kOwnColoursOnly.
    GR_3DM_Draw(id, 0, 0, 0, -1);
    const GraphicsRecorder* r = GR_3DM_Get(id)->Recorders()[0].get();
    EXPECT_EQ(r->Colour(), GraphicsRecorder::kOwnColoursOnly);
    Draw_Color = 0xFF123456u;
    // 0x00FF00 was stored with alpha 0xFF and bit 0 set, 0xFF00FF01, and the new draw colour
    // leaves it so.
    GR_3DM_Draw(id, 0, 0, 0, -1);
    EXPECT_EQ(r->Points().verts[0].colour, 0xFF00FF01u);
}

} // namespace
