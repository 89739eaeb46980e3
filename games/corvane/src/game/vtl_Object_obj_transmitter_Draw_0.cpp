// The carrier's Draw: the held piece (states 0 to 2) 30 pixels ahead at the
// carrier's scale, tinted with its colour, then the carrier over it.
#include "game/game_code.h"
#include "game/game_functions.h"
#include "library/drawing_sprite_builtins.h"

void vtl_Object_obj_transmitter_Draw_0(CInstance* self, CInstance*) {
    GameFrame frame("vtl_Object_obj_transmitter_Draw_0");
    // The script's arithmetic is in doubles; the drawing call takes single
    // precision, so each argument is rounded once, as it is passed.
    const double scaling = Game_Slot(self, SLOT_scaling).ToReal();
    const double x = Game_Get(self, VAR_x).ToReal();
    const double y = Game_Get(self, VAR_y).ToReal();
    const double angle = Game_Get(self, VAR_image_angle).ToReal();
    const float alpha = static_cast<float>(Game_Get(self, VAR_image_alpha).ToReal());
    const float scale = static_cast<float>(scaling);
    if (Game_Slot(self, SLOT_state) <= 2) {
        const double ox = Game_Slot(self, SLOT_piece_x_offset).ToReal();
        const double oy = Game_Slot(self, SLOT_piece_y_offset).ToReal();
        ZQVTL_draw_sprite_ext(self, SPR_piece, 0, static_cast<float>(x + ox * scaling),
                              static_cast<float>(y + oy * scaling), scale, scale,
                              static_cast<float>(angle + 90),
                              static_cast<uint32_t>(Game_Slot(self, SLOT_piece_colour).ToInt64()), alpha);
    }
    ZQVTL_draw_sprite_ext(self, Game_Get(self, VAR_sprite_index).ToInt32(),
                          Game_Get(self, VAR_image_index).ToInt32(), static_cast<float>(x),
                          static_cast<float>(y), scale, scale, static_cast<float>(angle), 0xFFFFFF, alpha);
}
