// draw_tilemap and draw_tile through the function table on the headless
// context: a tilemap made and filled by the built-ins (every turn of image
// 1, an animated tile, an empty cell) drawn at an offset, and single tiles
// beside it, against a committed frame.
#include <gtest/gtest.h>

#include <filesystem>

#include "function_call.h"
#include "gl_device_fixture.h"
#include "golden_frame.h"
#include "layer_scene.h"
#include "render/graphics_device.h"
#include "render/view.h"
#include "room/layer_manager.h"
#include "sprites/background_table.h"
#include "sprites/layer_registration.h"
#include "sprites/sprite_table.h"
#include "sprites/tilemap_draw.h"

namespace {

using V = ZQRValue;

// The fixture's members are built before SetUp runs. The TilesetFile constructor writes the data
// image, and LayerRoom makes its room the running room. After TearDown the members are destroyed
// in reverse order, so the scene's room is cleared and restored before the file goes.
class TilemapBuiltinsOnScreen : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        // Load resets the header and reads the written image, so the two tilesets become
        // backgrounds 0 and 1 before any built-in names them.
        ASSERT_TRUE(file.Load()) << GameData_LastError();
        g_isNimbar = true;
        // Registers the layer built-ins, so that Call can reach layer_tilemap_create, tilemap_set,
        // draw_tilemap and draw_tile.
        LayerManager_InitLayerFunctions();
    }
    void TearDown() override {
        // The flag is cleared again, along with the function rows, sprites and backgrounds, so a
        // later test starts without them; the device goes last.
        g_isNimbar = false;
        FINALIZE_Code_Function();
        Sprite_Free();
        Background_Free();
        GLDeviceTest::TearDown();
    }

    TilesetFile file;
    LayerRoom scene;
};

TEST_F(TilemapBuiltinsOnScreen, ATilemapAndSingleTilesDrawAsCommitted) {
    CLayer* layer = scene.Layer(0);
    // Asks for a 3 × 2 tilemap of the fast tileset at (0, 0) on the new layer; a negative answer
    // stops the test.
    const int map = static_cast<int>(
        Num(Call("layer_tilemap_create", {V(static_cast<double>(layer->m_id)), V(0.0), V(0.0),
                                          V(static_cast<double>(kFastTileset)), V(3.0), V(2.0)})));
    ASSERT_GE(map, 0);
    // Tile 1 plain, mirrored, flipped and rotated, then the animated tile 2 and an empty cell;
    // each turn is a flag added to the tile index.
    const double cells[6] = {1, 1 + kTileMirror, 1 + kTileFlip, 1 + kTileRotate, 2, 0};
    // Cell i goes to column i % 3 and row i / 3, so i = 4 puts tile 2 at (1, 1); every set must
    // answer 1.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(
            Call("tilemap_set", {V(static_cast<double>(map)), V(cells[i]), V(i % 3 * 1.0), V(i / 3 * 1.0)})
                .val,
            1)
            << "cell " << i;

    GR_D3D_Start_Frame();
    Graphics::Clear(0, 1.0f, 0, eClear_Colour);
    GR_D3D_Set_View_Area(0, 0, kSize, kSize, 0);
    DirtyRoomExtents();
    // The whole map is drawn offset by (4, 2) from the view's origin.
    Call("draw_tilemap", {V(static_cast<double>(map)), V(4.0), V(2.0)});
    // Tile 3 (cyan) on its own, frame 0, at (20, 20).
    Call("draw_tile", {V(static_cast<double>(kFastTileset)), V(3.0), V(0.0), V(20.0), V(20.0)});
    // A single copy of image 1 with two turn flags combined, drawn below the map at (4, 20).
    Call("draw_tile",
         {V(static_cast<double>(kFastTileset)), V(1.0 + kTileMirror + kTileRotate), V(0.0), V(4.0), V(20.0)});
    // Queued drawing is flushed before the read-back, and the frame is finished only after the
    // pixels are read.
    Graphics::Flush();
    const std::vector<uint32_t> frame = ReadFrame(kSize, kSize);
    GR_D3D_Finish_Frame(true);
    EXPECT_TRUE(
        MatchesGoldenAt(frame, kSize, kSize,
                        std::filesystem::path(__FILE__).parent_path() / "golden" / "tilemap_builtins.png"));
}

} // namespace
