// Fixture descriptions and bodies: ids, fixture indices, body types, the
// polygon point rule, velocities that turn a static body kinematic, and
// shapes the library must never see (each refused with its report).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "error_capture.h"
#include "physics_scene.h"
#include "world/lifecycle/object_lists.h"

namespace {

class PhysicsBodyTest : public PhysicsScene {
protected:
    void SetUp() override {
        PhysicsScene::SetUp();
        MakeObjects(2);
        MakeWorld();
    }
    CPhysicsFixture* Box(float half = 0.8f, float density = 1.0f) {
        CPhysicsFixture* f = CPhysicsFixtureFactory::CreateFixture();
        EXPECT_TRUE(f->SetBoxShape(half, half));
        f->SetDensity(density);
        return f;
    }
};

// Ids start at 1 in each test and are never handed out again: after id 1 is destroyed, the next
// fixture gets 3, not 1. A second destroy of the same id returns false, and a lookup of that id
// yields null.
TEST_F(PhysicsBodyTest, FixtureIdsCountUpAndAreNeverReused) {
    EXPECT_EQ(CPhysicsFixtureFactory::CreateFixture()->m_id, 1);
    EXPECT_EQ(CPhysicsFixtureFactory::CreateFixture()->m_id, 2);
    EXPECT_TRUE(CPhysicsFixtureFactory::DestroyFixture(1));
    EXPECT_FALSE(CPhysicsFixtureFactory::DestroyFixture(1));
    EXPECT_EQ(CPhysicsFixtureFactory::FindFixture(1), nullptr);
    EXPECT_EQ(CPhysicsFixtureFactory::CreateFixture()->m_id, 3);
}

// A bind that fails for want of a shape consumes no index; the later binds
// add fixtures to the first bind's body.
TEST_F(PhysicsBodyTest, FixtureIndicesCountUpAcrossBinds) {
    // The body is built on an instance of object 0, whose name must appear in the report for the
    // failed bind.
    CInstance* i = Add(0.0f, 0.0f, 0);
    CPhysicsFixture* box = Box();
    CPhysicsFixture* empty = CPhysicsFixtureFactory::CreateFixture();
    ErrorCapture errors;
    // The first bind returns fixture index 0. The empty description fails with -1, and the next
    // good bind returns 1, not 2, so the failure used up no index.
    EXPECT_EQ(World()->CreateBody(box, i, 0.0f, 0.0f), 0);
    EXPECT_EQ(World()->CreateBody(empty, i, 0.0f, 0.0f), -1);
    EXPECT_TRUE(errors.ShownContains("No fixture shape data present for " + std::string(Object_Name(0))));
    EXPECT_EQ(World()->CreateBody(box, i, 0.0f, 0.0f), 1);
    int fixtures = 0;
    // The body keeps its fixtures in a linked list. Counting two here shows that the third bind
    // added a fixture to the body made by the first bind.
    for (b2Fixture* f = Body(i)->GetFixtureList(); f != nullptr; f = f->GetNext()) ++fixtures;
    EXPECT_EQ(fixtures, 2);
    // Only the first removal of index 0 succeeds. Indices are not packed down afterwards: index 0
    // now reads friction 0, and index 1 keeps its own, which is Box2D's default friction of 0.2.
    EXPECT_TRUE(i->m_pPhysicsObject->RemoveFixture(0));
    EXPECT_FALSE(i->m_pPhysicsObject->RemoveFixture(0));
    EXPECT_EQ(i->m_pPhysicsObject->GetFriction(0), 0.0f);
    EXPECT_NEAR(i->m_pPhysicsObject->GetFriction(1), 0.2f, 1e-6f);
}

// In each row, zero density gives a static body unless the kinematic flag is set. Positive density
// gives a dynamic body whether or not the flag is set.
TEST_F(PhysicsBodyTest, DensityAndKinematicFlagChooseTheBodyType) {
    const struct {
        float density;
        bool kinematic;
        b2BodyType type;
    } cases[] = {
        {0.0f, false, b2_staticBody},
        {0.0f, true, b2_kinematicBody},
        {0.5f, false, b2_dynamicBody},
        {0.5f, true, b2_dynamicBody},
    };
    for (const auto& c : cases) {
        // Failures are tagged with the row's density and flag, since all four rows run in one
        // test.
        SCOPED_TRACE(testing::Message() << c.density << " " << c.kinematic);
        CPhysicsFixture* f = Box(0.8f, c.density);
        f->SetKinematic(c.kinematic);
        // Each row binds to a fresh instance, so every bind is index 0 on a new body.
        CInstance* i = Add(0.0f, 0.0f, 1);
        ASSERT_EQ(World()->CreateBody(f, i, 0.0f, 0.0f), 0);
        EXPECT_EQ(Body(i)->GetType(), c.type);
    }
}

// Clockwise on screen (y down) is accepted; the other order fails at the
// third point with the fatal report naming the fixture.
TEST_F(PhysicsBodyTest, PolygonPointsMustRunClockwiseAndConvex) {
    // The points (0,0), (1,0), (1,1), (0,1) run clockwise when y grows downward, so all four are
    // accepted.
    CPhysicsFixture* f = CPhysicsFixtureFactory::CreateFixture();
    f->SetPolygonShape();
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}})
        EXPECT_TRUE(f->AddShapePoint(x, y));

    CPhysicsFixture* g = CPhysicsFixtureFactory::CreateFixture();
    g->SetPolygonShape();
    ErrorCapture errors;
    // The first two points are accepted because they cannot yet show an order. The third, (1,1),
    // turns the other way, so it is refused with the report naming g's id.
    EXPECT_TRUE(g->AddShapePoint(0.0f, 0.0f));
    EXPECT_TRUE(g->AddShapePoint(0.0f, 1.0f));
    EXPECT_FALSE(g->AddShapePoint(1.0f, 1.0f));
    EXPECT_EQ(errors.LastMessage(), "ERROR: The polygon shape for fixture " + std::to_string(g->m_id) +
                                        " is concave or ordered anti-clockwise");

    // An edge in between: the next polygon starts with no points.
    f->SetEdgeShape(0.0f, 0.0f, 1.0f, 0.0f);
    // Choosing polygon again after the edge must start from an empty point list.
    f->SetPolygonShape();
    EXPECT_TRUE(f->m_points.empty());
}

