// Joints: ids for the run, the value codes of each kind (set then get, the
// kinds a code does not apply to), the rope and the rigid distance joint on a
// library without either, the weld angle in degrees, reactions, and joints
// gone with their bodies and worlds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "physics/physics_joint.h"
#include "physics_scene.h"
#include "room/room.h"

namespace {

// Angles passed in radians; a limit of kPi / 4 reads back as 45 degrees, and a weld made at 90
// degrees reads back as kPi / 2.
constexpr float kPi = 3.14159265f;

// Each test starts with a dynamic 8-pixel box `a` at (100, 100) and a static one `b` at (200,
// 100), 100 pixels apart. At a scale of 0.1 that is 10 metres in the library, which is why the
// pixel values checked below are ten times the metre values.
class PhysicsJointTest : public PhysicsScene {
protected:
    void SetUp() override {
        PhysicsScene::SetUp();
        MakeObjects(2);
        SetBox(0, 8.0f);
        SetBox(1, 8.0f, 0.0f); // static
        MakeWorld(0.1f, 60);
        a = Add(100.0f, 100.0f, 0);
        b = Add(200.0f, 100.0f, 1);
        ASSERT_NE(Body(a), nullptr);
        ASSERT_NE(Body(b), nullptr);
    }
    CPhysicsObject* A() const { return a->m_pPhysicsObject; }
    CPhysicsObject* B() const { return b->m_pPhysicsObject; }
    // A lookup by the script-facing id; it gives nullptr for ids that were deleted, never issued,
    // or removed along with their bodies or world.
    CPhysicsJoint* J(int id) const { return CPhysicsJointFactory::FindJoint(static_cast<unsigned>(id)); }

