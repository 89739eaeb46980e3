// The sprite and background drawing built-ins through the function table:
// sprites drawn into a surface whose pixels surface_getpixel reads back (the
// game's picture-to-pieces path), the frame rules, the refused kinds and
// missing resources, legacy and new-generation backgrounds, draw_path; and
// the shared pixel-buffer helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/resource_builtins.h"
#include "core/os/load_save.h"
#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "core/values/arguments.h"
#include "core/values/zq_rvalue.h"
#include "error_capture.h"
#include "function_call.h"
#include "gl_device_fixture.h"
#include "library/drawing_builtins.h"
#include "library/drawing_sprite_builtins.h"
#include "library/library_builtins.h"
#include "model/assets/sprite.h"
#include "model/instances/instance.h"
#include "render/draw_primitives.h"
#include "render/graphics_device.h"
#include "render/render_target.h"
#include "render/surface.h"
#include "render/view.h"
#include "room/room.h"
#include "sprites/background.h"
#include "sprites/background_table.h"
#include "sprites/sprite_table.h"
#include "sprites/vector_fixture.h"
#include "temp_path.h"
#include "world/motion/path.h"
#include "world/motion/path_resources.h"

namespace {

// Script colours in 0xBBGGRR: red is the low byte and blue the high one, and yellow is red plus
// green.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF,
                   kYellow = 0x00FFFF;

// True when the last text shown carries `message`.
bool LastShows(const ErrorCapture& errors, const char* message) {
    // Matches a substring of the last message only, so earlier messages do not affect the result.
    return errors.LastShown().find(message) != std::string::npos;
}

// Script colour 0xBBGGRR as the RGBA bytes of a decoded image.
void PutPixel(std::vector<uint8_t>& rgba, int stride, int x, int y, uint32_t colour) {
    // Byte offset of a pixel in an RGBA row of `stride` pixels. For example, x 5, y 1 with stride
    // 16 gives (16 + 5) × 4 = 84.
    uint8_t* p = &rgba[static_cast<size_t>((y * stride + x) * 4)];
    // Low byte to R, middle byte to G, high byte to B. kBlue 0xFF0000 is written as the bytes 0,
    // 0, 255, with opaque alpha.
    p[0] = colour & 0xFF;
    p[1] = (colour >> 8) & 0xFF;
    p[2] = (colour >> 16) & 0xFF;
    p[3] = 255;
}

// Draws into fresh 16 × 16 surfaces with the drawing built-ins registered,
// the sprite `quad` of four 4 × 4 frames (origin 0, 0) and a 640 × 360 room:
// frame 0 is four 2 × 2 quadrants red, green / blue, white; frames 1 to 3
// are solid green, blue and yellow.
class SpriteDrawing : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        // A frame is started and the current render target saved before any surface becomes the
        // target. TearDown restores targets until none remain, then finishes the frame.
        ASSERT_TRUE(GR_D3D_Start_Frame());
        ASSERT_TRUE(Graphics::SaveRenderTarget());
        // Registers the drawing built-ins that Call looks up by name.
        InitGraphicFunctions();
        Call("draw_set_alpha", {1.0});
        // Room extents are fixed at 0 to 1000 with the dirty flag cleared; TearDown zeroes the
        // upper two again.
        g_transRoomExtents[0] = g_transRoomExtents[1] = 0;
        g_transRoomExtents[2] = g_transRoomExtents[3] = 1000;
        g_transRoomExtentsDirty = false;
        // Run_Room points at the fixture's own room, and TearDown clears that pointer.
        room.m_width = 640;
        room.m_height = 360;
        Run_Room = &room;

