// Movement commands over a small scene: sprite 0 gives a 32-pixel box around
// the position (x - 16 .. x + 15); object 0 moves, object 1 is a solid wall,
// object 2 a wall that is not solid. Both collision modes must agree.
#include <gtest/gtest.h>

#include <cmath>

#include "instance_fixture.h"
#include "model/datafile/options.h"
#include "model/instances/instance_tree.h"
#include "world/motion/movement_commands.h"

namespace {

// Parameterised on option_use_fast_collision, so every test runs once with the collision tree and
// once with the instance lists, named Tree and Lists below.
class Movement : public InstanceScene, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        InstanceScene::SetUp();
        option_use_fast_collision = GetParam();
        option_fast_collision_compatibility = true; // the same boxes in both modes
        MakeObjects(3);
        SetDefaults(0, {.sprite = 0});
        SetDefaults(1, {.sprite = 0, .flags = OBJECT_FLAG_SOLID});
        SetDefaults(2, {.sprite = 0});
        // The 640 by 480 room bounds MoveRandom and gives the wrap width.
        m_room->m_width = 640;
        m_room->m_height = 480;
    }
    // Instances are added to the room, where the collision queries and DistanceToObject find them.
    CInstance* Add(int object, float x, float y) { return m_room->AddInstance(x, y, object); }
};

TEST_P(Movement, SnapAndSnappedTests) {
    CInstance* a = Add(0, 48, 7);
    // 48 / 32 is 1.5, which rounds up to 2 and gives 64, while 16 / 32 is 0.5 and rounds down to
    // 0.
    Command_Snap(a, 32, 0);
    EXPECT_EQ(a->i_x, 64);
    EXPECT_EQ(a->i_y, 7) << "vsnap 0 leaves y";
    a->SetPosition(16, 7);
    Command_Snap(a, 32, 0);
    EXPECT_EQ(a->i_x, 0) << "halves go to even";
    a->SetPosition(32.0005f, 48);
    // PlaceSnapped allows a small error: 32.0005 still counts as on the 16 grid, 32.01 does not.
    EXPECT_TRUE(Command_PlaceSnapped(a, 16, 16));
    a->SetPosition(32.01f, 48);
    EXPECT_FALSE(Command_PlaceSnapped(a, 16, 16));
}

TEST_P(Movement, ContactStopsBeforeTheWallWithinItsStepLimit) {
    Add(1, 100, 0); // box 84..115
    CInstance* a = Add(0, 0, 0);
    // The box spans x - 16 .. x + 15, so the last x clear of the wall's 84 is 68; a limit of -1
    // sets no step limit.
    Command_MoveContact(a, 0, 3.5f, false);
    EXPECT_EQ(a->i_x, 4) << "3.5 rounds to 4 steps";
    a->SetPosition(0, 0);
    Command_MoveContact(a, 0, -1, false);
    EXPECT_EQ(a->i_x, 68) << "the last free place before the wall";
    a->SetPosition(0, 0);
    Command_MoveContact(a, 0, 1e9f, false);
    EXPECT_EQ(a->i_x, 68) << "a huge distance still stops at the wall";

    Add(2, 0, 40); // not solid: only the all test sees it
    a->SetPosition(0, 100);
    // Moving at 90 degrees lowers y; object 2's box is 24..55, so with every instance counted a
    // stops at 72, top edge 56, while the solid-only move ignores it and travels all 50 steps from
    // 100.
    Command_MoveContact(a, 90, -1, true);
    EXPECT_EQ(a->i_y, 72);
    a->SetPosition(0, 100);
    Command_MoveContact(a, 90, 50, false);
    EXPECT_EQ(a->i_y, 50);
}

// Nothing ahead: a huge distance is travelled at once rather than in a
// billion one-pixel queries.
TEST_P(Movement, HugeDistancesWithNothingAheadAreTravelledAtOnce) {
    Add(1, 100, 0);
    // The wall lies behind a at 300, so the whole distance is free.
    CInstance* a = Add(0, 300, 0);
    Command_MoveContact(a, 0, 1e9f, false);
    EXPECT_FLOAT_EQ(a->i_x, 300 + 1e9f);
    a->SetPosition(0, 0);
    Command_MoveContact(a, 180, 2e9f, false);
    EXPECT_FLOAT_EQ(a->i_x, -2e9f);
    Command_MoveContact(a, std::nanf(""), 1e9f, false);
    EXPECT_FLOAT_EQ(a->i_x, -2e9f) << "no direction, no move";
}

