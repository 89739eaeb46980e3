// Where the physics world meets instances and rooms: an instance's body made
// from its object's physics settings, freed with the instance, a room's world
// made, copied and deleted, and the phy_* built-in variables on the bodies.
// Lower layers reach all of it through their hooks
// (model/instances/physics_hooks.h, world/lifecycle/physics_variable_hooks.h).
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/base/error.h"
#include "core/base/game_image.h"
#include "core/os/timing_source.h"
#include "core/settings/header_globals.h"
#include "core/values/rvalue.h"
#include "model/assets/sprite.h"
#include "model/instances/instance.h"
#include "model/instances/physics_hooks.h"
#include "model/objects/object_type.h"
#include "physics/physics_joint.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "world/lifecycle/physics_variable_hooks.h"

namespace {

// Degrees per radian, used to turn the library's angles and angular velocities into degrees for
// scripts.
constexpr float kRadToDeg = 57.295776f;

// A null room gives no world, so callers need not check the room first.
CPhysicsWorld* RoomWorld(CRoom* room) {
    return room != nullptr ? room->m_physicsWorld : nullptr;
}

std::string ObjectName(const CInstance* instance) {
    // The name of the instance's object, made printable for messages.
    return GameData_Printable(Object_Name(instance->i_objindex));
}

// The text with the object's name in place of its "%s".
void Report(const std::string& format, const std::string& name, bool abort) {
    // Only the first "%s" is replaced, and the text is cut to 1023 characters before it is shown;
    // abort is passed on unchanged.
    std::string text = format;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name);
    if (text.size() > 1023) text.resize(1023);
    Error_Show_Action(text.c_str(), abort);
}

// ---------------------------------------------------------------------------
// Bodies from object settings

// The object's shape: a polygon (kinds 1 and 2) point by point, mirrored
// scales reversing the order so it stays clockwise; a circle (kind 0) from
// its centre and a point on its rim. A damaged shape ends in its report and
// leaves the instance without a body.
bool ShapeFromObject(CPhysicsFixture& fixture, const CObjectVT& type, CInstance* instance, float k,
                     float* offsetX, float* offsetY) {
    // The vertices are n x,y pairs in one flat array; k is the world's scale, so points leave this
    // function in metres.
    const int n = type.m_physicsShapeVerticesCount;
    const float* points = type.m_pPhysicsShapeVertices;
    const float xs = instance->i_imagescalex, ys = instance->i_imagescaley;
    *offsetX = *offsetY = 0.0f;
    if (type.m_physicsShape == 1 || type.m_physicsShape == 2) {
        fixture.SetPolygonShape();
        for (int i = 0; i < n && points != nullptr; ++i) {
            // A negative product of the two scales means exactly one axis is mirrored, which
            // reverses the winding, so points are taken from the end: for n = 4 with scales -1 and
            // 1 the order is 3, 2, 1, 0. A zero scale counts as not mirrored.
            const int at = xs * ys >= 0.0f ? i : n - 1 - i;
            // A point the fixture accepts moves on to the next one; the first refused point ends
            // the shape either way.
            if (fixture.AddShapePoint(points[2 * at] * k * xs, points[2 * at + 1] * k * ys)) continue;
            // A concave outline has had its report from the point test.
            if (fixture.m_points.size() <= static_cast<size_t>(b2_maxPolygonVertices) &&
                !fixture.CheckPolygonIntegrity())
                return false;
            // Reached when the polygon already has more points than b2_maxPolygonVertices or when
            // it passes its integrity check; this message asks for an abort, and the instance gets
            // no body.
            Error_Show_Action("The fixture must be a polygon shape, convex, ordered clockwise and have no "
                              "more than 8 points",
                              true);
            return false;
        }
        // Every point was accepted, so the polygon is complete.
        return true;
    }
    if (type.m_physicsShape == 0) {
        // A circle needs at least two pairs: the first pair is read as its centre and points[2] as
        // its radius.
        if (n < 2 || points == nullptr) {
            Report("Corrupt shape data for %s\n", ObjectName(instance), false);
            return false;
        }
        float scale = xs;
        // Scales that differ by 0.0001 or more cannot give a circle, so a warning is shown and the
        // shape is built at scale 1 instead; equal scales of 2 double both the radius and the
        // offset.
        if (std::fabs(xs - ys) >= 0.0001f) {
            Report("Image scale for physics object using circle collision should not vary across axes: %s\n",
                   ObjectName(instance), false);
            scale = 1.0f;
        }
        // A radius the fixture refuses is reported as corrupt data and leaves the instance without
        // a body.
        if (!fixture.SetCircleShape(points[2] * k * scale)) {
            Report("Corrupt shape data for %s\n", ObjectName(instance), false);
            return false;
        }
        *offsetX = -points[0] * scale;
        *offsetY = -points[1] * scale;
        return true;
    }
    return true; // no shape: the bind reports it
}

