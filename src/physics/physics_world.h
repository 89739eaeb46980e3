// A room's physics world over Box2D: its step (fixed sub-steps, pose transfer
// into the instances, collision events from the recorded contacts), the 32
// collision categories decided by our own contact filter, and the contact
// records the phy_collision_* variables read while a collision event runs.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "physics/physics_particles.h"

class CInstance;
class CSprite;
class IBuffer;
class CPhysicsDebugRender;
class CRoom;
class CPhysicsObject;
class CPhysicsFixture;
class CPhysicsWorld;
class CPhysicsJoint;

void InitPhysicsFunctions();
// Fills the physics hooks of instances, rooms and the phy_* variables.
void Physics_InstallHooks();
// Frees every fixture description and joint wrapper and forgets the debug
// mode.
void Physics_Reset();
void Physics_ResetDebugMode();

// What DrawParticlesExt changes of a particle quad.
struct SParticleQuadStyle {
    float xscale, yscale, angle;
    unsigned colour;
    float alpha;
};

enum class ParticleGroupValue { Mass, Inertia, CentreX, CentreY, VelocityX, VelocityY, Omega, X, Y, Angle };

// ---------------------------------------------------------------------------
// Contact records

inline constexpr int kMaxManifoldsPerContact = 8;

// One manifold as the library solved it, with where the two shapes stood
// then. The world manifold (normal and points in metres) is made from these
// when a script asks: most contacts are never asked about.
struct SContactManifold {
    b2Manifold manifold;
    b2Transform a, b;
    float radiusA, radiusB;
    b2WorldManifold World() const;
};

// Everything recorded for one fixture pair during one game step: the pair
// and its manifolds, by index into the stack's one array of them.
struct SContactRecord {
    b2Fixture* fixtureA = nullptr; // null once the fixture was removed
    b2Fixture* fixtureB = nullptr;
    // The fixtures' instances when recorded: a body removed since takes its
    // fixtures out of the record, so these are read only for a record popped
    // with both fixtures (and B's, after A's event, while B is still listed).
    CInstance* instanceA = nullptr;
    CInstance* instanceB = nullptr;
    int32_t manifoldCount = 0;
    int32_t manifolds[kMaxManifoldsPerContact];
};

// The records of one game step. A fixture pair keeps one record, found by an
// open-addressed hash of the pair (in either order) whose slots are small
// enough to stay in the processor's nearest cache: the first lookup of every
// pair in a step misses, and a miss must not wait on memory. The arrays keep
// their room between steps, so a step like the last allocates nothing.
// Records and manifolds are laid out in the order the library solves them:
// a step of a thousand contacts writes a few hundred kilobytes in sequence
// instead of scattering across the library's own working set.
class ContactsStack {
public:
    ContactsStack();
    ContactsStack(const ContactsStack&) = delete;
    ContactsStack& operator=(const ContactsStack&) = delete;

    void Push(b2Contact* contact);
    // The last record, or null when empty; valid, with its manifolds, until
    // the next Push.
    SContactRecord* Pop();
    // Manifold i (below the record's count) of the record; one without
    // points should a step have started anew under a record still held.
    const SContactManifold& Manifold(const SContactRecord& record, int i) const;
    void InvalidateFixture(b2Fixture* fixture);
    int32_t Count() const { return m_count; }

private:
    struct Slot {
        int32_t record; // -1: empty
        uint32_t tag;   // the pair's hash, to pass over other pairs unread
    };
    // The slot of the pair, or the empty slot where it would go.
    Slot* FindSlot(b2Fixture* a, b2Fixture* b, uint64_t hash);
    void Rehash(size_t size);
    void ClearSlots();

    std::vector<SContactRecord> m_records; // the first m_count are this step's
    int32_t m_count = 0;
    std::vector<SContactManifold> m_manifolds; // this step's, in order
    std::vector<Slot> m_slots;                 // a power of two in size, at most half full
    int m_slotShift = 58;                      // 64 less the size's bits: the hash's top bits index
    bool m_slotsUsed = false;                  // a slot was written since the last clearing
};

// Records touching contacts as the library solves them, and sensor contacts
// when they begin.
class CRunnerContactListener : public b2ContactListener {
public:
    explicit CRunnerContactListener(CPhysicsWorld* world) : m_pWorld(world) {}
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact*) override {}
    void PreSolve(b2Contact*, const b2Manifold*) override {}
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

