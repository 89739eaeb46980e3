// Our own particle layer beside Box2D (which has none): particles kept in
// parallel buffers (position and velocity in metres, flags, colour bytes and
// a user-data word that holds the particle's category), groups as ranges of
// consecutive indices, and a velocity-based solver of position-based fluids
// (physics/physics_particle_solver.cpp): gravity times the gravity scale, soft
// contacts between neighbours found through a sorted spatial grid, a pass
// per particle flag and group flag, and collision with the world's fixtures
// that pushes dynamic bodies back. Indices shift down when particles go, as
// scripts expect.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

struct SParticleColour {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Particle flags, as scripts' phy_particle_flag_* values; 0 is water.
inline constexpr uint32_t kParticleZombie = 1u << 1;          // removed at the next step
inline constexpr uint32_t kParticleWall = 1u << 2;            // never moves
inline constexpr uint32_t kParticleSpring = 1u << 3;          // bound to its group neighbours by springs
inline constexpr uint32_t kParticleElastic = 1u << 4;         // pulled back to its group's shape
inline constexpr uint32_t kParticleViscous = 1u << 5;         // shares its neighbours' velocity
inline constexpr uint32_t kParticlePowder = 1u << 6;          // grains: contacts with friction
inline constexpr uint32_t kParticleTensile = 1u << 7;         // cohesion: drops hold together
inline constexpr uint32_t kParticleColourMixing = 1u << 8;    // colours blend with neighbours
inline constexpr uint32_t kParticleBarrier = 1u << 10;        // lines of them cannot be crossed
inline constexpr uint32_t kParticleStaticPressure = 1u << 11; // pressure solved to rest
inline constexpr uint32_t kParticleReactive = 1u << 12;       // bonds with what it touches, once
inline constexpr uint32_t kParticleRepulsive = 1u << 13;      // pushes other groups' particles away

// Group flags, as scripts' phy_particle_group_flag_* values.
inline constexpr uint32_t kParticleGroupSolid = 1u << 0; // other groups' particles kept out
inline constexpr uint32_t kParticleGroupRigid = 1u << 1; // moves as one body

struct SParticleGroup {
    int first = 0; // index of the first particle
    int count = 0;
    uint32_t groupFlags = 0;
    bool destroyAutomatically = true;
    // As made; a rigid group's follows its particles (the pose that best
    // fits their rest places to where they are).
    b2Transform transform;
    b2Vec2 linearVelocity{0.0f, 0.0f};
    float angularVelocity = 0.0f;
    float strength = 1.0f; // of its springs and of the pull back to its shape
    int32_t userData = 0;
};

// What the next group is made from; the shape is kept between groups.
struct SParticleGroupDef {
    enum class Shape { None, Circle, Box, Polygon };
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0.0f, 0.0f};
    float angle = 0.0f;
    b2Vec2 linearVelocity{0.0f, 0.0f};
    float angularVelocity = 0.0f;
    SParticleColour colour;
    float strength = 1.0f;
    bool destroyAutomatically = true;
    int32_t userData = 0;
    Shape shape = Shape::None;
    float radius = 0.0f;
    b2Vec2 halfExtents{0.0f, 0.0f};
    std::vector<b2Vec2> points; // at most 8
};

// A convex polygon of the points when the library can make one (at least
// three points apart and spanning an area); false otherwise.
bool Physics_MakePolygon(const b2Vec2* points, int count, b2PolygonShape& out);

class CParticleSystem {
public:
    // However large a maximum a script sets, no system holds more.
    static constexpr int kParticleCap = 1 << 18;
    // The particles a group's shape may ask the fill to visit, against the cap.
    static constexpr int64_t kFillCells = 4 * static_cast<int64_t>(kParticleCap);

    int Count() const { return static_cast<int>(m_position.size()); }
    // The index of the new particle, or -1 when the system is full.
    int Create(uint32_t flags, b2Vec2 position, b2Vec2 velocity, SParticleColour colour, int32_t userData);
    // Out-of-range indices are ignored.
    void Destroy(int index);
    // Every particle inside the shape (placed by the transform).
    void DestroyInShape(const b2Shape& shape, const b2Transform& xf);
    // A group filled from the definition's shape (null without one, or when
    // the shape holds no particle); the system keeps it.
    SParticleGroup* CreateGroup(const SParticleGroupDef& def);
    // Group b's particles join group a's; b is gone after.
    void JoinGroups(SParticleGroup* a, SParticleGroup* b);
    void DestroyGroup(SParticleGroup* group);
    bool OwnsGroup(const SParticleGroup* group) const;
    // The group's flags; a group made rigid takes its particles' places now
    // as its shape.
    void SetGroupFlags(SParticleGroup* group, uint32_t flags);