// Both boxes have density 0, so they start static. A zero velocity leaves the body static, while a
// nonzero one turns it kinematic and keeps the velocity given.
TEST_F(PhysicsBodyTest, MovingAStaticBodyMakesItKinematic) {
    CInstance* still = Add(0.0f, 0.0f, 1);
    CInstance* moved = Add(50.0f, 0.0f, 1);
    World()->CreateBody(Box(0.8f, 0.0f), still, 0.0f, 0.0f);
    World()->CreateBody(Box(0.8f, 0.0f), moved, 0.0f, 0.0f);
    still->m_pPhysicsObject->SetLinearVelocity(0.0f, 0.0f);
    moved->m_pPhysicsObject->SetLinearVelocity(1.0f, 0.0f);
    EXPECT_EQ(Body(still)->GetType(), b2_staticBody);
    EXPECT_EQ(Body(moved)->GetType(), b2_kinematicBody);
    EXPECT_EQ(Body(moved)->GetLinearVelocity().x, 1.0f);
}

// One description, two bodies; deleting it leaves both.
TEST_F(PhysicsBodyTest, FixtureBoundTwiceThenDeleted) {
    // A single description bound to two instances gives two separate bodies.
    CPhysicsFixture* f = Box();
    CInstance* a = Add(0.0f, 0.0f, 1);
    CInstance* b = Add(100.0f, 0.0f, 1);
    World()->CreateBody(f, a, 0.0f, 0.0f);
    World()->CreateBody(f, b, 0.0f, 0.0f);
    ASSERT_NE(Body(a), Body(b));
    // The description is destroyed after binding, yet both bodies keep simulating with equal mass,
    // and a moves to a larger y.
    EXPECT_TRUE(CPhysicsFixtureFactory::DestroyFixture(static_cast<unsigned>(f->m_id)));
    for (int i = 0; i < 3; ++i) World()->Update(60, false);
    EXPECT_NEAR(Body(a)->GetMass(), Body(b)->GetMass(), 1e-6f);
    EXPECT_GT(a->i_y, 0.0f);
}