TEST_P(Movement, OutsideLeavesTheWallOrStaysWhenAlreadyFree) {
    Add(1, 100, 0);
    CInstance* a = Add(0, 100, 0);
    // Starting inside the wall at 100, moving left frees a at 68, where its right edge 83 clears
    // 84; 5 steps only reach 95, and counting every instance gives the same 68 as nothing else is
    // near.
    Command_MoveOutside(a, 180, -1, false);
    EXPECT_EQ(a->i_x, 68);
    Command_MoveOutside(a, 180, -1, false);
    EXPECT_EQ(a->i_x, 68) << "already free";
    a->SetPosition(100, 0);
    Command_MoveOutside(a, 180, 5, false);
    EXPECT_EQ(a->i_x, 95) << "gives up after its steps";
    a->SetPosition(100, 0);
    Command_MoveOutside(a, 180, 1e9f, true);
    EXPECT_EQ(a->i_x, 68);
}

TEST_P(Movement, RandomPlacesOnTheGridAndSurvivesAnEmptyRange) {
    CInstance* a = Add(0, 100, 100);
    // Every place is a multiple of 16 and keeps the box inside the room, so x lies from 16 to 624.
    for (int i = 0; i < 20; ++i) {
        Command_MoveRandom(a, 16, 16);
        EXPECT_EQ(std::fmod(a->i_x, 16.0f), 0.0f);
        EXPECT_EQ(std::fmod(a->i_y, 16.0f), 0.0f);
        EXPECT_GE(a->i_x, 16);
        EXPECT_LE(a->i_x, 640 - 16);
    }
    // The room exactly as wide as the box, then narrower than it.
    m_room->m_width = 31;
    // With the room 31 wide only x 16 is accepted.
    Command_MoveRandom(a, 0, 0);
    EXPECT_EQ(a->i_x, 16);
    m_room->m_width = 10;
    m_room->m_height = 0;
    // A room narrower than the box and of zero height must still leave finite coordinates.
    Command_MoveRandom(a, 0, 0);
    EXPECT_TRUE(std::isfinite(a->i_x) && std::isfinite(a->i_y));
    // Blocked everywhere: the instance stays.
    m_room->m_width = 31;
    m_room->m_height = 31;
    // A solid at (16, 16) fills the only place in the 31 by 31 room, so no place is found.
    Add(1, 16, 16);
    a->SetPosition(500, 500);
    Command_MoveRandom(a, 0, 0);
    EXPECT_EQ(a->i_x, 500);
}

TEST_P(Movement, SimpleBounceNegatesTheBlockedComponent) {
    Add(1, 100, 100);
    // a's box is 48..79; moving 8 to the right would reach 87, inside the wall from 84, so only
    // hspeed is negated.
    CInstance* a = Add(0, 64, 100);
    a->SetHspeed(8);
    a->SetVspeed(-2);
    Command_Bounce(a, false, false);
    EXPECT_EQ(a->i_hspeed, -8);
    EXPECT_EQ(a->i_vspeed, -2);
    a->SetPosition(64, 300);
    a->SetHspeed(8);
    Command_Bounce(a, false, false);
    EXPECT_EQ(a->i_hspeed, 8) << "free all round";
}

TEST_P(Movement, AdvancedBounceTurnsAroundAtAWall) {
    Add(1, 100, 100);
    // At x 68 the right edge 83 is one pixel short of the wall; heading 0 at speed 4 would overlap
    // it, so the direction turns to 180.
    CInstance* a = Add(0, 68, 100);
    a->SetDirection(0);
    a->SetSpeed(4);
    Command_Bounce(a, true, false);
    EXPECT_FLOAT_EQ(a->i_direction, 180);
    a->SetPosition(68, 300);
    a->SetDirection(45);
    Command_Bounce(a, true, false);
    EXPECT_FLOAT_EQ(a->i_direction, 45) << "nothing near: unchanged";
}

TEST_P(Movement, WrapAndDistances) {
    CInstance* a = Add(0, -1, 5);
    // x -1 wraps by the room width 640 to 639, and 641 wraps to 1.
    Command_MoveWrap(a, true, false, 0);
    EXPECT_EQ(a->i_x, 639);
    a->SetPosition(641, 5);
    Command_MoveWrap(a, true, false, 0);
    EXPECT_EQ(a->i_x, 1);
    a->SetPosition(100, 100); // box 84..115
    // (90, 110) lies inside the box, so the distance is 0; (118, 119) is 3 right of 115 and 4
    // below 115, giving 5.
    EXPECT_EQ(Command_DistanceToPoint(a, 90, 110), 0.0);
    EXPECT_EQ(Command_DistanceToPoint(a, 118, 119), 5.0);
    EXPECT_EQ(Command_DistanceToObject(a, nullptr, 1), 1000000.0) << "no instance of the object";
    CInstance* b = Add(1, 100, 150); // box 134..165, 19 below a's bottom 115
    EXPECT_EQ(FindDist(b, a), 19.0f);
    EXPECT_EQ(Command_DistanceToObject(a, nullptr, 1), 19.0);
    // A marked instance is skipped as if absent, so the distance falls back to the same 1000000 as
    // no instance at all.
    b->i_marked = true;
    EXPECT_EQ(FindDist(b, a), 1000000.0f);
}

INSTANTIATE_TEST_SUITE_P(BothModes, Movement, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Tree" : "Lists"; });

} // namespace
