// The phy_* built-in variables read and write an instance's body through the
// variable table, and refuse with their reports without a world or a body.
#include <gtest/gtest.h>

#include <string>

#include "core/registries/builtin_variables.h"
#include "core/values/variable_names.h"
#include "error_capture.h"
#include "physics_scene.h"
#include "world/lifecycle/instance_variables.h"

namespace {

// Type 0 gets an 8-pixel half-size box body, and type 1 gets no physics, for the refused cases.
class PhysicsVariablesTest : public PhysicsScene {
protected:
    void SetUp() override {
        PhysicsScene::SetUp();
        Variable_BuiltIn_Clear();
        InitLocalVariables();
        MakeObjects(2);
        SetBox(0, 8.0f);
    }
    // The built-in table is cleared again so the next test starts from an empty registry.
    void TearDown() override {
        Variable_BuiltIn_Clear();
        PhysicsScene::TearDown();
    }
    // If the name is unknown, the test fails and entry 0 is returned, so the table is never
    // indexed with -1.
    static const RVariableRoutine& Entry(const char* name) {
        const int id = Variable_BuiltIn_Find(name);
        EXPECT_GE(id, 0) << name;
        return builtin_variables[id < 0 ? 0 : id];
    }
    static bool Set(CInstance* i, const char* name, double d) {
        RValue v = RValue_Real(d);
        const bool ok = Entry(name).f_setroutine(i, 0, &v);
        FREE_RValue(&v);
        return ok;
    }
    // The value read, or NaN when the getter failed.
    static double Get(CInstance* i, const char* name, int index = 0) {
        RValue out = RValue_Real(0);
        const bool ok = Entry(name).f_getroutine(i, index, &out);
        // A getter that reports success but yields a non-real value also reads as NaN.
        const double d = ok && out.Kind() == VALUE_REAL ? out.val : std::nan("");
        FREE_RValue(&out);
        return d;
    }
};

TEST_F(PhysicsVariablesTest, ReadAndWriteTheBody) {
    MakeWorld(0.1f, 60);
    // With no gravity, the body stays where it is set. A room speed of 30 sets the steps per
    // second used by phy_speed_*.
    World()->SetGravity(0.0f, 0.0f);
    m_room->m_speed = 30;
    CInstance* i = Add(100.0f, 200.0f, 0);
    ASSERT_NE(Body(i), nullptr);
    EXPECT_NEAR(Get(i, "phy_position_x"), 100.0, 1e-3);
    EXPECT_NEAR(Get(i, "phy_position_y"), 200.0, 1e-3);
    EXPECT_EQ(Get(i, "phy_dynamic"), 1.0);
    EXPECT_EQ(Get(i, "phy_kinematic"), 0.0);
    EXPECT_NEAR(Get(i, "phy_mass"), Body(i)->GetMass(), 1e-6);

    // Pixels become metres at the world's scale: 50 × 0.1 = 5, and y stays 200 × 0.1 = 20.
    EXPECT_TRUE(Set(i, "phy_position_x", 50.0));
    EXPECT_NEAR(Body(i)->GetPosition().x, 5.0f, 1e-6f);
    EXPECT_NEAR(Body(i)->GetPosition().y, 20.0f, 1e-6f);
    // Degrees are stored as radians, 90° = π/2, and read back as degrees.
    EXPECT_TRUE(Set(i, "phy_rotation", 90.0));
    EXPECT_NEAR(Body(i)->GetAngle(), 1.5707964f, 1e-6f);
    EXPECT_NEAR(Get(i, "phy_rotation"), 90.0, 1e-4);
    // Pixels per step at the room speed: 2 px/step = 60 px/s = 6 m/s.
    EXPECT_TRUE(Set(i, "phy_speed_x", 2.0));
    EXPECT_NEAR(Body(i)->GetLinearVelocity().x, 6.0f, 1e-5f);
    // phy_linear_velocity_x reports pixels per second: 6 m/s ÷ 0.1 = 60.
    EXPECT_NEAR(Get(i, "phy_linear_velocity_x"), 60.0, 1e-3);
    EXPECT_TRUE(Set(i, "phy_active", 0.0));
    EXPECT_FALSE(Body(i)->IsEnabled());
    // The body is enabled again so that the step below moves it.
    EXPECT_TRUE(Set(i, "phy_active", 1.0));

    // One world step is 1/60 s: the previous x keeps 50 and x gains 60 × 1/60 = 1 pixel.
    World()->Update(60, false);
    EXPECT_NEAR(Get(i, "phy_position_xprevious"), 50.0, 1e-3);
    EXPECT_NEAR(Get(i, "phy_position_x"), 51.0, 1e-2); // 60 px/s for 1/60 s
    EXPECT_EQ(Get(i, "phy_collision_points"), 0.0);
    // With no contacts, index 0 of the collision points does not exist, so the getter fails.
    EXPECT_TRUE(std::isnan(Get(i, "phy_collision_x", 0)));
}

TEST_F(PhysicsVariablesTest, WithoutWorldOrBodyTheSettersReport) {
    // Type 1 has no physics, and no world exists yet.
    CInstance* i = Add(0.0f, 0.0f, 1);
    ErrorCapture errors;
    EXPECT_FALSE(Set(i, "phy_position_x", 1.0));
    EXPECT_EQ(errors.LastMessage(),
              "Can not set any physics properties as physics has not been in this room.");
    EXPECT_TRUE(std::isnan(Get(i, "phy_position_x")));

    // Once a world exists, the refusal names the object type that has no body.
    MakeWorld();
    EXPECT_FALSE(Set(i, "phy_rotation", 1.0));
    EXPECT_EQ(errors.LastMessage(), "Can not set the physics property for object \"" +
                                        std::string(Object_Name(1)) +
                                        "\", as physics have not been enabled for this object.");
    EXPECT_TRUE(std::isnan(Get(i, "phy_mass")));
}

} // namespace
