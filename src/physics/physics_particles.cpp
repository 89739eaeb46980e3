// The particle layer's solver and bookkeeping, and the world's particle
// operations (pixels and degrees in, metres and radians to the system).
#include "physics/physics_particles.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

bool Finite(float v) {
    return std::isfinite(v);
}
bool Finite(b2Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Cells of the neighbour grid, ordered by column then row.
uint64_t CellKey(int32_t ix, int32_t iy) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(ix) ^ 0x80000000u) << 32) |
           (static_cast<uint32_t>(iy) ^ 0x80000000u);
}

int32_t Cell(float v, float inverseSize) {
    const float c = std::floor(v * inverseSize);
    if (!(c > -2.0e9f)) return -2000000000;
    if (!(c < 2.0e9f)) return 2000000000;
    return static_cast<int32_t>(c);
}

} // namespace

int CParticleSystem::Capacity() const {
    return m_maxCount > 0 && m_maxCount < kParticleCap ? m_maxCount : kParticleCap;
}

int CParticleSystem::Create(uint32_t flags, b2Vec2 position, b2Vec2 velocity, SParticleColour colour,
                            int32_t userData) {
    if (Count() >= Capacity() || !Finite(position) || !Finite(velocity)) return -1;
    m_position.push_back(position);
    m_velocity.push_back(velocity);
    m_flags.push_back(flags);
    m_colour.push_back(colour);
    m_userData.push_back(userData);
    m_groupOf.push_back(nullptr);
    return Count() - 1;
}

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
    if (any) Compact(dead);
}

void CParticleSystem::Compact(const std::vector<uint8_t>& dead) {
    const int n = Count();
    int out = 0;
    for (int i = 0; i < n; ++i) {
        if (dead[static_cast<size_t>(i)]) {
            if (SParticleGroup* g = m_groupOf[static_cast<size_t>(i)]) --g->count;
            continue;
        }
        if (out != i) {
            const auto o = static_cast<size_t>(out);
            const auto s = static_cast<size_t>(i);
            m_position[o] = m_position[s];
            m_velocity[o] = m_velocity[s];
            m_flags[o] = m_flags[s];
            m_colour[o] = m_colour[s];
            m_userData[o] = m_userData[s];
            m_groupOf[o] = m_groupOf[s];
        }
        ++out;
    }
    const auto size = static_cast<size_t>(out);
    m_position.resize(size);
    m_velocity.resize(size);
    m_flags.resize(size);
    m_colour.resize(size);
    m_userData.resize(size);
    m_groupOf.resize(size);
    // Groups keep consecutive ranges: their first index is where their first
    // surviving particle now stands.
    for (auto& g : m_groups) g->first = -1;
    for (int i = 0; i < out; ++i) {
        SParticleGroup* g = m_groupOf[static_cast<size_t>(i)];
        if (g != nullptr && g->first < 0) g->first = i;
    }
    std::vector<SParticleGroup*> gone;
    for (auto& g : m_groups) {
        if (g->count <= 0) {
            g->count = 0;
            g->first = 0;
            if (g->destroyAutomatically) gone.push_back(g.get());
        }
    }
    for (SParticleGroup* g : gone) FreeGroup(g);
}

void CParticleSystem::FreeGroup(SParticleGroup* group) {
    if (m_onGroupDestroyed != nullptr) m_onGroupDestroyed(m_context, group);
    for (auto it = m_groups.begin(); it != m_groups.end(); ++it) {
        if (it->get() == group) {
            m_groups.erase(it);
            return;
        }
    }
}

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
    const float stride = 0.75f * 2.0f * m_radius;
    b2AABB box;
    shape->ComputeAABB(&box, b2Transform(b2Vec2_zero, b2Rot(0.0f)), 0);
    const double columns = std::floor(box.upperBound.x / stride) - std::ceil(box.lowerBound.x / stride) + 1.0;
    const double rows = std::floor(box.upperBound.y / stride) - std::ceil(box.lowerBound.y / stride) + 1.0;
    // A shape that would make the fill visit more points than any system can
    // hold is refused whole.
    if (!(columns * rows <= static_cast<double>(kFillCells))) return nullptr;

    auto group = std::make_unique<SParticleGroup>();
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
    const auto columnCount = static_cast<int64_t>(columns);
    const auto rowCount = static_cast<int64_t>(rows);
    for (int64_t row = 0; row < rowCount; ++row) {
        for (int64_t column = 0; column < columnCount; ++column) {
            const b2Vec2 p(static_cast<float>((firstColumn + static_cast<double>(column)) * stride),
                           static_cast<float>((firstRow + static_cast<double>(row)) * stride));
            if (!shape->TestPoint(local, p)) continue;
            const b2Vec2 world = b2Mul(group->transform, p);
            const b2Vec2 velocity = def.linearVelocity + b2Cross(def.angularVelocity, world - def.position);
            if (Create(def.flags, world, velocity, def.colour, def.userData) < 0) goto full;
            m_groupOf.back() = group.get();
            ++group->count;
        }
    }
