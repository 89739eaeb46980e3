// The dying drift shared by the player and the enemy.
#pragma once

class CInstance;

// One step of dying: drift on the built-in motion while turning by
// angle_delta and slowing by 0.05, spin twice as fast, shrink by a sixtieth,
// and fade over the last 15 steps of alarm `alarm` (the one that removes the
// instance).
void Game_DyingStep(CInstance* self, int alarm);
