// The physics world: creation and copy, the game step (fixed sub-steps of
// 1/update speed, the last one partial, forces cleared once after them, the
// pose transfer, then the collision events), paths under physics, gravity,
// and destruction.
//
// What must stay true: every body of the library world that carries an
// instance is that instance's m_pPhysicsObject's body, and the world that
// frees itself frees those objects too, whether or not its room is running;
// nothing outside may point into a freed world.
#include "physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/settings/run_settings.h"
#include "model/instances/instance.h"
#include "model/objects/event.h"
#include "physics/physics_debug_render.h"
#include "physics/physics_joint.h"
#include "physics/physics_object.h"
#include "room/room.h"
#include "world/step/event_passes.h"

namespace {

CInstance* BodyInstance(b2Body* body) {
    return reinterpret_cast<CInstance*>(body->GetUserData().pointer);
}

} // namespace

bool CPhysicsWorld::ms_debugMode = false;
char CPhysicsWorld::ms_debugTraceMsg[512] = {};

// ---------------------------------------------------------------------------
// Fixture data

SFixtureData* Physics_FixtureData(b2Fixture* fixture) {
    return fixture != nullptr ? reinterpret_cast<SFixtureData*>(fixture->GetUserData().pointer) : nullptr;
}

void Physics_DestroyFixture(b2Body* body, b2Fixture* fixture) {
    while (fixture != nullptr) {
        SFixtureData* data = Physics_FixtureData(fixture);
        b2Fixture* twin = data != nullptr ? data->twin : nullptr;
        body->DestroyFixture(fixture);
        delete data;
        fixture = twin;
    }
}

namespace {

// Frees the data of every fixture of the body (before the body goes).
void FreeFixtureData(b2Body* body) {
    for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        delete Physics_FixtureData(f);
        f->GetUserData().pointer = 0;
    }
}

} // namespace

bool CRunnerContactFilter::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) {
    const int16_t groupA = fixtureA->GetFilterData().groupIndex;
    const int16_t groupB = fixtureB->GetFilterData().groupIndex;
    if (groupA == groupB && groupA != 0) return groupA > 0;
    const SFixtureData* a = Physics_FixtureData(fixtureA);
    const SFixtureData* b = Physics_FixtureData(fixtureB);
    if (a == nullptr || b == nullptr) return false;
    return (a->mask & b->category) != 0 && (b->mask & a->category) != 0;
}

// ---------------------------------------------------------------------------
// Creation and destruction

namespace {

// Every live world, so that what holds only a library joint finds the world
// it belongs to; a run has a world or two. Never freed: a room may go after
// the program's statics.
std::vector<CPhysicsWorld*>& LiveWorlds() {
    static auto* worlds = new std::vector<CPhysicsWorld*>;
    return *worlds;
}

} // namespace

CPhysicsWorld* CPhysicsWorld::Of(const b2World* world) {
    if (world == nullptr) return nullptr;
    for (CPhysicsWorld* live : LiveWorlds())
        if (live->m_pWorld == world) return live;
    return nullptr;
}

CPhysicsWorld::CPhysicsWorld(float scale, int updateSpeed)
    : m_pWorld(new b2World(b2Vec2(0.0f, 10.0f))), m_updateSpeed(updateSpeed), m_iterations(10),
      m_scale(scale) {
    LiveWorlds().push_back(this);
    Init();
}

CPhysicsWorld::CPhysicsWorld(CPhysicsWorld* other)
    : m_pWorld(new b2World(other->m_pWorld->GetGravity())), m_updateSpeed(other->m_updateSpeed),
      m_iterations(other->m_iterations), m_scale(other->m_scale) {
    LiveWorlds().push_back(this);
    Init();
}

