// The test skeleton drawn headless at several image indices, scales and
// angles, against a committed frame (tests/skeleton_sprites/golden/).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../sprites/golden_frame.h"
#include "console_capture.h"
#include "function_call.h"
#include "headless_gl.h"
#include "library/library_builtins.h"
#include "model/assets/sprite.h"
#include "render/gl_layer.h"
#include "render/graphics_device.h"
#include "render/render_context.h"
#include "render/render_state.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "render/view.h"
#include "skeleton/runtime/bone.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "skeleton_files.h"
#include "sprites/sprite_table.h"
#include "temp_path.h"
#include "temp_save_area.h"

namespace {

// Edge in pixels of the headless surface, the device, the display, the view area and the frame
// read back for the golden compare; every pose position below, from 16 to 120, falls inside it.
constexpr int kFrame = 128;

class SkeletonGolden : public QuietTest {
protected:
    void SetUp() override {
        // Checked before anything else, since each later step draws into this headless context and
        // the error text says why it could not be made.
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        g_DeviceWidth = g_DeviceHeight = kFrame;
        g_DisplayWidth = g_DisplayHeight = kFrame;
        g_CurrActiveTexture = 0;
        // Cleared so no texture pointer left over from an earlier test is carried into this frame.
        for (Texture*& cached : _pLastTexture) cached = nullptr;
        ASSERT_TRUE(GR_D3D_Init(nullptr, kFrame, kFrame, 0));
        g_States.Flush();
    }
    void TearDown() override {
        // Restores y-up so later tests start from the same bone direction the other skeleton
        // fixtures also restore.
        spBone_setYDown(0);
        RenderContext_Close();
    }
    HeadlessGL gl{kFrame, kFrame};
};

} // namespace

TEST_F(SkeletonGolden, PosesAtImageIndicesScalesAndAngles) {
    const std::string dir = TestTempPath("skeleton_golden");
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(wad::WriteTestSkeleton(dir));
    UseAsBundle(dir);
    CSprite sprite;
    ASSERT_TRUE(
        sprite.LoadFromFile((dir + "/hero.json").c_str(), 1, false, false, false, false, 0, 0, false));
    ASSERT_NE(sprite.m_pSkeletonSprite, nullptr);

    GR_D3D_Start_Frame();
    // A fixed opaque background, so uncovered pixels match the committed image exactly.
    Graphics::Clear(0xFF202020u, 1.0f, 0, eClear_Colour);
    GR_D3D_Set_View_Area(0, 0, kFrame, kFrame, 0);
    // Blending on, so the 0.75 alpha of the tinted "jump" pose mixes with the background as in the
    // golden frame.
    g_States.SetRenderState(eRS_BlendEnable, 1);
    CSkeletonSprite* skeleton = sprite.m_pSkeletonSprite;
    // Frame 0 plain; frame 15 (half way through "walk") mirrored; frame 7
    // at half size turned 30 degrees; "jump" at frame 5, tinted.
    skeleton->Draw(nullptr, nullptr, 0, 16, 56, 1, 1, 0, 0xFFFFFF, 1.0f, nullptr);
    // A negative x scale mirrors the pose; the instance tests show it as flipX with a positive
    // root scale.
    skeleton->Draw(nullptr, nullptr, 15, 112, 56, -1, 1, 0, 0xFFFFFF, 1.0f, nullptr);
    skeleton->Draw(nullptr, nullptr, 7, 24, 120, 0.5f, 0.5f, 30, 0xFFFFFF, 1.0f, nullptr);
    skeleton->Draw("jump", nullptr, 5, 80, 120, 1, 1, 0, 0x80FFFF, 0.75f, nullptr);
    // The frame is finished before it is read back, so the compare sees every one of the four
    // poses.
    GR_D3D_Finish_Frame(true);
    EXPECT_TRUE(MatchesGoldenAt(ReadFrame(kFrame, kFrame), kFrame, kFrame,
                                std::filesystem::path(__FILE__).parent_path() / "golden" / "hero_poses.png"));
}

// The same poses through draw_skeleton by the sprite's index: the built-in
// hands every argument to the sprite's skeleton in its place.
TEST_F(SkeletonGolden, DrawSkeletonBuiltinDrawsTheSamePoses) {
    const std::string dir = TestTempPath("skeleton_golden_builtin");
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(wad::WriteTestSkeleton(dir));
    UseAsBundle(dir);
    auto sprite = std::make_unique<CSprite>();
    ASSERT_TRUE(
        sprite->LoadFromFile((dir + "/hero.json").c_str(), 1, false, false, false, false, 0, 0, false));
    // The record's index is what the built-in takes as its first argument; the table owns the
    // sprite from here on.
    const int hero = Sprite_AddRecord(std::move(sprite));
    // Registers the built-ins so the call by name below can find "draw_skeleton".
    InitGraphicFunctions();

    GR_D3D_Start_Frame();
    Graphics::Clear(0xFF202020u, 1.0f, 0, eClear_Colour);
    GR_D3D_Set_View_Area(0, 0, kFrame, kFrame, 0);
    g_States.SetRenderState(eRS_BlendEnable, 1);
    // Only the first call's result is checked, as -1; the other calls matter for their pixels.
    EXPECT_EQ(Num(Call("draw_skeleton", {hero, "walk", "default", 0, 16, 56, 1, 1, 0, 0xFFFFFF, 1})), -1);
    Call("draw_skeleton", {hero, "walk", "default", 15, 112, 56, -1, 1, 0, 0xFFFFFF, 1});
    Call("draw_skeleton", {hero, "walk", "default", 7, 24, 120, 0.5, 0.5, 30, 0xFFFFFF, 1});
    Call("draw_skeleton", {hero, "jump", "default", 5, 80, 120, 1, 1, 0, 0x80FFFF, 0.75});
    GR_D3D_Finish_Frame(true);
    // The same golden image as the direct draws, so both paths must give identical pixels for the
    // same arguments.
    EXPECT_TRUE(MatchesGoldenAt(ReadFrame(kFrame, kFrame), kFrame, kFrame,
                                std::filesystem::path(__FILE__).parent_path() / "golden" / "hero_poses.png"));
    FINALIZE_Code_Function();
    // Removes the record added above so later tests see the sprite table as they found it.
    Sprite_Delete(hero);
}
