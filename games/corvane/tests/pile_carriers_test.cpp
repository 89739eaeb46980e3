// The piece pile and its carriers in the game room, headless on the built
// data file: the first launch 30 steps after the room starts, each piece's
// place on the board's grid (odd sizes included), the knock-down by a
// dashing enemy in every flying state, and a knock-down during a hit-stop,
// which must still end with the carrier's removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/game_functions.h"
#include "game_fixture.h"
#include "world/lifecycle/instance_life.h"

namespace {

// Fixture for the pile tests, started in room 2 with the pile kept in m_pile. Its helpers run the
// pile's built-ins and event code directly, so a launch or a charge happens at once, without
// stepping to it.
class Pile : public GameRun {
protected:
    void SetUp() override {
        GameRun::SetUp();
        // A fatal failure in the base setup leaves no game to start, so StartIn is skipped.
        if (HasFatalFailure()) return;
        StartIn(2);
        m_pile = The(OBJ_piece_pile);
        ASSERT_NE(m_pile, nullptr);
        ASSERT_NE(The(OBJ_goal), nullptr);
    }

    // A built-in called on the pile's behalf (list reads in the checks).
    double Call(int fn, std::initializer_list<double> numbers) {
        // The numbers become ZQRValues owned by `held`, built once before any pointer to them is
        // taken. That keeps each pointer in `args` valid through the call.
        std::vector<ZQRValue> held(numbers.begin(), numbers.end());
        std::vector<ZQRValue*> args;
        for (ZQRValue& v : held) args.push_back(&v);
        ZQRValue result;
        // The pile is both self and other, and the built-in is found by its record's id. The
        // result comes back as a real, so list handles travel as doubles.
        ZQVTL_CallLegacyFunction(m_pile, m_pile, result, static_cast<int>(args.size()),
                                 g_GameFuncRecords[fn].id, args.data());
        return result.ToReal();
    }
    // Reads the size of the list whose handle is stored in the pile's index-list slot.
    double IndexListSize() { return Call(FN_ds_list_size, {Slot(m_pile, SLOT_pile_index_list)}); }
    double LastIndex() {
        // Index size minus one is the list's last entry, where a returned piece should land.
        return Call(FN_ds_list_find_value, {Slot(m_pile, SLOT_pile_index_list), IndexListSize() - 1});
    }

    // The pile's launch tick run now: the carrier it sent.
    CInstance* Launch() {
        // Transmitters are snapshotted before and after running Alarm 0's code directly, so the
        // carrier it sent is whichever instance is new. Exactly one new carrier is expected; the
        // function returns nullptr if none turns up.
        const std::vector<CInstance*> before = InstancesOf(OBJ_transmitter);
        vtl_Object_obj_piece_pile_Alarm_0(m_pile, m_pile);
        const std::vector<CInstance*> after = InstancesOf(OBJ_transmitter);
        EXPECT_EQ(after.size(), before.size() + 1);
        for (CInstance* carrier : after)
            if (std::find(before.begin(), before.end(), carrier) == before.end()) return carrier;
        return nullptr;
    }
    // The one instance of `object` in `after` that is not in `before`.
    static CInstance* Newest(int object, const std::vector<CInstance*>& before) {
        for (CInstance* i : InstancesOf(object))
            if (std::find(before.begin(), before.end(), i) == before.end()) return i;
        return nullptr;
    }
    CInstance* DashingEnemy() {
        // instance_create returns the id as a value, which is cast to int and looked up. dashing
        // is set only when the lookup finds the enemy.
        CInstance* enemy = CInstance::Find(static_cast<int>(ZQVTL_instance_create(300, 300, OBJ_enemy)));
        EXPECT_NE(enemy, nullptr);
        if (enemy != nullptr) Game_Slot(enemy, SLOT_dashing) = 1;
        return enemy;
    }
    static void Charge(CInstance* carrier, CInstance* enemy) {
        // Runs the carrier's collision event with the enemy as other, as if the two overlapped.
        vtl_Object_obj_transmitter_Collision_e655244c_e3e8_4015_b4e2_e28b26361cea(carrier, enemy);
    }
    void TempPause(int steps) {
        ZQRValue count(steps);
        ZQRValue* args[] = {&count};
        ZQRValue result;
        // Calls the temp_pause script for `steps` steps, the hit-stop the later test relies on.
        vtl_Script_temp_pause(m_pile, m_pile, result, 1, args);
    }