// A chain rebuilt by a later bind holds the current points, and collides
// from both sides: a box falls onto it from above and another rises into it
// from below.
TEST_F(PhysicsBodyTest, ChainsRebuildAndCollideFromBothSides) {
    // Each object gets a collision event for the other before the object lists are rebuilt.
    GiveEvent(0, EVENT_COLLISION, 1);
    GiveEvent(1, EVENT_COLLISION, 0);
    Create_Object_Lists();
    CPhysicsFixture* chain = CPhysicsFixtureFactory::CreateFixture();
    chain->SetChainShape(false);
    EXPECT_TRUE(chain->AddShapePoint(0.0f, 10.0f));
    EXPECT_TRUE(chain->AddShapePoint(20.0f, 10.0f));
    CInstance* ground = Add(0.0f, 0.0f, 1);
    // The first bind copies the two points present at that time. After a third point is added, the
    // second bind (index 1) holds a three-vertex chain, so each bind takes the description's
    // current points.
    ASSERT_EQ(World()->CreateBody(chain, ground, 0.0f, 0.0f), 0);
    EXPECT_TRUE(chain->AddShapePoint(30.0f, 10.0f));
    ASSERT_EQ(World()->CreateBody(chain, ground, 0.0f, 0.0f), 1);
    const auto* shape = static_cast<const b2ChainShape*>(ground->m_pPhysicsObject->Fixture(1)->GetShape());
    EXPECT_EQ(shape->m_count, 3);

    // With gravity toward +y, the test expects the chain to lie at y 100. The box above starts at
    // y 50 and must stay above it; the box below starts at y 150 and must stay below it.
    World()->SetGravity(0.0f, 10.0f);
    CInstance* above = Add(100.0f, 50.0f, 0);
    World()->CreateBody(Box(), above, 0.0f, 0.0f);
    CInstance* below = Add(150.0f, 150.0f, 0);
    World()->CreateBody(Box(), below, 0.0f, 0.0f);
    // A gravity scale of -1 turns gravity round for this body only, so it rises into the chain
    // from underneath.
    Body(below)->SetGravityScale(-1.0f);
    for (int i = 0; i < 120; ++i) World()->Update(60, false);
    EXPECT_LT(above->i_y, 100.0f);
    EXPECT_GT(below->i_y, 100.0f);
}

