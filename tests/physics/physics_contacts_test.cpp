// Collision categories from the object collision pairs, and contacts turned
// into collision events: one per fixture pair per step on both instances,
// points numbered across manifolds, fixtures and bodies removed while the
// events run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error_capture.h"
#include "model/instances/physics_hooks.h"
#include "physics_scene.h"
#include "world/lifecycle/object_lists.h"

namespace {

class PhysicsContactsTest : public PhysicsScene {
protected:
    void SetUp() override {
        PhysicsScene::SetUp();
        MakeObjects(4);
    }
    // Both objects get an event for the other.
    void Pair(int a, int b) {
        GiveEvent(a, EVENT_COLLISION, b);
        GiveEvent(b, EVENT_COLLISION, a);
    }
    // The collision events of the log, as {self id, subtype}.
    static std::vector<std::pair<int, int>> Collisions() {
        std::vector<std::pair<int, int>> out;
        for (const LoggedEvent& e : EventsOf(EVENT_COLLISION)) out.emplace_back(e.id, e.subtype);
        return out;
    }
};

// A falls onto the floor it has an event with and stays; C has no event and
// falls through with nothing to collide with.
TEST_F(PhysicsContactsTest, MaskLinksObjectsWithCollisionEventsOnly) {
    SetBox(0, 8.0f);
    SetBox(1, 8.0f, 0.0f);
    SetBox(2, 8.0f);
    Pair(0, 1);
    Create_Object_Lists();
    MakeWorld();
    CInstance* a = Add(150.0f, 50.0f, 0);
    CInstance* floor = Add(150.0f, 100.0f, 1);
    CInstance* c = Add(150.0f, 50.0f, 2);
    const SCollisionCategory& slotA = World()->Category(a->m_pPhysicsObject->m_collisionCategory);
    const SCollisionCategory& slotB = World()->Category(floor->m_pPhysicsObject->m_collisionCategory);
    EXPECT_NE(slotA.maskBits & slotB.categoryBits, 0u);
    EXPECT_NE(slotB.maskBits & slotA.categoryBits, 0u);
    EXPECT_EQ(c->m_pPhysicsObject->m_collisionCategory, -1);

    for (int i = 0; i < 120; ++i) World()->Update(60, false);
    EXPECT_NEAR(a->i_y, 84.0f, 1.0f);
    EXPECT_GT(c->i_y, 120.0f);
}

// C inherits P's one pair and has none of its own: they share P's slot.
TEST_F(PhysicsContactsTest, ChildWithItsParentsPairsSharesTheParentsSlot) {
    SetBox(0, 8.0f); // P
    SetBox(1, 8.0f); // C, child of P
    SetBox(2, 8.0f); // Q
    Object_Data(1)->m_parentIndex = 0;
    Object_Data(1)->m_pParent = Object_Data(0);
    GiveEvent(0, EVENT_COLLISION, 2);
    Create_Object_Lists();
    MakeWorld();
    CInstance* child = Add(0.0f, 0.0f, 1);
    CInstance* parent = Add(50.0f, 0.0f, 0);
    const int slot = child->m_pPhysicsObject->m_collisionCategory;
    ASSERT_GE(slot, 0);
    EXPECT_EQ(parent->m_pPhysicsObject->m_collisionCategory, slot);
    EXPECT_EQ(World()->Category(slot).objectIndex, 0);
}

TEST_F(PhysicsContactsTest, The33rdBaseObjectIsReportedAndCollidesWithNothing) {
    MakeObjects(30); // 34 in all
    for (int i = 0; i < 33; ++i) {
        SetBox(i, 4.0f);
        GiveEvent(i, EVENT_COLLISION, i);
    }
    Create_Object_Lists();
    MakeWorld();
    ErrorCapture errors;
    for (int i = 0; i < 32; ++i) EXPECT_EQ(Add(i * 20.0f, 0.0f, i)->m_pPhysicsObject->m_collisionCategory, i);
    EXPECT_FALSE(errors.ShownContains("Unable to assign"));
    CInstance* last = Add(0.0f, 100.0f, 32);
    EXPECT_EQ(last->m_pPhysicsObject->m_collisionCategory, -1);
    EXPECT_TRUE(errors.ShownContains(
        "Unable to assign a collision category for object " + std::string(Object_Name(32)) +
        ".\nConsider using parenting to reduce collision overheads where possible."));
    const SFixtureData* data = Physics_FixtureData(Body(last)->GetFixtureList());
    EXPECT_EQ(data->category, 0u);
    EXPECT_EQ(data->mask, 0u);
}

// Two boxes resting on each other touch in every sub-step: still one event
// on each per game step.
TEST_F(PhysicsContactsTest, OneEventPerPairPerStepOnBothInstances) {
    SetBox(0, 8.0f);
    SetBox(1, 8.0f, 0.0f);
    Pair(0, 1);
    Create_Object_Lists();
    for (int speed : {60, 120}) {
        SCOPED_TRACE(speed);
        MakeWorld(0.1f, speed);
        CInstance* box = Add(100.0f, 84.0f, 0);
        CInstance* floor = Add(100.0f, 100.0f, 1);
        for (int i = 0; i < 10; ++i) World()->Update(60, false);
        for (int i = 0; i < 5; ++i) {
            Log().clear();
            World()->Update(60, false);
            const std::vector<std::pair<int, int>> expected = {{box->i_id, 1}, {floor->i_id, 0}};
            EXPECT_EQ(Collisions(), expected);
        }
        m_room->Clear();
    }
}

// A ball resting on a floor, stepped twice per game step: one record of two
// one-point manifolds, read while the event runs.
TEST_F(PhysicsContactsTest, PointsAreNumberedAcrossManifolds) {
    SetShape(0, 0, {{0.0f, 0.0f}, {8.0f, 0.0f}});
    SetBox(1, 8.0f, 0.0f);
    Pair(0, 1);
    Create_Object_Lists();
    MakeWorld(0.1f, 120);
    CInstance* ball = Add(100.0f, 84.0f, 0);
    CInstance* floor = Add(100.0f, 100.0f, 1);
    CInstance* stranger = Add(400.0f, 0.0f, 2);
    for (int i = 0; i < 10; ++i) World()->Update(60, false);

    struct Seen {
        int count = -1;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0, nx1 = 0, ny1 = 0;
        bool third = true;
        int strangerCount = -1;
    } seen;
    Action() = [&](CInstance* self, int type, int) {
        if (type != EVENT_COLLISION || self != ball) return;
        CPhysicsWorld* w = World();
        seen.count = w->GetCurrentContactPointCount(ball);
        EXPECT_TRUE(w->GetCurrentContactPosition(ball, 0, seen.x0, seen.y0));
        EXPECT_TRUE(w->GetCurrentContactPosition(ball, 1, seen.x1, seen.y1));
        EXPECT_TRUE(w->GetCurrentContactNormal(ball, 1, seen.nx1, seen.ny1));
        float x = 0, y = 0;
        seen.third = w->GetCurrentContactPosition(ball, 2, x, y);
        seen.strangerCount = w->GetCurrentContactPointCount(stranger);
    };
    World()->Update(60, false);
    EXPECT_EQ(seen.count, 2);
    EXPECT_NEAR(seen.x0, 100.0f, 0.5f);
    EXPECT_NEAR(seen.y0, 92.0f, 0.5f);
    EXPECT_NEAR(seen.x1, 100.0f, 0.5f);
    EXPECT_NEAR(seen.y1, 92.0f, 0.5f);
    EXPECT_NEAR(std::fabs(seen.ny1), 1.0f, 1e-4f);
    EXPECT_FALSE(seen.third);
    EXPECT_EQ(seen.strangerCount, 0);
    // Outside an event there is no current contact.
    float x = 0, y = 0;
    EXPECT_EQ(World()->GetCurrentContactPointCount(ball), 0);
    EXPECT_FALSE(World()->GetCurrentContactNormal(floor, 0, x, y));
}

// Ten sub-steps in one game step: the pair's record keeps eight manifolds,
// warns of the rest, and the event still happens once on each.
TEST_F(PhysicsContactsTest, AtMostEightManifoldsPerPairPerStep) {
    SetShape(0, 0, {{0.0f, 0.0f}, {8.0f, 0.0f}});
    SetBox(1, 8.0f, 0.0f);
    Pair(0, 1);
    Create_Object_Lists();
    MakeWorld(0.1f, 600);
    CInstance* ball = Add(100.0f, 84.0f, 0);
    Add(100.0f, 100.0f, 1);
    for (int i = 0; i < 3; ++i) World()->Update(60, false);
    int points = -1;
    Action() = [&](CInstance* self, int type, int) {
        if (type == EVENT_COLLISION && self == ball) points = World()->GetCurrentContactPointCount(ball);
    };
    Log().clear();
    World()->Update(60, false);
    EXPECT_EQ(points, 8);
    EXPECT_EQ(Collisions().size(), 2u);
}

// A box of two fixtures resting on a floor: two records, box and floor in
// each. The first event of the step takes something away. The record being
// dispatched still gives the other instance its event (reading no points once
// a fixture of the pair is gone), whichever instance the library made A, and
// the record still waiting is skipped; nothing reads what was freed (the
// address sanitizer would say).
TEST_F(PhysicsContactsTest, RemovalDuringDispatchKeepsTheOtherEventAndSkipsWaitingRecords) {
    SetBox(0, 8.0f);
    SetBox(1, 64.0f, 0.0f);
    Pair(0, 1);
    Create_Object_Lists();
    enum class Removal { None, Fixtures, RebuildBody, DeleteBox, DeleteOther };
    struct Case {
        const char* name;
        Removal removal;
        int events;             // collision events in the step
        bool secondReadsPoints; // in the event that follows the first
    };
    const Case cases[] = {
        {"nothing removed", Removal::None, 4, true},
        {"box's fixtures removed", Removal::Fixtures, 2, false},
        {"box's body rebuilt", Removal::RebuildBody, 2, false},
        {"box's body destroyed", Removal::DeleteBox, 2, false},
        {"the other instance freed", Removal::DeleteOther, 1, false},
    };
    struct Seen {
        CInstance* self;
        int points;
    };
    for (const Case& c : cases) {
        for (bool floorFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (floorFirst ? ", floor made first" : ", box made first"));
            MakeWorld();
            CInstance* floor = floorFirst ? Add(100.0f, 108.0f, 1) : nullptr;
            CInstance* box = Add(100.0f, 36.0f, 0);
            // A second fixture beside the first: two records with the floor.
            CPhysicsFixture* extra = CPhysicsFixtureFactory::CreateFixture();
            ASSERT_TRUE(extra->SetBoxShape(0.8f, 0.8f));
            extra->SetDensity(1.0f);
            ASSERT_EQ(World()->CreateBody(extra, box, -16.0f, 0.0f), 1);
            if (!floorFirst) floor = Add(100.0f, 108.0f, 1);
            for (int i = 0; i < 10; ++i) World()->Update(60, false);

            std::vector<Seen> seen;
            Action() = [&](CInstance* self, int type, int) {
                if (type != EVENT_COLLISION) return;
                seen.push_back({self, World()->GetCurrentContactPointCount(self)});
                if (seen.size() != 1) return;
                CInstance* other = self == box ? floor : box;
                switch (c.removal) {
                    case Removal::None: break;
                    case Removal::Fixtures:
                        box->m_pPhysicsObject->RemoveFixture(0);
                        box->m_pPhysicsObject->RemoveFixture(1);
                        break;
                    case Removal::RebuildBody: box->RebuildPhysicsBody(m_room.get()); break;
                    case Removal::DeleteBox: g_physicsHooks.destroyBody(box); break;
                    case Removal::DeleteOther:
                        m_room->DeleteInstance(other);
                        (other == box ? box : floor) = nullptr;
                        break;
                }
            };
            World()->Update(60, false);
            Action() = nullptr;
            ASSERT_EQ(seen.size(), static_cast<size_t>(c.events));
            EXPECT_GT(seen[0].points, 0);
            if (c.events >= 2) {
                EXPECT_NE(seen[1].self, seen[0].self);
                EXPECT_EQ(seen[1].points > 0, c.secondReadsPoints);
            }
            m_room->Clear();
        }
    }
}

TEST_F(PhysicsContactsTest, OverlapTestPlacesTheFirstBodyWhereAsked) {
    SetBox(0, 8.0f);
    MakeWorld();
    World()->SetGravity(0.0f, 0.0f);
    CInstance* a = Add(0.0f, 0.0f, 0);
    CInstance* b = Add(100.0f, 0.0f, 0);
    EXPECT_FALSE(World()->TestOverlap(a, b, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(World()->TestOverlap(a, b, 9.5f, 0.0f, 0.3f));
    CInstance* none = Add(0.0f, 0.0f, 3);
    EXPECT_FALSE(World()->TestOverlap(a, none, 9.5f, 0.0f, 0.0f));
}

} // namespace