    // One solver step of dt seconds in the world's gravity, against its
    // fixtures.
    void Step(b2World* world, float dt);

    // The largest count the system grows to (0: up to the cap).
    int MaxCount() const { return m_maxCount; }
    void SetMaxCount(int count) { m_maxCount = count < 0 ? 0 : count; }
    float Radius() const { return m_radius; }
    void SetRadius(float radius);
    float Density() const { return m_density; }
    void SetDensity(float density);
    float Damping() const { return m_damping; }
    void SetDamping(float damping);
    float GravityScale() const { return m_gravityScale; }
    void SetGravityScale(float scale);
    // One particle's mass: the density over the square a particle fills.
    float ParticleMass() const;

    // Group figures (library units).
    float GroupMass(const SParticleGroup& g) const;
    float GroupInertia(const SParticleGroup& g) const;
    b2Vec2 GroupCentre(const SParticleGroup& g) const;
    b2Vec2 GroupVelocity(const SParticleGroup& g) const;
    float GroupAngularVelocity(const SParticleGroup& g) const;

    // Groups emptied by deletions and made to go with their last particle;
    // the owner clears their slots before they are freed.
    void SetGroupDestroyedCallback(void (*callback)(void* context, SParticleGroup* group), void* context) {
        m_onGroupDestroyed = callback;
        m_context = context;
    }

    std::vector<b2Vec2> m_position;
    std::vector<b2Vec2> m_velocity;
    std::vector<uint32_t> m_flags;
    std::vector<SParticleColour> m_colour;
    std::vector<int32_t> m_userData;
    std::vector<SParticleGroup*> m_groupOf; // null for a particle of no group
    // Where the particle stands in its group's frame when the group has its
    // shape: what rigid and elastic groups return to.
    std::vector<b2Vec2> m_rest;

    // Two particles held at a distance: springs of a group's spring
    // particles, and the bonds reactive particles make. Indices follow the
    // particles as they shift; a pair goes with either particle.
    struct Pair {
        int a, b;
        float length;
        float strength;
    };
    const std::vector<Pair>& Pairs() const { return m_pairs; }

private:
    int Capacity() const;
    // Removes every particle marked in `dead` (one flag per particle),
    // keeping the order, and moves the groups' ranges; frees groups left
    // empty that go automatically.
    void Compact(const std::vector<uint8_t>& dead);
    // Pairs renamed through m_remap (old index to new, -1 for gone).
    void RemapPairs();
    void FreeGroup(SParticleGroup* group);
    // The group's particles' present places become its shape.
    void SetRest(SParticleGroup& group);
    void MakeSprings(SParticleGroup& group);

    // Solver passes (physics_particle_solver.cpp), in the step's order.
    void RemoveZombies();
    void FindContacts();
    void MakeBonds();
    void Pressure(float dt, bool staticOnly);
    void Viscosity();
    void Friction();
    void Tension(float dt);
    void Repulsion(float dt);
    void Springs(float dt);
    void PullToShape(float dt);
    void Barriers();
    void Collide(b2World* world);
    void PushOut(b2Fixture* fixture, size_t index);
    void Bounce(b2Fixture* fixture, size_t index, b2Vec2 normal);
    void HoldRigidGroups(float dt);
    void MixColours();

    static constexpr int kPressureIterations = 2;
    static constexpr int kStaticPressureIterations = 8;
    struct Proxy {
        uint64_t key;
        int index;
    };
    // What a contact between two particles takes part in, found once.
    enum : uint8_t { kOtherGroups = 1, kSolid = 2, kSameGroup = 4 };
    struct Contact {
        int a, b;
        b2Vec2 normal; // from a to b
        float overlap;
        float shareA, shareB; // how much of a change each takes (walls none)
        uint32_t flags;       // both particles' flags, or'ed
        uint8_t kind;
    };

    std::vector<std::unique_ptr<SParticleGroup>> m_groups;
    void (*m_onGroupDestroyed)(void*, SParticleGroup*) = nullptr;
    void* m_context = nullptr;
    int m_maxCount = 0;
    float m_radius = 1.0f;
    float m_density = 1.0f;
    float m_damping = 1.0f;
    float m_gravityScale = 1.0f;
    std::vector<Pair> m_pairs; // sorted by (a, b)
    // Step scratch, kept between steps so that a step like the last
    // allocates nothing.
    std::vector<Proxy> m_proxies;
    std::vector<Contact> m_contacts;
    std::vector<b2Vec2> m_previous;
    std::vector<uint8_t> m_dead;
    std::vector<int> m_remap;
    uint32_t m_allFlags = 0; // every particle's flags, or'ed, this step
};