void CreateBody(CInstance* instance, CRoom* room) {
    // Without a room argument, the running room's world is used.
    if (room == nullptr) room = Run_Room;
    CPhysicsWorld* world = RoomWorld(room);
    const CObjectVT* type = instance->m_pObject;
    // An instance gets no body, and no report, when its object has no physics settings or the room
    // has no world.
    if (world == nullptr || type == nullptr || !type->m_physicsObject) return;
    // A missing sprite also leaves the instance without a body.
    if (!Sprite_Exists(instance->i_spriteindex)) return;
    CPhysicsFixture fixture(0);
    float offsetX = 0.0f, offsetY = 0.0f;
    // The world's scale turns the object's pixel shape into metres; on failure the report has
    // already been shown.
    if (!ShapeFromObject(fixture, *type, instance, world->Scale(), &offsetX, &offsetY)) return;
    fixture.SetLinearDamping(type->m_physicsLinearDamping);
    fixture.SetAngularDamping(type->m_physicsAngularDamping);
    fixture.SetSensor(type->m_physicsSensor);
    // Only the low 16 bits of the group survive, and they are read as signed, so 0xFFFF becomes -1
    // and 70000 becomes 4464.
    fixture.SetCollisionGroup(static_cast<int16_t>(type->m_physicsGroup & 0xFFFF));
    fixture.SetDensity(type->m_physicsDensity);
    fixture.SetRestitution(type->m_physicsRestitution);
    fixture.SetFriction(type->m_physicsFriction);
    fixture.SetAwake(type->m_physicsAwake);
    // Kinematic is only ever switched on here; a non-kinematic object keeps the fixture's default.
    if (type->m_physicsKinematic) fixture.SetKinematic(true);
    // The centre offset in pixels from ShapeFromObject goes along with the fixture; it stays zero
    // for polygons.
    world->CreateBody(&fixture, instance, offsetX, offsetY);
}

void DestroyBody(CInstance* instance) {
    CPhysicsObject* object = instance->m_pPhysicsObject;
    // The instance stops pointing at the object before the object is deleted; for an instance with
    // no object this deletes null, which does nothing.
    instance->m_pPhysicsObject = nullptr;
    delete object;
}

CPhysicsWorld* CreateWorld(float scale, int updateSpeed, float gravityX, float gravityY) {
    // The new world belongs to the caller, which frees it through the deleteWorld hook.
    auto* world = new CPhysicsWorld(scale, updateSpeed);
    world->SetGravity(gravityX, gravityY);
    return world;
}

// ---------------------------------------------------------------------------
// The phy_* variables

bool Put(RValue* out, double d) {
    // The old value is released before it is overwritten, so any slot can be reused.
    FREE_RValue(out);
    *out = RValue_Real(d);
    return true;
}

// Failure leaves undefined in the output and returns false to the caller.
bool Fail(RValue* out) {
    FREE_RValue(out);
    *out = RValue_Undefined();
    return false;
}

float VF(RValue* in) {
    // Doubles beyond the float range become signed infinities rather than going through an
    // out-of-range conversion, so 1e40 gives +inf; NaN fails both tests and is converted as it is.
    const double d = REAL_RValue(in);
    if (d > FLT_MAX) return INFINITY;
    if (d < -FLT_MAX) return -INFINITY;
    return static_cast<float>(d);
}

float StepRate() {
    // The steps per second that speed values are divided by: the game timer's rate when g_isNimbar
    // is set, otherwise the running room's speed, or 0 with no room, which the speed getters treat
    // as failure.
    return g_isNimbar ? static_cast<float>(g_GameTimer.GetFPS())
                      : static_cast<float>(Run_Room != nullptr ? Run_Room->m_speed : 0);
}

