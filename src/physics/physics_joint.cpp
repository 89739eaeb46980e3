// Joints: the global table, creation of the nine kinds in a world (pixels in,
// metres to the library), and the numbered values.
#include "physics/physics_joint.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "room/room.h"

// Joints are indexed by id minus 1; an entry whose pointer is null has been destroyed or
// forgotten.
CPhysicsJointFactory::Table CPhysicsJointFactory::ms_Joints;
// Rope flags and spring settings for the few joints that have them, kept sorted by id.
std::vector<CPhysicsJointFactory::SJointExtra> CPhysicsJointFactory::ms_Extras;
// Counts the joints destroyed or forgotten since the last reset.
size_t CPhysicsJointFactory::ms_Gone = 0;
// The last id handed out; ids start at 1 and are not reused until Reset.
int CPhysicsJointFactory::ms_LastJointID = 0;

namespace {

// Degree and radian factors as floats, for the angles scripts give and receive.
constexpr float kDegToRad = 0.01745329238474369f;
constexpr float kRadToDeg = 57.2957763671875f;
// The script's kind number of a rope (the library has none).
constexpr int kRopeKind = 10;

// NaN and both infinities fail.
bool Finite(float v) {
    return std::isfinite(v);
}
template <typename... T>
bool AllFinite(T... values) {
    // A fold over every argument: AllFinite(1.0f, 2.0f, NAN) is false, and the && stops at the
    // first failure.
    return (Finite(values) && ...);
}

// The inverse time step of a world's update speed; none without one.
float InverseStep(const CPhysicsWorld* world) {
    // Returns one over the world's update speed, so 60 gives about 0.0167; a missing world or a
    // speed of zero or less gives 0, which makes the library's reaction force and torque come out
    // as 0.
    if (world == nullptr || world->UpdateSpeed() <= 0) return 0.0f;
    return 1.0f / static_cast<float>(world->UpdateSpeed());
}

float WorldScale(const CPhysicsWorld* world) {
    // Falls back to 1 so that the pixel conversions dividing by it never divide by zero.
    return world != nullptr && world->Scale() != 0.0f ? world->Scale() : 1.0f;
}

b2Body* BodyOf(CPhysicsObject* object) {
    return object != nullptr ? object->m_pBody : nullptr;
}

void WakeBoth(b2Joint* joint) {
    // A sleeping body is not simulated, so both ends are woken when a motor changes.
    joint->GetBodyA()->SetAwake(true);
    joint->GetBodyB()->SetAwake(true);
}

} // namespace

// ---------------------------------------------------------------------------
// The table

// A table entry is one pointer; what few joints keep besides sits apart.
static_assert(sizeof(CPhysicsJoint) == sizeof(b2Joint*));

// The hot path of making many joints: the library's joint, its id, and one
// pointer in the table.
CPhysicsJoint* CPhysicsJointFactory::CreateJoint(CPhysicsWorld* world, const b2JointDef& def) {
    // The library joint is made first; if it comes back null, no id is used up and nothing enters
    // the table.
    b2Joint* joint = world->World()->CreateJoint(&def);
    if (joint == nullptr) return nullptr;
    // Pre-increment, so the first joint gets id 1.
    const int id = ++ms_LastJointID;
    // The id stored in the joint's user data is how FindJoint(b2Joint*) maps a library joint back
    // to its table entry.
    joint->GetUserData().pointer = static_cast<uintptr_t>(id);
    // The slot is id minus 1, so FindJoint(id) reads ms_Joints[id - 1].
    return ms_Joints.Add(static_cast<size_t>(id) - 1, joint);
}

// Blocks are appended until the one that is needed exists, each holding kBlock wrappers, so
// wrappers already handed out keep their address as the table grows.
CPhysicsJoint* CPhysicsJointFactory::Table::AddToBlocks(size_t i, b2Joint* joint) {
    // Indexes past the first kFirst go into blocks of kBlock each: index kFirst + kBlock + 3 lands
    // in block 1 at slot 3.
    const size_t block = (i - kFirst) / kBlock;
    while (m_blocks.size() <= block) m_blocks.emplace_back(new CPhysicsJoint[kBlock]);
    CPhysicsJoint& wrapper = m_blocks[block][(i - kFirst) % kBlock];
    wrapper.m_pJoint = joint;
    return &wrapper;
}

