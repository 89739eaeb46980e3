// The text built-ins through the function table: each drawing form renders
// into a surface where pixel probes find the glyphs, the compiled fast paths
// render the same pixels, a text argument of any kind draws its text form,
// and the measuring built-ins size multi-line text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/settings/run_globals.h"
#include "core/values/result_builders.h"
#include "drawing_fixture.h"
#include "error_capture.h"
#include "gl_device_fixture.h"
#include "library/drawing_builtins.h"
#include "library/drawing_text_builtins.h"
#include "library/library_builtins.h"
#include "render/draw_primitives.h"
#include "render/graphics_device.h"
#include "render/render_target.h"
#include "render/surface.h"
#include "render/view.h"
#include "sprites/text.h"

namespace {

// Colours are 0xBBGGRR, so kRed sets only the low byte and kBlue only the top one.
constexpr int kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

using Pixels = std::vector<uint32_t>; // 0xBBGGRR, rows from the top
constexpr int kSide = 32;             // the surfaces' size

// Row-major index into a kSide × kSide capture. It does no bounds check, so callers must keep x
// and y within 0..31.
uint32_t At(const Pixels& p, int x, int y) {
    return p[static_cast<size_t>(y * kSide + x)];
}
// The red channel is the low byte of a 0xBBGGRR pixel.
int Red(uint32_t c) {
    return static_cast<int>(c & 0xFF);
}
// The blue channel is bits 16 to 23 of a 0xBBGGRR pixel.
int Blue(uint32_t c) {
    return static_cast<int>(c >> 16 & 0xFF);
}

// Same frame setup as DrawingOnSurface. After registering the built-ins it also loads the writer's
// game and selects its font 0 in white, so opaque glyph texels draw as 0xFFFFFF.
class TextOnSurface : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        ASSERT_TRUE(GR_D3D_Start_Frame());
        ASSERT_TRUE(Graphics::SaveRenderTarget());
        InitGraphicFunctions();
        ASSERT_TRUE(game.Load());
        Call("draw_set_alpha", {1.0});
        Call("draw_set_colour", {kWhite});
        Call("draw_set_font", {0});
    }
    void TearDown() override {
        FINALIZE_Code_Function();
        GR_Surface_FreeAll();
        while (Graphics::RestoreRenderTarget()) {
        }
        GR_D3D_Finish_Frame(false);
        GLDeviceTest::TearDown();
        GR_Texture_Init();
    }

    // What `draw` leaves on a fresh surface of the context's size, cleared to
    // opaque black.
    Pixels Render(const std::function<void()>& draw) {
        // Each render creates, targets and clears its own surface, runs draw, then reads all 1024
        // pixels one call at a time. Freeing the surface afterwards keeps repeated renders from
        // piling up surfaces.
        const int s = static_cast<int>(DrawNum(Call("surface_create", {kSide, kSide})));
        EXPECT_EQ(DrawNum(Call("surface_set_target", {s})), 1);
        Call("draw_clear_alpha", {0, 1.0});
        draw();
        Call("surface_reset_target");
        Pixels out;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                out.push_back(static_cast<uint32_t>(DrawNum(Call("surface_getpixel", {s, x, y}))));
        Call("surface_free", {s});
        return out;
    }
    // The table form must answer undefined. The pixels are captured even when that check fails.
    Pixels RenderCall(const char* name, std::vector<ZQRValue> args) {
        return Render([&] { EXPECT_EQ(Call(name, args).Kind(), VALUE_UNDEFINED) << name; });
    }

    DrawingGame game;
};