private:
    CPhysicsWorld* m_pWorld;
};

// The library's filter bits are 16 wide: the 32 categories and masks live in
// each fixture's own data and are decided here. A shared non-zero group
// keeps its library meaning (positive: always, negative: never).
class CRunnerContactFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

// What a library fixture carries in its user data: its 32-bit category and
// mask, and the next library fixture of the same bound fixture (a chain is
// built as two one-sided chains facing both ways).
struct SFixtureData {
    uint32_t category = 0;
    uint32_t mask = 0;
    b2Fixture* twin = nullptr;
};
SFixtureData* Physics_FixtureData(b2Fixture* fixture);
// Destroys a library fixture and its twin, with their data.
void Physics_DestroyFixture(b2Body* body, b2Fixture* fixture);

// ---------------------------------------------------------------------------
// The world

struct SCollisionCategory {
    int32_t objectIndex = -1; // -1: free
    uint32_t categoryBits = 0;
    uint32_t maskBits = 0;
};

class CPhysicsWorld {
public:
    // A game step runs at most this many library steps, however large the
    // update speed against the frame rate.
    static constexpr int kMaxSubSteps = 1000;

    CPhysicsWorld(float scale, int updateSpeed);
    explicit CPhysicsWorld(CPhysicsWorld* other);
    ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // The live world whose library world this is; null for none.
    static CPhysicsWorld* Of(const b2World* world);

    void Init();
    void SetGravity(float x, float y);
    void Update(int fps, bool updatePaths);
    void UpdatePaths();
    void StorePreviousPositions();
    void TransferPhysicalPositions();
    static void ApplyVisualOffset(float angle, const b2Vec2& offset, b2Vec2& out);
    void DestroyBody(CPhysicsObject* object);
    void DestroyBodies();
    void DestroyJoints();
    static void SetDebugMode();
    static void SetTraceMsg(const char* text);
    static bool DebugMode();
    static const char* TraceMsg();

    // The debug mode, on for the rest of the run once set, and the text the
    // library's assertion reports would carry (at most 511 characters).
    static bool ms_debugMode;
    static char ms_debugTraceMsg[512];

    // Bodies (physics_object.cpp).
    int CreateBody(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY);