void CPhysicsJointFactory::Table::Clear(size_t n) {
    // Only the first n inline entries, up to kFirst, are cleared; every block is dropped.
    for (size_t i = 0; i < n && i < kFirst; ++i) m_first[i].m_pJoint = nullptr;
    m_blocks.clear();
}

// A binary search on the id finds the entry, or the sorted place where one would go.
CPhysicsJointFactory::SJointExtra* CPhysicsJointFactory::Extra(int id, bool make) {
    // Ids grow, so the extras made at creation arrive in order.
    auto at = std::lower_bound(ms_Extras.begin(), ms_Extras.end(), id,
                               [](const SJointExtra& e, int key) { return e.id < key; });
    if (at != ms_Extras.end() && at->id == id) return &*at;
    if (!make) return nullptr;
    // A new entry is inserted at its sorted place with rope false and both spring values 0; an
    // insert can move the vector, so pointers returned earlier must not be kept across it.
    return &*ms_Extras.insert(at, SJointExtra{id, false, 0.0f, 0.0f});
}

bool CPhysicsJointFactory::DestroyJoint(CPhysicsWorld* world, unsigned id) {
    // An id that is unknown, zero or already destroyed returns false without touching the library.
    CPhysicsJoint* wrapper = FindJoint(id);
    if (wrapper == nullptr) return false;
    b2Joint* joint = wrapper->m_pJoint;
    // The library world is taken from body A, not from the world argument.
    b2World* library = joint->GetBodyA()->GetWorld();
    // A gear joint keeps the joints it couples: it goes before them.
    if (joint->GetType() == e_revoluteJoint || joint->GetType() == e_prismaticJoint) {
        // Destroying a gear changes the joint list, so the scan starts again from the head until a
        // full pass finds no gear on this joint.
        for (bool again = true; again;) {
            again = false;
            for (b2Joint* j = library->GetJointList(); j != nullptr; j = j->GetNext()) {
                if (j->GetType() != e_gearJoint) continue;
                auto* gear = static_cast<b2GearJoint*>(j);
                if (gear->GetJoint1() != joint && gear->GetJoint2() != joint) continue;
                CPhysicsJoint* gearWrapper = FindJoint(j);
                if (gearWrapper != nullptr) {
                    // Gears from the table go through DestroyJoint so that their entries are
                    // cleared too; a gear is neither revolute nor prismatic, so this recursion
                    // goes only one level deep.
                    DestroyJoint(world, static_cast<unsigned>(gearWrapper->Id()));
                } else {
                    // A gear made outside the table is destroyed directly.
                    library->DestroyJoint(j);
                }
                again = true;
                break;
            }
        }
    }
    // The entry is emptied before the library joint goes, so FindJoint no longer returns it.
    wrapper->m_pJoint = nullptr;
    ++ms_Gone;
    library->DestroyJoint(joint);
    return true;
}

CPhysicsJoint* CPhysicsJointFactory::FindJoint(unsigned id) {
    // Id 0 and ids beyond the last one handed out are never in the table.
    if (id == 0 || id > static_cast<unsigned>(ms_LastJointID)) return nullptr;
    CPhysicsJoint& wrapper = ms_Joints[id - 1];
    return wrapper.m_pJoint != nullptr ? &wrapper : nullptr;
}

CPhysicsJoint* CPhysicsJointFactory::FindJoint(b2Joint* joint) {
    if (joint == nullptr) return nullptr;
    const uintptr_t id = joint->GetUserData().pointer;
    if (id == 0 || id > static_cast<uintptr_t>(ms_LastJointID)) return nullptr;
    CPhysicsJoint& wrapper = ms_Joints[id - 1];
    // The pointer comparison rejects a library joint whose user data names a slot that is now
    // empty or holds another joint.
    return wrapper.m_pJoint == joint ? &wrapper : nullptr;
}

void CPhysicsJointFactory::DestroyBodyJoints(CPhysicsWorld* world, b2Body* body) {
    // Each destruction removes the joint's edge from the body's list, so the loop ends once the
    // body has no joints left.
    while (b2JointEdge* edge = body->GetJointList()) {
        CPhysicsJoint* wrapper = FindJoint(edge->joint);
        if (wrapper != nullptr) {
            DestroyJoint(world, static_cast<unsigned>(wrapper->Id()));
        } else {
            world->World()->DestroyJoint(edge->joint);
        }
    }
}

