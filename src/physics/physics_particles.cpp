// The particle layer's bookkeeping: particles, groups, their shapes and
// springs, and the system's settings (the solver is
// physics/physics_particle_solver.cpp).
#include "physics/physics_particles.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Both overloads reject NaN and infinities, so bad values never reach the buffers or the settings.
bool Finite(float v) {
    return std::isfinite(v);
}
bool Finite(b2Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

// A maximum of 0, or one at or above kParticleCap, means the cap. For example, 100 gives 100, and
// 0 gives 262144.
int CParticleSystem::Capacity() const {
    return m_maxCount > 0 && m_maxCount < kParticleCap ? m_maxCount : kParticleCap;
}

// One entry is appended to each of the seven parallel buffers, so they stay the same length and
// Count() - 1 is the new index. The particle starts with no group and a zero rest place;
// CreateGroup overwrites both through back().
int CParticleSystem::Create(uint32_t flags, b2Vec2 position, b2Vec2 velocity, SParticleColour colour,
                            int32_t userData) {
    if (Count() >= Capacity() || !Finite(position) || !Finite(velocity)) return -1;
    m_position.push_back(position);
    m_velocity.push_back(velocity);
    m_flags.push_back(flags);
    m_colour.push_back(colour);
    m_userData.push_back(userData);
    m_groupOf.push_back(nullptr);
    m_rest.push_back(b2Vec2_zero);
    return Count() - 1;
}

// This goes through Compact with a one-particle mask, so every later particle shifts down by one
// and pairs and group ranges follow.
void CParticleSystem::Destroy(int index) {
    if (index < 0 || index >= Count()) return;
    std::vector<uint8_t> dead(static_cast<size_t>(Count()), 0);
    dead[static_cast<size_t>(index)] = 1;
    Compact(dead);
}

void CParticleSystem::DestroyInShape(const b2Shape& shape, const b2Transform& xf) {
    std::vector<uint8_t> dead(static_cast<size_t>(Count()), 0);
    bool any = false;
    for (int i = 0; i < Count(); ++i) {
        if (shape.TestPoint(xf, m_position[static_cast<size_t>(i)])) {
            dead[static_cast<size_t>(i)] = 1;
            any = true;
        }
    }
    // Compact runs only when some particle was inside, so a miss costs no pair remapping or group
    // scan.
    if (any) Compact(dead);
}

// This is a stable in-place compaction: out trails i, and each survivor is copied down to out, so
// order is kept. m_remap records old index to new index (-1 for dead) for RemapPairs.
void CParticleSystem::Compact(const std::vector<uint8_t>& dead) {
    const int n = Count();
    int out = 0;
    m_remap.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (dead[static_cast<size_t>(i)]) {
            // The count drops here, before copying overwrites the dead particle's m_groupOf slot.
            if (SParticleGroup* g = m_groupOf[static_cast<size_t>(i)]) --g->count;
            m_remap[static_cast<size_t>(i)] = -1;
            continue;
        }
        m_remap[static_cast<size_t>(i)] = out;
        if (out != i) {
            const auto o = static_cast<size_t>(out);
            const auto s = static_cast<size_t>(i);
            m_position[o] = m_position[s];
            m_velocity[o] = m_velocity[s];
            m_flags[o] = m_flags[s];
            m_colour[o] = m_colour[s];
            m_userData[o] = m_userData[s];
            m_groupOf[o] = m_groupOf[s];
            m_rest[o] = m_rest[s];
        }
        ++out;
    }
    // This needs m_remap complete for all n old indices, so it runs after the loop.
    RemapPairs();
    const auto size = static_cast<size_t>(out);
    m_position.resize(size);
    m_velocity.resize(size);
    m_flags.resize(size);
    m_colour.resize(size);
    m_userData.resize(size);
    m_groupOf.resize(size);
    m_rest.resize(size);
    // Groups keep consecutive ranges: their first index is where their first
    // surviving particle now stands.
    for (auto& g : m_groups) g->first = -1;
    for (int i = 0; i < out; ++i) {
        SParticleGroup* g = m_groupOf[static_cast<size_t>(i)];
        // The first hit is the group's lowest surviving index; compaction keeps each group's
        // survivors consecutive.
        if (g != nullptr && g->first < 0) g->first = i;
    }
    // Groups are collected first because FreeGroup erases from m_groups, which would break this
    // loop.
    std::vector<SParticleGroup*> gone;
    for (auto& g : m_groups) {
        if (g->count <= 0) {
            // An emptied group gets first 0 and count 0, so range loops over it visit nothing.
            g->count = 0;
            g->first = 0;
            if (g->destroyAutomatically) gone.push_back(g.get());
        }
    }
    for (SParticleGroup* g : gone) FreeGroup(g);
}

