// Collision queries: list walks and tree searches on the same random scenes
// give the same answers; targets, trial positions and the built-ins' forms.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/values/rvalue.h"
#include "instance_fixture.h"
#include "model/datafile/options.h"
#include "model/instances/instance_tree.h"
#include "world/collision/collision_queries.h"

namespace {

class CollisionQueries : public InstanceScene {
protected:
    // The base SetUp runs first. The options are set next, and the objects are made after that.
    void SetUp() override {
        InstanceScene::SetUp();
        // Same boxes in both modes: rounding, not fast collision's truncation.
        option_fast_collision_compatibility = true;
        // Fast mode is the default here. The tests that compare modes switch it per call, and the
        // random test sets it back to true after each round.
        option_use_fast_collision = true;
        MakeObjects(4);
        Object_Data(2)->m_parentIndex = 1; // 2 descends from 1
        // Called after the parent index is set, so that object 2 counts as a descendant of 1 in
        // IsDecendentOf and in target-1 queries.
        Object_ResolveParents();
        for (int i = 0; i < 4; ++i) Object_Data(i)->m_spriteIndex = i % 2; // 1 and 3 precise
        // Only object 1 is solid. Of the instances made later, those of object 1 are what
        // Command_IsFree reports.
        Object_Data(1)->m_flags = OBJECT_FLAG_SOLID;
    }
};

// Checks one found instance and passes it on, so the answers can store "found or not". A hit must
// never be marked. For targets 0 to 99999 it must also be of that object or descend from it.
// Negative targets and larger values, such as the instance ids in the random test's list, get only
// the marked check.
CInstance* Valid(CInstance* found, int target) {
    if (found == nullptr) return nullptr;
    EXPECT_FALSE(found->i_marked);
    if (target >= 0 && target < 100000) {
        EXPECT_TRUE(found->i_objindex == target || found->m_pObject->IsDecendentOf(target));
    }
    return found;
}

} // namespace