// Through the world's own joints, not the table: the table holds every
// joint the run ever made, and a room change must not walk them all.
void CPhysicsJointFactory::ForgetWorld(CPhysicsWorld* world) {
    if (world == nullptr || world->World() == nullptr) return;
    // Only the table side is undone: the user data is zeroed and the entry emptied, but the
    // library joints are not destroyed here.
    for (b2Joint* joint = world->World()->GetJointList(); joint != nullptr; joint = joint->GetNext()) {
        CPhysicsJoint* wrapper = FindJoint(joint);
        if (wrapper == nullptr) continue;
        joint->GetUserData().pointer = 0;
        wrapper->m_pJoint = nullptr;
        ++ms_Gone;
    }
}

void CPhysicsJointFactory::Reset() {
    // Entries are cleared up to the last id before the id restarts at 1, because Clear needs the
    // old count.
    ms_Joints.Clear(static_cast<size_t>(ms_LastJointID));
    ms_Extras.clear();
    ms_Gone = 0;
    ms_LastJointID = 0;
}

// ---------------------------------------------------------------------------
// Values

namespace {

int Kind(const CPhysicsJoint& joint) {
    // A rope reports kind 10 even though the library holds it as a distance joint, so code that
    // switches on Kind treats ropes separately from distance joints.
    return joint.IsRope() ? kRopeKind : static_cast<int>(joint.m_pJoint->GetType());
}

} // namespace

bool CPhysicsJoint::IsRope() const {
    // A joint with no extra is not a rope.
    const CPhysicsJointFactory::SJointExtra* extra = CPhysicsJointFactory::Extra(Id(), false);
    return extra != nullptr && extra->rope;
}

float CPhysicsJoint::Frequency() const {
    const CPhysicsJointFactory::SJointExtra* extra = CPhysicsJointFactory::Extra(Id(), false);
    // Frequency and damping ratio read as 0 for a joint with no extra.
    return extra != nullptr ? extra->frequency : 0.0f;
}

float CPhysicsJoint::DampingRatio() const {
    const CPhysicsJointFactory::SJointExtra* extra = CPhysicsJointFactory::Extra(Id(), false);
    return extra != nullptr ? extra->dampingRatio : 0.0f;
}

void CPhysicsJoint::SetSpring(float frequency, float dampingRatio) {
    // Makes the extra on first use, so any joint can get one.
    CPhysicsJointFactory::SJointExtra* extra = CPhysicsJointFactory::Extra(Id(), true);
    extra->frequency = frequency;
    extra->dampingRatio = dampingRatio;
}

bool CPhysicsJoint::In(const CPhysicsWorld* world) const {
    // A joint is in a world when its body A belongs to that world's library world; a null world
    // contains nothing.
    return world != nullptr && m_pJoint->GetBodyA()->GetWorld() == world->World();
}

// Maps body A's library world back to its wrapper.
CPhysicsWorld* CPhysicsJoint::World() const {
    return CPhysicsWorld::Of(m_pJoint->GetBodyA()->GetWorld());
}

void CPhysicsJoint::EnableMotor(bool enable) {
    // Only wheel, prismatic and revolute joints have motors; other kinds ignore the call without
    // waking anything.
    switch (m_pJoint->GetType()) {
        case e_wheelJoint:
            WakeBoth(m_pJoint);
            static_cast<b2WheelJoint*>(m_pJoint)->EnableMotor(enable);
            break;
        case e_prismaticJoint:
            WakeBoth(m_pJoint);
            static_cast<b2PrismaticJoint*>(m_pJoint)->EnableMotor(enable);
            break;
        case e_revoluteJoint:
            WakeBoth(m_pJoint);
            static_cast<b2RevoluteJoint*>(m_pJoint)->EnableMotor(enable);
            break;
        default: break;
    }
}

