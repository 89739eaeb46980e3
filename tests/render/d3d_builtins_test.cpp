// The legacy d3d_* built-ins through the function table: every registered
// row has its handler, the fog conversions, the mode and stack answers,
// model loading from the save area and the bundle and saving inside the save
// area, the two spellings of one model vertex; and a textured block and
// cylinder drawn on the headless context, probed pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "fake_gl_layer.h"
#include "function_call.h"
#include "gl_device_fixture.h"
#include "model/datafile/options.h"
#include "render/draw_primitives.h"
#include "render/gpu_builtins.h"
#include "render/graphics_recorder.h"
#include "render/legacy_3d.h"
#include "render/model_3d.h"
#include "render/render_settings.h"
#include "render/texture_table.h"
#include "temp_save_area.h"
#include "test_values.h"

namespace {

void RegisterLegacy() {
    FINALIZE_Code_Function();
    g_isNimbar = false;
    Init3DFunctions();
}

class D3DBuiltins : public QuietTest {
protected:
    void SetUp() override { RegisterLegacy(); }
    void TearDown() override { FINALIZE_Code_Function(); }
};

TEST_F(D3DBuiltins, EveryRowOfEveryGenerationHasItsHandler) {
    for (bool newGeneration : {false, true}) {
        const std::vector<BuiltinRun> runs = Graphics3D_Runs(newGeneration);
        EXPECT_TRUE(Function_RunsCoverTables(runs)) << "every family row is in one run";
        for (const BuiltinRun& run : runs)
            for (const BuiltinRow& row : run.rows) EXPECT_NE(row.routine, nullptr) << row.name;
    }
    EXPECT_EQ(the_functions[Function_Find("d3d_model_vertex_colour")].f_routine,
              the_functions[Function_Find("d3d_model_vertex_color")].f_routine);
}

TEST_F(D3DBuiltins, FogTakesARoundedColourAndSixteenBitDistances) {
    struct Case {
        double colour;
        int start, end;
        uint32_t wantColour;
        float wantStart, wantEnd;
    };
    const Case cases[] = {
        {255.5, 10, 70000, 0xFF000100u, 10, 4464},
        {254.5, 40000, 100, 0xFF0000FEu, -25536, 100},
        {0x123456, -5, -70000, 0xFF123456u, -5, -4464},
    };
    for (const Case& c : cases) {
        Call("d3d_set_fog", {ZQRValue::FromBool(true), c.colour, c.start, c.end});
        EXPECT_EQ(set_fog_color, c.wantColour) << c.colour;
        EXPECT_EQ(set_fog_near, c.wantStart) << c.start;
        EXPECT_EQ(set_fog_far, c.wantEnd) << c.end;
    }
}

TEST_F(D3DBuiltins, ModeAndStackAnswers) {
    FakeGLLayer layer{FakeGLLayer::kNull};
    EXPECT_EQ(Num(Call("d3d_start")), 1);
    EXPECT_TRUE(GR_3DMode);
    EXPECT_EQ(Num(Call("d3d_start")), 1);
    EXPECT_EQ(Num(Call("d3d_transform_stack_pop")), 0) << "an empty stack";
    EXPECT_EQ(Num(Call("d3d_transform_stack_empty")), 1);
    Call("d3d_transform_set_translation", {1, 2, 3});
    EXPECT_EQ(Num(Call("d3d_transform_stack_push")), 1);
    EXPECT_EQ(ArrayReals(Call("d3d_transform_vertex", {1, 1, 1})), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(Num(Call("d3d_end")), 1);
    EXPECT_FALSE(GR_3DMode);
}

TEST_F(D3DBuiltins, ModelsLoadFromTheSaveAreaOrTheBundleAndSaveInTheSaveArea) {
    TempSaveArea area;
    const int id = static_cast<int>(Num(Call("d3d_model_create")));
    Call("d3d_model_vertex_colour", {id, 1, 2, 3, 255, 0.5});
    Call("d3d_model_vertex_color", {id, 1, 2, 3, 255, 0.5});
    const C3D_Model& model = *GR_3DM_Get(id);
    ASSERT_EQ(model.Entries().size(), 2u);
    EXPECT_EQ(model.Entries()[0].kind, eModel_VertexColor);
    EXPECT_EQ(model.Entries()[1].kind, eModel_VertexColor);

    Call("d3d_model_save", {id, "models/two.txt"});
    const auto saved = area.SavedFile("models/two.txt");
    ASSERT_TRUE(saved.has_value()) << "folders made, file inside the save area";
    EXPECT_EQ(saved->substr(0, 6), "100\n2\n");
    Call("d3d_model_save", {id, "../../outside.txt"});
    EXPECT_NE(std::string(console.Text()).find("d3d_model_save - unable to save file ../../outside.txt"),
              std::string::npos);

    area.PutBundleFile("bundled.txt", "100\n1\n2 7 8 9 0 0 0 0 0 0 0\n");
    const int other = static_cast<int>(Num(Call("d3d_model_create")));
    EXPECT_EQ(Num(Call("d3d_model_load", {other, "bundled.txt"})), 1) << "found only in the bundle";
    ASSERT_EQ(GR_3DM_Get(other)->Entries().size(), 1u);
    EXPECT_EQ(GR_3DM_Get(other)->Entries()[0].value[0].f, 7);
    EXPECT_EQ(Num(Call("d3d_model_load", {other, "models/two.txt"})), 1) << "from the save area";
    EXPECT_EQ(GR_3DM_Get(other)->Entries().size(), 2u);

    EXPECT_EQ(Num(Call("d3d_model_load", {other, "missing.txt"})), 0);
    EXPECT_NE(std::string(console.Text()).find("d3d_model_load - unable to find file missing.txt\n"),
              std::string::npos);
    area.PutBundleFile("broken.txt", "100\n5\n2 7 8 9 0 0 0 0 0 0 0\n");
    EXPECT_EQ(Num(Call("d3d_model_load", {other, "broken.txt"})), 0) << "found, but no model";
    EXPECT_EQ(GR_3DM_Get(other)->Entries().size(), 2u) << "left as it was";
}

// ---------------------------------------------------------------------------
// on the headless context

class D3DPixels : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        RegisterLegacy();
    }
    void TearDown() override {
        FINALIZE_Code_Function();
        GLDeviceTest::TearDown();
    }