// Values the library asserts on are refused before they reach it.
TEST_F(PhysicsBodyTest, HostileShapesAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    CPhysicsFixture* f = CPhysicsFixtureFactory::CreateFixture();
    // The setters refuse a zero or NaN radius, an infinite or zero half-width, and an edge whose
    // ends are only 0.001 apart.
    EXPECT_FALSE(f->SetCircleShape(0.0f));
    EXPECT_FALSE(f->SetCircleShape(nan));
    EXPECT_FALSE(f->SetBoxShape(inf, 1.0f));
    EXPECT_FALSE(f->SetBoxShape(0.0f, 1.0f));
    EXPECT_FALSE(f->SetEdgeShape(1.0f, 1.0f, 1.0f, 1.001f));
    f->SetPolygonShape();
    // A NaN point is refused. Then eight points on the unit circle, 45 degrees apart (0.785398 rad
    // each), are all accepted, and a ninth is refused.
    EXPECT_FALSE(f->AddShapePoint(nan, 0.0f));
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * 0.785398f;
        EXPECT_TRUE(f->AddShapePoint(std::cos(a), std::sin(a))) << i;
    }
    EXPECT_FALSE(f->AddShapePoint(0.5f, 0.5f)); // a ninth

    struct Bad {
        const char* what;
        PhysicsShapeKind kind;
        std::vector<b2Vec2> points;
        const char* report;
    };
    // Each bad outline is fed in point by point, but the test checks only the bind that follows,
    // which must fail with the given report.
    const Bad cases[] = {
        {"two points",
         PhysicsShapeKind::Polygon,
         {{0, 0}, {1, 0}},
         "Too few vertices in polygon shape fixture"},
        {"on a line",
         PhysicsShapeKind::Polygon,
         {{0, 0}, {1, 0}, {2, 0}},
         "Too few vertices in polygon shape fixture"},
        {"points welded",
         PhysicsShapeKind::Polygon,
         {{0, 0}, {0.001f, 0}, {0.001f, 0.001f}},
         "Too few vertices in polygon shape fixture"},
        {"chain of one", PhysicsShapeKind::Chain, {{0, 0}}, "Too few vertices in chain shape fixture"},
        {"chain too close",
         PhysicsShapeKind::Chain,
         {{0, 0}, {1, 0}, {1.001f, 0}},
         "Too few vertices in chain shape fixture"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        CPhysicsFixture* g = CPhysicsFixtureFactory::CreateFixture();
        if (c.kind == PhysicsShapeKind::Chain)
            g->SetChainShape(false);
        else
            g->SetPolygonShape();
        // The results of these adds are ignored on purpose: the rejection under test happens at
        // the bind.
        for (const b2Vec2& p : c.points) g->AddShapePoint(p.x, p.y);
        g->SetDensity(1.0f);
        CInstance* i = Add(0.0f, 0.0f, 1);
        ErrorCapture errors;
        EXPECT_EQ(World()->CreateBody(g, i, 0.0f, 0.0f), -1);
        // A refused bind leaves the instance with no physics object at all.
        EXPECT_EQ(i->m_pPhysicsObject, nullptr);
        EXPECT_TRUE(errors.ShownContains(c.report)) << errors.LastShown();
    }
    // A body where no position is.
    CInstance* lost = Add(0.0f, 0.0f, 1);
    // An x of NaN makes the bind fail even though the box itself is valid.
    lost->i_x = nan;
    ErrorCapture errors;
    EXPECT_EQ(World()->CreateBody(Box(), lost, 0.0f, 0.0f), -1);
    EXPECT_EQ(lost->m_pPhysicsObject, nullptr);
    // A negative density is refused too, on the same instance, which still has no body.
    CPhysicsFixture* negative = Box();
    negative->SetDensity(-1.0f);
    EXPECT_EQ(World()->CreateBody(negative, lost, 0.0f, 0.0f), -1);
}

// Damaged outlines in object data end in their reports, and the instance
// simply has no body.
TEST_F(PhysicsBodyTest, DamagedObjectShapesEndInReports) {
    struct Case {
        const char* what;
        int shape;
        std::vector<std::pair<float, float>> points;
        const char* report;
    };
    const Case cases[] = {
        {"too few", 1, {{0, 0}, {10, 0}}, "Too few vertices in polygon shape fixture for"},
        {"concave", 1, {{0, 0}, {10, 10}, {20, 0}, {10, 20}}, "is concave or ordered anti-clockwise"},
        {"nine points",
         1,
         {{0, -10}, {7, -7}, {10, 0}, {7, 7}, {0, 10}, {-7, 7}, {-10, 0}, {-7, -7}, {-9, -4}},
         "no more than 8 points"},
        {"circle of one point", 0, {{0, 0}}, "Corrupt shape data for"},
        {"circle without radius", 0, {{0, 0}, {0, 0}}, "Corrupt shape data for"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjectVT* type = Object_Data(0);
        // The shape kind is set with no points. Then the vertex array is replaced by hand with the
        // raw pairs, stored x then y for each point, and the count is set to the number of pairs.
        SetShape(0, c.shape, {});
        ZQ_Free(type->m_pPhysicsShapeVertices);
        type->m_pPhysicsShapeVertices = ZQ_AllocArray<float>(2 * c.points.size());
        for (size_t k = 0; k < c.points.size(); ++k) {
            type->m_pPhysicsShapeVertices[2 * k] = c.points[k].first;
            type->m_pPhysicsShapeVertices[2 * k + 1] = c.points[k].second;
        }
        type->m_physicsShapeVerticesCount = static_cast<int32_t>(c.points.size());
        ErrorCapture errors;
        // Adding the instance is what builds its body from the object data, so the report is
        // caught during this call and the instance is left without a body.
        CInstance* i = Add(0.0f, 0.0f, 0);
        EXPECT_EQ(i->m_pPhysicsObject, nullptr);
        EXPECT_TRUE(errors.ShownContains(c.report)) << errors.LastShown();
    }
}

} // namespace