void CPhysicsJoint::ApplySpring() {
    const float kept = Frequency();
    const float keptRatio = DampingRatio();
    // A frequency that is not finite or not above 0 counts as 0, meaning no spring; a non-finite
    // ratio counts as 0.
    const float frequency = Finite(kept) && kept > 0.0f ? kept : 0.0f;
    const float ratio = Finite(keptRatio) ? keptRatio : 0.0f;
    float stiffness = 0.0f;
    float damping = 0.0f;
    b2Body* a = m_pJoint->GetBodyA();
    b2Body* b = m_pJoint->GetBodyB();
    // Kind reports ropes as 10, so a rope never reaches the distance case and is left untouched.
    switch (Kind(*this)) {
        case e_distanceJoint: {
            auto* joint = static_cast<b2DistanceJoint*>(m_pJoint);
            // The library turns frequency and ratio into stiffness and damping from the two
            // bodies' masses; with no spring, both stay 0.
            if (frequency > 0.0f) b2LinearStiffness(stiffness, damping, frequency, ratio, a, b);
            joint->SetStiffness(stiffness);
            joint->SetDamping(damping);
            joint->SetMinLength(0.0f);
            // With a spring, the joint may stretch anywhere from 0 to FLT_MAX, and only the spring
            // pulls it back to its length.
            if (frequency > 0.0f) {
                joint->SetMaxLength(FLT_MAX);
            } else {
                // Stiffness 0 would leave the joint slack: hold it at its length.
                joint->SetMaxLength(joint->GetLength());
                joint->SetMinLength(joint->GetLength());
            }
            break;
        }
        case e_wheelJoint:
            if (frequency > 0.0f) b2LinearStiffness(stiffness, damping, frequency, ratio, a, b);
            static_cast<b2WheelJoint*>(m_pJoint)->SetStiffness(stiffness);
            static_cast<b2WheelJoint*>(m_pJoint)->SetDamping(damping);
            break;
        case e_weldJoint:
            // A weld spring is angular, so its stiffness comes from b2AngularStiffness.
            if (frequency > 0.0f) b2AngularStiffness(stiffness, damping, frequency, ratio, a, b);
            static_cast<b2WeldJoint*>(m_pJoint)->SetStiffness(stiffness);
            static_cast<b2WeldJoint*>(m_pJoint)->SetDamping(damping);
            break;
        default: break;
    }
}

