// The scripted player of the whole-game runs: it goes for the nearest enemy
// and dashes through it once it lies within reach along one of the eight
// directions; while the player is dead or locked it holds nothing. Shared by
// the whole-game test and the game's bytecode benchmark, which both record
// its game and play the recording back, holding its keys with HoldPlayerMove.
#pragma once

#include <cmath>
#include <vector>

#include "core/values/rvalue.h"
#include "game/game_code.h"
#include "game_session.h"
#include "model/instances/instance.h"

// The keys of a step: a direction (each of h and v −1, 0 or 1) and whether
// Space is pressed.
struct PlayerMove {
    int h = 0, v = 0;
    bool dash = false;
};

inline PlayerMove DecidePlayerMove(CInstance* player, const std::vector<CInstance*>& enemies) {
    PlayerMove m;
    if (player == nullptr || enemies.empty()) return m;
    if (REAL_RValue(&Game_Slot(player, SLOT_is_dead)) != 0 ||
        REAL_RValue(&Game_Slot(player, SLOT_locked_input)) != 0)
        return m;
    CInstance* nearest = nullptr;
    double best = 1e18;
    for (CInstance* e : enemies) {
        const double d = std::hypot(e->i_x - player->i_x, e->i_y - player->i_y);
        if (d < best) best = d, nearest = e;
    }
    const double dx = nearest->i_x - player->i_x, dy = nearest->i_y - player->i_y;
    const double angle = std::atan2(-dy, dx) * 180 / M_PI;
    const double facing = std::round(angle / 45) * 45;
    const double off = std::abs(best * std::sin((angle - facing) * M_PI / 180));
    const double rad = facing * M_PI / 180;
    m.h = static_cast<int>(std::round(std::cos(rad)));
    m.v = -static_cast<int>(std::round(std::sin(rad)));
    m.dash = best < 150 && off < 12;
    return m;
}

// Holds the keys of `m` for the next step: presses those it wants that are
// up and releases those it does not want that are down (D, A, S, W; Space
// for the dash).
inline void HoldPlayerMove(const PlayerMove& m) {
    constexpr int kSpace = 32;
    const int keys[4] = {'D', 'A', 'S', 'W'};
    const bool want[4] = {m.h == 1, m.h == -1, m.v == 1, m.v == -1};
    for (int i = 0; i < 4; ++i) {
        if (want[i] && g_mac_keysDown[keys[i]] == 0) GameSession_PressKey(keys[i]);
        if (!want[i] && g_mac_keysDown[keys[i]] != 0) GameSession_ReleaseKey(keys[i]);
    }
    if (m.dash && g_mac_keysDown[kSpace] == 0)
        GameSession_PressKey(kSpace);
    else if (g_mac_keysDown[kSpace] != 0)
        GameSession_ReleaseKey(kSpace);
}