// Forces stay on the bodies through all sub-steps of a game step and are
// cleared once after them, so the library must not clear them per step.
void CPhysicsWorld::Init() {
    m_paused = false;
    m_pCurrentContact = nullptr;
    delete m_pListener;
    m_pListener = new CRunnerContactListener(this);
    m_pWorld->SetContactListener(m_pListener);
    m_pWorld->SetContactFilter(&m_filter);
    m_pWorld->SetAutoClearForces(false);
    if (m_pDebugRender == nullptr) m_pDebugRender = std::make_unique<CPhysicsDebugRender>(this);
    m_pDebugRender->SetFlags(0);
    m_pWorld->SetDebugDraw(m_pDebugRender.get());
    m_particles.SetGroupDestroyedCallback(&CPhysicsWorld::ClearGroupSlot, this);
    for (SCollisionCategory& slot : m_categories) slot = SCollisionCategory{};
    if (g_PhysicsDebugMode) SetDebugMode();
}

// The instances' objects go with the world, whichever room is running; then
// the joints, the library world, and the records.
CPhysicsWorld::~CPhysicsWorld() {
    std::vector<CPhysicsWorld*>& live = LiveWorlds();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (m_pWorld != nullptr) {
        m_pWorld->SetContactListener(nullptr);
        delete m_pListener;
        m_pListener = nullptr;
        // The joints' wrappers go with the world, whichever room is running.
        CPhysicsJointFactory::ForgetWorld(this);
        DestroyBodies();
        DestroyJoints();
        for (b2Body* b = m_pWorld->GetBodyList(); b != nullptr; b = b->GetNext()) FreeFixtureData(b);
        delete m_pWorld;
        m_pWorld = nullptr;
    }
}

void CPhysicsWorld::DestroyBodies() {
    for (b2Body* b = m_pWorld->GetBodyList(); b != nullptr; b = b->GetNext()) {
        CInstance* instance = BodyInstance(b);
        if (instance == nullptr || instance->m_pPhysicsObject == nullptr) continue;
        if (instance->m_pPhysicsObject->m_pBody != b) continue;
        CPhysicsObject* object = instance->m_pPhysicsObject;
        instance->m_pPhysicsObject = nullptr;
        b->GetUserData().pointer = 0;
        // The library world frees the body with itself.
        object->Detach();
        delete object;
    }
}

void CPhysicsWorld::DestroyJoints() {
    while (b2Joint* joint = m_pWorld->GetJointList()) m_pWorld->DestroyJoint(joint);
}

// Pending records naming the body's fixtures are cleared first: a body freed
// by a collision event must not be read by the events still to come.
void CPhysicsWorld::DestroyBody(CPhysicsObject* object) {
    if (object == nullptr || object->m_pBody == nullptr) return;
    b2Body* body = object->m_pBody;
    // The library would free the body's joints with it, leaving their ids.
    CPhysicsJointFactory::DestroyBodyJoints(this, body);
    for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) InvalidateFixture(f);
    FreeFixtureData(body);
    m_pWorld->DestroyBody(body);
    object->Detach();
}

// ---------------------------------------------------------------------------
// Settings

// A gravity that is not a number would carry into every body's pose.
void CPhysicsWorld::SetGravity(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    m_pWorld->SetGravity(b2Vec2(x, y));
    if (x == 0.0f && y == 0.0f) return;
    for (b2Body* b = m_pWorld->GetBodyList(); b != nullptr; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody && !b->IsAwake()) b->SetAwake(true);
}

// Box2D has no replaceable assertion handler: the debug mode and the trace
// text keep their interface, and every value is checked before it reaches
// the library instead.
void CPhysicsWorld::SetDebugMode() {
    ms_debugMode = true;
    ms_debugTraceMsg[0] = '\0';
}

void CPhysicsWorld::SetTraceMsg(const char* text) {
    if (!ms_debugMode || text == nullptr) return;
    std::strncpy(ms_debugTraceMsg, text, sizeof ms_debugTraceMsg - 1);
    ms_debugTraceMsg[sizeof ms_debugTraceMsg - 1] = '\0';
}

bool CPhysicsWorld::DebugMode() {
    return ms_debugMode;
}