// The writer's font: 'A' an opaque 4 × 8 block advancing 5, 'B' transparent.
// Each form is drawn through the table and, where compiled code has a fast
// path, through that too: the two must leave the same pixels.
TEST_F(TextOnSurface, EachFormDrawsWhereItsArgumentsSay) {
    struct Case {
        const char* name;
        std::vector<ZQRValue> args;
        std::function<void()> fast; // none: no fast path
        std::function<void(const Pixels&)> check;
    };
    // With 'A' 4 wide and 8 high drawn at x 2 and y 2, it covers x 2..5 and y 2..9. 'B' takes
    // 7..10, and the second 'A' takes 12..15.
    const Case cases[] = {
        {"draw_text",
         {2.0, 2.0, "ABA"},
         [] { ZQVTL_draw_text(2, 2, "ABA"); },
         [](const Pixels& p) {
             EXPECT_EQ(At(p, 3, 5), 0xFFFFFFu);
             EXPECT_EQ(At(p, 8, 5), 0u) << "'B' is transparent";
             EXPECT_EQ(At(p, 13, 9), 0xFFFFFFu) << "the second 'A' after two advances";
             // Row 12 is below the 8-high line that ends at row 9, so it stays black.
             EXPECT_EQ(At(p, 3, 12), 0u) << "one line";
         }},
        {"draw_text_ext",
         {2.0, 2.0, "A\nA", 12, 100},
         nullptr,
         [](const Pixels& p) {
             // A separation of 12 starts the second line at y 14. Its 'A' then covers rows 14..21,
             // leaving row 12 in the gap.
             EXPECT_EQ(At(p, 3, 12), 0u) << "the second line starts 12 below the first";
             EXPECT_EQ(At(p, 3, 20), 0xFFFFFFu);
         }},
        {"draw_text_transformed",
         {2.0, 2.0, "A", 2.0, 2.0, 0.0},
         [] { ZQVTL_draw_text_transformed(2, 2, "A", 2, 2, 0); },
         [](const Pixels& p) {
             // At scale 2 the glyph covers x 2..9 and y 2..17. (8, 15) falls inside it, and x 10
             // is just past its right edge.
             EXPECT_EQ(At(p, 8, 15), 0xFFFFFFu) << "twice the size";
             EXPECT_EQ(At(p, 10, 5), 0u);
         }},
        {"draw_text_ext_transformed",
         {2.0, 2.0, "A\nA", 12, 100, 2.0, 1.0, 0.0},
         nullptr,
         [](const Pixels& p) {
             // x scale 2 with y scale 1 makes each glyph 8 wide and 8 high. The second line covers
             // rows 14..21 at x 2..9, so x 10 and row 12 stay black.
             EXPECT_EQ(At(p, 8, 20), 0xFFFFFFu) << "wide, on the second line";
             EXPECT_EQ(At(p, 10, 20), 0u);
             EXPECT_EQ(At(p, 8, 12), 0u);
         }},
        {"draw_text_colour",
         {2.0, 2.0, "A", kRed, kRed, kBlue, kBlue, 1.0},
         [] { ZQVTL_draw_text_color(2, 2, "A", kRed, kRed, kBlue, kBlue, 1); },
         [](const Pixels& p) {
             // Colours 1 and 2 are red along the top and 3 and 4 blue along the bottom. Row 2
             // leans red and row 9 leans blue.
             EXPECT_GT(Red(At(p, 3, 2)), Blue(At(p, 3, 2))) << "colours 1 and 2 along the top";
             EXPECT_GT(Blue(At(p, 3, 9)), Red(At(p, 3, 9))) << "colours 3 and 4 along the bottom";
         }},
        {"draw_text_color",
         {2.0, 2.0, "A", kRed, kBlue, kBlue, kRed, 1.0},
         [] { ZQVTL_draw_text_color(2, 2, "A", kRed, kBlue, kBlue, kRed, 1); },
         [](const Pixels& p) {
             // Here colours 1 and 4 are red and 2 and 3 blue, so the left column leans red and the
             // right one blue. With the case above, this fixes the corner order: top-left,
             // top-right, bottom-right, bottom-left.
             EXPECT_GT(Red(At(p, 2, 5)), Blue(At(p, 2, 5))) << "colours 1 and 4 down the left";
             EXPECT_GT(Blue(At(p, 5, 5)), Red(At(p, 5, 5))) << "colours 2 and 3 down the right";
         }},
        {"draw_text_transformed_colour",
         {2.0, 2.0, "A", 2.0, 2.0, 0.0, kRed, kRed, kBlue, kBlue, 1.0},
         [] { ZQVTL_draw_text_transformed_color(2, 2, "A", 2, 2, 0, kRed, kRed, kBlue, kBlue, 1); },
         [](const Pixels& p) {
             // Doubled in height, the glyph spans rows 2..17. Row 2 is its top edge and row 17 its
             // last row.
             EXPECT_GT(Red(At(p, 8, 2)), Blue(At(p, 8, 2)));
             EXPECT_GT(Blue(At(p, 8, 17)), Red(At(p, 8, 17))) << "the bottom of a glyph twice as tall";
         }},
        {"draw_text_ext_colour",
         {2.0, 2.0, "A\nA", 12, 100, kGreen, kGreen, kGreen, kGreen, 1.0},
         [] { ZQVTL_draw_text_ext_color(2, 2, "A\nA", 12, 100, kGreen, kGreen, kGreen, kGreen, 1); },
         [](const Pixels& p) {
             // All four corners are green at alpha 1, so the pixel is exactly 0x00FF00.
             EXPECT_EQ(At(p, 3, 20), static_cast<uint32_t>(kGreen));
             EXPECT_EQ(At(p, 3, 12), 0u);
         }},
        {"draw_text_ext_transformed_colour",
         {2.0, 2.0, "A\nA", 12, 100, 2.0, 1.0, 0.0, kGreen, kGreen, kGreen, kGreen, 0.5},
         [] {
             ZQVTL_draw_text_ext_transformed_color(2, 2, "A\nA", 12, 100, 2, 1, 0, kGreen, kGreen, kGreen,
                                                   kGreen, 0.5f);
         },
         [](const Pixels& p) {
             // Green at alpha 0.5 over opaque black leaves a green channel near 128, allowing 2
             // either way for rounding. Red and blue must stay 0.
             const uint32_t half = At(p, 8, 20);
             EXPECT_NEAR(static_cast<int>(half >> 8 & 0xFF), 128, 2) << "half alpha over black";
             EXPECT_EQ(half & 0xFF00FFu, 0u);
             EXPECT_EQ(At(p, 10, 20), 0u);
         }},
    };
    // Each case is drawn through the table and checked. When a fast path exists, it is drawn again
    // and compared pixel for pixel.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pixels table = RenderCall(c.name, c.args);
        c.check(table);
        if (c.fast) {
            EXPECT_TRUE(table == Render(c.fast)) << "the fast path draws the same pixels";
        }
    }
}

