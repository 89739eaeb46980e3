// The physics_* built-ins: the room's world, fixtures and their binding, forces
// on the calling instance's body, joints, and the particle calls. Each reads
// its arguments, checks that the running room has a world and that what it
// names exists (reporting, and leaving the result at its first value, when
// not), converts pixels and degrees, and calls the world. Registered from the
// table at the end, in its order.
//
// [SECTION] The shared frame
// [SECTION] The world
// [SECTION] Fixtures
// [SECTION] Bodies
// [SECTION] Joints
// [SECTION] Particles
// [SECTION] Registration
#include <cstdio>

#include "core/base/error.h"
#include "core/os/timing_source.h"
#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "core/values/arguments.h"
#include "core/values/buffer_table.h"
#include "core/values/rvalue.h"
#include "data/ds_list.h"
#include "data/ds_tables.h"
#include "model/assets/sprite_table_hooks.h"
#include "model/instances/instance.h"
#include "model/objects/object_type.h"
#include "physics/physics_joint.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "room/room.h"

namespace {

// ---------------------------------------------------------------------------
// [SECTION] The shared frame

constexpr float kDegToRad = 0.01745329238474369f;
// The plain "no world" message. NeedWorld reports it as it stands, NeedWorldNamed puts the
// built-in's name and "() " in front of it, and JointPair reports it when the room has no world.
constexpr char kNoWorld[] = "The current room does not have a physics world representation";
// Reported by physics_world_create and NeedRoomWorld when Run_Room is null. In that case there is
// no room to hold a world.
constexpr char kNoRoom[] = "No room is available to create a physics world for";
// Reported by NeedBody both when the instance has no physics object and when its object has a null
// body.
constexpr char kNoBody[] = "The instance does not have an associated physics representation";
constexpr char kNoFixture[] = "The physics fixture does not exist";
constexpr char kNoJoint[] = "A joint does not exist";
// Used by Bind and physics_remove_fixture. Each of them checks RoomWorld itself instead of calling
// NeedWorld, so this message takes the place of the plain one.
constexpr char kBindNoWorld[] = "Cannot bind a fixture if no physics world exists for the current room";

// Every message in this file goes through here, always with false as the second argument to
// Error_Show_Action. Changing how physics errors are shown therefore needs only this line.
void Report(const char* text) {
    Error_Show_Action(text, false);
}

// Reports nothing and gives null both when there is no room and when the room has no world.
// Callers that need their own message, such as Bind, physics_remove_fixture and JointPair, use
// this directly.
CPhysicsWorld* RoomWorld() {
    return Run_Room != nullptr ? Run_Room->m_physicsWorld : nullptr;
}

// The room's world, or null after the plain report.
CPhysicsWorld* NeedWorld() {
    // The check for a missing room is part of the same null test, so a missing room is also
    // reported as a missing world.
    CPhysicsWorld* world = RoomWorld();
    if (world == nullptr) Report(kNoWorld);
    return world;
}

// As NeedWorld, but a missing room is reported as such.
CPhysicsWorld* NeedRoomWorld() {
    // The room is checked first so that a missing room gets its own message. Only the world
    // setters (gravity, update speed, iterations) take this path.
    if (Run_Room == nullptr) {
        Report(kNoRoom);
        return nullptr;
    }
    return NeedWorld();
}

// The room's world, or null after "<name>() " and the plain report.
CPhysicsWorld* NeedWorldNamed(const char* name) {
    // Used by the particle built-ins and physics_pause_enable, so their reports say which call
    // failed.
    CPhysicsWorld* world = RoomWorld();
    if (world == nullptr) {
        // snprintf truncates a message longer than 159 characters. The longest name passed in,
        // plus "() " and kNoWorld, fits well within that.
        char text[160];
        std::snprintf(text, sizeof text, "%s() %s", name, kNoWorld);
        Report(text);
    }
    return world;
}

// Both the physics object and its body must exist. An instance whose object has no body yet counts
// as having no physics at all. A null self is reported the same way.
CPhysicsObject* NeedBody(CInstance* self) {
    CPhysicsObject* object = self != nullptr ? self->m_pPhysicsObject : nullptr;
    if (object == nullptr || object->m_pBody == nullptr) {
        Report(kNoBody);
        return nullptr;
    }
    return object;
}

// The id is read as a signed 32-bit integer and converted to unsigned before the lookup. A
// negative argument such as -1 therefore reaches FindFixture as 4294967295, which the lookup does
// not find unless such an id exists.
CPhysicsFixture* NeedFixture(const RValue* args, int index) {
    CPhysicsFixture* fixture =
        CPhysicsFixtureFactory::FindFixture(static_cast<unsigned>(ZQGetInt32(args, index)));
    if (fixture == nullptr) Report(kNoFixture);
    return fixture;
}

// Ids of 0 or below are never looked up and are reported as a missing joint straight away. Only
// positive ids reach FindJoint.
CPhysicsJoint* NeedJoint(const RValue* args, int index) {
    const int id = ZQGetInt32(args, index);
    CPhysicsJoint* joint = id > 0 ? CPhysicsJointFactory::FindJoint(static_cast<unsigned>(id)) : nullptr;
    if (joint == nullptr) Report(kNoJoint);
    return joint;
}

// Instances that are marked or deactivated are skipped by every loop over a target in this file:
// bind, overlap test and fixture removal.
bool Usable(const CInstance* instance) {
    return instance != nullptr && !instance->i_marked && !instance->i_deactivated;
}

// ---------------------------------------------------------------------------
// [SECTION] The world

BUILTIN(F_PhysicsWorldCreate) {
    // The scale is read before the room check, so the argument is read even when the call then
    // fails.
    const float scale = ZQGetFloat(args, 0);
    if (Run_Room == nullptr) {
        Report(kNoRoom);
        return;
    }
    // When g_isNimbar is set, the update speed comes from the game timer's measured FPS rather
    // than the room's own speed setting.
    const int speed = g_isNimbar ? static_cast<int>(g_GameTimer.GetFPS()) : Run_Room->m_speed;
    // A second call on a room that already has a world keeps that world object. It only passes the
    // new scale and speed on, so nothing is reallocated and existing bodies keep their world.
    if (CPhysicsWorld* world = Run_Room->m_physicsWorld) {
        world->SetScale(scale);
        world->SetUpdateSpeed(speed);
        return;
    }
    // Stored on the room, where RoomWorld, and through it every other built-in here, finds it.
    Run_Room->m_physicsWorld = new CPhysicsWorld(scale, speed);
}

BUILTIN(F_PhysicsWorldGravity) {
    // The gravity components are passed unscaled.
    if (CPhysicsWorld* world = NeedRoomWorld()) world->SetGravity(ZQGetFloat(args, 0), ZQGetFloat(args, 1));
}

BUILTIN(F_PhysicsWorldUpdateSpeed) {
    if (CPhysicsWorld* world = NeedRoomWorld()) world->SetUpdateSpeed(ZQGetInt32(args, 0));
}

BUILTIN(F_PhysicsWorldUpdateIterations) {
    if (CPhysicsWorld* world = NeedRoomWorld()) world->SetIterations(ZQGetInt32(args, 0));
}

// Uses NeedWorld, not NeedRoomWorld, so a missing room is reported here as a missing world. The
// flags are read before the check.
BUILTIN(F_PhysicsWorldDrawDebug) {
    const uint32_t flags = ZQGetUint32(args, 0);
    if (CPhysicsWorld* world = NeedWorld()) world->DebugRender(flags);
}

BUILTIN(F_PhysicsPauseEnable) {
    const bool pause = ZQGetBool(args, 0);
    if (CPhysicsWorld* world = NeedWorldNamed("physics_pause_enable")) world->SetPaused(pause);
}

// ---------------------------------------------------------------------------
// [SECTION] Fixtures

BUILTIN(F_PhysicsFixtureCreate) {
    // Needs no world: a fixture is created on its own and only turned into a body later by bind.
    // The result is the new fixture's id.
    ZQSetResultReal(result, CPhysicsFixtureFactory::CreateFixture()->m_id);
}

// Takes no value argument. The fixture is only ever set kinematic here, never cleared.
BUILTIN(F_PhysicsFixtureSetKinematic) {
    if (CPhysicsFixture* f = NeedFixture(args, 0)) f->SetKinematic(true);
}

// The fixture setters of one value each.
#define ZQ_FIXTURE_SETTER(name, read, call)                                                                  \
    BUILTIN(name) {                                                                                          \
        if (CPhysicsFixture* f = NeedFixture(args, 0)) f->call(read(args, 1));                               \
    }
// Argument 0 is the fixture id and argument 1 the value, read by the given reader. These setters
// need no world because no value in them is a length in pixels.
ZQ_FIXTURE_SETTER(F_PhysicsFixtureSetAwake, ZQGetBool, SetAwake)
ZQ_FIXTURE_SETTER(F_PhysicsFixtureSetDensity, ZQGetFloat, SetDensity)
ZQ_FIXTURE_SETTER(F_PhysicsFixtureSetRestitution, ZQGetFloat, SetRestitution)
ZQ_FIXTURE_SETTER(F_PhysicsFixtureSetFriction, ZQGetFloat, SetFriction)
ZQ_FIXTURE_SETTER(F_PhysicsFixtureSetCollisionGroup, ZQGetInt32, SetCollisionGroup)
ZQ_FIXTURE_SETTER(F_PhysicsFixtureSetSensor, ZQGetBool, SetSensor)
ZQ_FIXTURE_SETTER(F_PhysicsFixtureSetLinearDamping, ZQGetFloat, SetLinearDamping)
ZQ_FIXTURE_SETTER(F_PhysicsFixtureSetAngularDamping, ZQGetFloat, SetAngularDamping)
ZQ_FIXTURE_SETTER(F_PhysicsFixtureSetChainShape, ZQGetBool, SetChainShape)
#undef ZQ_FIXTURE_SETTER

BUILTIN(F_PhysicsFixtureSetCircleShape) {
    // Shapes need the world because their lengths are given in pixels and multiplied by the
    // world's scale. For example, scale 0.1 and a radius of 32 pixels give 3.2 world units.
    CPhysicsFixture* f = NeedFixture(args, 0);
    // The fixture is checked before the world, so when both are missing only the missing fixture
    // is reported.
    if (f == nullptr) return;
    if (CPhysicsWorld* world = NeedWorld()) f->SetCircleShape(ZQGetFloat(args, 1) * world->Scale());
}

BUILTIN(F_PhysicsFixtureSetBoxShape) {
    CPhysicsFixture* f = NeedFixture(args, 0);
    if (f == nullptr) return;
    // Both dimensions, arguments 1 and 2, are multiplied by the same scale.
    if (CPhysicsWorld* world = NeedWorld())
        f->SetBoxShape(ZQGetFloat(args, 1) * world->Scale(), ZQGetFloat(args, 2) * world->Scale());
}

BUILTIN(F_PhysicsFixtureSetEdgeShape) {
    CPhysicsFixture* f = NeedFixture(args, 0);
    if (f == nullptr) return;
    if (CPhysicsWorld* world = NeedWorld()) {
        // The scale is read once and applied to all four coordinates: the two end points x1, y1,
        // x2, y2 in pixels.
        const float s = world->Scale();
        f->SetEdgeShape(ZQGetFloat(args, 1) * s, ZQGetFloat(args, 2) * s, ZQGetFloat(args, 3) * s,
                        ZQGetFloat(args, 4) * s);
    }
}

BUILTIN(F_PhysicsFixtureSetPolygonShape) {
    // Needs no world, since no length is given. The points are supplied afterwards, one per
    // physics_fixture_add_point call.
    if (CPhysicsFixture* f = NeedFixture(args, 0)) f->SetPolygonShape();
}

BUILTIN(F_PhysicsFixtureAddPoint) {
    CPhysicsFixture* f = NeedFixture(args, 0);
    if (f == nullptr) return;
    CPhysicsWorld* world = NeedWorld();
    if (world == nullptr) return;
    // Each point is scaled like the other shapes. A false return from AddShapePoint is reported
    // with the rules the point must meet.
    if (!f->AddShapePoint(ZQGetFloat(args, 1) * world->Scale(), ZQGetFloat(args, 2) * world->Scale()))
        Report(
            "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
}

// Binds the fixture to every instance the target names; the result is the
// last fixture index, or -1.
void Bind(RValue& result, CInstance* self, CInstance* other, RValue* args, float offsetX, float offsetY) {
    // The result starts at -1 and stays there when the fixture or world is missing or no usable
    // instance is found.
    ZQSetResultReal(result, -1.0);
    CPhysicsFixture* fixture = NeedFixture(args, 0);
    if (fixture == nullptr) return;
    // RoomWorld is used rather than NeedWorld so that the report names binding.
    CPhysicsWorld* world = RoomWorld();
    if (world == nullptr) {
        Report(kBindNoWorld);
        return;
    }
    // The target in argument 1 is resolved by WithObjIterator against self and other. Each usable
    // instance gets its own body from CreateBody.
    for (WithObjIterator it(ZQGetInt32(args, 1), self, other, false); *it; it.Next()) {
        CInstance* instance = *it;
        if (!Usable(instance)) continue;
        // The result is overwritten on every instance, so after binding to three instances it
        // holds the value returned for the third. The offsets reach CreateBody unscaled.
        ZQSetResultReal(result, world->CreateBody(fixture, instance, offsetX, offsetY));
    }
}

BUILTIN(F_PhysicsFixtureBind) {
    // The plain bind uses no offset.
    Bind(result, self, other, args, 0.0f, 0.0f);
}

BUILTIN(F_PhysicsFixtureBindExt) {
    // Offsets come from arguments 2 and 3.
    Bind(result, self, other, args, ZQGetFloat(args, 2), ZQGetFloat(args, 3));
}

BUILTIN(F_PhysicsFixtureDelete) {
    // No lookup and no report: the id, converted to unsigned as in NeedFixture, goes straight to
    // DestroyFixture.
    CPhysicsFixtureFactory::DestroyFixture(static_cast<unsigned>(ZQGetInt32(args, 0)));
}

// ---------------------------------------------------------------------------
// [SECTION] Bodies

// The calling instance's body and the world, after the reports.
bool BodyAndWorld(CInstance* self, CPhysicsObject** object, CPhysicsWorld** world) {
    *object = NeedBody(self);
    // The body is checked first. When it is missing only that is reported, and *world is left
    // unwritten.
    if (*object == nullptr) return false;
    *world = NeedWorld();
    // True only when both pointers have been set.
    return *world != nullptr;
}

// Forces and impulses at a point of the world or of the body: the point in
// pixels.
#define ZQ_APPLY_AT(name, call)                                                                              \
    BUILTIN(name) {                                                                                          \
        CPhysicsObject* object;                                                                              \
        CPhysicsWorld* world;                                                                                \
        if (!BodyAndWorld(self, &object, &world)) return;                                                    \
        const float s = world->Scale();                                                                      \
        object->call(ZQGetFloat(args, 0) * s, ZQGetFloat(args, 1) * s, ZQGetFloat(args, 2),                  \
                     ZQGetFloat(args, 3));                                                                   \
    }
// Arguments 0 and 1 are the point and are multiplied by the scale. Arguments 2 and 3 are the force
// or impulse and are passed unscaled.
ZQ_APPLY_AT(F_PhysicsApplyForce, ApplyForce)
ZQ_APPLY_AT(F_PhysicsApplyImpulse, ApplyImpulse)
ZQ_APPLY_AT(F_PhysicsApplyLocalForce, ApplyLocalForce)
ZQ_APPLY_AT(F_PhysicsApplyLocalImpulse, ApplyLocalImpulse)
#undef ZQ_APPLY_AT

BUILTIN(F_PhysicsApplyAngularImpulse) {
    CPhysicsObject* object;
    CPhysicsWorld* world;
    // The impulse is not scaled, yet the world is still required through BodyAndWorld.
    if (BodyAndWorld(self, &object, &world)) object->ApplyAngularImpulse(ZQGetFloat(args, 0));
}

BUILTIN(F_PhysicsApplyTorque) {
    // Unlike the impulse, torque needs only the body: a missing world is neither checked nor
    // reported.
    if (CPhysicsObject* object = NeedBody(self)) object->ApplyTorque(ZQGetFloat(args, 0));
}

BUILTIN(F_PhysicsMassProperties) {
    CPhysicsObject* object;
    CPhysicsWorld* world;
    if (!BodyAndWorld(self, &object, &world)) return;
    // Only arguments 1 and 2 are converted from pixels. Arguments 0 and 3 are passed as given.
    object->SetMass(ZQGetFloat(args, 0), ZQGetFloat(args, 1) * world->Scale(),
                    ZQGetFloat(args, 2) * world->Scale(), ZQGetFloat(args, 3));
}

BUILTIN(F_PhysicsDrawDebug) {
    CPhysicsWorld* world = NeedWorld();
    // Only a missing world is reported here. A missing self or physics object returns silently,
    // and the body itself is not checked.
    if (world == nullptr || self == nullptr || self->m_pPhysicsObject == nullptr) return;
    // A zero scale is skipped to avoid dividing by it. Otherwise the inverse is passed: scale 0.1
    // gives 10, which turns world units back into pixels for drawing.
    if (world->Scale() != 0.0f) self->m_pPhysicsObject->DebugRender(1.0f / world->Scale());
}

BUILTIN(F_PhysicsTestOverlap) {
    // The result is 0 unless an overlap is found. This includes every failed check.
    ZQSetResultReal(result, 0.0);
    CPhysicsObject* object;
    CPhysicsWorld* world;
    if (!BodyAndWorld(self, &object, &world)) return;
    const float s = world->Scale();
    const float x = ZQGetFloat(args, 0) * s;
    const float y = ZQGetFloat(args, 1) * s;
    // The angle is given in degrees and converted to radians with kDegToRad.
    const float angle = ZQGetFloat(args, 2) * kDegToRad;
    int target = ZQGetInt32(args, 3);
    // -1 is replaced by the caller's own id before iterating. Any other value, including -2, is
    // handed to WithObjIterator as given.
    if (target == -1) target = self->i_id;
    // Stops at the first usable instance that overlaps and sets the result to 1. When the target
    // resolves to self, self is tested against itself.
    for (WithObjIterator it(target, self, other, false); *it; it.Next()) {
        CInstance* instance = *it;
        if (!Usable(instance)) continue;
        if (world->TestOverlap(self, instance, x, y, angle)) {
            ZQSetResultReal(result, 1.0);
            return;
        }
    }
}

BUILTIN(F_PhysicsRemoveFixture) {
    // The result starts at -1 and stays there when no usable instance with a physics object is
    // found.
    ZQSetResultReal(result, -1.0);
    // The world is only checked for existence. The removal itself goes through each instance's
    // physics object.
    if (RoomWorld() == nullptr) {
        Report(kBindNoWorld);
        return;
    }
    const int index = ZQGetInt32(args, 1);
    for (WithObjIterator it(ZQGetInt32(args, 0), self, other, false); *it; it.Next()) {
        CInstance* instance = *it;
        // Instances without a physics object are skipped silently, unlike NeedBody, which would
        // report them.
        if (!Usable(instance) || instance->m_pPhysicsObject == nullptr) continue;
        // Like Bind, the result reflects the last instance handled: 1 or 0 as its RemoveFixture
        // returned.
        ZQSetResultReal(result, instance->m_pPhysicsObject->RemoveFixture(index) ? 1.0 : 0.0);
    }
}

// Argument 0 selects a fixture on the calling instance's body. The result stays -1 when the caller
// has no body.
#define ZQ_FIXTURE_GET(name, call)                                                                           \
    BUILTIN(name) {                                                                                          \
        ZQSetResultReal(result, -1.0);                                                                       \
        if (CPhysicsObject* object = NeedBody(self))                                                         \
            ZQSetResultReal(result, object->call(ZQGetInt32(args, 0)));                                      \
    }
ZQ_FIXTURE_GET(F_PhysicsGetFriction, GetFriction)
ZQ_FIXTURE_GET(F_PhysicsGetDensity, GetDensity)
ZQ_FIXTURE_GET(F_PhysicsGetRestitution, GetRestitution)
#undef ZQ_FIXTURE_GET

#define ZQ_FIXTURE_SET(name, call)                                                                           \
    BUILTIN(name) {                                                                                          \
        ZQSetResultReal(result, 0.0);                                                                        \
        if (CPhysicsObject* object = NeedBody(self)) object->call(ZQGetInt32(args, 0), ZQGetFloat(args, 1)); \
    }
ZQ_FIXTURE_SET(F_PhysicsSetFriction, SetFriction)
ZQ_FIXTURE_SET(F_PhysicsSetDensity, SetDensity)
ZQ_FIXTURE_SET(F_PhysicsSetRestitution, SetRestitution)
#undef ZQ_FIXTURE_SET

// ---------------------------------------------------------------------------
// [SECTION] Joints

// An instance argument of a joint built-in: -1 self, -2 other, an object
// index its first instance, an instance id that instance.
CInstance* JointInstance(int target, CInstance* self, CInstance* other) {
    // Values below -2 give null, which JointPair reports as an instance it cannot find.
    if (target == -1) return self;
    if (target == -2) return other;
    if (target < 0) return nullptr;
    // The split is at 100000: for example 3 is read as an object index, while 100005 is looked up
    // as an instance id.
    if (target >= 100000) return CInstance::Find(target);
    // The iterator's current element right after construction is the object's first instance, or
    // null when it has none.
    WithObjIterator it(target, self, other, false);
    return *it;
}

// Resolves both instances and their bodies, reporting as the joint built-ins
// do; the result is -1 until a joint is made.
bool JointPair(const char* name, RValue& result, CInstance* self, CInstance* other, RValue* args,
               CPhysicsObject** a, CPhysicsObject** b, CPhysicsWorld** world) {
    // Set first so that every early return below, including the silent world mismatch at the end,
    // leaves -1.
    ZQSetResultReal(result, -1.0);
    CInstance* instances[2];
    // Argument 0 is resolved before argument 1. Only the first instance that cannot be found is
    // reported, and its target number is shown.
    for (int i = 0; i < 2; ++i) {
        const int target = ZQGetInt32(args, i);
        instances[i] = JointInstance(target, self, other);
        if (instances[i] == nullptr) {
            char text[256];
            std::snprintf(text, sizeof text, "Unable to find instance: %d", target);
            Report(text);
            return false;
        }
    }
    *a = instances[0]->m_pPhysicsObject;
    *b = instances[1]->m_pPhysicsObject;
    *world = RoomWorld();
    // When a physics object is missing, a missing world takes priority in the report. Only with a
    // world present is the named message given.
    if (*a == nullptr || *b == nullptr) {
        if (*world == nullptr) {
            Report(kNoWorld);
        } else {
            char text[256];
            std::snprintf(text, sizeof text,
                          "%s: An instance does not have an associated physics representation", name);
            Report(text);
        }
        return false;
    }
    // Both bodies exist but the room has no world, for example after a room change.
    if (*world == nullptr) {
        Report(kNoWorld);
        return false;
    }
    // Bodies of another room's world are not this world's to join.
    return (*a)->m_pWorld == *world && (*b)->m_pWorld == *world;
}

// Declares a, b and world in the calling built-in and returns from it when JointPair fails. It
// must therefore come first and be used once per built-in.
#define ZQ_JOINT_PAIR(name)                                                                                  \
    CPhysicsObject* a;                                                                                       \
    CPhysicsObject* b;                                                                                       \
    CPhysicsWorld* world;                                                                                    \
    if (!JointPair(name, result, self, other, args, &a, &b, &world)) return

// Short readers that keep the long argument lists of the joint and particle calls readable.
float F(const RValue* args, int i) {
    return ZQGetFloat(args, i);
}
bool B(const RValue* args, int i) {
    return ZQGetBool(args, i);
}

BUILTIN(F_PhysicsJointDistanceCreate) {
    ZQ_JOINT_PAIR("physics_joint_distance_create");
    // Arguments 2 to 5 and the flag in 6 are passed as read, with no conversion from pixels here.
    ZQSetResultReal(
        result, world->CreateDistanceJoint(a, b, F(args, 2), F(args, 3), F(args, 4), F(args, 5), B(args, 6)));
}

BUILTIN(F_PhysicsJointRopeCreate) {
    ZQ_JOINT_PAIR("physics_rope_distance_create");
    ZQSetResultReal(result, world->CreateRopeJoint(a, b, F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                                   F(args, 6), B(args, 7)));
}

BUILTIN(F_PhysicsJointRevoluteCreate) {
    ZQ_JOINT_PAIR("physics_joint_revolute_create");
    // Only arguments 4 and 5 are converted from degrees to radians. The rest are passed as read.
    ZQSetResultReal(result, world->CreateRevoluteJoint(a, b, F(args, 2), F(args, 3), F(args, 4) * kDegToRad,
                                                       F(args, 5) * kDegToRad, B(args, 6), F(args, 7),
                                                       F(args, 8), B(args, 9), B(args, 10)));
}

BUILTIN(F_PhysicsJointPrismaticCreate) {
    ZQ_JOINT_PAIR("physics_joint_prismatic_create");
    // No argument is converted here: neither pixels nor degrees.
    ZQSetResultReal(result, world->CreatePrismaticJoint(a, b, F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                                        F(args, 6), F(args, 7), B(args, 8), F(args, 9),
                                                        F(args, 10), B(args, 11), B(args, 12)));
}

BUILTIN(F_PhysicsJointPulleyCreate) {
    ZQ_JOINT_PAIR("physics_joint_pulley_create");
    ZQSetResultReal(result,
                    world->CreatePulleyJoint(a, b, F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                                             F(args, 7), F(args, 8), F(args, 9), F(args, 10), B(args, 11)));
}

BUILTIN(F_PhysicsJointWheelCreate) {
    ZQ_JOINT_PAIR("physics_joint_wheel_create");
    ZQSetResultReal(result,
                    world->CreateWheelJoint(a, b, F(args, 2), F(args, 3), F(args, 4), F(args, 5), B(args, 6),
                                            F(args, 7), F(args, 8), F(args, 9), F(args, 10), B(args, 11)));
}

BUILTIN(F_PhysicsJointGearCreate) {
    ZQ_JOINT_PAIR("physics_joint_gear_create");
    // The joints are looked up only after both bodies have been resolved. A missing joint is
    // reported and the result stays -1.
    CPhysicsJoint* joint1 = NeedJoint(args, 2);
    if (joint1 == nullptr) return;
    CPhysicsJoint* joint2 = NeedJoint(args, 3);
    if (joint2 == nullptr) return;
    // Argument 4 is passed as read.
    ZQSetResultReal(result, world->CreateGearJoint(a, b, joint1, joint2, F(args, 4)));
}

BUILTIN(F_PhysicsJointWeldCreate) {
    ZQ_JOINT_PAIR("physics_joint_weld_create");
    ZQSetResultReal(result, world->CreateWeldJoint(a, b, F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                                   F(args, 6), B(args, 7)));
}

BUILTIN(F_PhysicsJointFrictionCreate) {
    ZQ_JOINT_PAIR("physics_joint_friction_create");
    ZQSetResultReal(
        result, world->CreateFrictionJoint(a, b, F(args, 2), F(args, 3), F(args, 4), F(args, 5), B(args, 6)));
}
#undef ZQ_JOINT_PAIR

BUILTIN(F_PhysicsJointEnableMotor) {
    // The joint is found by id alone, so none of these joint calls need a world.
    if (CPhysicsJoint* joint = NeedJoint(args, 0)) joint->EnableMotor(ZQGetBool(args, 1));
}

BUILTIN(F_PhysicsJointGetValue) {
    if (CPhysicsJoint* joint = NeedJoint(args, 0))
        ZQSetResultReal(result, joint->GetValue(ZQGetInt32(args, 1)));
}

BUILTIN(F_PhysicsJointSetValue) {
    if (CPhysicsJoint* joint = NeedJoint(args, 0)) joint->SetValue(ZQGetInt32(args, 1), ZQGetFloat(args, 2));
}

BUILTIN(F_PhysicsJointDelete) {
    // The id is passed to DeleteJoint unchecked. Only the world is required.
    const int id = ZQGetInt32(args, 0);
    if (CPhysicsWorld* world = NeedWorld()) world->DeleteJoint(id);
}

// ---------------------------------------------------------------------------
// [SECTION] Particles

// Particle built-ins report a missing world under their own name.
#define ZQ_PARTICLE_WORLD(name)                                                                              \
    CPhysicsWorld* world = NeedWorldNamed(name);                                                             \
    if (world == nullptr) return

BUILTIN(F_PhysicsParticleCreate) {
    // Set before the world check so that a missing world leaves -1. The particle setters set no
    // result at all.
    ZQSetResultReal(result, -1.0);
    ZQ_PARTICLE_WORLD("physics_particle_create");
    // Arguments are passed as read, with no pixel or degree conversion.
    ZQSetResultReal(result,
                    world->CreateParticle(ZQGetUint32(args, 0), F(args, 1), F(args, 2), F(args, 3),
                                          F(args, 4), ZQGetUint32(args, 5), F(args, 6), ZQGetInt32(args, 7)));
}

BUILTIN(F_PhysicsParticleDelete) {
    ZQ_PARTICLE_WORLD("physics_particle_delete");
    world->DeleteParticle(ZQGetInt32(args, 0));
}

BUILTIN(F_PhysicsParticleDeleteRegionCircle) {
    ZQ_PARTICLE_WORLD("physics_particle_delete_region_circle");
    world->DeleteParticleCircleRegion(F(args, 0), F(args, 1), F(args, 2));
}

BUILTIN(F_PhysicsParticleDeleteRegionBox) {
    ZQ_PARTICLE_WORLD("physics_particle_delete_region_box");
    world->DeleteParticleBoxRegion(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

BUILTIN(F_PhysicsParticleDeleteRegionPoly) {
    ZQ_PARTICLE_WORLD("physics_particle_delete_region_poly");
    // The list index is read as 64 bits. A missing list is reported with the data-structure
    // message, not a physics one.
    const int64_t index = ZQGetInt64(args, 0);
    CDS_List* list = thelists.Get(index);
    if (list == nullptr) {
        Report(DS_NO_SUCH_STRUCTURE);
        return;
    }
    // Values are taken as x,y pairs, so an odd trailing value is ignored. A size of 7 gives 3
    // pairs, and a size of 1 gives 0 pairs and no call.
    const int pairs = list->Size() / 2;
    if (pairs == 0) return;
    // The polygon takes at most eight points.
    float points[2 * b2_maxPolygonVertices];
    // For example, a list of 20 values holds 10 pairs, but only the first 8 points are used.
    const int n = pairs < b2_maxPolygonVertices ? pairs : b2_maxPolygonVertices;
    // The values are read in order, alternating x and y, and converted to float. They are not
    // scaled here.
    for (int i = 0; i < 2 * n; ++i) points[i] = static_cast<float>(REAL_RValue(list->GetValue(i)));
    world->DeleteParticlePolyRegion(points, n);
}

BUILTIN(F_PhysicsParticleSetFlags) {
    ZQ_PARTICLE_WORLD("physics_particle_set_flags");
    world->SetParticleFlags(ZQGetInt32(args, 0), ZQGetUint32(args, 1));
}

BUILTIN(F_PhysicsParticleSetCategoryFlags) {
    ZQ_PARTICLE_WORLD("physics_particle_set_category_flags");
    world->SetParticleCategoryFlags(ZQGetInt32(args, 0), ZQGetUint32(args, 1));
}

BUILTIN(F_PhysicsParticleDraw) {
    ZQ_PARTICLE_WORLD("physics_particles_draw");
    // A missing sprite returns without a report, and nothing is drawn.
    CSprite* sprite = Sprite_Data(ZQGetInt32(args, 2));
    if (sprite == nullptr) return;
    world->DrawParticles(ZQGetUint32(args, 0), ZQGetInt32(args, 1), sprite, ZQGetInt32(args, 3));
}

BUILTIN(F_PhysicsParticleDrawExt) {
    // Reports under the same name as physics_particles_draw.
    ZQ_PARTICLE_WORLD("physics_particles_draw");
    CSprite* sprite = Sprite_Data(ZQGetInt32(args, 2));
    if (sprite == nullptr) return;
    // Only argument 6 is converted, from degrees to radians. Arguments 4 and 5 are passed
    // unscaled.
    world->DrawParticlesExt(ZQGetUint32(args, 0), ZQGetInt32(args, 1), sprite, ZQGetInt32(args, 3),
                            F(args, 4), F(args, 5), F(args, 6) * kDegToRad, ZQGetUint32(args, 7), F(args, 8));
}

BUILTIN(F_PhysicsParticleCount) {
    ZQSetResultReal(result, -1.0);
    ZQ_PARTICLE_WORLD("physics_particle_count");
    // The count comes from the world's particle system.
    ZQSetResultReal(result, world->Particles().Count());
}

// The buffer a get_data built-in names, or null after the report.
IBuffer* NeedBuffer(int index) {
    // Shared by the three data built-ins, which report a bad index with this one message.
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) Report("Illegal Buffer Index");
    return buffer;
}

BUILTIN(F_PhysicsParticleGetData) {
    ZQSetResultReal(result, -1.0);
    ZQ_PARTICLE_WORLD("physics_particle_data");
    // The result is not taken from GetParticleData, so it reads -1 on every path.
    if (IBuffer* buffer = NeedBuffer(ZQGetInt32(args, 0)))
        world->GetParticleData(buffer, ZQGetUint32(args, 1));
}

BUILTIN(F_PhysicsParticleGetDataParticle) {
    ZQSetResultReal(result, -1.0);
    ZQ_PARTICLE_WORLD("physics_particle_get_data_particle");
    // Here the particle is argument 0 and the buffer argument 1, unlike physics_particle_get_data.
    if (IBuffer* buffer = NeedBuffer(ZQGetInt32(args, 1)))
        world->GetParticleDataParticle(ZQGetInt32(args, 0), buffer, ZQGetUint32(args, 2));
}

BUILTIN(F_PhysicsParticleGroupBegin) {
    ZQ_PARTICLE_WORLD("physics_particle_group_begin");
    // All twelve arguments are passed as read, with no pixel conversion.
    world->BeginParticleGroup(ZQGetUint32(args, 0), ZQGetUint32(args, 1), F(args, 2), F(args, 3), F(args, 4),
                              F(args, 5), F(args, 6), F(args, 7), ZQGetUint32(args, 8), F(args, 9),
                              F(args, 10), ZQGetInt32(args, 11));
}

BUILTIN(F_PhysicsParticleGroupCircle) {
    ZQ_PARTICLE_WORLD("physics_particle_group_circle");
    // The radius is passed unscaled, unlike physics_fixture_set_circle_shape.
    world->ParticleGroupCircle(F(args, 0));
}

BUILTIN(F_PhysicsParticleGroupBox) {
    ZQ_PARTICLE_WORLD("physics_particle_group_box");
    // The box dimensions are passed unscaled.
    world->ParticleGroupBox(F(args, 0), F(args, 1));
}

BUILTIN(F_PhysicsParticleGroupPolygon) {
    ZQ_PARTICLE_WORLD("physics_particle_group_polygon");
    world->ParticleGroupPoly();
}

BUILTIN(F_PhysicsParticleGroupAddPoint) {
    ZQ_PARTICLE_WORLD("physics_particle_group_add_point");
    // The point is passed unscaled.
    world->ParticleGroupAddPoint(F(args, 0), F(args, 1));
}

BUILTIN(F_PhysicsParticleGroupEnd) {
    ZQSetResultReal(result, -1.0);
    ZQ_PARTICLE_WORLD("physics_particle_group_end");
    // The result is the value EndParticleGroup returns, or -1 when there is no world.
    ZQSetResultReal(result, world->EndParticleGroup());
}

BUILTIN(F_PhysicsParticleGroupJoin) {
    ZQ_PARTICLE_WORLD("physics_particle_group_join");
    world->JoinParticleGroups(ZQGetInt32(args, 0), ZQGetInt32(args, 1));
}

BUILTIN(F_PhysicsParticleGroupDelete) {
    ZQ_PARTICLE_WORLD("physics_particle_group_delete");
    world->DeleteParticleGroup(ZQGetInt32(args, 0));
}

BUILTIN(F_PhysicsParticleGroupCount) {
    ZQSetResultReal(result, -1.0);
    ZQ_PARTICLE_WORLD("physics_particle_group_count");
    ZQSetResultReal(result, world->GetParticleGroupCount(ZQGetInt32(args, 0)));
}

BUILTIN(F_PhysicsParticleGroupGetData) {
    ZQSetResultReal(result, -1.0);
    ZQ_PARTICLE_WORLD("physics_particle_group_get_data");
    if (IBuffer* buffer = NeedBuffer(ZQGetInt32(args, 1)))
        world->GetParticleDataGroup(ZQGetInt32(args, 0), buffer, ZQGetUint32(args, 2));
}

// Argument 0 is the group and the ParticleGroupValue enumerator selects the field. The result
// stays -1 when there is no world.
#define ZQ_GROUP_QUERY(name, text, which)                                                                    \
    BUILTIN(name) {                                                                                          \
        ZQSetResultReal(result, -1.0);                                                                       \
        ZQ_PARTICLE_WORLD(text);                                                                             \
        ZQSetResultReal(result,                                                                              \
                        world->GetParticleGroupValue(ZQGetInt32(args, 0), ParticleGroupValue::which));       \
    }
ZQ_GROUP_QUERY(F_PhysicsParticleGroupGetMass, "physics_particle_group_get_mass", Mass)
ZQ_GROUP_QUERY(F_PhysicsParticleGroupGetInertia, "physics_particle_group_get_inertia", Inertia)
ZQ_GROUP_QUERY(F_PhysicsParticleGroupGetCentreX, "physics_particle_group_get_centre_x", CentreX)
ZQ_GROUP_QUERY(F_PhysicsParticleGroupGetCentreY, "physics_particle_group_get_centre_y", CentreY)
ZQ_GROUP_QUERY(F_PhysicsParticleGroupGetVelX, "physics_particle_group_get_vel_x", VelocityX)
ZQ_GROUP_QUERY(F_PhysicsParticleGroupGetVelY, "physics_particle_group_get_vel_y", VelocityY)
ZQ_GROUP_QUERY(F_PhysicsParticleGroupGetAngVel, "physics_particle_group_get_ang_vel", Omega)
ZQ_GROUP_QUERY(F_PhysicsParticleGroupGetX, "physics_particle_group_get_x", X)
ZQ_GROUP_QUERY(F_PhysicsParticleGroupGetY, "physics_particle_group_get_y", Y)
ZQ_GROUP_QUERY(F_PhysicsParticleGroupGetAngle, "physics_particle_group_get_angle", Angle)
#undef ZQ_GROUP_QUERY

BUILTIN(F_PhysicsParticleSetGroupFlags) {
    ZQ_PARTICLE_WORLD("physics_particle_set_group_flags");
    world->SetParticleGroupFlags(ZQGetInt32(args, 0), ZQGetUint32(args, 1));
}

BUILTIN(F_PhysicsParticleGetGroupFlags) {
    ZQSetResultReal(result, -1.0);
    ZQ_PARTICLE_WORLD("physics_particle_get_group_flags");
    // The flags are returned as a real.
    ZQSetResultReal(result, world->GetParticleGroupFlags(ZQGetInt32(args, 0)));
}

BUILTIN(F_PhysicsParticleGetMaxCount) {
    ZQSetResultReal(result, -1.0);
    ZQ_PARTICLE_WORLD("physics_particle_max_count");
    ZQSetResultReal(result, world->Particles().MaxCount());
}

BUILTIN(F_PhysicsParticleGetRadius) {
    ZQSetResultReal(result, -1.0);
    ZQ_PARTICLE_WORLD("physics_particle_radius");
    // Divides by the scale to give pixels: a radius of 0.5 world units at scale 0.1 reads as 5. A
    // zero scale leaves -1.
    if (world->Scale() != 0.0f) ZQSetResultReal(result, world->Particles().Radius() / world->Scale());
}

BUILTIN(F_PhysicsParticleGetDensity) {
    ZQSetResultReal(result, -1.0);
    ZQ_PARTICLE_WORLD("physics_particle_density");
    ZQSetResultReal(result, world->Particles().Density());
}

BUILTIN(F_PhysicsParticleGetDamping) {
    ZQSetResultReal(result, -1.0);
    ZQ_PARTICLE_WORLD("physics_particle_damping");
    ZQSetResultReal(result, world->Particles().Damping());
}

BUILTIN(F_PhysicsParticleGetGravityScale) {
    ZQSetResultReal(result, -1.0);
    ZQ_PARTICLE_WORLD("physics_particle_gravity_scale");
    ZQSetResultReal(result, world->Particles().GravityScale());
}

BUILTIN(F_PhysicsParticleSetMaxCount) {
    ZQ_PARTICLE_WORLD("physics_particle_set_max_count");
    // Read as a signed integer and passed as read.
    world->Particles().SetMaxCount(ZQGetInt32(args, 0));
}

BUILTIN(F_PhysicsParticleSetRadius) {
    ZQ_PARTICLE_WORLD("physics_particle_set_radius");
    // The inverse of the radius getter: 5 pixels at scale 0.1 becomes 0.5. Multiplying needs no
    // zero guard.
    world->Particles().SetRadius(F(args, 0) * world->Scale());
}

BUILTIN(F_PhysicsParticleSetDensity) {
    ZQ_PARTICLE_WORLD("physics_particle_set_density");
    world->Particles().SetDensity(F(args, 0));
}

BUILTIN(F_PhysicsParticleSetDamping) {
    ZQ_PARTICLE_WORLD("physics_particle_set_damping");
    world->Particles().SetDamping(F(args, 0));
}

BUILTIN(F_PhysicsParticleSetGravityScale) {
    ZQ_PARTICLE_WORLD("physics_particle_set_gravity_scale");
    world->Particles().SetGravityScale(F(args, 0));
}
#undef ZQ_PARTICLE_WORLD

// ---------------------------------------------------------------------------
// [SECTION] Registration

const BuiltinRow kBuiltins[] = {
    {"physics_world_create", 1, F_PhysicsWorldCreate, true},
    {"physics_world_gravity", 2, F_PhysicsWorldGravity, true},
    {"physics_world_update_speed", 1, F_PhysicsWorldUpdateSpeed, true},
    {"physics_world_update_iterations", 1, F_PhysicsWorldUpdateIterations, true},
    {"physics_world_draw_debug", 1, F_PhysicsWorldDrawDebug, true},
    {"physics_pause_enable", 1, F_PhysicsPauseEnable, true},
    {"physics_fixture_create", 0, F_PhysicsFixtureCreate, true},
    {"physics_fixture_set_kinematic", 1, F_PhysicsFixtureSetKinematic, true},
    {"physics_fixture_set_awake", 2, F_PhysicsFixtureSetAwake, true},
    {"physics_fixture_set_density", 2, F_PhysicsFixtureSetDensity, true},
    {"physics_fixture_set_restitution", 2, F_PhysicsFixtureSetRestitution, true},
    {"physics_fixture_set_friction", 2, F_PhysicsFixtureSetFriction, true},
    {"physics_fixture_set_collision_group", 2, F_PhysicsFixtureSetCollisionGroup, true},
    {"physics_fixture_set_sensor", 2, F_PhysicsFixtureSetSensor, true},
    {"physics_fixture_set_linear_damping", 2, F_PhysicsFixtureSetLinearDamping, true},
    {"physics_fixture_set_angular_damping", 2, F_PhysicsFixtureSetAngularDamping, true},
    {"physics_fixture_set_circle_shape", 2, F_PhysicsFixtureSetCircleShape, true},
    {"physics_fixture_set_box_shape", 3, F_PhysicsFixtureSetBoxShape, true},
    {"physics_fixture_set_edge_shape", 5, F_PhysicsFixtureSetEdgeShape, true},
    {"physics_fixture_set_polygon_shape", 1, F_PhysicsFixtureSetPolygonShape, true},
    {"physics_fixture_set_chain_shape", 2, F_PhysicsFixtureSetChainShape, true},
    {"physics_fixture_add_point", 3, F_PhysicsFixtureAddPoint, true},
    {"physics_fixture_bind", 2, F_PhysicsFixtureBind, true},
    {"physics_fixture_bind_ext", 4, F_PhysicsFixtureBindExt, true},
    {"physics_fixture_delete", 1, F_PhysicsFixtureDelete, true},
    {"physics_apply_force", 4, F_PhysicsApplyForce, true},
    {"physics_apply_impulse", 4, F_PhysicsApplyImpulse, true},
    {"physics_apply_angular_impulse", 1, F_PhysicsApplyAngularImpulse, true},
    {"physics_apply_local_force", 4, F_PhysicsApplyLocalForce, true},
    {"physics_apply_local_impulse", 4, F_PhysicsApplyLocalImpulse, true},
    {"physics_apply_torque", 1, F_PhysicsApplyTorque, true},
    {"physics_mass_properties", 4, F_PhysicsMassProperties, true},
    {"physics_draw_debug", 0, F_PhysicsDrawDebug, true},
    {"physics_test_overlap", 4, F_PhysicsTestOverlap, true},
    {"physics_remove_fixture", 2, F_PhysicsRemoveFixture, true},
    {"physics_get_friction", 1, F_PhysicsGetFriction, true},
    {"physics_get_density", 1, F_PhysicsGetDensity, true},
    {"physics_get_restitution", 1, F_PhysicsGetRestitution, true},
    {"physics_set_friction", 2, F_PhysicsSetFriction, true},
    {"physics_set_density", 2, F_PhysicsSetDensity, true},
    {"physics_set_restitution", 2, F_PhysicsSetRestitution, true},
    {"physics_joint_distance_create", 7, F_PhysicsJointDistanceCreate, true},
    {"physics_joint_rope_create", 8, F_PhysicsJointRopeCreate, true},
    {"physics_joint_revolute_create", 11, F_PhysicsJointRevoluteCreate, true},
    {"physics_joint_prismatic_create", 13, F_PhysicsJointPrismaticCreate, true},
    {"physics_joint_pulley_create", 12, F_PhysicsJointPulleyCreate, true},
    {"physics_joint_wheel_create", 12, F_PhysicsJointWheelCreate, true},
    {"physics_joint_gear_create", 5, F_PhysicsJointGearCreate, true},
    {"physics_joint_weld_create", 8, F_PhysicsJointWeldCreate, true},
    {"physics_joint_friction_create", 7, F_PhysicsJointFrictionCreate},
    {"physics_joint_enable_motor", 2, F_PhysicsJointEnableMotor, true},
    {"physics_joint_get_value", 2, F_PhysicsJointGetValue, true},
    {"physics_joint_set_value", 3, F_PhysicsJointSetValue, true},
    {"physics_joint_delete", 1, F_PhysicsJointDelete, true},
    {"physics_particle_create", 8, F_PhysicsParticleCreate, true},
    {"physics_particle_delete", 1, F_PhysicsParticleDelete, true},
    {"physics_particle_delete_region_circle", 3, F_PhysicsParticleDeleteRegionCircle},
    {"physics_particle_delete_region_box", 4, F_PhysicsParticleDeleteRegionBox},
    {"physics_particle_delete_region_poly", 1, F_PhysicsParticleDeleteRegionPoly},
    {"physics_particle_set_flags", 2, F_PhysicsParticleSetFlags},
    {"physics_particle_set_category_flags", 2, F_PhysicsParticleSetCategoryFlags},
    {"physics_particle_draw", 4, F_PhysicsParticleDraw, true},
    {"physics_particle_draw_ext", 9, F_PhysicsParticleDrawExt, true},
    {"physics_particle_count", 0, F_PhysicsParticleCount, true},
    {"physics_particle_get_data", 2, F_PhysicsParticleGetData, true},
    {"physics_particle_get_data_particle", 3, F_PhysicsParticleGetDataParticle, true},
    {"physics_particle_group_begin", 12, F_PhysicsParticleGroupBegin, true},
    {"physics_particle_group_circle", 2, F_PhysicsParticleGroupCircle, true},
    {"physics_particle_group_box", 3, F_PhysicsParticleGroupBox, true},
    {"physics_particle_group_polygon", 1, F_PhysicsParticleGroupPolygon, true},
    {"physics_particle_group_add_point", 3, F_PhysicsParticleGroupAddPoint, true},
    {"physics_particle_group_end", 0, F_PhysicsParticleGroupEnd, true},
    {"physics_particle_group_join", 2, F_PhysicsParticleGroupJoin, true},
    {"physics_particle_group_delete", 1, F_PhysicsParticleGroupDelete, true},
    {"physics_particle_group_count", 1, F_PhysicsParticleGroupCount, true},
    {"physics_particle_group_get_data", 3, F_PhysicsParticleGroupGetData, true},
    {"physics_particle_group_get_mass", 1, F_PhysicsParticleGroupGetMass},
    {"physics_particle_group_get_inertia", 1, F_PhysicsParticleGroupGetInertia},
    {"physics_particle_group_get_centre_x", 1, F_PhysicsParticleGroupGetCentreX},
    {"physics_particle_group_get_centre_y", 1, F_PhysicsParticleGroupGetCentreY},
    {"physics_particle_group_get_vel_x", 1, F_PhysicsParticleGroupGetVelX},
    {"physics_particle_group_get_vel_y", 1, F_PhysicsParticleGroupGetVelY},
    {"physics_particle_group_get_ang_vel", 1, F_PhysicsParticleGroupGetAngVel},
    {"physics_particle_group_get_x", 1, F_PhysicsParticleGroupGetX},
    {"physics_particle_group_get_y", 1, F_PhysicsParticleGroupGetY},
    {"physics_particle_group_get_angle", 1, F_PhysicsParticleGroupGetAngle},
    {"physics_particle_set_group_flags", 2, F_PhysicsParticleSetGroupFlags},
    {"physics_particle_get_group_flags", 1, F_PhysicsParticleGetGroupFlags},
    {"physics_particle_get_max_count", 0, F_PhysicsParticleGetMaxCount},
    {"physics_particle_get_radius", 0, F_PhysicsParticleGetRadius},
    {"physics_particle_get_density", 0, F_PhysicsParticleGetDensity},
    {"physics_particle_get_damping", 0, F_PhysicsParticleGetDamping},
    {"physics_particle_get_gravity_scale", 0, F_PhysicsParticleGetGravityScale},
    {"physics_particle_set_max_count", 1, F_PhysicsParticleSetMaxCount},
    {"physics_particle_set_radius", 1, F_PhysicsParticleSetRadius},
    {"physics_particle_set_density", 1, F_PhysicsParticleSetDensity},
    {"physics_particle_set_damping", 1, F_PhysicsParticleSetDamping},
    {"physics_particle_set_gravity_scale", 1, F_PhysicsParticleSetGravityScale},
};
// Compilation fails when a row is added or removed without changing this count.
static_assert(sizeof kBuiltins / sizeof kBuiltins[0] == 98, "the physics built-ins number 98");

} // namespace

// Registers every row of kBuiltins in its table order. These built-ins are not callable until this
// has run.
void InitPhysicsFunctions() {
    Function_AddRows(kBuiltins);
}