    CInstance* m_pile = nullptr;
};

// At the room's start there are 30 waiting carriers and 100 pieces. Step 30 sends the first,
// dropping each count by one, and Alarm 0 is set again to 30, so the second leaves at step 60.
TEST_F(Pile, TheFirstCarrierLeavesAtStep30) {
    EXPECT_EQ(InstancesOf(OBJ_transmitter_waiting).size(), 30u);
    EXPECT_EQ(Slot(m_pile, SLOT_num_transmitters), 30);
    EXPECT_EQ(Slot(m_pile, SLOT_num_pieces), 100);
    EXPECT_EQ(IndexListSize(), 100);
    EXPECT_EQ(REAL_RValue(&Game_Global(SLOT_pieces_in_play).Value()), 0);
    Step(29);
    EXPECT_TRUE(InstancesOf(OBJ_transmitter).empty());
    Step();
    ASSERT_EQ(InstancesOf(OBJ_transmitter).size(), 1u);
    EXPECT_EQ(Slot(m_pile, SLOT_num_transmitters), 29);
    EXPECT_EQ(IndexListSize(), 99);
    EXPECT_EQ(Slot(m_pile, SLOT_num_pieces), 99);
    EXPECT_EQ(REAL_RValue(&Game_Global(SLOT_pieces_in_play).Value()), 1);
    EXPECT_EQ(Alarm(m_pile, 0), 30);
    // The carrier knows both ends of path 0.
    CInstance* carrier = InstancesOf(OBJ_transmitter)[0];
    EXPECT_EQ(Slot(carrier, SLOT_path_start_x), 300);
    EXPECT_EQ(Slot(carrier, SLOT_path_start_y), 270);
    EXPECT_EQ(Slot(carrier, SLOT_path_end_x), 660);
    EXPECT_EQ(Slot(carrier, SLOT_path_end_y), 270);
    Step(30);
    EXPECT_EQ(InstancesOf(OBJ_transmitter).size(), 2u);
}

TEST_F(Pile, TargetsLieOnTheGridCentredOnTheBoard) {
    struct Case {
        int cols, rows, piece;
        // Offsets follow dx = col*8 - cols*4 + 8 with col = piece % cols, and the same for rows
        // with row = piece / cols. Example: 9 x 11, piece 10 gives col 1 and row 1, so dx = 8 - 36
        // + 8 = -20 and dy = 8 - 44 + 8 = -28.
        double dx, dy; // from the board's position
    };
    const Case cases[] = {
        {10, 10, 0, -32, -32}, {9, 11, 0, -28, -36}, {9, 11, 10, -20, -28},
        {9, 11, 98, 36, 44},   {7, 3, 20, 28, 12},
    };
    CInstance* goal = The(OBJ_goal);
    // The room's list handle is saved and restored after the loop. Each case swaps in a one-entry
    // list, with num_pieces set to 1, so the launch must take that case's piece.
    const ZQRValue savedList = Game_Slot(m_pile, SLOT_pile_index_list);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows) + ", piece " +
                     std::to_string(c.piece));
        Game_Slot(m_pile, SLOT_num_cols) = c.cols;
        Game_Slot(m_pile, SLOT_num_rows) = c.rows;
        const double list = Call(FN_ds_list_create, {});
        Call(FN_ds_list_add, {list, static_cast<double>(c.piece)});
        Game_Slot(m_pile, SLOT_pile_index_list) = list;
        Game_Slot(m_pile, SLOT_num_pieces) = 1;
        CInstance* carrier = Launch();
        ASSERT_NE(carrier, nullptr);
        EXPECT_EQ(Slot(carrier, SLOT_piece_number), c.piece);
        EXPECT_DOUBLE_EQ(Slot(carrier, SLOT_target_x), goal->i_x + c.dx);
        EXPECT_DOUBLE_EQ(Slot(carrier, SLOT_target_y), goal->i_y + c.dy);
        // Each case's list is destroyed, leaving only the restored one.
        Call(FN_ds_list_destroy, {list});
    }
    Game_Slot(m_pile, SLOT_pile_index_list) = savedList;
}