    std::vector<uint8_t> Pixel(int x, int yFromTop) {
        std::vector<uint8_t> p(4);
        glReadPixels(x, kSize - 1 - yFromTop, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    // A 2 × 1 texture, red then green, sampled without filtering.
    int RedGreen() {
        const uint32_t pixels[2] = {0xFF0000FFu, 0xFF00FF00u};
        const int id =
            GR_Texture_Create_And_Fill(2, 1, reinterpret_cast<const uint8_t*>(pixels), sizeof pixels);
        GR_D3D_Set_Texture_Interpolation(false);
        return id;
    }

    void Frame() {
        GR_D3D_Start_Frame();
        Call("d3d_start");
        Call("d3d_set_projection_ortho", {0, 0, kSize, kSize, 0});
        GR_Draw_Clear_Alpha(0, 1);
    }

    // The draw colour reaches a vertex with bit 0 cleared (it marks where the
    // colour came from), so a white vertex takes red 254 from a red texel.
    const std::vector<uint8_t> black{0, 0, 0, 255}, red{254, 0, 0, 255}, green{0, 255, 0, 255};
};

TEST_F(D3DPixels, ATexturedBlockRepeatsItsTextureWhateverTheSetting) {
    const int texture = RedGreen();
    GR_D3D_Set_Texture_Repeat(false);
    Frame();
    Draw_Color = 0xFFFFFFFFu;
    // Twice across 16 pixels: red, green, red, green, four pixels each.
    Call("d3d_draw_block", {8, 8, 0, 24, 24, 10, texture, 2, 1});
    GR_D3D_Finish_Frame(false);
    EXPECT_FALSE(GR_D3D_Get_Texture_Repeat()) << "put back";
    for (int x : {9, 17}) EXPECT_EQ(Pixel(x, 16), red) << x;
    for (int x : {13, 22}) EXPECT_EQ(Pixel(x, 16), green) << x;
    EXPECT_EQ(Pixel(6, 16), black);
    EXPECT_EQ(Pixel(16, 26), black);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(D3DPixels, ATexturedCylinderAndAnUntexturedModel) {
    const int texture = RedGreen();
    Frame();
    Draw_Color = 0xFFFFFFFFu;
    // Seen from its end: the caps take the texture's first texel.
    Call("d3d_draw_cylinder", {2, 2, 0, 14, 14, 10, texture, 1, 1, ZQRValue::FromBool(true), 24});
    // A model of one wall-like quad in the draw colour, untextured, drawn twice
    // at two places through its one recording.
    const int id = static_cast<int>(Num(Call("d3d_model_create")));
    Call("d3d_model_floor", {id, 0, 0, 0, 8, 8, 0, 1, 1});
    Draw_Color = 0xFF00FF00u;
    Call("d3d_model_draw", {id, 20, 20, 5, -1});
    Call("d3d_model_draw", {id, 20, 2, 5, 12345});
    GR_D3D_Finish_Frame(false);
    EXPECT_EQ(Pixel(8, 8), red) << "the cylinder's middle";
    EXPECT_EQ(Pixel(3, 8), red) << "inside the ring";
    EXPECT_EQ(Pixel(1, 8), black) << "outside the ring";
    EXPECT_EQ(Pixel(3, 3), black) << "outside the ring's corner";
    EXPECT_EQ(Pixel(24, 24), green) << "the model at (20, 20)";
    EXPECT_EQ(Pixel(24, 6), green) << "an unknown texture draws untextured";
    EXPECT_EQ(Pixel(24, 15), black);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The triangles go to GPU buffers of at most 999,999 vertices each, once.
TEST_F(D3DPixels, ARecordersTrianglesAreUploadedInChunksOnce) {
    // Fed in the builder's pieces, as a replayed model feeds it.
    const std::vector<SVertexNormal_Float> piece(999, SVertexNormal_Float{});
    GraphicsRecorder r(0, -1, nullptr);
    for (int left = 2000001; left > 0; left -= 999)
        r.AddPrims(ePrim_TriangleList, left < 999 ? left : 999, piece.data());
    ASSERT_EQ(r.Triangles().count, 2000001);
    GR_D3D_Start_Frame();
    r.Draw(0, 0, 0);
    EXPECT_EQ(r.ChunkCounts(), (std::vector<int>{999999, 999999, 3}));
    r.ChangeColour(0xFF00FF00u);
    EXPECT_FALSE(r.HasHWBuffers()) << "a recolouring drops the buffers";
    r.Draw(0, 0, 0);
    EXPECT_EQ(r.ChunkCounts().size(), 3u);
    GR_D3D_Finish_Frame(false);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
