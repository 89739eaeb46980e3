// The game built-ins: their registration order (names, counts, flags, ids),
// room and game control with its reports, and the geometry tests' edge cases.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/base/console.h"
#include "core/base/game_image.h"
#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_globals.h"
#include "core/values/rvalue.h"
#include "error_capture.h"
#include "model/datafile/game_header.h"
#include "room/room_table.h"
#include "world/builtins/game_builtin_hooks.h"
#include "world/builtins/game_builtins.h"
#include "world/builtins/room_control.h"
#include "world/collision/geometry_tests.h"

namespace {

class GameBuiltins : public ::testing::Test {
protected:
    // Each test changes shared state: the registered functions and, in
    // NewGenerationDataLeavesInstanceCreateOut, g_isNimbar. Clearing the flag here keeps
    // instance_create registered for the tests that follow.
    void TearDown() override {
        FINALIZE_Code_Function();
        g_isNimbar = false;
    }
};

// Names, counts and ids are held whole by tests/engine/function_table.txt;
// here the runs must take every module's row once, and the registration must
// give each a routine.
TEST_F(GameBuiltins, RunsTakeEveryRowOnceAndEachHasARoutine) {
    const auto runs = GameBuiltins_Runs(true);
    EXPECT_TRUE(Function_RunsCoverTables(runs)) << "every module row is registered once";
    // Counts and indices are taken relative to the_numb before registration, so rows registered
    // earlier do not shift the expected positions.
    const int first = the_numb;
    InitGameFunctions();
    // ASSERT rather than EXPECT, so the fixed offsets below (up to first + 94) are never read when
    // fewer rows were added.
    ASSERT_EQ(the_numb - first, 95);
    for (int i = first; i < the_numb; ++i) EXPECT_NE(the_functions[i].f_routine, nullptr) << i;
    EXPECT_STREQ(the_functions[first].f_name, "move_random");
    EXPECT_STREQ(the_functions[first + 55].f_name, "instance_create");
    EXPECT_EQ(the_functions[first + 60].f_argnumb, -1) << "instance_destroy takes any number";
    EXPECT_STREQ(the_functions[first + 94].f_name, "rectangle_in_circle");
    // Rows 12 and 13 are two names for one routine, so one pointer comparison checks the alias.
    EXPECT_EQ(the_functions[first + 12].f_routine, the_functions[first + 13].f_routine)
        << "move_bounce is move_bounce_solid";
}

TEST_F(GameBuiltins, WithoutTheMotionPlanningRowsNothingPastTheirGapIsRegistered) {
    // The hooks are saved and restored by hand. A failing EXPECT does not stop the test, so the
    // restore still runs and later tests see the full set.
    const MotionPlanningHooks saved = g_motionPlanningHooks;
    g_motionPlanningHooks = {};
    const int first = the_numb;
    InitGameFunctions();
    // With the hooks cleared, only 22 rows are added instead of 95.
    EXPECT_EQ(the_numb - first, 22) << "move_random .. path_end, and no id moves";
    g_motionPlanningHooks = saved;
}

TEST_F(GameBuiltins, NewGenerationDataLeavesInstanceCreateOut) {
    g_isNimbar = true;
    const int first = the_numb;
    InitGameFunctions();
    // With the flag set, one row fewer is added (94), and instance_create_depth takes index 55,
    // where instance_create otherwise sits.
    EXPECT_EQ(the_numb - first, 94);
    EXPECT_EQ(Function_Find("instance_create"), -1);
    EXPECT_EQ(Function_Find("instance_create_depth"), first + 55);
}

// A room order of rooms 0, 1, 2 over three rooms.
class RoomControl : public ::testing::Test {
protected:
    // Builds a version 14 header whose room order region holds four int32 words: a count of 3,
    // then rooms 0, 1 and 2. The 16 extra bytes are exactly those words. New_Room starts at
    // ROOM_NONE, so each test sees only the requests it makes.
    void SetUp() override {
        Room_Init();
        for (int i = 0; i < 3; ++i) Room_Add();
        const int version = 14;
        std::vector<uint8_t> header(Header_RoomOrderOffset(version) + 16, 0);
        const int32_t words[] = {3, 0, 1, 2};
        std::memcpy(header.data() + Header_RoomOrderOffset(version), words, sizeof(words));
        ImageReader reader(header.data(), header.size(), 0, header.size(), "GEN8");
        Room_LoadOrder(reader, version);
        New_Room = ROOM_NONE;
    }
    void TearDown() override {
        Room_Free();
        Current_Room = 0;
        New_Room = ROOM_NONE;
    }
};

// From room 1, next gives 2, previous 0 and current 1. Command_NextRoom also resets
// Transition_Kind from 5 to 0. GotoRoom(2) is overwritten by EndGame, and EndGame by RestartGame,
// so only the last request is kept.
TEST_F(RoomControl, RequestsRecordThePendingChangeAndTheLastOneWins) {
    Current_Room = 1;
    Transition_Kind = 5;
    Command_NextRoom();
    EXPECT_EQ(New_Room, 2);
    EXPECT_EQ(Transition_Kind, 0);
    Command_PreviousRoom();
    EXPECT_EQ(New_Room, 0);
    Command_CurrentRoom();
    EXPECT_EQ(New_Room, 1);
    Command_GotoRoom(2);
    Command_EndGame();
    EXPECT_EQ(New_Room, ROOM_ENDGAME);
    Command_RestartGame();
    EXPECT_EQ(New_Room, ROOM_RESTARTGAME);
}

// Room 2 is last in the order and room 0 first, so stepping past either end aborts. Room 7 is not
// among the three rooms added.
TEST_F(RoomControl, LeavingTheOrderOrAMissingRoomEndsTheGameWithAReport) {
    Current_Room = 2;
    {
        ErrorCapture errors;
        Command_NextRoom();
        EXPECT_EQ(New_Room, ROOM_ABORTGAME);
        EXPECT_TRUE(errors.ShownContains("Moving to next room after the last room."));
    }
    Current_Room = 0;
    {
        ErrorCapture errors;
        Command_PreviousRoom();
        EXPECT_EQ(New_Room, ROOM_ABORTGAME);
        EXPECT_TRUE(errors.ShownContains("Moving to previous room before the first room."));
    }
    {
        ErrorCapture errors;
        Command_GotoRoom(7);
        EXPECT_EQ(New_Room, ROOM_ABORTGAME);
        EXPECT_TRUE(errors.ShownContains("Unexisting room number: 7"));
    }
}

// Unlike the Command_ functions, the built-ins answer -1 at the ends of the order and for room 9,
// which is outside it. New_Room staying ROOM_NONE shows that no change was requested.
TEST_F(RoomControl, NeighbourBuiltinsAnswerMinusOneAtTheEndsWithoutReport) {
    InitGameFunctions();
    // Calls a built-in by name with null self and other and one real argument, and returns the
    // numeric result.
    auto call = [](const char* name, double arg) {
        RValue args[1] = {RValue_Real(arg)};
        RValue result = RValue_Undefined();
        the_functions[Function_Find(name)].f_routine(result, nullptr, nullptr, 1, args);
        return result.val;
    };
    EXPECT_EQ(call("room_next", 0), 1);
    EXPECT_EQ(call("room_next", 2), -1);
    EXPECT_EQ(call("room_previous", 0), -1);
    EXPECT_EQ(call("room_previous", 9), -1);
    EXPECT_EQ(call("transition_exists", 0), -1);
    EXPECT_EQ(New_Room, ROOM_NONE);
    // This fixture's TearDown does not clear the function table, so the test does it here.
    FINALIZE_Code_Function();
}

// got is computed when the case array is built, so every call runs before any check. Boolean
// results are turned into 1 or 0 so that all cases compare as ints.
struct GeometryCase {
    const char* what;
    int got;
    int expected;
};

TEST(GeometryTests, EdgeCases) {
    // In these cases the rectangle and circle tests give 0 for apart, 1 for fully inside and 2 for
    // touching or partly overlapping.
    const GeometryCase cases[] = {
        {"same rectangle", Rectangle_In_Rectangle(0, 0, 10, 10, 0, 0, 10, 10), 1},
        {"touching corner", Rectangle_In_Rectangle(0, 0, 10, 10, 10, 10, 20, 20), 2},
        {"one apart", Rectangle_In_Rectangle(0, 0, 10, 10, 11, 0, 20, 10), 0},
        {"crossing", Rectangle_In_Rectangle(0, 4, 10, 6, 4, 0, 6, 10), 2},
        {"corners in any order", Rectangle_In_Rectangle(10, 10, 0, 0, 20, 20, -5, -5), 1},
        {"every corner in the circle", Rectangle_In_Circle(0, 0, 10, 10, 5, 5, 8), 1},
        {"some corners", Rectangle_In_Circle(0, 0, 10, 10, 5, 5, 7), 2},
        {"circle apart", Rectangle_In_Circle(0, 0, 10, 10, 30, 30, 7), 0},
        {"edge through the first vertex", Point_In_Triangle(5, 0, 0, 0, 10, 0, 0, 10) ? 1 : 0, 1},
        {"far edge", Point_In_Triangle(5, 5, 0, 0, 10, 0, 0, 10) ? 1 : 0, 0},
        {"degenerate triangle", Point_In_Triangle(1, 1, 0, 0, 2, 2, 4, 4) ? 1 : 0, 0},
        {"corners not put in order", Point_In_Rectangle(5, 5, 10, 0, 0, 10), 0},
        {"rectangle edge", Point_In_Rectangle(10, 5, 0, 0, 10, 10), 1},
        {"circle edge", Point_In_Circle(3, 4, 0, 0, 5), 1},
        {"outside circle", Point_In_Circle(3, 4.01f, 0, 0, 5), 0},
        {"rectangle in triangle", Rectangle_In_Triangle(1, 1, 2, 2, 0, 0, 10, 0, 0, 10), 1},
        {"triangle in rectangle", Rectangle_In_Triangle(-10, -10, 20, 20, 0, 0, 10, 0, 0, 10), 0},
        {"partly", Rectangle_In_Triangle(4, 4, 6, 6, 0, 0, 10, 0, 0, 10), 2},
    };
    // The what text names the failing case, since all cases share one EXPECT.
    for (const GeometryCase& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

} // namespace