        // A 16 × 4 strip at four bytes per pixel, 256 bytes, holding the four 4 × 4 frames side by
        // side.
        std::vector<uint8_t> rgba(16 * 4 * 4, 0);
        const uint32_t solid[] = {kGreen, kBlue, kYellow};
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const uint32_t quadrant[2][2] = {{kRed, kGreen}, {kBlue, kWhite}};
                // quadrant[y / 2][x / 2] picks the 2 × 2 block. For example, x 3, y 0 gives
                // [0][1], which is green.
                PutPixel(rgba, 16, x, y, quadrant[y / 2][x / 2]);
                // Frame f occupies columns f × 4 to f × 4 + 3 of the strip.
                for (int f = 1; f < 4; ++f) PutPixel(rgba, 16, f * 4 + x, y, solid[f - 1]);
            }
        }
        // The 16-pixel-wide strip is passed with a frame size of 4 × 4; the sprite index is kept
        // in `quad`.
        quad = Sprite_Add_BIN(rgba.data(), 16, 4, 4, false, false, 0, 0);
        ASSERT_GE(quad, 0);
    }
    void TearDown() override {
        Run_Room = nullptr;
        g_transRoomExtents[2] = g_transRoomExtents[3] = 0;
        g_isNimbar = false;
        FINALIZE_Code_Function();
        Sprite_Free();
        Background_Free();
        GR_Surface_FreeAll();
        // Restores until the stack reports nothing left, which undoes the save made in SetUp and
        // any target a test left pushed.
        while (Graphics::RestoreRenderTarget()) {
        }
        GR_D3D_Finish_Frame(false);
        GLDeviceTest::TearDown();
        GR_Texture_Init();
    }

    // A fresh 16 × 16 surface cleared to opaque black, made the target.
    int Target() {
        // Each call makes a new surface. set_target must answer 1 and the clear must be opaque
        // black, because the checks read unpainted pixels as 0.
        int s = static_cast<int>(Call("surface_create", {16, 16}).val);
        EXPECT_GE(s, 0);
        EXPECT_EQ(Call("surface_set_target", {s}).val, 1);
        Call("draw_clear_alpha", {0, 1.0});
        return s;
    }
    // Resets the target and reads a pixel of the surface.
    uint32_t Pixel(int s, int x, int y) {
        return static_cast<uint32_t>(Call("surface_getpixel", {s, x, y}).val);
    }
    void Done() { Call("surface_reset_target"); }

    CRoom room;
    int quad = -1;
};

TEST_F(SpriteDrawing, SpritesDrawIntoSurfacesAndReadBack) {
    int s = Target();
    EXPECT_EQ(Call("draw_sprite", {quad, 0, 0.0, 0.0}).Kind(), VALUE_UNDEFINED)
        << "drawing answers undefined";
    Call("draw_sprite", {quad, 7, 4.0, 0.0}); // 7 of 4 frames: frame 3
    // Scaled twice and tinted: white becomes the tint, red (no green) goes black.
    Call("draw_sprite_ext", {quad, 0, 8.0, 0.0, 2.0, 2.0, 0.0, 0x00FF00, 1.0});
    // Frame 2 (blue) stretched into the 8 × 8 square from (0, 8).
    Call("draw_sprite_stretched", {quad, 2, 0.0, 8.0, 8.0, 8.0});
    Done();
    EXPECT_EQ(Pixel(s, 0, 0), kRed);
    EXPECT_EQ(Pixel(s, 3, 0), kGreen);
    EXPECT_EQ(Pixel(s, 0, 3), kBlue);
    EXPECT_EQ(Pixel(s, 3, 3), kWhite);
    EXPECT_EQ(Pixel(s, 5, 1), kYellow) << "frames wrap";
    // In the doubled copy at x 8, pixel (9, 1) maps to source (0, 0), which is red. Multiplied by
    // the green tint it turns black.
    EXPECT_EQ(Pixel(s, 9, 1), 0u);
    // (14, 1) maps to source (3, 0), green, which stays green under a green tint.
    EXPECT_EQ(Pixel(s, 14, 1), kGreen);
    EXPECT_EQ(Pixel(s, 14, 6), kGreen) << "white times the tint";
    EXPECT_EQ(Pixel(s, 9, 6), 0u) << "blue times green";
    EXPECT_EQ(Pixel(s, 7, 15), kBlue) << "stretched to 8 × 8";
    EXPECT_EQ(Pixel(s, 9, 15), 0u);
}

