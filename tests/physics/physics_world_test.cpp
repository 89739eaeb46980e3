// The physics world's step: sub-steps against the frame rate, a paused
// world, the pose transfer with a turned bind offset, gravity waking
// sleepers, and a world freed while its room is not running.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/settings/run_settings.h"
#include "model/instances/physics_hooks.h"
#include "physics_scene.h"
#include "room/room.h"
#include "world/lifecycle/object_lists.h"
#include "world/motion/path.h"
#include "world/motion/path_resources.h"

namespace {

class PhysicsWorldTest : public PhysicsScene {
protected:
    void SetUp() override {
        PhysicsScene::SetUp();
        MakeObjects(3); // 0 and 1 take physics in the tests that need it; 2 never does
    }
};

// Where a body dropped from rest lies after library steps of these lengths
// under gravity g (the library's integration: velocity first, then position).
float FallAfter(const std::vector<float>& steps, float g) {
    float v = 0.0f, y = 0.0f;
    for (float h : steps) {
        v += h * g;
        y += h * v;
    }
    return y;
}

struct StepCase {
    int updateSpeed;
    int fps;
    std::vector<float> steps; // the library steps one game step must run
};

TEST_F(PhysicsWorldTest, GameStepRunsWholeSubStepsThenThePartialOne) {
    const StepCase cases[] = {
        {60, 60, {1.0f / 60.0f}},
        {120, 60, {1.0f / 120.0f, 1.0f / 120.0f}},
        {30, 60, {0.5f * (1.0f / 30.0f)}},
        {60, 45, {1.0f / 60.0f, (60.0f / 45.0f - 1.0f) * (1.0f / 60.0f)}},
    };
    SetBox(0, 8.0f);
    for (const StepCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "update speed " << c.updateSpeed << " at " << c.fps << " fps");
        MakeWorld(0.1f, c.updateSpeed);
        CInstance* box = Add(0.0f, 0.0f, 0);
        ASSERT_NE(Body(box), nullptr);
        World()->Update(c.fps, false);
        EXPECT_NEAR(Body(box)->GetPosition().y, FallAfter(c.steps, 10.0f), 1e-7f);
        // Pose transfer: pixels are metres over the scale.
        EXPECT_NEAR(box->i_y, Body(box)->GetPosition().y / 0.1f, 1e-5f);
        m_room->Clear();
    }
}

TEST_F(PhysicsWorldTest, NoFrameRateDoesNothingAndAHugeUpdateSpeedIsCapped) {
    SetBox(0, 8.0f);
    MakeWorld(0.1f, 60);
    CInstance* box = Add(0.0f, 0.0f, 0);
    World()->Update(0, false);
    World()->Update(-30, false);
    EXPECT_EQ(Body(box)->GetPosition().y, 0.0f);

    // Two billion sub-steps would never end; the cap runs its thousand.
    World()->SetUpdateSpeed(2000000000);
    World()->Update(1, false);
    std::vector<float> capped(CPhysicsWorld::kMaxSubSteps, 1.0f / 2000000000.0f);
    EXPECT_NEAR(Body(box)->GetPosition().y, FallAfter(capped, 10.0f), 1e-9f);
}

TEST_F(PhysicsWorldTest, PausedWorldKeepsPosesPreviousPositionsAndEvents) {
    SetBox(0, 8.0f);
    SetBox(1, 8.0f, 0.0f);
    GiveEvent(0, EVENT_COLLISION, 1);
    GiveEvent(1, EVENT_COLLISION, 0);
    Create_Object_Lists();
    MakeWorld(0.1f, 60);
    CInstance* box = Add(100.0f, 100.0f, 0);
    Add(100.0f, 116.0f, 1); // touching from below
    World()->Update(60, false);
    ASSERT_FALSE(EventsOf(EVENT_COLLISION).empty());
    const float previous = box->m_pPhysicsObject->m_previousY;
    const b2Vec2 at = Body(box)->GetPosition();
    Log().clear();

    World()->SetPaused(true);
    for (int i = 0; i < 5; ++i) World()->Update(60, false);
    EXPECT_EQ(Body(box)->GetPosition().y, at.y);
    EXPECT_EQ(box->m_pPhysicsObject->m_previousY, previous);
    EXPECT_TRUE(EventsOf(EVENT_COLLISION).empty());
}