// Set through the table, the alignments read back through the GR_Text getters. The fast setter
// turns the unknown 7 into 0.
TEST_F(TextOnSurface, SettersChooseFontAndAlignment) {
    EXPECT_EQ(Call("draw_set_halign", {2}).Kind(), VALUE_UNDEFINED);
    Call("draw_set_valign", {1});
    EXPECT_EQ(GR_Text_Get_HAlign(), 2);
    EXPECT_EQ(GR_Text_Get_VAlign(), 1);
    ZQVTL_draw_set_halign(7);
    EXPECT_EQ(GR_Text_Get_HAlign(), 0) << "unknown alignments are left";
    // Right-aligned at x 20: the one 'A' covers 15..18.
    Call("draw_set_halign", {2});
    Call("draw_set_valign", {0});
    // Probes one pixel inside the glyph and one just right of the x-20 anchor.
    const Pixels right = RenderCall("draw_text", {20.0, 2.0, "A"});
    EXPECT_EQ(At(right, 16, 5), 0xFFFFFFu);
    EXPECT_EQ(At(right, 21, 5), 0u);
    // No font 42 was loaded, so the getter answers -1. Selecting font 0 afterwards reads back as
    // 0.
    ZQVTL_draw_set_font(42);
    EXPECT_EQ(GR_Text_Get_Font(), -1) << "a missing font leaves the default one";
    Call("draw_set_font", {0});
    EXPECT_EQ(GR_Text_Get_Font(), 0);
}

