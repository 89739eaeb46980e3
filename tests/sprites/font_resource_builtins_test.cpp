// The font resource built-ins through the function table: missing fonts and
// the sprite-font reports, and the settings of fonts made at run time.
#include <gtest/gtest.h>

#include <memory>

#include "builtin_call.h"
#include "model/assets/sprite.h"
#include "resource_fixture.h"
#include "sprites/font.h"
#include "sprites/font_table.h"
#include "sprites/sprite_table.h"

namespace {

class FontBuiltins : public QuietResourceTest {
protected:
    void TearDown() override {
        Font_Reset();
        Sprite_Init();
        g_FontAntialias = true;
        QuietResourceTest::TearDown();
    }
};

TEST_F(FontBuiltins, MissingFontsAndSpriteFontReports) {
    const ZQRValue missing(5.0);
    EXPECT_EQ(Num("font_exists", {missing}), 0);
    EXPECT_EQ(Text(CallBuiltin("font_get_name", {missing})), "<undefined>");
    EXPECT_EQ(Text(CallBuiltin("font_get_fontname", {missing})), "");
    EXPECT_EQ(Num("font_get_size", {missing}), 0);
    EXPECT_EQ(Num("font_get_bold", {missing}), 0);
    EXPECT_EQ(Num("font_get_first", {missing}), -1);
    EXPECT_EQ(Num("font_get_last", {missing}), -1);

    EXPECT_EQ(Num("font_add_sprite", {N(9), N(32), N(1), N(0)}), -1);
    EXPECT_EQ(TakeError(), "Trying to create font from non-existing sprite.");
    EXPECT_EQ(Num("font_delete", {missing}), 0);
    EXPECT_EQ(TakeError(), "Trying to delete non-existing font.");

    // An existing font and a missing sprite: reported, 0. A missing font
    // and an existing sprite: reported, and the replace still runs (0 for a
    // font index outside the table).
    const int sprite = Sprite_AddRecord(std::make_unique<CSprite>(), "spr_font");
    EXPECT_EQ(Num("font_replace_sprite", {missing, N(sprite), N(32), N(1), N(0)}), 0);
    EXPECT_EQ(TakeError(), "Trying to replace non-existing font.");
    EXPECT_EQ(Num("font_replace_sprite_ext", {missing, N(9), ZQRValue("ab"), N(1), N(0)}), 0);
    EXPECT_EQ(TakeError(), "Trying to replace font from non-existing sprite.");
    EXPECT_EQ(Font_Number(), 0) << "nothing was added";
}

TEST_F(FontBuiltins, SettingsForRunTimeFonts) {
    CallBuiltin("font_add_enable_aa", {N(0)});
    EXPECT_EQ(Num("font_add_get_enable_aa"), 0);
    CallBuiltin("font_add_enable_aa", {N(1)});
    EXPECT_EQ(Num("font_add_get_enable_aa"), 1);
    CallBuiltin("font_set_dynamic_texture_size", {N(512)});
    EXPECT_EQ(Num("font_get_dynamic_texture_size"), 512);
}

} // namespace
