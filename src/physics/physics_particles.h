// Our own particle layer beside Box2D (which has none): particles kept in
// parallel buffers (position and velocity in metres, flags, colour bytes and
// a user-data word that holds the particle's category), groups as ranges of
// consecutive indices, and a simple solver: gravity times the gravity scale,
// pressure between neighbours found through a sorted spatial grid (soft
// inelastic contacts whose approach the damping takes away),
// and collision with the world's fixtures (QueryAABB for the candidates, ray
// casts and TestPoint per particle). Indices shift down when particles go,
// as scripts expect.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

struct SParticleColour {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Particle flags the solver honours.
inline constexpr uint32_t kParticleZombie = 1u << 1; // removed at the next step
inline constexpr uint32_t kParticleWall = 1u << 2;   // never moves

struct SParticleGroup {
    int first = 0; // index of the first particle
    int count = 0;
    uint32_t groupFlags = 0;
    bool destroyAutomatically = true;
    b2Transform transform; // as made (our groups are never rigid)
    b2Vec2 linearVelocity{0.0f, 0.0f};
    float angularVelocity = 0.0f;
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

private:
    int Capacity() const;
    // Removes every particle marked in `dead` (one flag per particle),
    // keeping the order, and moves the groups' ranges; frees groups left
    // empty that go automatically.
    void Compact(const std::vector<uint8_t>& dead);
    void FreeGroup(SParticleGroup* group);
    void Collide(b2World* world, const std::vector<b2Vec2>& previous);
    void PushOut(b2Fixture* fixture, size_t index);
    void FindContacts();
    void Pressure(float dt);

    static constexpr int kPressureIterations = 2;
    struct Proxy {
        uint64_t key;
        int index;
    };
    struct Contact {
        int a, b;
        b2Vec2 normal; // from a to b
        float overlap;
        float shareA, shareB; // how much of a change each takes (walls none)
    };

    std::vector<std::unique_ptr<SParticleGroup>> m_groups;
    void (*m_onGroupDestroyed)(void*, SParticleGroup*) = nullptr;
    void* m_context = nullptr;
    int m_maxCount = 0;
    float m_radius = 1.0f;
    float m_density = 1.0f;
    float m_damping = 1.0f;
    float m_gravityScale = 1.0f;
    // Step scratch, kept between steps.
    std::vector<Proxy> m_proxies;
    std::vector<Contact> m_contacts;
    std::vector<b2Vec2> m_previous;
};