// Pairs with a gone particle are dropped and the rest are renamed. For example, pair (3,7) becomes
// (3,6) when particle 5 dies.
void CParticleSystem::RemapPairs() {
    if (m_pairs.empty()) return;
    size_t out = 0;
    for (const Pair& p : m_pairs) {
        const int a = m_remap[static_cast<size_t>(p.a)];
        const int b = m_remap[static_cast<size_t>(p.b)];
        if (a < 0 || b < 0) continue;
        // The min/max keeps a < b, since a JoinGroups permutation can reverse two indices; the
        // sort then restores the (a, b) order.
        m_pairs[out++] = {std::min(a, b), std::max(a, b), p.length, p.strength};
    }
    m_pairs.resize(out);
    std::sort(m_pairs.begin(), m_pairs.end(),
              [](const Pair& x, const Pair& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
}

// The callback sees the group before erase destroys it through its unique_ptr; the pointer is
// invalid afterwards.
void CParticleSystem::FreeGroup(SParticleGroup* group) {
    if (m_onGroupDestroyed != nullptr) m_onGroupDestroyed(m_context, group);
    for (auto it = m_groups.begin(); it != m_groups.end(); ++it) {
        if (it->get() == group) {
            m_groups.erase(it);
            return;
        }
    }
}

// Compares pointers only, never dereferencing, so DestroyGroup can ask about a group Compact may
// already have freed.
bool CParticleSystem::OwnsGroup(const SParticleGroup* group) const {
    for (const auto& g : m_groups)
        if (g.get() == group) return true;
    return false;
}

SParticleGroup* CParticleSystem::CreateGroup(const SParticleGroupDef& def) {
    b2CircleShape circle;
    b2PolygonShape polygon;
    const b2Shape* shape = nullptr;
    switch (def.shape) {
        case SParticleGroupDef::Shape::Circle:
            // Writing the check as !(r > 0) rejects NaN as well as zero and negatives.
            if (!(def.radius > 0.0f) || !Finite(def.radius)) return nullptr;
            circle.m_radius = def.radius;
            shape = &circle;
            break;
        case SParticleGroupDef::Shape::Box:
            if (!(def.halfExtents.x > 0.0f) || !(def.halfExtents.y > 0.0f) || !Finite(def.halfExtents))
                return nullptr;
            polygon.SetAsBox(def.halfExtents.x, def.halfExtents.y);
            shape = &polygon;
            break;
        case SParticleGroupDef::Shape::Polygon:
            if (!Physics_MakePolygon(def.points.data(), static_cast<int>(def.points.size()), polygon))
                return nullptr;
            shape = &polygon;
            break;
        default: return nullptr;
    }
    if (!Finite(def.position) || !Finite(def.angle) || !Finite(def.linearVelocity) ||
        !Finite(def.angularVelocity))
        return nullptr;
    // The grid spacing is 0.75 of a diameter; radius 1 gives 1.5, the same square ParticleMass
    // uses.
    const float stride = 0.75f * 2.0f * m_radius;
    b2AABB box;
    shape->ComputeAABB(&box, b2Transform(b2Vec2_zero, b2Rot(0.0f)), 0);
    // This counts the stride multiples inside the AABB in the shape's own frame. For half extents
    // 3 and stride 1.5, floor(2) - ceil(-2) + 1 gives 5 columns.
    const double columns = std::floor(box.upperBound.x / stride) - std::ceil(box.lowerBound.x / stride) + 1.0;
    const double rows = std::floor(box.upperBound.y / stride) - std::ceil(box.lowerBound.y / stride) + 1.0;
    // A shape that would make the fill visit more points than any system can
    // hold is refused whole.
    if (!(columns * rows <= static_cast<double>(kFillCells))) return nullptr;

    auto group = std::make_unique<SParticleGroup>();
    // New particles are appended, so the group's range starts at the present count and stays
    // consecutive.
    group->first = Count();
    group->groupFlags = def.groupFlags;
    group->destroyAutomatically = def.destroyAutomatically;
    group->transform.Set(def.position, def.angle);
    group->linearVelocity = def.linearVelocity;
    group->angularVelocity = def.angularVelocity;
    group->userData = def.userData;
    const b2Transform local(b2Vec2_zero, b2Rot(0.0f));
    // Whole grid steps, counted: adding the stride to a float could stall.
    const double firstColumn = std::ceil(box.lowerBound.x / stride);
    const double firstRow = std::ceil(box.lowerBound.y / stride);
    // Both doubles are whole numbers whose product is at most kFillCells, so the casts are exact.
    const auto columnCount = static_cast<int64_t>(columns);
    const auto rowCount = static_cast<int64_t>(rows);
    for (int64_t row = 0; row < rowCount; ++row) {
        for (int64_t column = 0; column < columnCount; ++column) {
            const b2Vec2 p(static_cast<float>((firstColumn + static_cast<double>(column)) * stride),
                           static_cast<float>((firstRow + static_cast<double>(row)) * stride));
            // Grid points are in the shape's frame, so the test uses the identity transform.
            if (!shape->TestPoint(local, p)) continue;
            const b2Vec2 world = b2Mul(group->transform, p);
            // Each particle gets the group's rigid motion about def.position: linear velocity plus
            // ω × r.
            const b2Vec2 velocity = def.linearVelocity + b2Cross(def.angularVelocity, world - def.position);
            // When the system is full, both loops are left; the particles already made stay in the
            // group.
            if (Create(def.flags, world, velocity, def.colour, def.userData) < 0) goto full;
            m_groupOf.back() = group.get();
            // The rest place is the local grid point, so the group's shape is the one it was made
            // with.
            m_rest.back() = p;
            ++group->count;
        }
    }
full:
    // A zero count means no particle was created, so the unique_ptr simply frees the group.
    if (group->count == 0) return nullptr;
    // A non-finite strength becomes 1, and a negative one is clamped to 0.
    group->strength = Finite(def.strength) ? b2Max(def.strength, 0.0f) : 1.0f;
    m_groups.push_back(std::move(group));
    // The group is pushed first, so MakeSprings works on the stored group.
    MakeSprings(*m_groups.back());
    return m_groups.back().get();
}

// Each spring particle of the group is held at its present distance from
// every group neighbour closer than a diameter.
void CParticleSystem::MakeSprings(SParticleGroup& group) {
    // The contact search is skipped unless some particle in the range has the spring flag.
    bool any = false;
    for (int i = group.first; i < group.first + group.count; ++i)
        any |= (m_flags[static_cast<size_t>(i)] & kParticleSpring) != 0;
    if (!any) return;
    FindContacts();
    for (const Contact& c : m_contacts) {
        if (m_groupOf[static_cast<size_t>(c.a)] != &group || m_groupOf[static_cast<size_t>(c.b)] != &group ||
            !(c.flags & kParticleSpring))
            continue;
        m_pairs.push_back(
            {std::min(c.a, c.b), std::max(c.a, c.b), 2.0f * m_radius - c.overlap, group.strength});
    }
    // Appended pairs land out of order; re-sorting keeps m_pairs sorted by (a, b).
    std::sort(m_pairs.begin(), m_pairs.end(),
              [](const Pair& x, const Pair& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
}

void CParticleSystem::SetRest(SParticleGroup& group) {
    for (int i = group.first; i < group.first + group.count; ++i) {
        const auto s = static_cast<size_t>(i);
        // The inverse transform takes the world position into the group's frame.
        m_rest[s] = b2MulT(group.transform, m_position[s]);
    }
}

void CParticleSystem::SetGroupFlags(SParticleGroup* group, uint32_t flags) {
    if (group == nullptr) return;
    // Rest places are taken only when the group becomes rigid, so an already rigid group keeps its
    // shape.
    if ((flags & kParticleGroupRigid) && !(group->groupFlags & kParticleGroupRigid)) SetRest(*group);
    group->groupFlags = flags;
}

void CParticleSystem::JoinGroups(SParticleGroup* a, SParticleGroup* b) {
    if (a == nullptr || b == nullptr || a == b) return;
    // Move b's range to just after a's, then b's particles are a's.
    const int n = Count();
    // order maps new position to old index, skipping b's particles and inserting b's range right
    // after a's last one. For example, a at 0..1, x at 2 and b at 3..4 give 0,1,3,4,2.
    std::vector<int> order;
    order.reserve(static_cast<size_t>(n));
    m_remap.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (m_groupOf[static_cast<size_t>(i)] == b) continue;
        order.push_back(i);
        if (i == a->first + a->count - 1 || (a->count == 0 && i == a->first)) {
            for (int j = b->first; j < b->first + b->count; ++j) order.push_back(j);
        }
    }
    // Buffers are permuted only when order lists all n indices; otherwise they stay put, and only
    // the labels and counts below change.
    if (static_cast<int>(order.size()) == n) {
        auto permute = [&order](auto& v) {
            // Each buffer is copied because the permutation reads old slots while writing new
            // ones.
            auto copy = v;
            for (size_t i = 0; i < order.size(); ++i) v[i] = copy[static_cast<size_t>(order[i])];
        };
        permute(m_position);
        permute(m_velocity);
        permute(m_flags);
        permute(m_colour);
        permute(m_userData);
        permute(m_groupOf);
        permute(m_rest);
        // This inverts order into m_remap (old index to new) for RemapPairs.
        for (size_t i = 0; i < order.size(); ++i)
            m_remap[static_cast<size_t>(order[i])] = static_cast<int>(i);
        RemapPairs();
    }
    for (auto& p : m_groupOf)
        if (p == b) p = a;
    a->count += b->count;
    a->groupFlags |= b->groupFlags;
    b->count = 0;
    // The move can shift the ranges of groups lying between a and b, so every group's first index
    // is rebuilt.
    for (auto& g : m_groups) g->first = -1;
    for (int i = 0; i < n; ++i) {
        SParticleGroup* g = m_groupOf[static_cast<size_t>(i)];
        if (g != nullptr && g->first < 0) g->first = i;
    }
    for (auto& g : m_groups)
        if (g->first < 0) g->first = 0;
    // The joined group's shape is where its particles stand now.
    SetRest(*a);
    FreeGroup(b);
}

void CParticleSystem::DestroyGroup(SParticleGroup* group) {
    if (group == nullptr) return;
    std::vector<uint8_t> dead(static_cast<size_t>(Count()), 0);
    for (int i = 0; i < Count(); ++i)
        if (m_groupOf[static_cast<size_t>(i)] == group) dead[static_cast<size_t>(i)] = 1;
    // An emptied group that does not go by itself is freed here.
    const bool automatic = group->destroyAutomatically;
    group->destroyAutomatically = true;
    Compact(dead);
    // Frees the group only if Compact did not, so the callback runs once.
    if (!automatic && OwnsGroup(group)) FreeGroup(group);
}

void CParticleSystem::SetRadius(float radius) {
    // An invalid value leaves the previous setting. Damping alone accepts zero.
    if (radius > 0.0f && Finite(radius)) m_radius = radius;
}
void CParticleSystem::SetDensity(float density) {
    if (density > 0.0f && Finite(density)) m_density = density;
}
void CParticleSystem::SetDamping(float damping) {
    if (damping >= 0.0f && Finite(damping)) m_damping = damping;
}
void CParticleSystem::SetGravityScale(float scale) {
    if (Finite(scale)) m_gravityScale = scale;
}

float CParticleSystem::ParticleMass() const {
    const float stride = 0.75f * 2.0f * m_radius;
    // Density times stride squared; radius 1 and density 1 give 1.5² = 2.25.
    return m_density * stride * stride;
}

float CParticleSystem::GroupMass(const SParticleGroup& g) const {
    return ParticleMass() * static_cast<float>(g.count);
}

b2Vec2 CParticleSystem::GroupCentre(const SParticleGroup& g) const {
    b2Vec2 sum(0.0f, 0.0f);
    for (int i = g.first; i < g.first + g.count; ++i) sum += m_position[static_cast<size_t>(i)];
    // An empty group yields the zero vector instead of dividing by zero.
    return g.count > 0 ? (1.0f / static_cast<float>(g.count)) * sum : sum;
}

b2Vec2 CParticleSystem::GroupVelocity(const SParticleGroup& g) const {
    b2Vec2 sum(0.0f, 0.0f);
    for (int i = g.first; i < g.first + g.count; ++i) sum += m_velocity[static_cast<size_t>(i)];
    return g.count > 0 ? (1.0f / static_cast<float>(g.count)) * sum : sum;
}

float CParticleSystem::GroupInertia(const SParticleGroup& g) const {
    const b2Vec2 c = GroupCentre(g);
    float sum = 0.0f;
    for (int i = g.first; i < g.first + g.count; ++i)
        sum += b2DistanceSquared(m_position[static_cast<size_t>(i)], c);
    // The particle mass times the sum of squared distances from the group's mean position.
    return ParticleMass() * sum;
}

float CParticleSystem::GroupAngularVelocity(const SParticleGroup& g) const {
    const b2Vec2 c = GroupCentre(g);
    const b2Vec2 v = GroupVelocity(g);
    float angular = 0.0f;
    float inertia = 0.0f;
    for (int i = g.first; i < g.first + g.count; ++i) {
        const b2Vec2 r = m_position[static_cast<size_t>(i)] - c;
        angular += b2Cross(r, m_velocity[static_cast<size_t>(i)] - v);
        inertia += b2Dot(r, r);
    }
    // This is Σ r × (vᵢ − v̄) over Σ|r|². For example, particles at (±1, 0) with velocities (0,
    // ∓1) give 2/2 = 1. The result is zero when all particles sit at the centre.
    return inertia > 0.0f ? angular / inertia : 0.0f;
}