float CPhysicsJoint::GetValue(int code) const {
    // The kind is read once; any code that does not match the joint's kind returns 0.
    const int kind = Kind(*this);
    CPhysicsWorld* world = World();
    const float scale = WorldScale(world);
    b2Joint* j = m_pJoint;
    // Reaction values use the running room's world for the time step, while the motor torque and
    // force below use the joint's own world.
    CPhysicsWorld* roomWorld = Run_Room != nullptr ? Run_Room->m_physicsWorld : nullptr;
    switch (code) {
        // Anchors are world metres divided by the scale, which gives pixels.
        case kJointAnchor1X: return j->GetAnchorA().x / scale;
        case kJointAnchor1Y: return j->GetAnchorA().y / scale;
        case kJointAnchor2X: return j->GetAnchorB().x / scale;
        case kJointAnchor2Y: return j->GetAnchorB().y / scale;
        case kJointReactionForceX: return j->GetReactionForce(InverseStep(roomWorld)).x;
        case kJointReactionForceY: return j->GetReactionForce(InverseStep(roomWorld)).y;
        case kJointReactionTorque: return j->GetReactionTorque(InverseStep(roomWorld));
        case kJointMotorSpeed:
            if (kind == e_wheelJoint) return static_cast<b2WheelJoint*>(j)->GetMotorSpeed();
            if (kind == e_prismaticJoint) return static_cast<b2PrismaticJoint*>(j)->GetMotorSpeed();
            if (kind == e_revoluteJoint) return static_cast<b2RevoluteJoint*>(j)->GetMotorSpeed();
            return 0.0f;
        case kJointAngle:
            // Angles are returned in radians as the library gives them; only the limit values
            // below are turned into degrees.
            if (kind == e_weldJoint) return static_cast<b2WeldJoint*>(j)->GetReferenceAngle();
            if (kind == e_revoluteJoint) return static_cast<b2RevoluteJoint*>(j)->GetJointAngle();
            return 0.0f;
        case kJointMotorTorque:
            if (kind == e_wheelJoint)
                return static_cast<b2WheelJoint*>(j)->GetMotorTorque(InverseStep(world));
            if (kind == e_revoluteJoint)
                return static_cast<b2RevoluteJoint*>(j)->GetMotorTorque(InverseStep(world));
            return 0.0f;
        case kJointMaxMotorTorque:
            if (kind == e_wheelJoint) return static_cast<b2WheelJoint*>(j)->GetMaxMotorTorque();
            if (kind == e_revoluteJoint) return static_cast<b2RevoluteJoint*>(j)->GetMaxMotorTorque();
            return 0.0f;
        case kJointTranslation:
            // Translations and lengths are converted to pixels; speeds, forces and torques are
            // passed through unchanged.
            if (kind == e_wheelJoint) return static_cast<b2WheelJoint*>(j)->GetJointTranslation() / scale;
            if (kind == e_prismaticJoint)
                return static_cast<b2PrismaticJoint*>(j)->GetJointTranslation() / scale;
            return 0.0f;
        case kJointSpeed:
            if (kind == e_wheelJoint) return static_cast<b2WheelJoint*>(j)->GetJointLinearSpeed();
            if (kind == e_prismaticJoint) return static_cast<b2PrismaticJoint*>(j)->GetJointSpeed();
            return 0.0f;
        case kJointMotorForce:
            if (kind == e_prismaticJoint)
                return static_cast<b2PrismaticJoint*>(j)->GetMotorForce(InverseStep(world));
            return 0.0f;
        case kJointMaxMotorForce:
            if (kind == e_prismaticJoint) return static_cast<b2PrismaticJoint*>(j)->GetMaxMotorForce();
            return 0.0f;
        case kJointLength1:
            if (kind == e_distanceJoint) return static_cast<b2DistanceJoint*>(j)->GetLength() / scale;
            if (kind == e_pulleyJoint) return static_cast<b2PulleyJoint*>(j)->GetCurrentLengthA() / scale;
            return 0.0f;
        case kJointLength2:
            if (kind == e_pulleyJoint) return static_cast<b2PulleyJoint*>(j)->GetCurrentLengthB() / scale;
            return 0.0f;
        case kJointDampingRatio:
            // The three spring kinds return the kept spring values, not the library's stiffness.
            return kind == e_distanceJoint || kind == e_wheelJoint || kind == e_weldJoint ? DampingRatio()
                                                                                          : 0.0f;
        case kJointFrequency:
            return kind == e_distanceJoint || kind == e_wheelJoint || kind == e_weldJoint ? Frequency()
                                                                                          : 0.0f;
        case kJointLowerAngleLimit:
            if (kind == e_revoluteJoint) return static_cast<b2RevoluteJoint*>(j)->GetLowerLimit() * kRadToDeg;
            return 0.0f;
        case kJointUpperAngleLimit:
            if (kind == e_revoluteJoint) return static_cast<b2RevoluteJoint*>(j)->GetUpperLimit() * kRadToDeg;
            return 0.0f;
        case kJointAngleLimit:
            if (kind == e_revoluteJoint)
                return static_cast<b2RevoluteJoint*>(j)->IsLimitEnabled() ? 1.0f : 0.0f;
            return 0.0f;
        case kJointMaxLength:
            // Only a rope has a maximum length here; a plain distance joint returns 0.
            if (kind == kRopeKind) return static_cast<b2DistanceJoint*>(j)->GetMaxLength() / scale;
            return 0.0f;
        case kJointMaxTorque:
            if (kind == e_frictionJoint) return static_cast<b2FrictionJoint*>(j)->GetMaxTorque();
            return 0.0f;
        case kJointMaxForce:
            if (kind == e_frictionJoint) return static_cast<b2FrictionJoint*>(j)->GetMaxForce();
            return 0.0f;
        default: return 0.0f;
    }
}