// The strongest check of the tree path: many random scenes and queries, each
// asked of the lists and of the tree. Which instance is found may differ (tree
// order), so the answers compared are "found or not" and the boolean queries.
TEST_F(CollisionQueries, ListAndTreeAgreeOnRandomScenes) {
    // A fixed seed gives the same scenes and queries on every run, so a failing round named by the
    // trace can be replayed.
    std::mt19937 rng(77);
    // Positions run from -50 to 850 and lengths from 0 to 120. Subtracting 60 gives extents from
    // -60 to 60, so the second corner can lie left of or above the first. For example, x1 = 100
    // and len = 20 give x2 = 60.
    std::uniform_real_distribution<float> pos_(-50, 850), len_(0, 120);
    // Whole positions: the fast mode truncates the positions it hands the
    // precise test where the list walk rounds them, a difference this test
    // is not about.
    auto pos = [&](std::mt19937& r) { return std::floor(pos_(r)); };
    auto len = [&](std::mt19937& r) { return std::floor(len_(r)); };
    std::vector<CInstance*> all;
    for (int i = 0; i < 300; ++i)
        all.push_back(m_room->AddInstance(pos(rng), pos(rng), static_cast<int>(rng() % 4)));
    // Indices are drawn with repeats possible, so at most 20 instances are marked and at most 10
    // deactivated. Both states must be skipped the same way by the list walk and the tree.
    for (int i = 0; i < 20; ++i) all[rng() % all.size()]->i_marked = true;
    for (int i = 0; i < 10; ++i) all[rng() % all.size()]->i_deactivated = true;
    // The targets are negative special values, the four existing objects, object 7 (which was
    // never made) and the ids of two instances from the scene.
    const int targets[] = {-3, 0, 1, 2, 3, 7, -1, all[5]->i_id, all[17]->i_id};
    for (int round = 0; round < 1500; ++round) {
        // Move a few instances between queries so the tree must re-file them.
        for (int k = 0; k < 3; ++k) all[rng() % all.size()]->SetPosition(pos(rng), pos(rng));
        const float x1 = pos(rng), y1 = pos(rng), x2 = x1 + len(rng) - 60, y2 = y1 + len(rng) - 60;
        const int target = targets[rng() % std::size(targets)];
        // Precise checking and notme are coin flips, and self may itself be marked or deactivated.
        const bool precise = rng() % 2 != 0, notme = rng() % 2 != 0;
        CInstance* self = all[rng() % all.size()];
        // Only booleans are kept, because the pointer results may name different instances in the
        // two modes.
        struct Answers {
            bool rect, line, place, free, empty, meeting, position;
        } a[2];
        for (int mode = 0; mode < 2; ++mode) {
            // Mode 0 walks the lists and mode 1 searches the tree. Every query in a round uses the
            // same inputs in both modes.
            option_use_fast_collision = mode == 1;
            a[mode].rect =
                Valid(Command_CollisionRectangle(self, x1, y1, x2, y2, target, precise, notme), target);
            a[mode].line = Valid(Command_CollisionLine(self, x1, y1, x2, y2, target, precise, notme), target);
            a[mode].place = Valid(Command_InstancePlace(self, x1, y1, target), target);
            // The free and empty checks take only a position. They test self moved to (x1, y1).
            a[mode].free = Command_IsFree(self, x1, y1);
            a[mode].empty = Command_IsEmpty(self, x1, y1);
            a[mode].meeting = Command_IsMeeting(self, target, x2, y2);
            // x1 and y1 are already whole numbers from floor, so the round trip through int leaves
            // them unchanged.
            a[mode].position = ZQVTL_position_meeting(self, nullptr, static_cast<float>(static_cast<int>(x1)),
                                                      static_cast<float>(static_cast<int>(y1)), target);
        }
        // Restored before the next round's moves, so SetPosition always re-files instances with
        // fast collision on.
        option_use_fast_collision = true;
        SCOPED_TRACE(testing::Message() << "round " << round << " target " << target);
        // ASSERT stops at the first disagreement, so the trace names the failing round.
        ASSERT_EQ(a[0].rect, a[1].rect);
        ASSERT_EQ(a[0].line, a[1].line);
        ASSERT_EQ(a[0].place, a[1].place);
        ASSERT_EQ(a[0].free, a[1].free);
        ASSERT_EQ(a[0].empty, a[1].empty);
        ASSERT_EQ(a[0].meeting, a[1].meeting);
        ASSERT_EQ(a[0].position, a[1].position);
    }
}

TEST_F(CollisionQueries, ListWalkTakesTheObjectsOldestFirstAndSkipsTheDestroyed) {
    for (bool fast : {false, true}) {
        option_use_fast_collision = fast;
        CInstance* a = m_room->AddInstance(100, 100, 0);
        CInstance* b = m_room->AddInstance(104, 100, 0);
        if (!fast) {
            // Only the list walk promises the oldest of the overlapping instances. The tree may
            // return either a or b.
            EXPECT_EQ(Command_CollisionRectangle(nullptr, 90, 90, 110, 110, 0, false, false), a);
        }
        EXPECT_EQ(Command_CollisionRectangle(a, 90, 90, 110, 110, 0, false, true), b) << "notme";
        // The corners are swapped and fractional. Targeting b's id still finds it.
        EXPECT_EQ(Command_CollisionRectangle(nullptr, 110.7f, 90, 90, 110.2f, b->i_id, false, false), b)
            << "corners in any order";
        // Marking b stands in for destroying it. Both later queries must skip it.
        b->i_marked = true;
        EXPECT_EQ(Command_CollisionRectangle(a, 90, 90, 110, 110, 0, false, true), nullptr);
        // The segment passes through (100, 100), its midpoint. With a excluded by notme and b
        // marked, nothing is left to hit.
        EXPECT_EQ(Command_CollisionLine(a, 50, 10, 150, 190, -3, false, true), nullptr);
        EXPECT_EQ(Command_CollisionLine(nullptr, 150, 190, 50, 10, -3, false, false), a);
        // Deleted so the next mode starts again from an empty scene.
        m_room->DeleteInstance(a);
        m_room->DeleteInstance(b);
    }
}