bool NeedsWorld(PhyVar which) {
    // These are the values that are scaled by the world's metres per pixel; all the others read
    // the body alone.
    switch (which) {
        case PhyVar::PositionX:
        case PhyVar::PositionY:
        case PhyVar::LinearVelocityX:
        case PhyVar::LinearVelocityY:
        case PhyVar::SpeedX:
        case PhyVar::SpeedY:
        case PhyVar::Speed:
        case PhyVar::ComX:
        case PhyVar::ComY:
        case PhyVar::PositionXPrevious:
        case PhyVar::PositionYPrevious: return true;
        default: return false;
    }
}

bool GetContact(PhyVar which, CInstance* self, int index, RValue* out) {
    // Contact values come from the running room's world, not from the instance's body.
    const CPhysicsWorld* world = RoomWorld(Run_Room);
    if (world == nullptr) return Fail(out);
    // The point count needs no index; the other contact values read contact number index.
    if (which == PhyVar::CollisionPoints) return Put(out, world->GetCurrentContactPointCount(self));
    float x = 0.0f, y = 0.0f;
    const bool found = which == PhyVar::CollisionX || which == PhyVar::CollisionY
                           ? world->GetCurrentContactPosition(self, index, x, y)
                           : world->GetCurrentContactNormal(self, index, x, y);
    if (!found) return Fail(out);
    // The X codes take x from the position or normal pair, and the rest take y.
    return Put(out, which == PhyVar::CollisionX || which == PhyVar::ColNormalX ? x : y);
}

bool GetVariable(PhyVar which, CInstance* self, int index, RValue* out) {
    // Every contact code sits at or after CollisionPoints in the enum, so one comparison routes
    // all of them.
    if (which >= PhyVar::CollisionPoints) return GetContact(which, self, index, out);
    const CPhysicsObject* object = self->m_pPhysicsObject;
    if (object == nullptr || object->m_pBody == nullptr) return Fail(out);
    const CPhysicsWorld* world = RoomWorld(Run_Room);
    if (NeedsWorld(which) && world == nullptr) return Fail(out);
    const b2Body* body = object->m_pBody;
    // The fallback of 1 is only seen by values that do not use the scale, because NeedsWorld has
    // already rejected the rest.
    const float scale = world != nullptr ? world->Scale() : 1.0f;
    const float rate = StepRate();
    switch (which) {
        case PhyVar::Rotation: return Put(out, body->GetAngle() * kRadToDeg);
        case PhyVar::PositionX: return Put(out, body->GetPosition().x / scale);
        case PhyVar::PositionY: return Put(out, body->GetPosition().y / scale);
        case PhyVar::AngularVelocity: return Put(out, body->GetAngularVelocity() * kRadToDeg);
        case PhyVar::LinearVelocityX: return Put(out, body->GetLinearVelocity().x / scale);
        case PhyVar::LinearVelocityY: return Put(out, body->GetLinearVelocity().y / scale);
        case PhyVar::SpeedX:
            // Velocity in metres per second divided by the scale gives pixels per second, and
            // divided again by the step rate gives pixels per step: 3 m/s at scale 0.1 and 30
            // steps gives 1 pixel per step.
            return rate != 0.0f ? Put(out, body->GetLinearVelocity().x / scale / rate) : Fail(out);
        case PhyVar::SpeedY:
            return rate != 0.0f ? Put(out, body->GetLinearVelocity().y / scale / rate) : Fail(out);
        case PhyVar::Speed: {
            if (rate == 0.0f) return Fail(out);
            const float sx = body->GetLinearVelocity().x / scale / rate;
            const float sy = body->GetLinearVelocity().y / scale / rate;
            // The length of the per-step vector, so a velocity of (3, 4) m/s at scale 0.1 and rate
            // 10 gives 5.
            return Put(out, std::sqrt(sx * sx + sy * sy));
        }
        case PhyVar::AngularDamping: return Put(out, body->GetAngularDamping());
        case PhyVar::LinearDamping: return Put(out, body->GetLinearDamping());
        case PhyVar::Bullet: return Put(out, body->IsBullet() ? 1.0 : 0.0);
        case PhyVar::FixedRotation: return Put(out, body->IsFixedRotation() ? 1.0 : 0.0);
        case PhyVar::Active: return Put(out, body->IsEnabled() ? 1.0 : 0.0);
        case PhyVar::Mass: return Put(out, body->GetMass());
        case PhyVar::Inertia: return Put(out, body->GetInertia());
        case PhyVar::ComX: return Put(out, body->GetWorldCenter().x / scale);
        case PhyVar::ComY: return Put(out, body->GetWorldCenter().y / scale);
        case PhyVar::Dynamic: return Put(out, body->GetType() == b2_dynamicBody ? 1.0 : 0.0);
        case PhyVar::Kinematic: return Put(out, body->GetType() == b2_kinematicBody ? 1.0 : 0.0);
        // Inverted: the value is 1 while the body sleeps.
        case PhyVar::Sleeping: return Put(out, body->IsAwake() ? 0.0 : 1.0);
        // The object keeps its previous position in metres, and it is scaled like the current
        // position.
        case PhyVar::PositionXPrevious: return Put(out, object->m_previousX / scale);
        case PhyVar::PositionYPrevious: return Put(out, object->m_previousY / scale);
        default: return Fail(out);
    }
}