// Values the library would assert on (not finite, negative maxima, a lower
// limit above the upper) are kept out of it.
void CPhysicsJoint::SetValue(int code, float value) {
    // Non-finite values are dropped before anything changes.
    if (!Finite(value)) return;
    const int kind = Kind(*this);
    CPhysicsWorld* world = World();
    const float scale = WorldScale(world);
    b2Joint* j = m_pJoint;
    switch (code) {
        case kJointMotorSpeed:
            // Both bodies are woken only when the joint has a motor.
            if (kind != e_wheelJoint && kind != e_prismaticJoint && kind != e_revoluteJoint) return;
            WakeBoth(j);
            if (kind == e_wheelJoint) static_cast<b2WheelJoint*>(j)->SetMotorSpeed(value);
            if (kind == e_prismaticJoint) static_cast<b2PrismaticJoint*>(j)->SetMotorSpeed(value);
            if (kind == e_revoluteJoint) static_cast<b2RevoluteJoint*>(j)->SetMotorSpeed(value);
            return;
        case kJointMaxMotorTorque:
            if (kind == e_wheelJoint) static_cast<b2WheelJoint*>(j)->SetMaxMotorTorque(value);
            if (kind == e_revoluteJoint) static_cast<b2RevoluteJoint*>(j)->SetMaxMotorTorque(value);
            return;
        case kJointMaxMotorForce:
            if (kind == e_prismaticJoint) static_cast<b2PrismaticJoint*>(j)->SetMaxMotorForce(value);
            return;
        case kJointLength1:
            // Pixels, like the length the joint was made with.
            if (kind == e_distanceJoint) {
                // 50 pixels at scale 0.1 gives 5 metres; ApplySpring then resets the minimum and
                // maximum, so a rigid joint holds the new length.
                static_cast<b2DistanceJoint*>(j)->SetLength(value * scale);
                ApplySpring();
            }
            return;
        case kJointDampingRatio:
            if (kind != e_distanceJoint && kind != e_wheelJoint && kind != e_weldJoint) return;
            // The kept frequency stays and only the ratio changes; the spring is then worked out
            // again.
            SetSpring(Frequency(), value);
            ApplySpring();
            return;
        case kJointFrequency:
            if (kind != e_distanceJoint && kind != e_wheelJoint && kind != e_weldJoint) return;
            SetSpring(value, DampingRatio());
            ApplySpring();
            return;
        case kJointLowerAngleLimit:
            if (kind == e_revoluteJoint) {
                auto* r = static_cast<b2RevoluteJoint*>(j);
                // The lower limit is clamped to the upper one: 90 degrees against an upper limit
                // of 0.5 radians gives a lower limit of 0.5.
                r->SetLimits(b2Min(value * kDegToRad, r->GetUpperLimit()), r->GetUpperLimit());
            }
            return;
        case kJointUpperAngleLimit:
            if (kind == e_revoluteJoint) {
                auto* r = static_cast<b2RevoluteJoint*>(j);
                // Likewise, the upper limit never drops below the lower one.
                r->SetLimits(r->GetLowerLimit(), b2Max(value * kDegToRad, r->GetLowerLimit()));
            }
            return;
        case kJointAngleLimit:
            if (kind == e_revoluteJoint) static_cast<b2RevoluteJoint*>(j)->EnableLimit(value > 0.5f);
            return;
        case kJointMaxLength:
            if (kind == kRopeKind) {
                auto* d = static_cast<b2DistanceJoint*>(j);
                // The rest length follows the new maximum, so the rope's length always equals its
                // maximum.
                d->SetMaxLength(value * scale);
                d->SetLength(d->GetMaxLength());
            }
            return;
        case kJointMaxTorque:
            // Negative maxima are ignored.
            if (kind == e_frictionJoint && value >= 0.0f)
                static_cast<b2FrictionJoint*>(j)->SetMaxTorque(value);
            return;
        case kJointMaxForce:
            if (kind == e_frictionJoint && value >= 0.0f)
                static_cast<b2FrictionJoint*>(j)->SetMaxForce(value);
            return;
        default: return;
    }
}

// ---------------------------------------------------------------------------
// Creation in a world. Each returns the new joint's id, or -1 when the two
// bodies are missing or the same, or a value is one the library cannot take.

namespace {

// Fails on a missing body or on a joint from a body to itself; on success, both bodies are woken
// so the new joint acts at once.
bool Pair(CPhysicsObject* a, CPhysicsObject* b) {
    b2Body* ba = BodyOf(a);
    b2Body* bb = BodyOf(b);
    if (ba == nullptr || bb == nullptr || ba == bb) return false;
    ba->SetAwake(true);
    bb->SetAwake(true);
    return true;
}

// Returns -1 when the library made no joint.
int Made(CPhysicsJoint* joint) {
    return joint != nullptr ? joint->Id() : -1;
}

} // namespace

int CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2,
                                       float y2, bool collide) {
    // Pair runs last, so the bodies are woken only once every value is finite.
    if (!AllFinite(x1, y1, x2, y2) || !Pair(a, b)) return -1;
    b2DistanceJointDef def;
    // Initialize sets the length to the distance between the world anchors: (0,0) and (30,40)
    // pixels at scale 0.1 give 5 metres.
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x1 * m_scale, y1 * m_scale),
                   b2Vec2(x2 * m_scale, y2 * m_scale));
    def.collideConnected = collide;
    def.stiffness = 0.0f;
    def.damping = 0.0f;
    // Minimum and maximum both equal the length, so with stiffness 0 the joint stays rigid.
    def.minLength = def.length;
    def.maxLength = def.length;
    return Made(CPhysicsJointFactory::CreateJoint(this, def));
}

