// The physics built-ins: the registration table, the reports without a room,
// a world, an instance or a body, ids and buffers that name nothing, and the
// built-ins reaching joints and particles with the scripts' units.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../support/error_capture.h"
#include "../support/function_call.h"
#include "core/values/buffer_table.h"
#include "physics/physics_joint.h"
#include "physics_scene.h"
#include "room/room.h"

namespace {

// Each test starts with the physics built-ins registered, two objects, and no world, so calls that
// need a world report its absence.
class PhysicsBuiltinsTest : public PhysicsScene {
protected:
    void SetUp() override {
        PhysicsScene::SetUp();
        InitPhysicsFunctions();
        MakeObjects(2);
    }
    // The text of the last report shown.
    std::string Last() const {
        // An empty string is passed through unchanged, so ErrorReportMessage is called only when a
        // report was actually shown.
        const std::string shown = errors.LastShown();
        return shown.empty() ? shown : ErrorReportMessage(shown);
    }
    ErrorCapture errors;
};

// The physics built-ins must sit together in the function table, starting at physics_world_create:
// 98 names, with physics_particle_set_gravity_scale last, at offset 97.
TEST_F(PhysicsBuiltinsTest, NinetyEightBuiltinsInOneRun) {
    const int first = Function_Find("physics_world_create");
    ASSERT_GE(first, 0);
    int count = 0;
    // rfind with position 0 only matches at the start, so this is a prefix test. The scan stops at
    // the table's end or at the first name without the prefix.
    while (first + count < the_numb &&
           std::string(the_functions[first + count].f_name).rfind("physics_", 0) == 0)
        ++count;
    EXPECT_EQ(count, 98);
    EXPECT_STREQ(the_functions[first + 97].f_name, "physics_particle_set_gravity_scale");
    // A few entries are spot-checked for their argument count and flag.
    const struct {
        const char* name;
        int argc;
        uint32_t flag;
    } samples[] = {
        {"physics_joint_prismatic_create", 13, 1}, {"physics_joint_friction_create", 7, 0},
        {"physics_particle_group_circle", 2, 1},   {"physics_particle_draw_ext", 9, 1},
        {"physics_particle_group_get_mass", 1, 0}, {"physics_fixture_create", 0, 1},
    };
    for (const auto& s : samples) {
        const int i = Function_Find(s.name);
        ASSERT_GE(i, 0) << s.name;
        EXPECT_EQ(the_functions[i].f_argnumb, s.argc) << s.name;
        EXPECT_EQ(the_functions[i].f_flag, s.flag) << s.name;
    }
}

TEST_F(PhysicsBuiltinsTest, MissingRoomWorldAndBodyAreReportedByTheirTexts) {
    const std::string noWorld = "The current room does not have a physics world representation";
    // The expected texts are pinned exactly as each built-in reports them, prefix included.
    EXPECT_EQ(Num(Call("physics_particle_count")), -1);
    EXPECT_EQ(Last(), "physics_particle_count() " + noWorld);
    Call("physics_particle_draw", {0, 0, 0, 0});
    EXPECT_EQ(Last(), "physics_particles_draw() " + noWorld);
    Call("physics_particle_get_data", {0, 2});
    EXPECT_EQ(Last(), "physics_particle_data() " + noWorld);
    Call("physics_particle_get_radius");
    EXPECT_EQ(Last(), "physics_particle_radius() " + noWorld);
    Call("physics_pause_enable", {1});
    EXPECT_EQ(Last(), "physics_pause_enable() " + noWorld);
    // Unlike the calls above, physics_world_gravity reports the text with no function-name prefix.
    Call("physics_world_gravity", {0, 5});
    EXPECT_EQ(Last(), noWorld);

    // With a world still absent but a caller present, an instance without a body gives its own
    // report, and physics_get_friction returns -1.
    CInstance* self = Add(10, 10, 0);
    Call("physics_apply_torque", {1.0}, self);
    EXPECT_EQ(Last(), "The instance does not have an associated physics representation");
    EXPECT_EQ(Num(Call("physics_get_friction", {7}, self)), -1);

    // With no running room, world_create and world_update_speed give the same report. The room is
    // then restored so the calls below have one.
    CRoom* room = Run_Room;
    Run_Room = nullptr;
    Call("physics_world_create", {0.1});
    EXPECT_EQ(Last(), "No room is available to create a physics world for");
    Call("physics_world_update_speed", {30});
    EXPECT_EQ(Last(), "No room is available to create a physics world for");
    Run_Room = room;

    Call("physics_world_create", {0.1});
    CPhysicsWorld* world = World();
    ASSERT_NE(world, nullptr);
    // A second create keeps the same world and only changes its scale, from 0.1 to 0.5.
    Call("physics_world_create", {0.5});
    EXPECT_EQ(World(), world) << "one world, its scale changed";
    EXPECT_FLOAT_EQ(World()->Scale(), 0.5f);
}

TEST_F(PhysicsBuiltinsTest, JointBuiltinsResolveInstancesAndReportWhatIsMissing) {
    SetBox(0, 8.0f);
    SetBox(1, 8.0f, 0.0f);
    MakeWorld(0.1f, 60);
    CInstance* a = Add(100, 100, 0);
    CInstance* b = Add(200, 100, 1);
    // Object 2 is made after the shapes were set and gets none, so its instance has no body.
    MakeObjects(3);
    CInstance* bare = Add(300, 100, 2);
    // With -1 first and a as the caller, only the unknown id 100123 is reported, and the call
    // returns -1.
    EXPECT_EQ(Num(Call("physics_joint_distance_create", {-1, 100123, 0, 0, 0, 0, 0}, a)), -1);
    EXPECT_EQ(Last(), "Unable to find instance: 100123");
    // The rope built-in reports under the name physics_rope_distance_create.
    Call("physics_joint_rope_create", {a->i_id, bare->i_id, 0, 0, 0, 0, 10, 0});
    EXPECT_EQ(Last(),
              "physics_rope_distance_create: An instance does not have an associated physics representation");
    Call("physics_joint_weld_create", {-1, bare->i_id, 0, 0, 0, 0, 0, 0}, a);
    EXPECT_EQ(Last(),
              "physics_joint_weld_create: An instance does not have an associated physics representation");

    // By object index: its first instance.
    const double id = Num(Call("physics_joint_revolute_create", {0, 1, 150, 100, -45, 45, 1, 0, 0, 0, 0}));
    ASSERT_GT(id, 0);
    // The values passed in, -45 and 150, read back unchanged, in the scripts' units rather than
    // scaled by the world's 0.1.
    EXPECT_NEAR(Num(Call("physics_joint_get_value", {id, 19})), -45.0, 1e-3);
    EXPECT_NEAR(Num(Call("physics_joint_get_value", {id, 0})), 150.0, 1e-3);
    Call("physics_joint_set_value", {id, 20, 30});
    EXPECT_NEAR(Num(Call("physics_joint_get_value", {id, 20})), 30.0, 1e-3);

    errors.Clear();
    // Negative, zero, unknown, and too-large ids (1e12 is beyond the unsigned range) all give the
    // same report.
    for (double bad : {-5.0, 0.0, 9999.0, 1e12}) {
        Call("physics_joint_get_value", {bad, 0});
        EXPECT_EQ(Last(), "A joint does not exist") << bad;
    }
    // An unknown second joint id, 77, makes the gear built-in report a missing joint.
    Call("physics_joint_gear_create", {0, 1, id, 77, 1});
    EXPECT_EQ(Last(), "A joint does not exist");
    Call("physics_fixture_set_density", {424242, 1});
    EXPECT_EQ(Last(), "The physics fixture does not exist");
    errors.Clear();
    // Deleting an id a second time reports nothing, and the joint can no longer be found.
    Call("physics_joint_delete", {id});
    Call("physics_joint_delete", {id});
    EXPECT_EQ(Last(), "") << "deleting a missing joint is silent";
    EXPECT_EQ(CPhysicsJointFactory::FindJoint(static_cast<unsigned>(id)), nullptr);
    (void)b;
}

TEST_F(PhysicsBuiltinsTest, ParticleBuiltinsCheckBuffersListsAndSlots) {
    MakeWorld(0.1f, 60);
    // Particles are numbered from 0 in the order they are made.
    EXPECT_EQ(Num(Call("physics_particle_create", {0, 10, 20, 0, 0, 0xFF, 1, 3})), 0);
    EXPECT_EQ(Num(Call("physics_particle_create", {0, 30, 40, 0, 0, 0xFF, 1, 3})), 1);
    EXPECT_EQ(Num(Call("physics_particle_count")), 2);
    Call("physics_particle_get_data", {12345, 2});
    EXPECT_EQ(Last(), "Illegal Buffer Index");
    // The buffer holds 16 bytes. The combined flags ask for more than fits for two particles, so
    // nothing is written and nothing is reported. Flag 2 alone fits, and the first float written
    // is particle 0's x, 10.
    const int buffer = CreateBuffer(16, eBuffer_Format_Fixed, 1);
    errors.Clear();
    Call("physics_particle_get_data", {buffer, 2 | 4});
    EXPECT_EQ(Last(), "") << "too small: nothing written, nothing reported";
    for (int i = 0; i < 16; ++i) EXPECT_EQ(GetIBuffer(buffer)->Data()[i], 0);
    Call("physics_particle_get_data", {buffer, 2});
    float x;
    std::memcpy(&x, GetIBuffer(buffer)->Data(), 4);
    EXPECT_NEAR(x, 10.0f, 1e-4f);

    // An unknown list index is reported, while an unknown group index silently gives 0 for both
    // the group count and the group flags.
    Call("physics_particle_delete_region_poly", {77});
    EXPECT_EQ(Last(), "Data structure with index does not exist.");
    EXPECT_EQ(Num(Call("physics_particle_group_count", {-7})), 0);
    EXPECT_EQ(Num(Call("physics_particle_get_group_flags", {1 << 30})), 0);
    Call("physics_particle_set_radius", {5});
    EXPECT_NEAR(Num(Call("physics_particle_get_radius")), 5.0, 1e-4);
    // A negative maximum count reads back as 0.
    Call("physics_particle_set_max_count", {-3});
    EXPECT_EQ(Num(Call("physics_particle_get_max_count")), 0);
}

} // namespace