    // Joints (physics_joint.cpp): positions and lengths in pixels, angles in
    // radians except the weld's reference angle (degrees); each gives the
    // new joint's id, or -1.
    int CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                            bool collide);
    int CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                        float maxLength, bool collide);
    int CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lowerAngle,
                            float upperAngle, bool enableLimit, float maxMotorTorque, float motorSpeed,
                            bool enableMotor, bool collide);
    int CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                             float lowerTranslation, float upperTranslation, bool enableLimit,
                             float maxMotorForce, float motorSpeed, bool enableMotor, bool collide);
    int CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float groundX1, float groundY1,
                          float groundX2, float groundY2, float localX1, float localY1, float localX2,
                          float localY2, float ratio, bool collide);
    int CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                         bool enableMotor, float maxMotorTorque, float motorSpeed, float frequency,
                         float dampingRatio, bool collide);
    int CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float referenceAngle,
                        float frequency, float dampingRatio, bool collide);
    int CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce,
                            float maxTorque, bool collide);
    int CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* joint1, CPhysicsJoint* joint2,
                        float ratio);
    // Nothing for an id that names no joint of this world.
    void DeleteJoint(int id);

    // Debug drawing (physics_debug_render.cpp): the script's flags.
    void DebugRender(uint32_t flags);

    // Particles (physics_world_particles.cpp): pixels, degrees and script
    // colours in; out-of-range indices and slots ignored or read as 0.
    int CreateParticle(unsigned flags, float x, float y, float xv, float yv, unsigned colour, float alpha,
                       int category);
    void DeleteParticle(int index);
    void BeginParticleGroup(unsigned flags, unsigned groupFlags, float x, float y, float angle, float xv,
                            float yv, float angularVelocity, unsigned colour, float alpha, float strength,
                            int category);
    void ParticleGroupCircle(float radius);
    void ParticleGroupBox(float halfWidth, float halfHeight);
    void ParticleGroupPoly();
    void ParticleGroupAddPoint(float x, float y);
    // The new group's slot, or -1 when the shape makes none.
    int EndParticleGroup();
    int GetFreeParticleGroupSlot();
    SParticleGroup* GetParticleGroup(int slot) const;
    void JoinParticleGroups(int slotA, int slotB);
    void DeleteParticleGroup(int slot);
    void DeleteParticleCircleRegion(float x, float y, float radius);
    void DeleteParticleBoxRegion(float x, float y, float halfWidth, float halfHeight);
    // `points` holds count pairs.
    void DeleteParticlePolyRegion(const float* points, int count);
    void SetParticleFlags(int index, unsigned flags);
    void SetParticleCategoryFlags(int category, unsigned flags);
    void SetParticleGroupFlags(int slot, unsigned flags);
    unsigned GetParticleGroupFlags(int slot) const;
    // Records into the buffer from its position, which is left where it was;
    // false (nothing written) for an empty range or a buffer they would not
    // fit.
    bool GetParticleData(IBuffer* buffer, unsigned dataFlags) const;
    bool GetParticleDataParticle(int index, IBuffer* buffer, unsigned dataFlags) const;
    bool GetParticleDataGroup(int slot, IBuffer* buffer, unsigned dataFlags) const;
    int GetParticleGroupCount(int slot) const;
    float GetParticleGroupValue(int slot, ParticleGroupValue which) const;
    void DrawParticles(unsigned typeMask, int category, CSprite* sprite, int subimage) const;
    void DrawParticlesExt(unsigned typeMask, int category, CSprite* sprite, int subimage, float xscale,
                          float yscale, float angle, unsigned colour, float alpha) const;
    CParticleSystem& Particles() { return m_particles; }
    const CParticleSystem& Particles() const { return m_particles; }
    int GroupSlotCount() const { return static_cast<int>(m_groupSlots.size()); }

    // Categories and contacts (physics_contacts.cpp).
    int BuildCollisionBits(int objectIndex);
    int FindBaseObjectForCollisions(int objectIndex, int pairCount);
    int GetCollisionCategory(int objectIndex) const;
    int AssignCollisionCategory(int objectIndex);
    void UpdateInstantiatedShapesCollisionBits();
    void RegisterContactResult(b2Contact* contact) { m_contacts.Push(contact); }
    void DispatchContactEvents();
    void InvalidateFixture(b2Fixture* fixture);
    const SContactRecord* GetValidCollisionData(CInstance* instance) const;
    int GetCurrentContactPointCount(CInstance* instance) const;
    bool GetCurrentContactPosition(CInstance* instance, int n, float& x, float& y) const;
    bool GetCurrentContactNormal(CInstance* instance, int n, float& x, float& y) const;
    bool TestOverlap(CInstance* a, CInstance* b, float x, float y, float angle) const;

    b2World* World() const { return m_pWorld; }
    float Scale() const { return m_scale; }
    int UpdateSpeed() const { return m_updateSpeed; }
    void SetScale(float scale) { m_scale = scale; }
    void SetUpdateSpeed(int speed) { m_updateSpeed = speed; }
    bool Paused() const { return m_paused; }
    void SetPaused(bool paused) { m_paused = paused; }
    int Iterations() const { return m_iterations; }
    void SetIterations(int iterations) { m_iterations = iterations; }
    CPhysicsDebugRender* DebugDrawer() const { return m_pDebugRender.get(); }
    const SCollisionCategory& Category(int slot) const { return m_categories[slot]; }
    const ContactsStack& Contacts() const { return m_contacts; }

private:
    // A point of the current record: manifold and point within it.
    bool FindContactPoint(const SContactRecord* record, int n, int* manifold, int* point) const;
    bool WriteParticleData(IBuffer* buffer, unsigned dataFlags, int first, int end) const;
    void DrawParticleQuads(unsigned typeMask, int category, CSprite* sprite, int subimage,
                           const SParticleQuadStyle* style) const;
    static void ClearGroupSlot(void* context, SParticleGroup* group);

    ContactsStack m_contacts;
    SContactRecord* m_pCurrentContact = nullptr;
    b2World* m_pWorld = nullptr;
    CRunnerContactListener* m_pListener = nullptr;
    CRunnerContactFilter m_filter;
    int m_updateSpeed = 0;
    int m_iterations = 10;
    float m_scale = 0.1f;
    bool m_paused = false;
    SCollisionCategory m_categories[32];
    std::unique_ptr<CPhysicsDebugRender> m_pDebugRender;
    CParticleSystem m_particles;
    SParticleGroupDef m_groupDef;
    // The groups scripts hold, by slot (null: empty).
    std::vector<SParticleGroup*> m_groupSlots;
};