TEST_F(SpriteDrawing, VectorShapesByIdMaskInSurfaces) {
    // Shape 1 masks, shape 2 is a red 20 × 20 square; the surface's own
    // stencil clips the square to the 8-pixel-wide mask.
    wad::VectorSprite v = vfix::Square(0xFF0000FFu);
    // Both items are 20 × 20 squares: item 1 white, item 2 red.
    v.items = {vfix::SquareItem(1, 0xFFFFFFFFu), vfix::SquareItem(2, 0xFF0000FFu)};
    const std::vector<uint8_t> bytes = wad::WriteVectorData(v);
    auto vector = std::make_unique<CSprite>();
    ASSERT_TRUE(vector->BuildSWFData(bytes.data(), bytes.size(), 0, 0));
    vector->m_kind = SPRITE_KIND_VECTOR;
    const int spr = Sprite_AddRecord(std::move(vector));
    int s = Target();
    Call("draw_shape", {spr, -1, 0, 0, 0.0, 0.0, 1.0, 1.0, 0.0, 0, 0, 1.0});
    // Shape 1 scaled by 0.4 in x is the mask: 0.4 × 20 = 8 pixels wide, which is why x 4 is inside
    // and x 12 outside.
    Call("draw_shape", {spr, 1, 1, 5, 0.0, 0.0, 0.4, 1.0, 0.0, 0xFFFFFF, 0, 1.0});
    Call("draw_shape", {spr, 2, 2, 0, 0.0, 0.0, 1.0, 1.0, 0.0, 0xFFFFFF, 0, 1.0});
    Call("draw_shape", {spr, -2, 0, 0, 0.0, 0.0, 1.0, 1.0, 0.0, 0, 0, 1.0});
    Call("draw_shape_string", {spr, 2, "text", 0.0, 0.0, 1.0, 1.0, 0.0, 0xFFFFFF, 0, 1.0});
    Done();
    // White over red: 255 × 255 >> 8 twice, 253.
    EXPECT_EQ(Pixel(s, 4, 4), 0x0000FDu) << "inside the mask";
    EXPECT_EQ(Pixel(s, 12, 4), 0u) << "outside the mask";
    // The point (5, 5) lies in shape 2's 20 × 20 square, while (25, 5) is past its right edge.
    EXPECT_EQ(Call("collision_shape", {spr, 2, 0.0, 0.0, 0.0, 1.0, 1.0, 5.0, 5.0}).val, 1.0);
    EXPECT_EQ(Call("collision_shape", {spr, 2, 0.0, 0.0, 0.0, 1.0, 1.0, 25.0, 5.0}).val, 0.0);
}

TEST_F(SpriteDrawing, PartGeneralPosAndTiledForms) {
    int s = Target();
    // The green quadrant alone, then the white one scaled up.
    Call("draw_sprite_part", {quad, 0, 2.0, 0.0, 2.0, 2.0, 0.0, 0.0});
    // The white quadrant from (2, 2), scaled by 2, covers 4 to 7 on both axes from (4, 0).
    Call("draw_sprite_part_ext", {quad, 0, 2.0, 2.0, 2.0, 2.0, 4.0, 0.0, 2.0, 2.0, 0xFFFFFF, 1.0});
    // The blue quadrant from (0, 2), scaled by 2, covers 8 to 11 from (8, 0).
    Call("draw_sprite_general",
         {quad, 0, 0.0, 2.0, 2.0, 2.0, 8.0, 0.0, 2.0, 2.0, 0.0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1.0});
    // Four corners spanning 12..16 × 0..4; the frame as given: -1 is the last.
    Call("draw_sprite_pos", {quad, -1, 12.0, 0.0, 16.0, 0.0, 16.0, 4.0, 12.0, 4.0, 1.0});
    Done();
    EXPECT_EQ(Pixel(s, 0, 0), kGreen);
    EXPECT_EQ(Pixel(s, 1, 1), kGreen);
    // Pixel (2, 0) lies just past the 2 × 2 part drawn at the origin.
    EXPECT_EQ(Pixel(s, 2, 0), 0u) << "only the part";
    EXPECT_EQ(Pixel(s, 4, 0), kWhite);
    EXPECT_EQ(Pixel(s, 7, 3), kWhite);
    EXPECT_EQ(Pixel(s, 8, 0), kBlue);
    EXPECT_EQ(Pixel(s, 11, 3), kBlue);
    EXPECT_EQ(Pixel(s, 13, 2), kYellow);

    int t = Target();
    // Tiling from (2, 2) also fills the area left of and above the origin, so both corners and (7,
    // 9) read green.
    Call("draw_sprite_tiled", {quad, 1, 2.0, 2.0});
    Done();
    for (auto [x, y] : {std::pair{0, 0}, {15, 15}, {7, 9}})
        EXPECT_EQ(Pixel(t, x, y), kGreen) << x << "," << y;
}