TEST_F(CollisionQueries, TrialPositionsAndSelf) {
    for (bool fast : {false, true}) {
        option_use_fast_collision = fast;
        // Objects 0 and 1 use different sprites, since the fixture gives object i sprite i % 2.
        CInstance* a = m_room->AddInstance(100, 100, 1); // solid
        CInstance* b = m_room->AddInstance(300, 100, 1);
        CInstance* c = m_room->AddInstance(500, 100, 0); // not solid
        EXPECT_TRUE(Command_IsFree(a, 100, 100)) << "ignores itself";
        EXPECT_FALSE(Command_IsFree(a, 290, 100));
        EXPECT_TRUE(Command_IsFree(a, 500, 100)) << "c is not solid";
        EXPECT_FALSE(Command_IsEmpty(a, 500, 100));
        // The trial moves in IsFree and IsEmpty put self back where it was.
        EXPECT_EQ(a->i_x, 100.0f) << "position restored";
        EXPECT_EQ(Command_InstancePlace(a, 300, 100, 1), b);
        EXPECT_EQ(Command_InstancePlace(a, 100, 100, 1), nullptr) << "never itself";
        // b is of object 1, the parent of 2, so it does not match target 2.
        EXPECT_EQ(Command_InstancePlace(a, 300, 100, 2), nullptr) << "b is not of a descendant";
        EXPECT_TRUE(Command_IsMeeting(a, c->i_id, 505, 100));
        EXPECT_FALSE(Command_IsMeeting(a, 99, 505, 100)) << "no such object";
        for (CInstance* i : {a, b, c}) m_room->DeleteInstance(i);
    }
}

TEST_F(CollisionQueries, BuiltinsResolveSelfOtherAndAnswerInTheirKinds) {
    CInstance* a = m_room->AddInstance(100, 100, 0);
    CInstance* b = m_room->AddInstance(110, 100, 0);
    const auto rows = CollisionQuery_Builtins();
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_STREQ(rows[0].name, "place_free");
    EXPECT_STREQ(rows[11].name, "position_meeting");
    // Passes every argument as a real. The routine is called with a as self and b as other. If no
    // row has that name, the result stays value-initialised.
    auto call = [&](const char* name, std::vector<double> argv) {
        std::vector<RValue> args(argv.size());
        for (size_t i = 0; i < argv.size(); ++i) {
            args[i].kind = VALUE_REAL;
            args[i].flags = 0;
            args[i].val = argv[i];
        }
        RValue result{};
        for (const BuiltinRow& row : rows)
            if (std::string(row.name) == name)
                row.routine(result, a, b, static_cast<int>(args.size()), args.data());
        return result;
    };
    for (bool fast : {false, true}) {
        option_use_fast_collision = fast;
        EXPECT_EQ(call("collision_point", {100, 100, -1, 0, 0}).val, -4) << "-1 is not resolved here";
        // Collision builtins answer with the found instance's id as a real.
        EXPECT_EQ(call("collision_point", {100, 100, 0, 0, 1}).val, b->i_id);
        EXPECT_EQ(call("collision_circle", {130, 100, 6, 0, 0, 0}).val, b->i_id);
        EXPECT_EQ(call("place_meeting", {100, 100, -2}).val, 1) << "-2 is the other instance";
        EXPECT_EQ(call("place_meeting", {100, 100, -1}).val, 0) << "never itself";
        EXPECT_EQ(call("place_meeting", {100, 100, -4}).val, 0);
        EXPECT_EQ(call("instance_place", {100, 100, -1}).val, -4);
        // a stands at (100, 100), so the position is not empty; nothing is near (700, 700).
        EXPECT_EQ(call("position_empty", {100, 100}).val, 0);
        EXPECT_EQ(call("position_empty", {700, 700}).val, 1);
        const RValue pm = call("position_meeting", {100, 100, -2});
        // position_meeting answers with a boolean kind, while the other rows here are compared
        // only by value.
        EXPECT_EQ(pm.Kind(), static_cast<uint32_t>(VALUE_BOOL));
        EXPECT_EQ(pm.val, 1);
    }
}