int CPhysicsWorld::CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2,
                                   float y2, float maxLength, bool collide) {
    if (!AllFinite(x1, y1, x2, y2, maxLength) || !Pair(a, b)) return -1;
    b2DistanceJointDef def;
    def.bodyA = a->m_pBody;
    def.bodyB = b->m_pBody;
    // The anchors are world pixels, turned into metres and then into each body's local frame with
    // b2MulT.
    def.localAnchorA = b2MulT(a->m_pBody->GetTransform(), b2Vec2(x1 * m_scale, y1 * m_scale));
    def.localAnchorB = b2MulT(b->m_pBody->GetTransform(), b2Vec2(x2 * m_scale, y2 * m_scale));
    def.collideConnected = collide;
    def.minLength = 0.0f;
    // The maximum is at least b2_linearSlop, so a length of 0 or less still gives a usable rope.
    def.maxLength = b2Max(maxLength * m_scale, b2_linearSlop);
    def.length = def.maxLength;
    def.stiffness = 0.0f;
    def.damping = 0.0f;
    CPhysicsJoint* joint = CPhysicsJointFactory::CreateJoint(this, def);
    // The extra marks the joint as a rope, which is what makes Kind return 10.
    if (joint != nullptr) CPhysicsJointFactory::Extra(joint->Id(), true)->rope = true;
    return Made(joint);
}

int CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                       float lowerAngle, float upperAngle, bool enableLimit,
                                       float maxMotorTorque, float motorSpeed, bool enableMotor,
                                       bool collide) {
    if (!AllFinite(x, y, lowerAngle, upperAngle, maxMotorTorque, motorSpeed) || !Pair(a, b)) return -1;
    b2RevoluteJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x * m_scale, y * m_scale));
    // Limits given in either order are sorted: 1 and -1 give lower -1 and upper 1.
    def.lowerAngle = b2Min(lowerAngle, upperAngle);
    def.upperAngle = b2Max(lowerAngle, upperAngle);
    def.enableLimit = enableLimit;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.enableMotor = enableMotor;
    def.collideConnected = collide;
    return Made(CPhysicsJointFactory::CreateJoint(this, def));
}

int CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                        float axisY, float lowerTranslation, float upperTranslation,
                                        bool enableLimit, float maxMotorForce, float motorSpeed,
                                        bool enableMotor, bool collide) {
    if (!AllFinite(x, y, axisX, axisY, lowerTranslation, upperTranslation, maxMotorForce, motorSpeed))
        return -1;
    // The library normalises the axis: a zero axis has no direction.
    if (b2Vec2(axisX, axisY).LengthSquared() <= b2_epsilon * b2_epsilon || !Pair(a, b)) return -1;
    b2PrismaticJointDef def;
    // Only the anchor is scaled; the axis is a direction and is used as given.
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x * m_scale, y * m_scale), b2Vec2(axisX, axisY));
    // Translation limits are sorted like the revolute angles and turned from pixels into metres.
    def.lowerTranslation = b2Min(lowerTranslation, upperTranslation) * m_scale;
    def.upperTranslation = b2Max(lowerTranslation, upperTranslation) * m_scale;
    def.enableLimit = enableLimit;
    def.maxMotorForce = maxMotorForce;
    def.motorSpeed = motorSpeed;
    def.enableMotor = enableMotor;
    def.collideConnected = collide;
    return Made(CPhysicsJointFactory::CreateJoint(this, def));
}

// The body anchors are pixels relative to each body, like every other
// position a script gives: they are scaled too.
int CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float groundX1, float groundY1,
                                     float groundX2, float groundY2, float localX1, float localY1,
                                     float localX2, float localY2, float ratio, bool collide) {
    if (!AllFinite(groundX1, groundY1, groundX2, groundY2, localX1, localY1, localX2, localY2, ratio))
        return -1;
    // The ratio must exceed b2_epsilon; the test is written as a negation so that NaN fails too.
    if (!(ratio > b2_epsilon) || !Pair(a, b)) return -1;
    const b2Vec2 groundA(groundX1 * m_scale, groundY1 * m_scale);
    const b2Vec2 groundB(groundX2 * m_scale, groundY2 * m_scale);
    // The body anchors are turned into world metres through each body's transform before
    // Initialize, which measures each side's length from its ground anchor.
    const b2Vec2 anchorA = b2Mul(a->m_pBody->GetTransform(), b2Vec2(localX1 * m_scale, localY1 * m_scale));
    const b2Vec2 anchorB = b2Mul(b->m_pBody->GetTransform(), b2Vec2(localX2 * m_scale, localY2 * m_scale));
    b2PulleyJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, groundA, groundB, anchorA, anchorB, ratio);
    def.collideConnected = collide;
    return Made(CPhysicsJointFactory::CreateJoint(this, def));
}