    CInstance* a = nullptr;
    CInstance* b = nullptr;
};

// Ids start at 1 and go up by one for each joint made. A deleted id is not handed out again: the
// second joint is 2, not 1.
TEST_F(PhysicsJointTest, IdsCountUpForTheRunAndAreNeverReused) {
    const int first = World()->CreateDistanceJoint(A(), B(), 100, 100, 200, 100, false);
    EXPECT_EQ(first, 1);
    World()->DeleteJoint(first);
    EXPECT_EQ(J(first), nullptr);
    EXPECT_EQ(World()->CreateDistanceJoint(A(), B(), 100, 100, 200, 100, false), 2);
    // A joint of a body with itself, or with a missing body, is not made.
    EXPECT_EQ(World()->CreateDistanceJoint(A(), A(), 0, 0, 1, 1, false), -1);
    EXPECT_EQ(World()->CreateDistanceJoint(A(), nullptr, 0, 0, 1, 1, false), -1);
    // A reference angle that is NaN is refused before any joint is made.
    EXPECT_EQ(World()->CreateWeldJoint(A(), B(), NAN, 0, 0, 0, 0, false), -1);
    EXPECT_EQ(CPhysicsJointFactory::LastJointID(), 2);
}

// The table keeps its first few thousand joints apart from the rest: ids on
// both sides of that line find their own joints and keep their rope and
// spring values.
TEST_F(PhysicsJointTest, JointsPastTheFirstThousandsKeepTheirIdsAndValues) {
    int rope = -1, weld = -1, last = -1;
    // Id n + 1 is made on pass n. The ropes are ids 4096 and 4101, the weld is 4102, and the rest
    // are revolute, so the ids checked below fall on both sides of 4096.
    for (int n = 0; n < 4200; ++n) {
        if (n == 4095 || n == 4100) {
            rope = World()->CreateRopeJoint(A(), B(), 100, 100, 200, 100, 150, false);
            ASSERT_EQ(rope, n + 1);
        } else if (n == 4101) {
            weld = World()->CreateWeldJoint(A(), B(), 150, 100, 0, 4.0f, 0.5f, false);
            ASSERT_EQ(weld, n + 1);
        } else {
            last = World()->CreateRevoluteJoint(A(), B(), 150, 100, 0, 0, false, 0, 0, false, false);
            ASSERT_EQ(last, n + 1);
        }
    }
    // Each id must find its joint in both directions: by number, and from the library joint back
    // to the wrapper.
    for (const int id : {1, 4095, 4096, 4097, 4101, 4102, 4200}) {
        CPhysicsJoint* j = J(id);
        ASSERT_NE(j, nullptr) << id;
        EXPECT_EQ(j->Id(), id);
        EXPECT_EQ(CPhysicsJointFactory::FindJoint(j->m_pJoint), j) << id;
        EXPECT_EQ(j->IsRope(), id == 4096 || id == 4101) << id;
    }
    // `rope` holds the second rope (4101), since the loop overwrote the first.
    EXPECT_NEAR(J(rope)->GetValue(kJointMaxLength), 150.0f, 1e-3f);
    EXPECT_FLOAT_EQ(J(weld)->GetValue(kJointFrequency), 4.0f);
    EXPECT_FLOAT_EQ(J(weld)->GetValue(kJointDampingRatio), 0.5f);
    EXPECT_EQ(J(4201), nullptr);
    World()->DeleteJoint(4150);
    EXPECT_EQ(J(4150), nullptr);
    EXPECT_NE(J(last), nullptr);
    // 4200 made, less the one deleted.
    EXPECT_EQ(CPhysicsJointFactory::Count(), 4199u);
    // The body takes the rest with it.
    delete a->m_pPhysicsObject;
    a->m_pPhysicsObject = nullptr;
    EXPECT_EQ(CPhysicsJointFactory::Count(), 0u);
    EXPECT_EQ(J(4200), nullptr);
    EXPECT_EQ(J(1), nullptr);
}

TEST_F(PhysicsJointTest, DistanceJointIsRigidAtItsLengthAndReadsInPixels) {
    const int id = World()->CreateDistanceJoint(A(), B(), 100, 100, 200, 100, false);
    CPhysicsJoint* j = J(id);
    ASSERT_NE(j, nullptr);
    // Lengths and anchors read in pixels. The library holds 10 metres: 100 pixels times the 0.1
    // scale.
    EXPECT_NEAR(j->GetValue(kJointLength1), 100.0f, 1e-3f);
    EXPECT_NEAR(j->GetValue(kJointAnchor1X), 100.0f, 1e-3f);
    EXPECT_NEAR(j->GetValue(kJointAnchor2X), 200.0f, 1e-3f);
    auto* d = static_cast<b2DistanceJoint*>(j->m_pJoint);
    // With no spring, the minimum and maximum lengths are equal, so the joint holds its length
    // from both sides.
    EXPECT_FLOAT_EQ(d->GetMinLength(), d->GetMaxLength()) << "frequency 0 holds the length from both sides";
    EXPECT_NEAR(d->GetLength(), 10.0f, 1e-4f);
    // Under gravity the hanging box keeps its distance from the static one.
    for (int i = 0; i < 120; ++i) World()->Update(60, false);
    EXPECT_NEAR(b2Distance(Body(a)->GetPosition(), Body(b)->GetPosition()), 10.0f, 0.05f);

    // The rest length is written in pixels as it is read.
    j->SetValue(kJointLength1, 50.0f);
    EXPECT_NEAR(j->GetValue(kJointLength1), 50.0f, 1e-3f);
    EXPECT_NEAR(d->GetMaxLength(), 5.0f, 1e-4f);
    // A spring: the script's values read back, the library gets stiffness.
    j->SetValue(kJointFrequency, 4.0f);
    j->SetValue(kJointDampingRatio, 0.5f);
    EXPECT_FLOAT_EQ(j->GetValue(kJointFrequency), 4.0f);
    EXPECT_FLOAT_EQ(j->GetValue(kJointDampingRatio), 0.5f);
    float stiffness, damping;
    b2LinearStiffness(stiffness, damping, 4.0f, 0.5f, Body(a), Body(b));
    EXPECT_FLOAT_EQ(d->GetStiffness(), stiffness);
    EXPECT_FLOAT_EQ(d->GetDamping(), damping);
    EXPECT_GT(d->GetMaxLength(), 1e30f) << "a spring is not held at its length";
    // Codes of other kinds read 0 and write nothing.
    EXPECT_EQ(j->GetValue(kJointMotorSpeed), 0.0f);
    j->SetValue(kJointMotorSpeed, 3.0f);
    EXPECT_EQ(j->GetValue(kJointMotorSpeed), 0.0f);
    EXPECT_EQ(j->GetValue(kJointMaxLength), 0.0f);
    EXPECT_EQ(j->GetValue(-1), 0.0f);
    EXPECT_EQ(j->GetValue(25), 0.0f);
}

TEST_F(PhysicsJointTest, RopeIsADistanceJointUpToItsMaximum) {
    const int id = World()->CreateRopeJoint(A(), B(), 100, 100, 200, 100, 150, false);
    CPhysicsJoint* j = J(id);
    ASSERT_NE(j, nullptr);
    EXPECT_TRUE(j->IsRope());
    ASSERT_EQ(j->m_pJoint->GetType(), e_distanceJoint);
    auto* d = static_cast<b2DistanceJoint*>(j->m_pJoint);
    // A rope has no real minimum length: anything up to the library's slop counts as slack. Its
    // maximum is 150 pixels, which is 15 metres.
    EXPECT_LE(d->GetMinLength(), b2_linearSlop);
    EXPECT_NEAR(d->GetMaxLength(), 15.0f, 1e-4f);
    EXPECT_NEAR(j->GetValue(kJointMaxLength), 150.0f, 1e-3f);
    EXPECT_EQ(j->GetValue(kJointLength1), 0.0f) << "a rope has no rest length";
    // 120 pixels is 12 metres, the distance the box should hang at once the rope goes taut.
    j->SetValue(kJointMaxLength, 120.0f);
    EXPECT_NEAR(j->GetValue(kJointMaxLength), 120.0f, 1e-3f);
    // Slack inside its length, taut at it: the box falls until the rope holds.
    for (int i = 0; i < 180; ++i) World()->Update(60, false);
    EXPECT_NEAR(b2Distance(Body(a)->GetPosition(), Body(b)->GetPosition()), 12.0f, 0.1f);
}

TEST_F(PhysicsJointTest, RevoluteLimitsInDegreesMotorAndReactions) {
    const int id =
        World()->CreateRevoluteJoint(A(), B(), 150, 100, -kPi / 4, kPi / 4, true, 10.0f, 2.0f, false, false);
    CPhysicsJoint* j = J(id);
    ASSERT_NE(j, nullptr);
    EXPECT_NEAR(j->GetValue(kJointLowerAngleLimit), -45.0f, 1e-3f);
    EXPECT_NEAR(j->GetValue(kJointUpperAngleLimit), 45.0f, 1e-3f);
    j->SetValue(kJointLowerAngleLimit, 10.0f);
    EXPECT_NEAR(j->GetValue(kJointLowerAngleLimit), 10.0f, 1e-3f);
    EXPECT_NEAR(j->GetValue(kJointUpperAngleLimit), 45.0f, 1e-3f) << "the upper limit is kept";
    // A lower limit of 90, above the upper limit of 45, must not leave lower above upper.
    j->SetValue(kJointLowerAngleLimit, 90.0f);
    EXPECT_LE(j->GetValue(kJointLowerAngleLimit), j->GetValue(kJointUpperAngleLimit) + 1e-3f);
    EXPECT_EQ(j->GetValue(kJointAngleLimit), 1.0f);
    // The enable flag switches on only above 0.5: 0.5 reads as off and 0.51 as on.
    j->SetValue(kJointAngleLimit, 0.5f);
    EXPECT_EQ(j->GetValue(kJointAngleLimit), 0.0f);
    j->SetValue(kJointAngleLimit, 0.51f);
    EXPECT_EQ(j->GetValue(kJointAngleLimit), 1.0f);
    EXPECT_FLOAT_EQ(j->GetValue(kJointMotorSpeed), 2.0f);
    j->SetValue(kJointMotorSpeed, -1.5f);
    EXPECT_FLOAT_EQ(j->GetValue(kJointMotorSpeed), -1.5f);
    j->SetValue(kJointMaxMotorTorque, 20.0f);
    EXPECT_FLOAT_EQ(j->GetValue(kJointMaxMotorTorque), 20.0f);
    // A NaN maximum torque is not taken, so the earlier 20 stays.
    j->SetValue(kJointMaxMotorTorque, NAN);
    EXPECT_FLOAT_EQ(j->GetValue(kJointMaxMotorTorque), 20.0f) << "a value that is no number is not taken";
    j->EnableMotor(true);
    EXPECT_TRUE(static_cast<b2RevoluteJoint*>(j->m_pJoint)->IsMotorEnabled());
    // Reactions are the library's for an inverse step of 1/update speed: a
    // box hanging at rest below its pivot is held up by its weight, which
    // reads divided by the update speed squared.
    const int hang = World()->CreateRevoluteJoint(B(), A(), 100, 50, 0, 0, false, 0, 0, false, false);
    World()->DeleteJoint(id);
    for (int i = 0; i < 60; ++i) World()->Update(60, false);
    const float weight = Body(a)->GetMass() * 10.0f;
    // At update speed 60 the reaction reads weight / 3600, so it is multiplied back. This assumes
    // a gravity of 10 and allows 2% slack.
    EXPECT_NEAR(J(hang)->GetValue(kJointReactionForceY) * 3600.0f, -weight, 0.02f * weight);
    EXPECT_NEAR(J(hang)->GetValue(kJointReactionForceX) * 3600.0f, 0.0f, 0.02f * weight);
}

TEST_F(PhysicsJointTest, PrismaticWheelFrictionAndPulleyValues) {
    const int p =
        World()->CreatePrismaticJoint(A(), B(), 100, 100, 1, 0, -10, 10, true, 5.0f, 1.0f, true, false);
    ASSERT_GT(p, 0);
    J(p)->SetValue(kJointMaxMotorForce, 7.0f);
    EXPECT_FLOAT_EQ(J(p)->GetValue(kJointMaxMotorForce), 7.0f);
    EXPECT_NEAR(J(p)->GetValue(kJointTranslation), 0.0f, 1e-4f);
    // An axis of (0, 0) has no direction and is refused.
    EXPECT_EQ(World()->CreatePrismaticJoint(A(), B(), 100, 100, 0, 0, -10, 10, true, 5, 1, true, false), -1)
        << "an axis of no direction";

    // Wheel on axis (0, 1): motor torque 3, speed 2, frequency 5, damping 0.7. The spring reaches
    // the library as the stiffness from b2LinearStiffness.
    const int w = World()->CreateWheelJoint(A(), B(), 100, 100, 0, 1, true, 3.0f, 2.0f, 5.0f, 0.7f, false);
    ASSERT_GT(w, 0);
    EXPECT_FLOAT_EQ(J(w)->GetValue(kJointFrequency), 5.0f);
    EXPECT_FLOAT_EQ(J(w)->GetValue(kJointDampingRatio), 0.7f);
    EXPECT_FLOAT_EQ(J(w)->GetValue(kJointMaxMotorTorque), 3.0f);
    float stiffness, damping;
    b2LinearStiffness(stiffness, damping, 5.0f, 0.7f, Body(a), Body(b));
    EXPECT_FLOAT_EQ(static_cast<b2WheelJoint*>(J(w)->m_pJoint)->GetStiffness(), stiffness);

    const int f = World()->CreateFrictionJoint(A(), B(), 100, 100, 4.0f, 6.0f, false);
    ASSERT_GT(f, 0);
    EXPECT_FLOAT_EQ(J(f)->GetValue(kJointMaxForce), 4.0f);
    EXPECT_FLOAT_EQ(J(f)->GetValue(kJointMaxTorque), 6.0f);
    // A negative maximum torque is refused and the old 6 stays.
    J(f)->SetValue(kJointMaxTorque, -1.0f);
    EXPECT_FLOAT_EQ(J(f)->GetValue(kJointMaxTorque), 6.0f) << "a negative maximum is refused";

    // Pulley body anchors are pixels relative to each body, like every
    // other position.
    const int pu = World()->CreatePulleyJoint(A(), B(), 100, 0, 200, 0, 0, -8, 0, -8, 1.0f, false);
    ASSERT_GT(pu, 0);
    EXPECT_NEAR(J(pu)->GetValue(kJointLength1), 92.0f, 1e-2f);
    EXPECT_NEAR(J(pu)->GetValue(kJointLength2), 92.0f, 1e-2f);
    // A ratio of 0 is refused.
    EXPECT_EQ(World()->CreatePulleyJoint(A(), B(), 100, 0, 200, 0, 0, 0, 0, 0, 0.0f, false), -1);
}

TEST_F(PhysicsJointTest, WeldReferenceAngleArrivesInDegrees) {
    const int id = World()->CreateWeldJoint(A(), B(), 150, 100, 90.0f, 2.0f, 0.3f, false);
    CPhysicsJoint* j = J(id);
    ASSERT_NE(j, nullptr);
    EXPECT_NEAR(j->GetValue(kJointAngle), kPi / 2, 1e-5f);
    EXPECT_FLOAT_EQ(j->GetValue(kJointFrequency), 2.0f);
    float stiffness, damping;
    // A weld's spring uses b2AngularStiffness, not the linear form the distance and wheel joints
    // use.
    b2AngularStiffness(stiffness, damping, 2.0f, 0.3f, Body(a), Body(b));
    EXPECT_FLOAT_EQ(static_cast<b2WeldJoint*>(j->m_pJoint)->GetStiffness(), stiffness);
}

TEST_F(PhysicsJointTest, GearCouplesRevoluteOrPrismaticJointsOnly) {
    // A third dynamic box `c` at (300, 100), pinned to the static `b` like `a` is.
    SetBox(0, 8.0f);
    CInstance* c = Add(300.0f, 100.0f, 0);
    const int r1 = World()->CreateRevoluteJoint(B(), A(), 100, 100, 0, 0, false, 0, 0, false, false);
    const int r2 =
        World()->CreateRevoluteJoint(B(), c->m_pPhysicsObject, 300, 100, 0, 0, false, 0, 0, false, false);
    const int d = World()->CreateDistanceJoint(A(), B(), 100, 100, 200, 100, false);
    // A gear that couples a distance joint is refused with -1. Only revolute or prismatic joints
    // are taken.
    EXPECT_EQ(World()->CreateGearJoint(A(), c->m_pPhysicsObject, J(r1), J(d), 1.0f), -1);
    const int gear = World()->CreateGearJoint(A(), c->m_pPhysicsObject, J(r1), J(r2), 2.0f);
    ASSERT_GT(gear, 0);
    // The gear goes before a joint it couples: the library leaves it pointing
    // at the freed joint otherwise.
    World()->DeleteJoint(r1);
    EXPECT_EQ(J(gear), nullptr);
    EXPECT_NE(J(r2), nullptr);
    World()->Update(60, false);
}

TEST_F(PhysicsJointTest, BodiesAndWorldsTakeTheirJointsWithThem) {
    const int d = World()->CreateDistanceJoint(A(), B(), 100, 100, 200, 100, false);
    const int r = World()->CreateRevoluteJoint(A(), B(), 150, 100, 0, 0, false, 0, 0, false, false);
    // Deleting a body's object removes every joint on it and empties the table.
    delete a->m_pPhysicsObject;
    a->m_pPhysicsObject = nullptr;
    EXPECT_EQ(J(d), nullptr);
    EXPECT_EQ(J(r), nullptr);
    EXPECT_EQ(CPhysicsJointFactory::Count(), 0u);

    SetBox(0, 8.0f);
    CInstance* c = Add(100.0f, 150.0f, 0);
    const int e = World()->CreateDistanceJoint(c->m_pPhysicsObject, B(), 100, 150, 200, 100, false);
    ASSERT_NE(J(e), nullptr);
    // Another world's joint outlives this world.
    auto other = std::make_unique<CPhysicsWorld>(0.1f, 60);
    b2BodyDef def;
    b2Body* ground = other->World()->CreateBody(&def);
    def.type = b2_dynamicBody;
    b2Body* hung = other->World()->CreateBody(&def);
    b2RevoluteJointDef link;
    link.Initialize(ground, hung, b2Vec2(0.0f, 0.0f));
    const CPhysicsJoint* kept = CPhysicsJointFactory::CreateJoint(other.get(), link);
    ASSERT_NE(kept, nullptr);
    const int keptId = kept->Id();
    delete m_room->m_physicsWorld;
    m_room->m_physicsWorld = nullptr;
    EXPECT_EQ(J(e), nullptr);
    EXPECT_NE(J(keptId), nullptr);
    EXPECT_EQ(CPhysicsJointFactory::Count(), 1u);
    other.reset();
    EXPECT_EQ(J(keptId), nullptr);
    EXPECT_EQ(CPhysicsJointFactory::Count(), 0u);
}

} // namespace