TEST_F(Pile, AKnockDownReturnsAHeldPieceToTheEndOfTheOrder) {
    CInstance* enemy = DashingEnemy();
    ASSERT_NE(enemy, nullptr);
    // A fresh carrier is launched for each flying state 0 to 5, all charged by the same dashing
    // enemy.
    for (int state = 0; state <= 5; ++state) {
        SCOPED_TRACE("state " + std::to_string(state));
        CInstance* carrier = Launch();
        ASSERT_NE(carrier, nullptr);
        Game_Slot(carrier, SLOT_state) = state;
        Game_Slot(carrier, SLOT_scaling) = 1;
        const double number = Slot(carrier, SLOT_piece_number);
        // Counts taken before the charge, against which its effects are measured.
        const double size = IndexListSize(), dead = Slot(m_pile, SLOT_num_dead);
        const double inPlay = REAL_RValue(&Game_Global(SLOT_pieces_in_play).Value());
        const std::vector<CInstance*> falling = InstancesOf(OBJ_piece_effect),
                                      bursts = InstancesOf(OBJ_whomp);

        Charge(carrier, enemy);
        EXPECT_EQ(Slot(carrier, SLOT_state), 6);
        EXPECT_EQ(carrier->i_spriteindex, 14);
        EXPECT_EQ(Alarm(carrier, 0), 60);
        EXPECT_EQ(Slot(m_pile, SLOT_num_dead), dead + 1);
        // Only states 0 to 2 put the piece back at the end of the index list and lower
        // pieces_in_play by one. States 3 to 5 leave both alone.
        if (state <= 2) {
            EXPECT_EQ(IndexListSize(), size + 1);
            EXPECT_EQ(LastIndex(), number);
            EXPECT_EQ(REAL_RValue(&Game_Global(SLOT_pieces_in_play).Value()), inPlay - 1);
        } else {
            EXPECT_EQ(IndexListSize(), size);
            EXPECT_EQ(REAL_RValue(&Game_Global(SLOT_pieces_in_play).Value()), inPlay);
        }
        // A falling piece in the piece's colour drops in every state; a
        // carrier's burst stays small and goes after 10 steps.
        ASSERT_EQ(InstancesOf(OBJ_piece_effect).size(), falling.size() + 1);
        CInstance* piece = Newest(OBJ_piece_effect, falling);
        ASSERT_NE(piece, nullptr);
        // The falling piece's blend is the carrier's own colour.
        EXPECT_EQ(Game_Get(piece, VAR_image_blend).ToReal(), Slot(carrier, SLOT_piece_colour));
        EXPECT_EQ(Game_Get(piece, VAR_speed).ToReal(), 4);
        ASSERT_EQ(InstancesOf(OBJ_whomp).size(), bursts.size() + 1);
        CInstance* burst = Newest(OBJ_whomp, bursts);
        ASSERT_NE(burst, nullptr);
        EXPECT_EQ(Slot(burst, SLOT_scale_rate), 0.25);
        EXPECT_EQ(Slot(burst, SLOT_max_scale), 1);
        EXPECT_EQ(Alarm(burst, 0), 10);

        // A second charge in the same step finds it down already.
        Charge(carrier, enemy);
        // The second charge leaves num_dead at dead + 1, because a carrier already in state 6 is
        // not counted again.
        EXPECT_EQ(Slot(m_pile, SLOT_num_dead), dead + 1);
    }
}

TEST_F(Pile, OnlyADashingEnemyKnocksDownACarrierAtFullSize) {
    CInstance* enemy = DashingEnemy();
    ASSERT_NE(enemy, nullptr);
    struct Case {
        double scaling, dashing;
    };
    for (const Case& c : {Case{0.98, 1}, Case{0.25, 1}, Case{1, 0}, Case{1, 0.9}}) {
        SCOPED_TRACE("scaling " + std::to_string(c.scaling) + ", dashing " + std::to_string(c.dashing));
        CInstance* carrier = Launch();
        ASSERT_NE(carrier, nullptr);
        Game_Slot(carrier, SLOT_state) = 1;
        Game_Slot(carrier, SLOT_scaling) = c.scaling;
        Game_Slot(enemy, SLOT_dashing) = c.dashing;
        const double size = IndexListSize();
        Charge(carrier, enemy);
        EXPECT_EQ(Slot(carrier, SLOT_state), 1);
        EXPECT_EQ(Slot(m_pile, SLOT_num_dead), 0);
        EXPECT_EQ(IndexListSize(), size);
        EXPECT_TRUE(InstancesOf(OBJ_piece_effect).empty());
    }
}

TEST_F(Pile, AKnockDownDuringAHitStopIsRemovedAfterTheResume) {
    CInstance* enemy = DashingEnemy();
    ASSERT_NE(enemy, nullptr);
    CInstance* carrier = Launch();
    ASSERT_NE(carrier, nullptr);
    // The id is kept rather than the pointer, since after removal only Find can tell whether the
    // carrier is gone.
    const int id = carrier->i_id;
    Game_Slot(carrier, SLOT_state) = 1;
    Game_Slot(carrier, SLOT_scaling) = 1;
    TempPause(10);
    ASSERT_EQ(Slot(carrier, SLOT_paused), 1);

    // Charging while paused still sets state 6, but the pause holds the 60-step alarm in
    // old_alarm[0] and zeroes the speed.
    Charge(carrier, enemy);
    EXPECT_EQ(Slot(carrier, SLOT_state), 6);
    EXPECT_EQ(Alarm(carrier, 0), -1) << "held like every other alarm while paused";
    EXPECT_EQ(Game_GetElement(carrier, SLOT_old_alarm, 0).ToReal(), 60);
    EXPECT_EQ(Game_Get(carrier, VAR_speed).ToReal(), 0) << "it stands still until the resume";
    const float x = carrier->i_x, y = carrier->i_y;
    // The pause lasts 10 steps: 9 steps leave the carrier in place, and the 10th resumes it.
    Step(9);
    EXPECT_EQ(carrier->i_x, x);
    EXPECT_EQ(carrier->i_y, y);
    Step(); // the resume
    EXPECT_EQ(Slot(carrier, SLOT_paused), 0);
    // After the resume, the speed reads 4 less 0.05, one tumble step's worth.
    EXPECT_NEAR(Game_Get(carrier, VAR_speed).ToReal(), 4 - 0.05, 1e-6) << "tumbling again from the resume on";
    Step(59);
    ASSERT_NE(CInstance::Find(id), nullptr);
    // Alive after 59 steps past the resume and gone after the 60th, so the held 60 steps restart
    // from the resume.
    Step();
    EXPECT_EQ(CInstance::Find(id), nullptr) << "removed 60 steps after the resume";
}

} // namespace