int CPhysicsWorld::CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                    float axisY, bool enableMotor, float maxMotorTorque, float motorSpeed,
                                    float frequency, float dampingRatio, bool collide) {
    if (!AllFinite(x, y, axisX, axisY, maxMotorTorque, motorSpeed, frequency, dampingRatio)) return -1;
    // A zero axis is refused here, as it is for the prismatic joint.
    if (b2Vec2(axisX, axisY).LengthSquared() <= b2_epsilon * b2_epsilon || !Pair(a, b)) return -1;
    b2WheelJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x * m_scale, y * m_scale), b2Vec2(axisX, axisY));
    def.enableMotor = enableMotor;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.collideConnected = collide;
    CPhysicsJoint* joint = CPhysicsJointFactory::CreateJoint(this, def);
    if (joint == nullptr) return -1;
    // The spring values are kept first, then SetValue passes the frequency back through SetSpring
    // and ApplySpring, which turns both values into the joint's stiffness and damping.
    joint->SetSpring(frequency, dampingRatio);
    joint->SetValue(kJointFrequency, frequency);
    return joint->Id();
}

// The reference angle arrives in degrees, as every other angle a script gives.
int CPhysicsWorld::CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                   float referenceAngle, float frequency, float dampingRatio, bool collide) {
    if (!AllFinite(x, y, referenceAngle, frequency, dampingRatio) || !Pair(a, b)) return -1;
    b2WeldJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x * m_scale, y * m_scale));
    // Degrees become radians for the library.
    def.referenceAngle = referenceAngle * kDegToRad;
    def.collideConnected = collide;
    CPhysicsJoint* joint = CPhysicsJointFactory::CreateJoint(this, def);
    if (joint == nullptr) return -1;
    joint->SetSpring(frequency, dampingRatio);
    // As with the wheel joint, the spring is applied through SetValue once the joint exists.
    joint->SetValue(kJointFrequency, frequency);
    return joint->Id();
}

int CPhysicsWorld::CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce,
                                       float maxTorque, bool collide) {
    // Negative maxima are refused outright here, whereas SetValue later only ignores them.
    if (!AllFinite(x, y, maxForce, maxTorque) || maxForce < 0.0f || maxTorque < 0.0f || !Pair(a, b))
        return -1;
    b2FrictionJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x * m_scale, y * m_scale));
    def.maxForce = maxForce;
    def.maxTorque = maxTorque;
    def.collideConnected = collide;
    return Made(CPhysicsJointFactory::CreateJoint(this, def));
}

int CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* joint1,
                                   CPhysicsJoint* joint2, float ratio) {
    // Both joints must exist and the ratio must be finite.
    if (joint1 == nullptr || joint2 == nullptr || !Finite(ratio)) return -1;
    auto geared = [](const CPhysicsJoint* j) {
        return !j->IsRope() &&
               (j->m_pJoint->GetType() == e_revoluteJoint || j->m_pJoint->GetType() == e_prismaticJoint);
    };
    // Only revolute and prismatic joints that are not ropes can be geared.
    if (!geared(joint1) || !geared(joint2)) return -1;
    // Both joints must live in this world, and the gear couples their second
    // bodies.
    if (!joint1->In(this) || !joint2->In(this) || !Pair(a, b)) return -1;
    b2GearJointDef def;
    def.bodyA = a->m_pBody;
    def.bodyB = b->m_pBody;
    def.joint1 = joint1->m_pJoint;
    def.joint2 = joint2->m_pJoint;
    def.ratio = ratio;
    // The geared bodies never collide with each other.
    def.collideConnected = false;
    return Made(CPhysicsJointFactory::CreateJoint(this, def));
}

void CPhysicsWorld::DeleteJoint(int id) {
    // Ids of 0 or less are never handed out.
    if (id <= 0) return;
    CPhysicsJoint* joint = CPhysicsJointFactory::FindJoint(static_cast<unsigned>(id));
    // A joint from another world is left alone, so one world cannot delete another world's joints.
    if (joint == nullptr || !joint->In(this)) return;
    CPhysicsJointFactory::DestroyJoint(this, static_cast<unsigned>(id));
}