// The world is checked before the body where the setter needs the world.
bool SetVariable(PhyVar which, CInstance* self, int, RValue* in) {
    CPhysicsWorld* world = RoomWorld(Run_Room);
    // The world is checked before the body, so a room without physics gets this message rather
    // than the object one.
    if (NeedsWorld(which) && world == nullptr) {
        ZQError("Can not set any physics properties as physics has not been in this room.");
        return false;
    }
    CPhysicsObject* object = self->m_pPhysicsObject;
    if (object == nullptr || object->m_pBody == nullptr) {
        ZQError("Can not set the physics property for object \"%s\", as physics have not been enabled for "
                "this object.",
                ObjectName(self).c_str());
        return false;
    }
    b2Body* body = object->m_pBody;
    // Every setter takes the value as a float through VF, so huge numbers arrive as infinities.
    const float v = VF(in);
    const float scale = world != nullptr ? world->Scale() : 1.0f;
    // The current position and velocity are read first so that a setter for one axis keeps the
    // other axis as it is.
    const b2Vec2 p = body->GetPosition();
    const b2Vec2 vel = body->GetLinearVelocity();
    switch (which) {
        case PhyVar::Rotation: object->SetRotation(v); break;
        case PhyVar::PositionX: object->SetPosition(v * scale, p.y); break;
        case PhyVar::PositionY: object->SetPosition(p.x, v * scale); break;
        case PhyVar::AngularVelocity: object->SetAngularVelocity(v); break;
        case PhyVar::LinearVelocityX: object->SetLinearVelocity(v * scale, vel.y); break;
        case PhyVar::LinearVelocityY: object->SetLinearVelocity(vel.x, v * scale); break;
        // Pixels per step times the scale and the step rate gives metres per second, the inverse
        // of the getter.
        case PhyVar::SpeedX: object->SetLinearVelocity(v * scale * StepRate(), vel.y); break;
        case PhyVar::SpeedY: object->SetLinearVelocity(vel.x, v * scale * StepRate()); break;
        case PhyVar::AngularDamping:
            // Non-finite damping is ignored.
            if (std::isfinite(v)) body->SetAngularDamping(v);
            break;
        case PhyVar::LinearDamping:
            if (std::isfinite(v)) body->SetLinearDamping(v);
            break;
        // Values above 0.5 switch the flag on; 0.5 and below switch it off.
        case PhyVar::Bullet: body->SetBullet(v > 0.5f); break;
        case PhyVar::FixedRotation: body->SetFixedRotation(v > 0.5f); break;
        case PhyVar::Active: body->SetEnabled(v > 0.5f); break;
        // Read-only values such as mass fall through to here and report failure.
        default: return false;
    }
    return true;
}

} // namespace

void Physics_InstallHooks() {
    PhysicsHooks hooks;
    hooks.createBody = CreateBody;
    hooks.destroyBody = DestroyBody;
    hooks.createWorld = CreateWorld;
    // A copied world is built from the other one by the copy constructor; each hook set is copied
    // into its global whole.
    hooks.copyWorld = [](CPhysicsWorld* other) { return new CPhysicsWorld(other); };
    hooks.deleteWorld = [](CPhysicsWorld* world) { delete world; };
    g_physicsHooks = hooks;
    PhysicsVariableHooks variables;
    variables.get = GetVariable;
    variables.set = SetVariable;
    g_physicsVariableHooks = variables;
}

void Physics_Reset() {
    // Clears the fixture and joint tables, so joint ids start again from 1, and resets the debug
    // mode.
    CPhysicsFixtureFactory::Reset();
    CPhysicsJointFactory::Reset();
    Physics_ResetDebugMode();
}