// Paths still advance in a paused world: a static body on a path is dragged
// along, a dynamic one keeps its pose.
TEST_F(PhysicsWorldTest, PathsMoveStaticBodiesEvenWhenPaused) {
    Path_Init();
    const int path = Path_Add();
    Path_Data(path)->SetKind(0);
    Path_Data(path)->SetClosed(false);
    Path_Data(path)->AddPoint(0, 0, 100);
    Path_Data(path)->AddPoint(100, 0, 100);
    SetBox(0, 8.0f, 0.0f);
    SetBox(1, 8.0f, 1.0f);
    MakeWorld();
    World()->SetPaused(true);
    CInstance* still = Add(0.0f, 0.0f, 0);
    CInstance* falling = Add(0.0f, 50.0f, 1);
    still->Assign_Path(path, 10, 1, 0, false, 0);
    falling->Assign_Path(path, 10, 1, 0, true, 0);
    World()->Update(60, true);
    EXPECT_NEAR(still->i_x, 10.0f, 1e-3f);
    EXPECT_NEAR(Body(still)->GetPosition().x, 1.0f, 1e-4f);
    EXPECT_EQ(Body(falling)->GetPosition().x, 0.0f);
    Path_Quit();
}

// The instance is at the body position plus the bind offset turned with the
// body, and its image angle turns the other way in degrees.
TEST_F(PhysicsWorldTest, OffsetTurnsWithTheBody) {
    MakeWorld(0.1f, 60);
    World()->SetGravity(0.0f, 0.0f);
    CPhysicsFixture* fixture = CPhysicsFixtureFactory::CreateFixture();
    ASSERT_TRUE(fixture->SetCircleShape(1.0f));
    fixture->SetDensity(1.0f);
    CInstance* ball = Add(200.0f, 100.0f, 0);
    ASSERT_EQ(World()->CreateBody(fixture, ball, 16.0f, 0.0f), 0);
    EXPECT_NEAR(Body(ball)->GetPosition().x, (200.0f - 16.0f) * 0.1f, 1e-5f);

    ball->m_pPhysicsObject->SetRotation(90.0f);
    World()->Update(60, false);
    const b2Vec2 p = Body(ball)->GetPosition();
    EXPECT_NEAR(ball->i_x, p.x / 0.1f, 1e-3f);
    EXPECT_NEAR(ball->i_y, p.y / 0.1f + 16.0f, 1e-3f);
    EXPECT_NEAR(ball->i_imageangle, -90.0f, 1e-4f);

    b2Vec2 out;
    CPhysicsWorld::ApplyVisualOffset(1.0f, b2Vec2(0.0f, 0.0f), out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
}

TEST_F(PhysicsWorldTest, OnlyGravityThatPullsWakesSleepers) {
    SetBox(0, 8.0f);
    MakeWorld(0.1f, 60);
    CInstance* a = Add(0.0f, 0.0f, 0);
    CInstance* b = Add(100.0f, 0.0f, 0);
    Body(a)->SetAwake(false);
    Body(b)->SetAwake(false);
    World()->SetGravity(0.0f, 0.0f);
    EXPECT_FALSE(Body(a)->IsAwake());
    EXPECT_FALSE(Body(b)->IsAwake());
    World()->SetGravity(0.0f, 1.0f);
    EXPECT_TRUE(Body(a)->IsAwake());
    EXPECT_TRUE(Body(b)->IsAwake());
    EXPECT_EQ(World()->World()->GetGravity().y, 1.0f);
}

// A world freed while another room runs leaves no instance pointing into it.
TEST_F(PhysicsWorldTest, WorldFreedOutsideItsRoomFreesItsBodies) {
    SetBox(0, 8.0f);
    CRoom other;
    other.m_physicsWorld = new CPhysicsWorld(0.1f, 60);
    CInstance* a = other.AddInstance(0.0f, 0.0f, 0);
    CInstance* b = other.AddInstance(50.0f, 0.0f, 0);
    ASSERT_NE(a->m_pPhysicsObject, nullptr);
    ASSERT_NE(b->m_pPhysicsObject, nullptr);
    ASSERT_NE(Run_Room, &other);
    Room_DeletePhysicsWorld(other.m_physicsWorld);
    other.m_physicsWorld = nullptr;
    EXPECT_EQ(a->m_pPhysicsObject, nullptr);
    EXPECT_EQ(b->m_pPhysicsObject, nullptr);
    // The instances go with the room afterwards, touching no freed body.
}

// A new type's settings make the next body; a type without physics leaves
// the instance without one.
TEST_F(PhysicsWorldTest, ChangingObjectRemakesTheBody) {
    SetBox(0, 8.0f);
    SetBox(1, 8.0f, 0.0f);
    MakeWorld();
    CInstance* i = Add(10.0f, 10.0f, 0);
    ASSERT_EQ(Body(i)->GetType(), b2_dynamicBody);
    i->ChangeObjectIndex(1);
    ASSERT_NE(Body(i), nullptr);
    EXPECT_EQ(Body(i)->GetType(), b2_staticBody);
    i->ChangeObjectIndex(2);
    EXPECT_EQ(i->m_pPhysicsObject, nullptr);
    EXPECT_EQ(World()->World()->GetBodyCount(), 0);
}

// Box2D has no assertion handler to install: the debug mode and its trace
// text keep their interface, the text only kept while the mode is on.
TEST_F(PhysicsWorldTest, DebugModeFollowsTheRunsSwitch) {
    CPhysicsWorld::SetTraceMsg("ignored");
    EXPECT_FALSE(CPhysicsWorld::DebugMode());
    EXPECT_STREQ(CPhysicsWorld::TraceMsg(), "");
    g_PhysicsDebugMode = true;
    MakeWorld();
    g_PhysicsDebugMode = false;
    EXPECT_TRUE(CPhysicsWorld::DebugMode());
    const std::string longText(600, 'x');
    CPhysicsWorld::SetTraceMsg(longText.c_str());
    EXPECT_EQ(std::string(CPhysicsWorld::TraceMsg()), longText.substr(0, 511));
}

// A room copy gets a world of its own with the same settings; its stored
// instances get bodies in it.
TEST_F(PhysicsWorldTest, CopiedRoomHasItsOwnWorld) {
    SetBox(0, 8.0f);
    CRoom source;
    source.m_physicsWorld = new CPhysicsWorld(0.05f, 30);
    source.m_physicsWorld->SetGravity(0.0f, 3.0f);
    source.AddInstanceToStorage(10.0f, 10.0f, 0);
    CRoom copy;
    copy.Assign(&source, true);
    ASSERT_NE(copy.m_physicsWorld, nullptr);
    EXPECT_NE(copy.m_physicsWorld, source.m_physicsWorld);
    EXPECT_EQ(copy.m_physicsWorld->Scale(), 0.05f);
    EXPECT_EQ(copy.m_physicsWorld->UpdateSpeed(), 30);
    EXPECT_EQ(copy.m_physicsWorld->World()->GetGravity().y, 3.0f);
    ASSERT_NE(copy.m_pFirstActive, nullptr);
    ASSERT_NE(copy.m_pFirstActive->m_pPhysicsObject, nullptr);
    EXPECT_EQ(copy.m_pFirstActive->m_pPhysicsObject->m_pWorld, copy.m_physicsWorld);
    EXPECT_EQ(copy.m_physicsWorld->World()->GetBodyCount(), 1);
}

} // namespace