const char* CPhysicsWorld::TraceMsg() {
    return ms_debugTraceMsg;
}

void Physics_ResetDebugMode() {
    CPhysicsWorld::ms_debugMode = false;
    CPhysicsWorld::ms_debugTraceMsg[0] = '\0';
}

// ---------------------------------------------------------------------------
// The step

void CPhysicsWorld::Update(int fps, bool updatePaths) {
    if (fps <= 0) return;
    if (updatePaths) UpdatePaths();
    if (m_paused) return;
    StorePreviousPositions();
    if (m_updateSpeed > 0) {
        float remaining = static_cast<float>(m_updateSpeed) / static_cast<float>(fps);
        if (remaining > static_cast<float>(kMaxSubSteps)) remaining = static_cast<float>(kMaxSubSteps);
        const float dt = 1.0f / static_cast<float>(m_updateSpeed);
        while (remaining > 0.0f) {
            const float step = remaining > 1.0f ? dt : remaining * dt;
            m_pWorld->Step(step, m_iterations, m_iterations);
            m_particles.Step(m_pWorld, step);
            remaining -= 1.0f;
        }
    }
    m_pWorld->ClearForces();
    TransferPhysicalPositions();
    DispatchContactEvents();
}

void CPhysicsWorld::StorePreviousPositions() {
    for (b2Body* b = m_pWorld->GetBodyList(); b != nullptr; b = b->GetNext()) {
        CInstance* instance = BodyInstance(b);
        if (instance == nullptr || instance->m_pPhysicsObject == nullptr) continue;
        const b2Vec2& p = b->GetPosition();
        instance->m_pPhysicsObject->m_previousX = p.x;
        instance->m_pPhysicsObject->m_previousY = p.y;
    }
}

void CPhysicsWorld::ApplyVisualOffset(float angle, const b2Vec2& offset, b2Vec2& out) {
    if (offset.x == 0.0f && offset.y == 0.0f) {
        out = offset;
        return;
    }
    const float c = std::cos(angle), s = std::sin(angle);
    out.Set(c * offset.x - s * offset.y, s * offset.x + c * offset.y);
}

// The inverse of body creation: the instance sits at the body position over
// the scale plus the bind offset turned with the body.
void CPhysicsWorld::TransferPhysicalPositions() {
    const float inverse = 1.0f / m_scale;
    for (b2Body* b = m_pWorld->GetBodyList(); b != nullptr; b = b->GetNext()) {
        CInstance* instance = BodyInstance(b);
        if (instance == nullptr || instance->m_pPhysicsObject == nullptr) continue;
        const CPhysicsObject* object = instance->m_pPhysicsObject;
        const float angle = b->GetAngle();
        b2Vec2 offset;
        ApplyVisualOffset(angle, b2Vec2(object->m_visualOffsetX, object->m_visualOffsetY), offset);
        const b2Vec2& p = b->GetPosition();
        instance->i_x = p.x * inverse + offset.x;
        instance->i_y = p.y * inverse + offset.y;
        instance->SetImageAngle(angle * -57.2957763671875f);
        instance->m_bboxDirty = true;
        instance->CollisionMarkDirty();
    }
}

// A path follower without a dynamic body drags its body along; a dynamic
// body's pose overwrites the position at the pose transfer.
void CPhysicsWorld::UpdatePaths() {
    CRoom* room = Run_Room;
    if (room == nullptr) return;
    for (CInstance* i = room->m_pFirstActive; i != nullptr;) {
        CInstance* next = i->m_pNext;
        if (i->i_pathindex >= 0) {
            if (i->Adapt_Path()) Perform_Event(i, i, EVENT_OTHER, OTHER_PATH_END);
            CPhysicsObject* object = i->m_pPhysicsObject;
            if (object != nullptr && object->m_pBody != nullptr &&
                object->m_pBody->GetType() != b2_dynamicBody)
                object->SetPosition(i->i_x * m_scale, i->i_y * m_scale);
        }
        i = next;
    }
}