full:
    if (group->count == 0) return nullptr;
    m_groups.push_back(std::move(group));
    return m_groups.back().get();
}

void CParticleSystem::JoinGroups(SParticleGroup* a, SParticleGroup* b) {
    if (a == nullptr || b == nullptr || a == b) return;
    // Move b's range to just after a's, then b's particles are a's.
    const int n = Count();
    std::vector<int> order;
    order.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (m_groupOf[static_cast<size_t>(i)] == b) continue;
        order.push_back(i);
        if (i == a->first + a->count - 1 || (a->count == 0 && i == a->first)) {
            for (int j = b->first; j < b->first + b->count; ++j) order.push_back(j);
        }
    }
    if (static_cast<int>(order.size()) == n) {
        auto permute = [&order](auto& v) {
            auto copy = v;
            for (size_t i = 0; i < order.size(); ++i) v[i] = copy[static_cast<size_t>(order[i])];
        };
        permute(m_position);
        permute(m_velocity);
        permute(m_flags);
        permute(m_colour);
        permute(m_userData);
        permute(m_groupOf);
    }
    for (auto& p : m_groupOf)
        if (p == b) p = a;
    a->count += b->count;
    a->groupFlags |= b->groupFlags;
    b->count = 0;
    for (auto& g : m_groups) g->first = -1;
    for (int i = 0; i < n; ++i) {
        SParticleGroup* g = m_groupOf[static_cast<size_t>(i)];
        if (g != nullptr && g->first < 0) g->first = i;
    }
    for (auto& g : m_groups)
        if (g->first < 0) g->first = 0;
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
    if (!automatic && OwnsGroup(group)) FreeGroup(group);
}

void CParticleSystem::SetRadius(float radius) {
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
    return m_density * stride * stride;
}

float CParticleSystem::GroupMass(const SParticleGroup& g) const {
    return ParticleMass() * static_cast<float>(g.count);
}

b2Vec2 CParticleSystem::GroupCentre(const SParticleGroup& g) const {
    b2Vec2 sum(0.0f, 0.0f);
    for (int i = g.first; i < g.first + g.count; ++i) sum += m_position[static_cast<size_t>(i)];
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
    return inertia > 0.0f ? angular / inertia : 0.0f;
}

// ---------------------------------------------------------------------------
// The solver

void CParticleSystem::Step(b2World* world, float dt) {
    if (!(dt > 0.0f)) return;
    // Zombies go first.
    bool anyZombie = false;
    for (uint32_t f : m_flags) anyZombie |= (f & kParticleZombie) != 0;
    if (anyZombie) {
        std::vector<uint8_t> dead(m_flags.size(), 0);
        for (size_t i = 0; i < m_flags.size(); ++i) dead[i] = (m_flags[i] & kParticleZombie) != 0;
        Compact(dead);
    }
    const int n = Count();
    if (n == 0) return;
    const b2Vec2 gravity = m_gravityScale * world->GetGravity();
    for (int i = 0; i < n; ++i) {
        const auto s = static_cast<size_t>(i);
        if (m_flags[s] & kParticleWall) {
            m_velocity[s].SetZero();
            continue;
        }
        m_velocity[s] += dt * gravity;
    }
    FindContacts();
    for (int iteration = 0; iteration < kPressureIterations; ++iteration) Pressure(dt);
    m_previous = m_position;
    for (int i = 0; i < n; ++i) {
        const auto s = static_cast<size_t>(i);
        m_position[s] += dt * m_velocity[s];
    }
    Collide(world, m_previous);
}

