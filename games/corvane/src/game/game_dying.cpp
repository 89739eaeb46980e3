// The dying drift shared by the player and the enemy.
#include "game/game_dying.h"

#include "game/game_code.h"

// delta is read once, so direction and the doubled image_angle turn by the same amount in this
// step.
void Game_DyingStep(CInstance* self, int alarm) {
    const ZQRValue delta = Game_Slot(self, SLOT_angle_delta);
    Game_Set(self, VAR_direction, ARRAY_INDEX_NO_INDEX, Game_Get(self, VAR_direction) + delta);
    Game_Set(self, VAR_speed, ARRAY_INDEX_NO_INDEX, Game_Get(self, VAR_speed) - 0.05);
    Game_Set(self, VAR_image_angle, ARRAY_INDEX_NO_INDEX, Game_Get(self, VAR_image_angle) + delta * 2);
    Game_Slot(self, SLOT_scaling) -= ZQRValue(0.0166666666666667);
    const ZQRValue left = Game_Get(self, VAR_alarm, alarm);
    // left is the alarm's remaining count, so alpha runs from 1 at 15 steps down to 0.2 at 3
    // steps.
    if (left <= 15.0) Game_Set(self, VAR_image_alpha, ARRAY_INDEX_NO_INDEX, left / 15);
}