TEST_F(SpriteDrawing, NegativeFramesFollowTheCallingInstance) {
    // A bare instance. Only its sprite and image index matter to the frame -1 calls.
    auto instance = std::make_unique<CInstance>(0, 0, 100001, -1, false);
    CInstance& self = *instance;
    self.i_spriteindex = quad;
    struct Case {
        float imageIndex;
        uint32_t colour;
    };
    // 2.7 draws frame 2; -0.5 rounds down to -1, the last frame.
    for (Case c : {Case{2.7f, kBlue}, Case{-0.5f, kYellow}, Case{1.0f, kGreen}}) {
        SCOPED_TRACE(c.imageIndex);
        self.i_imageindex = c.imageIndex;
        int s = Target();
        // With frame -1, draw_sprite takes the frame from the calling instance's image index, so
        // the instance is passed as self.
        Call("draw_sprite", {quad, -1, 4.0, 4.0}, &self);
        Done();
        EXPECT_EQ(Pixel(s, 5, 5), c.colour);
    }
    // The fast path truncates: -0.5 is frame 0 (red in its top-left quadrant).
    self.i_imageindex = -0.5f;
    int s = Target();
    // The fast path uses the same instance, but -0.5 truncates to frame 0 here, where the
    // table-driven call above read it as the last frame.
    ZQVTL_draw_sprite(&self, quad, -1, 0.0f, 0.0f);
    // Frame 2 (blue) at x 4 covers (5, 1). The part of frame 0 taken from (2, 2) puts white at (8,
    // 0).
    ZQVTL_draw_sprite_ext(&self, quad, 2, 4.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
    ZQVTL_draw_sprite_part(&self, quad, 0, 2.0f, 2.0f, 2.0f, 2.0f, 8.0f, 0.0f);
    Done();
    EXPECT_EQ(Pixel(s, 0, 0), kRed);
    EXPECT_EQ(Pixel(s, 5, 1), kBlue);
    EXPECT_EQ(Pixel(s, 8, 0), kWhite);
}

TEST_F(SpriteDrawing, DrawSelfUsesTheInstanceSettings) {
    auto self = std::make_unique<CInstance>(6, 6, 100001, -1, false);
    self->i_spriteindex = quad;
    self->i_imageindex = 1.9f; // frame 1, green
    self->i_imagescalex = self->i_imagescaley = 2.0f;
    self->i_imageblend = 0x00FFFF; // green stays green
    int s = Target();
    // draw_self uses the instance's frame 1.9, which becomes 1, and its scale of 2. The 4 × 4
    // frame covers 6 to 13 from (6, 6).
    Call("draw_self", {}, self.get());
    Done();
    EXPECT_EQ(Pixel(s, 6, 6), kGreen);
    EXPECT_EQ(Pixel(s, 13, 13), kGreen);
    EXPECT_EQ(Pixel(s, 14, 14), 0u) << "8 × 8 from (6, 6)";
    EXPECT_EQ(Pixel(s, 5, 5), 0u);

    self->i_imageblend = 0xFFFFFF;
    self->i_imagescalex = self->i_imagescaley = 1.0f;
    // At frame 3 and scale 1 the copy covers 6 to 9, so (10, 10) stays black.
    self->i_imageindex = 3;
    s = Target();
    ZQVTL_draw_self(self.get());
    Done();
    EXPECT_EQ(Pixel(s, 6, 6), kYellow);
    EXPECT_EQ(Pixel(s, 10, 10), 0u);

    ErrorCapture errors;
    // With a sprite index that does not exist, draw_self reports instead of drawing.
    self->i_spriteindex = 99;
    Call("draw_self", {}, self.get());
    EXPECT_TRUE(errors.ShownContains("Trying to draw non-existing sprite."));
}

TEST_F(SpriteDrawing, MissingSpritesAndRefusedKindsDrawNothing) {
    ErrorCapture errors;
    int s = Target();
    const std::vector<std::pair<const char*, std::vector<ZQRValue>>> calls = {
        {"draw_sprite", {99, 0, 0.0, 0.0}},
        {"draw_sprite_ext", {99, 0, 0.0, 0.0, 1.0, 1.0, 0.0, 0xFFFFFF, 1.0}},
        {"draw_sprite_pos", {-1, 0, 0.0, 0.0, 4.0, 0.0, 4.0, 4.0, 0.0, 4.0, 1.0}},
        {"draw_sprite_stretched", {99, 0, 0.0, 0.0, 4.0, 4.0}},
        {"draw_sprite_part", {99, 0, 0.0, 0.0, 4.0, 4.0, 0.0, 0.0}},
        {"draw_sprite_tiled", {99, 0, 0.0, 0.0}},
        {"draw_shape", {99, 0, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0, 0, 0.0}},
    };
    for (const auto& [name, args] : calls) {
        // Cleared before each call, so LastShows examines only that call's message.
        errors.Clear();
        Call(name, args);
        EXPECT_TRUE(LastShows(errors, "Trying to draw non-existing sprite.")) << name;
    }
    errors.Clear();
    // A missing sprite answers undefined with a message, while the existing sprite answers a bool.
    EXPECT_EQ(Call("collision_shape", {99, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}).Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(errors.ShownContains("Trying to draw non-existing sprite."));
    EXPECT_EQ(Call("collision_shape", {quad, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}).Kind(), VALUE_BOOL);

    // The kind of the same bitmap sprite is switched to reach each refusal, and it is set back to
    // bitmap before the fast-path call.
    Sprite_Data(quad)->m_kind = SPRITE_KIND_VECTOR;
    errors.Clear();
    Call("draw_sprite_part", {quad, 0, 0.0, 0.0, 4.0, 4.0, 0.0, 0.0});
    EXPECT_TRUE(LastShows(errors, "draw_sprite_part: not supported for vector sprites"));
    Sprite_Data(quad)->m_kind = SPRITE_KIND_SKELETON;
    Call("draw_sprite_general",
         {quad, 0, 0.0, 0.0, 4.0, 4.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1.0});
    EXPECT_TRUE(LastShows(errors, "draw_sprite_general: not supported for skeleton based sprites"));
    Call("draw_sprite_pos", {quad, 0, 0.0, 0.0, 4.0, 0.0, 4.0, 4.0, 0.0, 4.0, 1.0});
    EXPECT_TRUE(LastShows(errors, "draw_sprite_pos: not supported for skeleton based sprites"));
    Sprite_Data(quad)->m_kind = SPRITE_KIND_BITMAP;
    ZQVTL_draw_sprite(nullptr, 99, 0, 0.0f, 0.0f);
    // The count since the Clear is three: one each for part, general and pos. The fast-path call
    // adds none.
    EXPECT_EQ(errors.Shown().size(), 3u) << "the fast paths draw nothing without a message";
    Done();
    for (auto [x, y] : {std::pair{0, 0}, {3, 3}, {8, 8}}) EXPECT_EQ(Pixel(s, x, y), 0u);
}

TEST_F(SpriteDrawing, BackgroundsLegacyAndNewGeneration) {
    const int b = Background_AddEmpty();
    ASSERT_TRUE(Background_Data(b)->CreateColor(4, 4, kBlue, true));
    ErrorCapture errors;
    int s = Target();
    Call("draw_background", {b, 0.0, 0.0});
    // Scaled 2 × 1 from x 4, the 4 × 4 background covers 4 to 11 horizontally and 0 to 3
    // vertically. A tint of 0xFF0000 is blue in 0xBBGGRR, so blue stays blue.
    Call("draw_background_ext", {b, 4.0, 0.0, 2.0, 1.0, 0.0, 0xFF0000, 1.0});
    // Stretched to 4 × 8 at (12, 0), covering up to (15, 7).
    Call("draw_background_stretched", {b, 12.0, 0.0, 4.0, 8.0});
    // A 2 × 2 part placed at (0, 8) covers x 0 to 1, so (3, 9) stays black.
    Call("draw_background_part", {b, 0.0, 0.0, 2.0, 2.0, 0.0, 8.0});
    Call("draw_background", {b + 5, 8.0, 8.0});
    Done();
    EXPECT_EQ(Pixel(s, 3, 3), kBlue);
    EXPECT_EQ(Pixel(s, 11, 3), kBlue) << "scaled across";
    EXPECT_EQ(Pixel(s, 11, 5), 0u);
    EXPECT_EQ(Pixel(s, 14, 7), kBlue);
    EXPECT_EQ(Pixel(s, 1, 9), kBlue);
    EXPECT_EQ(Pixel(s, 3, 9), 0u) << "a 2 × 2 part";
    EXPECT_EQ(Pixel(s, 9, 9), 0u);
    EXPECT_TRUE(LastShows(errors, "Trying to draw non-existing background."));

    // With new-generation data the index names a sprite, drawn at frame 0.
    g_isNimbar = true;
    errors.Clear();
    int t = Target();
    Call("draw_background", {quad, 0.0, 0.0});
    // Stretched to 8 × 8 at (8, 0), pixel (15, 7) maps to source (3, 3), which is white.
    Call("draw_background_stretched", {quad, 8.0, 0.0, 8.0, 8.0});
    // b + 5 is still missing in this mode, and the message names a background.
    Call("draw_background", {b + 5, 8.0, 8.0});
    Done();
    EXPECT_EQ(Pixel(t, 0, 0), kRed);
    EXPECT_EQ(Pixel(t, 3, 3), kWhite);
    EXPECT_EQ(Pixel(t, 15, 7), kWhite);
    EXPECT_EQ(Pixel(t, 8, 8), 0u);
    EXPECT_TRUE(LastShows(errors, "Trying to draw non-existing background."));
}

TEST_F(SpriteDrawing, DrawPathDrawsItsPolyline) {
    const int p = Path_Add();
    CPath* path = Path_Data(p);
    path->SetClosed(false);
    path->AddPoint(2, 8, 100);
    path->AddPoint(14, 8, 100);
    // Accepts the given row or the one above it, so a one-pixel line that lands on either
    // neighbouring row still counts.
    auto onRow = [&](int s, int x, int y) { return Pixel(s, x, y) == kRed || Pixel(s, x, y - 1) == kRed; };
    Call("draw_set_colour", {static_cast<double>(kRed)});
    int s = Target();
    Call("draw_path", {p, 100.0, 100.0, ZQRValue::FromBool(true)}); // at its own place
    Done();
    EXPECT_TRUE(onRow(s, 8, 8));
    EXPECT_FALSE(onRow(s, 8, 3));
    int t = Target();
    // With `false` the path is moved so that its start is at (0, 3). It then spans x 0 to 12,
    // which leaves x 14 outside.
    Call("draw_path", {p, 0.0, 3.0, ZQRValue::FromBool(false)}); // its start moved to (0, 3)
    Done();
    EXPECT_TRUE(onRow(t, 6, 3));
    EXPECT_FALSE(onRow(t, 6, 8));
    EXPECT_FALSE(onRow(t, 14, 3)) << "12 long from x 0";

    ErrorCapture errors;
    Call("draw_path", {p + 1, 0.0, 0.0, ZQRValue::FromBool(true)});
    EXPECT_TRUE(LastShows(errors, "Trying to drawn non-existing path."));
}

// The health bar's middle colour is the half-way merge of its ends: at 75 the
// bar is half-way between that and the maximum.
// A resource freed in the Draw event that drew it, before anything flushed
// the batch: what was drawn shows, and the flush never binds the freed
// texture (under ASan each case was a heap use after free).
TEST_F(SpriteDrawing, ResourcesFreedRightAfterTheyDrewStillShow) {
    // Registers sprite_save, the delete and replace built-ins and font_add, which this test calls
    // by name.
    InitResourceFunctions();
    const std::string root = TestTempPath("freed_after_drawing");
    std::filesystem::create_directories(root);
    // The game name and working directory point into root, so the relative names "yellow.png" and
    // "dejavu.ttf" resolve there. Both are reset to nullptr at the end.
    LoadSave_SetGameName((root + "/game.ios").c_str());
    LoadSave_SetWorkingDirectory((root + "/").c_str());
    // Frame 3 (yellow) is saved as the file that the sprite_replace case loads.
    Call("sprite_save", {quad, 3.0, ZQRValue("yellow.png")});
    const int background = Background_AddEmpty();
    ASSERT_TRUE(Background_Data(background)->CreateColor(4, 4, kBlue, true));
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", root + "/dejavu.ttf");
    const int font =
        static_cast<int>(Call("font_add", {ZQRValue("dejavu.ttf"), 12.0, 0.0, 0.0, 32.0, 127.0}).val);
    struct Case {
        const char* what;
        std::function<void()> drawAndFree;
        uint32_t colour; // at (1, 1); 0: any colour but black
    };
    const Case cases[] = {
        {"sprite_delete",
         [&] {
             // Each sprite case draws a duplicate and frees or changes that copy, so quad stays
             // intact for the cases after it.
             const ZQRValue copy = Call("sprite_duplicate", {quad});
             Call("draw_sprite", {copy, 0.0, 0.0, 0.0});
             Call("sprite_delete", {copy});
         },
         kRed},
        {"sprite_assign",
         [&] {
             const ZQRValue copy = Call("sprite_duplicate", {quad});
             // Frame 2 is blue. Assigning quad over the copy after drawing must not change the
             // blue that was already drawn.
             Call("draw_sprite", {copy, 2.0, 0.0, 0.0});
             Call("sprite_assign", {copy, quad});
         },
         kBlue},
        {"sprite_replace",
         [&] {
             const ZQRValue copy = Call("sprite_duplicate", {quad});
             // Frame 1 is green. The copy is replaced by the yellow file after drawing, and (1, 1)
             // must still read green.
             Call("draw_sprite", {copy, 1.0, 0.0, 0.0});
             EXPECT_EQ(Call("sprite_replace", {copy, ZQRValue("yellow.png"), 1.0, 0.0, 0.0, 0.0, 0.0}).val,
                       1.0);
         },
         kGreen},
        {"background_delete",
         [&] {
             Call("draw_background", {background, 0.0, 0.0});
             Call("background_delete", {background});
         },
         kBlue},
        {"font_delete",
         [&] {
             // White text, so every lit pixel is non-zero. The exact glyph pixels are not checked,
             // only that at least one is lit.
             Call("draw_set_colour", {0xFFFFFF});
             Call("draw_set_font", {font});
             Call("draw_text", {0.0, 0.0, ZQRValue("WWW")});
             Call("font_delete", {font});
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int s = Target();
        c.drawAndFree();
        Done();
        if (c.colour != 0)
            EXPECT_EQ(Pixel(s, 1, 1), c.colour);
        else {
            int lit = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) lit += Pixel(s, x, y) != 0 ? 1 : 0;
            EXPECT_GT(lit, 0);
        }
        // Each case frees its own surface before the next one creates another.
        Call("surface_free", {s});
    }
    LoadSave_SetGameName(nullptr);
    LoadSave_SetWorkingDirectory(nullptr);
    std::filesystem::remove_all(root);
}

TEST_F(SpriteDrawing, HealthbarBlendsThroughTheHalfwayMerge) {
    int s = Target();
    // The minimum colour is black and the maximum 0x0000FC. The middle is merge(0, 0xFC, 0.5) =
    // 0x7E, and the fill at 75 is (0x7E + 0xFC) / 2 = 189 = 0xBD.
    Call("draw_healthbar", {0.0, 0.0, 16.0, 15.0, 75.0, 0, 0x000000, 0x0000FC, 1, ZQRValue::FromBool(false),
                            ZQRValue::FromBool(false)});
    Done();
    EXPECT_EQ(Pixel(s, 10, 8), 0x0000BDu) << "merge(0x7E, 0xFC, 0.5)";
    EXPECT_EQ(Pixel(s, 2, 8), 0u) << "direction 1 grows from the right";
}

TEST(DrawingPixelHelpers, AlphaForcedAndRedBlueSwapped) {
    // Twelve bytes are three RGBA pixels; each call below touches only width × height of them.
    std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Width 2, height 1: the first two alpha bytes become 255, and the third pixel keeps its 12.
    SetImageALPHA(pixels.data(), 2, 1);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 2, 3, 255, 5, 6, 7, 255, 9, 10, 11, 12}))
        << "only width × height";
    // Three pixels have bytes 0 and 2 swapped; alpha is left alone, so the third pixel's 12 stays.
    ImageBGRAtoRGBA(pixels.data(), 1, 3);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{3, 2, 1, 255, 7, 6, 5, 255, 11, 10, 9, 12}));
    // A negative width and a zero height both leave every byte unchanged.
    SetImageALPHA(pixels.data(), -1, 3);
    ImageBGRAtoRGBA(pixels.data(), 3, 0);
    EXPECT_EQ(pixels[0], 3) << "a non-positive size touches nothing";
}

} // namespace