// Pairs closer than a particle diameter touch. Neighbours come from cells of
// one diameter, found in the keys sorted by column and row: a particle meets
// the rest of its cell and the one below it, and the three cells of the next
// column.
void CParticleSystem::FindContacts() {
    const int n = Count();
    const float diameter = 2.0f * m_radius;
    const float inverseCell = 1.0f / diameter;
    m_contacts.clear();
    m_proxies.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const b2Vec2 p = m_position[static_cast<size_t>(i)];
        m_proxies[static_cast<size_t>(i)] = {CellKey(Cell(p.x, inverseCell), Cell(p.y, inverseCell)), i};
    }
    std::sort(m_proxies.begin(), m_proxies.end(),
              [](const Proxy& a, const Proxy& b) { return a.key < b.key; });
    const float diameterSq = diameter * diameter;
    auto touch = [&](int a, int b) {
        const auto sa = static_cast<size_t>(a);
        const auto sb = static_cast<size_t>(b);
        const b2Vec2 d = m_position[sb] - m_position[sa];
        const float distSq = d.LengthSquared();
        if (distSq >= diameterSq) return;
        const uint32_t walls = (m_flags[sa] & kParticleWall) | (m_flags[sb] & kParticleWall) << 1;
        if (walls == (kParticleWall | kParticleWall << 1)) return;
        const float dist = std::sqrt(distSq);
        Contact c;
        c.a = a;
        c.b = b;
        c.normal = dist > b2_epsilon ? (1.0f / dist) * d : b2Vec2(0.0f, 1.0f);
        c.overlap = diameter - dist;
        c.shareA = (m_flags[sa] & kParticleWall) ? 0.0f : ((m_flags[sb] & kParticleWall) ? 1.0f : 0.5f);
        c.shareB = (m_flags[sb] & kParticleWall) ? 0.0f : ((m_flags[sa] & kParticleWall) ? 1.0f : 0.5f);
        m_contacts.push_back(c);
    };
    size_t next = 0; // start of the next column's window, which only moves on
    for (int s = 0; s < n; ++s) {
        const uint64_t key = m_proxies[static_cast<size_t>(s)].key;
        const auto ix = static_cast<int32_t>(static_cast<uint32_t>(key >> 32) ^ 0x80000000u);
        const auto iy = static_cast<int32_t>(static_cast<uint32_t>(key) ^ 0x80000000u);
        const int a = m_proxies[static_cast<size_t>(s)].index;
        const uint64_t below = iy < 2000000000 ? CellKey(ix, iy + 1) : key;
        for (int t = s + 1; t < n && m_proxies[static_cast<size_t>(t)].key <= below; ++t)
            touch(a, m_proxies[static_cast<size_t>(t)].index);
        if (ix >= 2000000000) continue;
        const uint64_t from = CellKey(ix + 1, iy > -2000000000 ? iy - 1 : iy);
        const uint64_t to = CellKey(ix + 1, iy < 2000000000 ? iy + 1 : iy);
        while (next < static_cast<size_t>(n) && m_proxies[next].key < from) ++next;
        for (size_t t = next; t < static_cast<size_t>(n) && m_proxies[t].key <= to; ++t)
            touch(a, m_proxies[t].index);
    }
}

// Touching pairs as soft inelastic contacts: the approach along the normal is
// taken away (all of it at damping 1 and above) and the pair separates at a
// speed that closes a fifth of its overlap per step, so that pressure builds
// over steps rather than kicking particles apart.
void CParticleSystem::Pressure(float dt) {
    const float damping = b2Min(m_damping, 1.0f);
    const float push = 0.2f / dt;
    for (const Contact& c : m_contacts) {
        b2Vec2& va = m_velocity[static_cast<size_t>(c.a)];
        b2Vec2& vb = m_velocity[static_cast<size_t>(c.b)];
        const float vn = b2Dot(vb - va, c.normal);
        const float target = push * c.overlap;
        const float change = target - (vn < 0.0f ? damping * vn : vn);
        if (change <= 0.0f) continue;
        va -= (change * c.shareA) * c.normal;
        vb += (change * c.shareB) * c.normal;
    }
}