// The text argument may be of any kind: it draws as its text form would.
TEST_F(TextOnSurface, TextArgumentsOfEveryKindDrawTheirTextForm) {
    Call("draw_set_font", {-1}); // the embedded font, which has digits and letters
    ZQRValue array;
    // A two-element array holding 1 and 2. Its text form is the nested-brace string listed below.
    CreateArray(&array, 2, 1.0, 2.0);
    struct Case {
        ZQRValue value;
        const char* text;
    };
    // Each value is paired with its expected text: a real with two decimals, the word undefined,
    // the array's brace form, an int64, a bool as 1, and a string unchanged.
    const Case cases[] = {
        {12.5, "12.50"},
        {ZQRValue(), "undefined"},
        {array, "{ { 1,2 },  }"},
        {ZQRValue::FromInt64(-7), "-7"},
        {ZQRValue::FromBool(true), "1"},
        {"Hi", "Hi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The table drawing of the value must match a fast-path drawing of the expected text. It
        // must also differ from an empty render, which proves something was drawn.
        const Pixels drawn = RenderCall("draw_text", {1.0, 1.0, c.value});
        EXPECT_TRUE(drawn == Render([&] { ZQVTL_draw_text(1, 1, c.text); }));
        EXPECT_FALSE(drawn == Render([] {})) << "something was drawn";
    }
    // Shows the pixel comparison can tell "12.50" from "12.60", so the matches above are
    // meaningful.
    EXPECT_FALSE(Render([] { ZQVTL_draw_text(1, 1, "12.50"); }) ==
                 Render([] { ZQVTL_draw_text(1, 1, "12.60"); }))
        << "the comparison sees one character's difference";
}

// Nothing caps a text at the first buffer's size: a line break after 1500
// characters still shows.
TEST_F(TextOnSurface, LongTextsDrawWhole) {
    // 1500 transparent 'B's are followed by a line break and an 'A'. The 'A' lands on the second
    // line, rows 10..17, so (3, 12) must be white, and the fast path must agree.
    const std::string text = std::string(1500, 'B') + "\nA";
    const Pixels table = RenderCall("draw_text", {2.0, 2.0, text.c_str()});
    EXPECT_EQ(At(table, 3, 12), 0xFFFFFFu);
    EXPECT_TRUE(table == Render([&] { ZQVTL_draw_text(2, 2, text.c_str()); }));
}

// Widths come from the widest line: "AB" is two advances of 5, so 10. Three 8-high lines measure
// 24. With -1 as the ext arguments the ext forms agree. A separation of 20 over two lines gives 20
// + 8 = 28. None of these may report an error.
TEST_F(TextOnSurface, MeasuresOfMultiLineText) {
    ErrorCapture errors;
    struct Case {
        const char* name;
        std::vector<ZQRValue> args;
        double expected;
    };
    const Case cases[] = {
        {"string_width", {"AB\nA"}, 10},
        {"string_height", {"A\nA\nA"}, 24},
        {"string_width_ext", {"AB\nA", -1, -1}, 10},
        {"string_height_ext", {"A\nA\nA", -1, -1}, 24},
        {"string_height_ext", {"A\nA", 20, -1}, 28},
        {"string_width", {""}, 0},
        {"string_height", {"A#A"}, 8}, // new-generation data: '#' is no line break
    };
    for (const Case& c : cases) EXPECT_EQ(DrawNum(Call(c.name, c.args)), c.expected) << c.name;
    EXPECT_EQ(errors.Count(), 0);

    // On the embedded font the real 12 measures the same as the string "12", and that width is
    // positive.
    Call("draw_set_font", {-1});
    EXPECT_EQ(DrawNum(Call("string_width", {12})), DrawNum(Call("string_width", {"12"})));
    EXPECT_GT(DrawNum(Call("string_width", {12})), 0);

    // draw_text accepted an array above, but string_width reports exactly one error for this
    // one-element array.
    ZQRValue array;
    CreateArray(&array, 1, 1.0);
    Call("string_width", {array});
    EXPECT_EQ(errors.Count(), 1) << "a measure's argument must have a string form";
}

TEST_F(TextOnSurface, RowsHaveHandlersAndSpellingsShareThem) {
    auto routine = [](const char* name) { return the_functions[Function_Find(name)].f_routine; };
    for (const char* name :
         {"draw_set_font", "string_width_ext", "draw_text", "draw_text_ext_transformed_color"})
        EXPECT_NE(routine(name), nullptr) << name;
    for (const char* base : {"draw_text_color", "draw_text_transformed_color", "draw_text_ext_color",
                             "draw_text_ext_transformed_color"}) {
        // Dropping the five letters "color" and appending "colour" gives the other spelling, whose
        // handler must be identical.
        const std::string british = std::string(base, std::strlen(base) - 5) + "colour";
        EXPECT_EQ(routine(base), routine(british.c_str())) << base;
    }
}

} // namespace