namespace {

// The fixtures a particle's path from `from` to `to` may meet: the nearest
// crossing of a fixture's surface on the path, and a fixture holding the end.
class PathQuery : public b2QueryCallback {
public:
    PathQuery(b2Vec2 from, b2Vec2 to) : m_from(from), m_to(to) {}
    bool ReportFixture(b2Fixture* fixture) override {
        if (fixture->IsSensor()) return true;
        b2RayCastInput input;
        input.p1 = m_from;
        input.p2 = m_to;
        input.maxFraction = m_fraction;
        const int children = fixture->GetShape()->GetChildCount();
        for (int c = 0; c < children; ++c) {
            b2RayCastOutput output;
            if (fixture->RayCast(&output, input, c) && output.fraction < m_fraction) {
                m_fraction = output.fraction;
                m_normal = output.normal;
                m_hit = true;
                input.maxFraction = m_fraction;
            }
        }
        if (m_inside == nullptr && fixture->TestPoint(m_to)) m_inside = fixture;
        return true;
    }

    b2Vec2 m_from, m_to;
    float m_fraction = 1.0f;
    b2Vec2 m_normal{0.0f, 0.0f};
    bool m_hit = false;
    b2Fixture* m_inside = nullptr;
};

} // namespace

// A particle inside a fixture (a body moved onto it) leaves by the nearest
// way out: across the polygon's least deep side, or straight out of a
// circle; its velocity into the surface goes.
void CParticleSystem::PushOut(b2Fixture* fixture, size_t s) {
    const b2Transform& xf = fixture->GetBody()->GetTransform();
    const b2Shape* shape = fixture->GetShape();
    const b2Vec2 local = b2MulT(xf, m_position[s]);
    b2Vec2 normal(0.0f, -1.0f);
    float depth = 0.0f;
    if (shape->GetType() == b2Shape::e_polygon) {
        const auto* polygon = static_cast<const b2PolygonShape*>(shape);
        float best = -FLT_MAX;
        for (int32 i = 0; i < polygon->m_count; ++i) {
            const float separation = b2Dot(polygon->m_normals[i], local - polygon->m_vertices[i]);
            if (separation > best) {
                best = separation;
                normal = polygon->m_normals[i];
            }
        }
        depth = -best + polygon->m_radius;
    } else if (shape->GetType() == b2Shape::e_circle) {
        const auto* circle = static_cast<const b2CircleShape*>(shape);
        b2Vec2 d = local - circle->m_p;
        const float length = d.Normalize();
        if (length > b2_epsilon) normal = d;
        depth = circle->m_radius - length;
    } else {
        return;
    }
    const b2Vec2 worldNormal = b2Mul(xf.q, normal);
    m_position[s] += (b2Max(depth, 0.0f) + b2_linearSlop) * worldNormal;
    const float into = b2Dot(m_velocity[s], worldNormal);
    if (into < 0.0f) m_velocity[s] -= into * worldNormal;
}

void CParticleSystem::Collide(b2World* world, const std::vector<b2Vec2>& previous) {
    const int n = Count();
    const float margin = b2_linearSlop;
    for (int i = 0; i < n; ++i) {
        const auto s = static_cast<size_t>(i);
        if (m_flags[s] & kParticleWall) continue;
        const b2Vec2 from = previous[s];
        b2Vec2 to = m_position[s];
        if (!Finite(to)) {
            to = from;
            m_position[s] = from;
        }
        PathQuery query(from, to);
        b2AABB box;
        box.lowerBound = b2Min(from, to) - b2Vec2(margin, margin);
        box.upperBound = b2Max(from, to) + b2Vec2(margin, margin);
        world->QueryAABB(&query, box);
        if (query.m_hit) {
            const b2Vec2 stop = from + query.m_fraction * (to - from) + margin * query.m_normal;
            const float into = b2Dot(m_velocity[s], query.m_normal);
            if (into < 0.0f) m_velocity[s] -= into * query.m_normal;
            // Where another fixture meets this one (a corner), the place on
            // the surface may lie inside it: the particle then stays where
            // it was.
            PathQuery check(stop, stop);
            b2AABB at;
            at.lowerBound = stop - b2Vec2(margin, margin);
            at.upperBound = stop + b2Vec2(margin, margin);
            world->QueryAABB(&check, at);
            if (check.m_inside != nullptr) {
                m_position[s] = from;
                m_velocity[s].SetZero();
            } else {
                m_position[s] = stop;
            }
            continue;
        }
        if (query.m_inside != nullptr) PushOut(query.m_inside, s);
    }
}
