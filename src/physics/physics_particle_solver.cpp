// The particle solver: one step of a velocity-based particle fluid. Each pass
// changes velocities (wall particles take no share of any change), then the
// particles move, meet the world's fixtures and push dynamic bodies back, and
// rigid groups are set to the pose that best fits their shape.
//
// What must stay true: a step allocates nothing once its scratch has grown
// to the particle count; a pass whose flag no particle carries costs one
// test; every change between two particles is split by their shares, so a
// pair conserves momentum unless a wall takes part.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "physics/physics_particles.h"

namespace {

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

bool PairLess(const CParticleSystem::Pair& x, const CParticleSystem::Pair& y) {
    return x.a != y.a ? x.a < y.a : x.b < y.b;
}

// How strongly each pass acts, per step.
constexpr float kPressure = 0.2f;        // of the overlap closed by the push apart
constexpr float kSolidPush = 0.5f;       // the same between a solid group and others
constexpr float kViscosity = 1.0f;       // of the relative velocity shared, at full overlap
constexpr float kSurfaceFriction = 0.5f; // of the sliding on a fixture that grains and viscous fluid lose
constexpr float kFriction = 0.3f;        // of the relative sliding taken by grains
constexpr float kTension = 0.3f;         // of the stretch beyond the rest spacing closed
constexpr float kRepulsion = 0.5f;       // of the overlap pushed apart, whatever the approach
constexpr float kSpring = 0.5f;          // of a pair's stretch closed, times its strength
constexpr float kElastic = 0.1f;         // of the way back to the shape, times the strength
constexpr int kColourShift = 2;          // a quarter of the colour difference moves each step

// Where particles rest against each other in a group's fill: 0.75 diameters.
constexpr float kRestSpacing = 0.75f;

} // namespace

void CParticleSystem::Step(b2World* world, float dt) {
    if (!(dt > 0.0f)) return;
    RemoveZombies();
    const int n = Count();
    if (n == 0) return;
    m_allFlags = 0;
    for (uint32_t f : m_flags) m_allFlags |= f;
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
    if (m_allFlags & kParticleReactive) MakeBonds();
    for (int iteration = 0; iteration < kPressureIterations; ++iteration) Pressure(dt, false);
    if (m_allFlags & kParticleStaticPressure)
        for (int iteration = 0; iteration < kStaticPressureIterations; ++iteration) Pressure(dt, true);
    if (m_allFlags & kParticleViscous) Viscosity();
    if (m_allFlags & kParticlePowder) Friction();
    if (m_allFlags & kParticleTensile) Tension(dt);
    if (m_allFlags & kParticleRepulsive) Repulsion(dt);
    if (!m_pairs.empty()) Springs(dt);
    if (m_allFlags & kParticleElastic) PullToShape(dt);
    m_previous = m_position;
    for (int i = 0; i < n; ++i) {
        const auto s = static_cast<size_t>(i);
        m_position[s] += dt * m_velocity[s];
    }
    if (m_allFlags & kParticleBarrier) Barriers();
    Collide(world);
    HoldRigidGroups(dt);
    if (m_allFlags & kParticleColourMixing) MixColours();
}

void CParticleSystem::RemoveZombies() {
    bool any = false;
    for (uint32_t f : m_flags) any |= (f & kParticleZombie) != 0;
    if (!any) return;
    m_dead.resize(m_flags.size());
    for (size_t i = 0; i < m_flags.size(); ++i) m_dead[i] = (m_flags[i] & kParticleZombie) != 0;
    Compact(m_dead);
}

// Pairs closer than a particle diameter touch. Neighbours come from cells of
// one diameter, found in the keys sorted by column and row: a particle meets
// the rest of its cell and the one below it, and the three cells of the next
// column. Two particles of one rigid group never push each other: the group
// holds its shape by itself.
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
        const bool wallA = (m_flags[sa] & kParticleWall) != 0;
        const bool wallB = (m_flags[sb] & kParticleWall) != 0;
        // Walls never push each other; barrier walls still meet, as the
        // lines they draw.
        if (wallA && wallB && !(m_flags[sa] & m_flags[sb] & kParticleBarrier)) return;
        const SParticleGroup* ga = m_groupOf[sa];
        const SParticleGroup* gb = m_groupOf[sb];
        uint8_t kind = 0;
        if (ga == gb && ga != nullptr) {
            if (ga->groupFlags & kParticleGroupRigid) return;
            kind = kSameGroup;
        } else {
            kind = kOtherGroups;
            if ((ga != nullptr && (ga->groupFlags & kParticleGroupSolid)) ||
                (gb != nullptr && (gb->groupFlags & kParticleGroupSolid)))
                kind |= kSolid;
        }
        const float dist = std::sqrt(distSq);
        Contact c;
        c.a = a;
        c.b = b;
        c.normal = dist > b2_epsilon ? (1.0f / dist) * d : b2Vec2(0.0f, 1.0f);
        c.overlap = diameter - dist;
        c.shareA = wallA ? 0.0f : (wallB ? 1.0f : 0.5f);
        c.shareB = wallB ? 0.0f : (wallA ? 1.0f : 0.5f);
        c.flags = m_flags[sa] | m_flags[sb];
        c.kind = kind;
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

// A reactive particle bonds once with everything it touches (a pair at the
// present distance, of full strength) and is reactive no more.
void CParticleSystem::MakeBonds() {
    const size_t had = m_pairs.size();
    for (const Contact& c : m_contacts) {
        if (!(c.flags & kParticleReactive)) continue;
        const Pair pair{std::min(c.a, c.b), std::max(c.a, c.b), 2.0f * m_radius - c.overlap, 1.0f};
        if (!std::binary_search(m_pairs.begin(), m_pairs.begin() + static_cast<std::ptrdiff_t>(had), pair,
                                PairLess))
            m_pairs.push_back(pair);
    }
    if (m_pairs.size() != had) {
        std::sort(m_pairs.begin(), m_pairs.end(), PairLess);
        m_pairs.erase(std::unique(m_pairs.begin(), m_pairs.end(),
                                  [](const Pair& x, const Pair& y) { return x.a == y.a && x.b == y.b; }),
                      m_pairs.end());
    }
    for (uint32_t& f : m_flags) f &= ~kParticleReactive;
}

// Touching pairs as soft inelastic contacts: the approach along the normal is
// taken away (all of it at damping 1 and above) and the pair separates at a
// speed that closes a fifth of its overlap per step, so that pressure builds
// over steps rather than kicking particles apart. Against a solid group the
// push is stronger, so that its zone stays clear. The static-pressure
// iterations run the same over the contacts of static-pressure particles
// alone, until their pile stands at rest rather than slowly sinking.
void CParticleSystem::Pressure(float dt, bool staticOnly) {
    const float damping = b2Min(m_damping, 1.0f);
    const float push = kPressure / dt;
    const float solidPush = kSolidPush / dt;
    for (const Contact& c : m_contacts) {
        if (staticOnly && !(c.flags & kParticleStaticPressure)) continue;
        b2Vec2& va = m_velocity[static_cast<size_t>(c.a)];
        b2Vec2& vb = m_velocity[static_cast<size_t>(c.b)];
        const float vn = b2Dot(vb - va, c.normal);
        const float target = ((c.kind & kSolid) ? solidPush : push) * c.overlap;
        const float change = target - (vn < 0.0f && !(c.kind & kSolid) ? damping * vn : vn);
        if (change <= 0.0f) continue;
        va -= (change * c.shareA) * c.normal;
        vb += (change * c.shareB) * c.normal;
    }
}

// A viscous particle and its neighbours share their velocities, the more the
// closer they are: shear slows and a blob spreads slowly.
void CParticleSystem::Viscosity() {
    const float diameter = 2.0f * m_radius;
    for (const Contact& c : m_contacts) {
        if (!(c.flags & kParticleViscous)) continue;
        b2Vec2& va = m_velocity[static_cast<size_t>(c.a)];
        b2Vec2& vb = m_velocity[static_cast<size_t>(c.b)];
        const b2Vec2 change = (2.0f * kViscosity * c.overlap / diameter) * (vb - va);
        va += c.shareA * change;
        vb -= c.shareB * change;
    }
}

// Grains of powder rub: part of their sliding along each other goes, so a
// heap keeps a slope where water runs flat.
void CParticleSystem::Friction() {
    for (const Contact& c : m_contacts) {
        if (!(c.flags & kParticlePowder)) continue;
        b2Vec2& va = m_velocity[static_cast<size_t>(c.a)];
        b2Vec2& vb = m_velocity[static_cast<size_t>(c.b)];
        const b2Vec2 relative = vb - va;
        const b2Vec2 sliding = relative - b2Dot(relative, c.normal) * c.normal;
        const b2Vec2 change = (2.0f * kFriction) * sliding;
        va += c.shareA * change;
        vb -= c.shareB * change;
    }
}

// Tensile particles hold on to their neighbours: a pair further apart than
// the rest spacing is drawn back to it, so a drop keeps together.
void CParticleSystem::Tension(float dt) {
    const float diameter = 2.0f * m_radius;
    const float rest = kRestSpacing * diameter;
    for (const Contact& c : m_contacts) {
        if (!(c.flags & kParticleTensile)) continue;
        const auto sa = static_cast<size_t>(c.a);
        const auto sb = static_cast<size_t>(c.b);
        if (!((m_flags[sa] & m_flags[sb]) & kParticleTensile)) continue;
        const float stretch = (diameter - c.overlap) - rest;
        if (stretch <= 0.0f) continue;
        const float vn = b2Dot(m_velocity[sb] - m_velocity[sa], c.normal);
        const float change = kTension * stretch / dt + b2Max(vn, 0.0f);
        m_velocity[sa] += (change * c.shareA) * c.normal;
        m_velocity[sb] -= (change * c.shareB) * c.normal;
    }
}

// A repulsive particle pushes away the particles of other groups it
// touches, however they come.
void CParticleSystem::Repulsion(float dt) {
    const float push = kRepulsion / dt;
    for (const Contact& c : m_contacts) {
        if (!(c.flags & kParticleRepulsive) || !(c.kind & kOtherGroups)) continue;
        const float change = push * c.overlap;
        m_velocity[static_cast<size_t>(c.a)] -= (change * c.shareA) * c.normal;
        m_velocity[static_cast<size_t>(c.b)] += (change * c.shareB) * c.normal;
    }
}

// Each pair is drawn toward its length where the particles would be at the
// end of the step.
void CParticleSystem::Springs(float dt) {
    for (const Pair& p : m_pairs) {
        const auto sa = static_cast<size_t>(p.a);
        const auto sb = static_cast<size_t>(p.b);
        const float shareA =
            (m_flags[sa] & kParticleWall) ? 0.0f : ((m_flags[sb] & kParticleWall) ? 1.0f : 0.5f);
        const float shareB =
            (m_flags[sb] & kParticleWall) ? 0.0f : ((m_flags[sa] & kParticleWall) ? 1.0f : 0.5f);
        const b2Vec2 d = m_position[sb] - m_position[sa] + dt * (m_velocity[sb] - m_velocity[sa]);
        const float length = d.Length();
        if (!(length > b2_epsilon)) continue;
        const float k = b2Min(kSpring * p.strength, 1.0f);
        const b2Vec2 change = (k * (length - p.length) / (length * dt)) * d;
        m_velocity[sa] += shareA * change;
        m_velocity[sb] -= shareB * change;
    }
}

namespace {

// The pose that carries a group's rest places best onto where its particles
// stand: the centre of each, and the turn between them.
struct GroupFit {
    b2Vec2 centre, restCentre;
    b2Rot turn;
    b2Vec2 Place(b2Vec2 rest) const { return centre + b2Mul(turn, rest - restCentre); }
};

GroupFit Fit(const std::vector<b2Vec2>& position, const std::vector<b2Vec2>& rest, int first, int count) {
    GroupFit fit;
    b2Vec2 c(0.0f, 0.0f), r(0.0f, 0.0f);
    for (int i = first; i < first + count; ++i) {
        c += position[static_cast<size_t>(i)];
        r += rest[static_cast<size_t>(i)];
    }
    const float inverse = 1.0f / static_cast<float>(count);
    fit.centre = inverse * c;
    fit.restCentre = inverse * r;
    float dot = 0.0f, cross = 0.0f;
    for (int i = first; i < first + count; ++i) {
        const b2Vec2 p = position[static_cast<size_t>(i)] - fit.centre;
        const b2Vec2 q = rest[static_cast<size_t>(i)] - fit.restCentre;
        dot += b2Dot(q, p);
        cross += b2Cross(q, p);
    }
    const float length = std::sqrt(dot * dot + cross * cross);
    fit.turn.SetIdentity();
    if (length > 0.0f && std::isfinite(length)) {
        fit.turn.c = dot / length;
        fit.turn.s = cross / length;
    }
    return fit;
}

} // namespace

// Elastic particles of a group are drawn back toward their places in the
// group's shape, turned and moved as the group now stands: the group
// springs back after a blow but may turn freely.
void CParticleSystem::PullToShape(float dt) {
    for (const auto& group : m_groups) {
        const SParticleGroup& g = *group;
        if (g.count <= 0 || (g.groupFlags & kParticleGroupRigid)) continue;
        bool any = false;
        for (int i = g.first; i < g.first + g.count && !any; ++i)
            any = (m_flags[static_cast<size_t>(i)] & kParticleElastic) != 0;
        if (!any) continue;
        const GroupFit fit = Fit(m_position, m_rest, g.first, g.count);
        const float k = b2Min(kElastic * g.strength, 1.0f) / dt;
        for (int i = g.first; i < g.first + g.count; ++i) {
            const auto s = static_cast<size_t>(i);
            if ((m_flags[s] & (kParticleElastic | kParticleWall)) != kParticleElastic) continue;
            m_velocity[s] += k * (fit.Place(m_rest[s]) - m_position[s]);
        }
    }
}

// Two barrier particles of one group that touch make a line no other
// particle crosses: one whose move this step crossed it goes back to where
// it was and keeps none of its speed across the line. The test is of every
// moving particle against every line, so it runs only while barriers exist.
void CParticleSystem::Barriers() {
    for (const Contact& c : m_contacts) {
        const auto sa = static_cast<size_t>(c.a);
        const auto sb = static_cast<size_t>(c.b);
        if (!((m_flags[sa] & m_flags[sb]) & kParticleBarrier) || !(c.kind & kSameGroup)) continue;
        const b2Vec2 a = m_position[sa];
        const b2Vec2 b = m_position[sb];
        const b2Vec2 edge = b - a;
        b2Vec2 normal(-edge.y, edge.x);
        if (normal.Normalize() <= b2_epsilon) continue;
        b2AABB line;
        line.lowerBound = b2Min(a, b);
        line.upperBound = b2Max(a, b);
        for (int i = 0; i < Count(); ++i) {
            const auto s = static_cast<size_t>(i);
            if (m_flags[s] & (kParticleBarrier | kParticleWall)) continue;
            const b2Vec2 from = m_previous[s];
            const b2Vec2 to = m_position[s];
            if (b2Max(from.x, to.x) < line.lowerBound.x || b2Min(from.x, to.x) > line.upperBound.x ||
                b2Max(from.y, to.y) < line.lowerBound.y || b2Min(from.y, to.y) > line.upperBound.y)
                continue;
            const float sideFrom = b2Dot(from - a, normal);
            const float sideTo = b2Dot(to - a, normal);
            if ((sideFrom > 0.0f) == (sideTo > 0.0f)) continue;
            // Where the path meets the line's carrier, within the segment?
            const float t = sideFrom / (sideFrom - sideTo);
            const b2Vec2 hit = from + t * (to - from);
            const float along = b2Dot(hit - a, edge) / b2Dot(edge, edge);
            if (along < 0.0f || along > 1.0f) continue;
            m_position[s] = from;
            m_velocity[s] -= b2Dot(m_velocity[s], normal) * normal;
        }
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
                m_hit = fixture;
                input.maxFraction = m_fraction;
            }
        }
        if (m_inside == nullptr && fixture->TestPoint(m_to)) m_inside = fixture;
        return true;
    }

    b2Vec2 m_from, m_to;
    float m_fraction = 1.0f;
    b2Vec2 m_normal{0.0f, 0.0f};
    b2Fixture* m_hit = nullptr;
    b2Fixture* m_inside = nullptr;
};

} // namespace

// A particle meeting a fixture loses its speed into the surface, measured
// against the surface's own motion; powder and viscous particles also lose
// part of their sliding along it (water slides freely). A dynamic body takes
// the opposite impulse: the two share the change by their masses (the
// particle's from the system's density, the body's from its fixtures'
// densities), so particles falling on a light box push it down and a heavy
// body shoves them aside.
void CParticleSystem::Bounce(b2Fixture* fixture, size_t s, b2Vec2 normal) {
    b2Body* body = fixture->GetBody();
    const b2Vec2 at = m_position[s];
    const b2Vec2 surface = body->GetLinearVelocityFromWorldPoint(at);
    const float into = b2Dot(m_velocity[s] - surface, normal);
    if (!(into < 0.0f)) return;
    const float particleMass = ParticleMass();
    float inverseBody = 0.0f;
    const bool dynamic = body->GetType() == b2_dynamicBody && body->GetMass() > 0.0f;
    if (dynamic) {
        const float arm = b2Cross(at - body->GetWorldCenter(), normal);
        const float inertia = body->GetInertia() - body->GetMass() * body->GetLocalCenter().LengthSquared();
        inverseBody = 1.0f / body->GetMass() + (inertia > 0.0f ? arm * arm / inertia : 0.0f);
    }
    const float impulse = -into / (1.0f / particleMass + inverseBody);
    b2Vec2 change = (impulse / particleMass) * normal;
    if (m_flags[s] & (kParticlePowder | kParticleViscous)) {
        const b2Vec2 relative = m_velocity[s] - surface;
        change -= (kSurfaceFriction * particleMass / (1.0f + particleMass * inverseBody)) / particleMass *
                  (relative - b2Dot(relative, normal) * normal);
    }
    m_velocity[s] += change;
    if (dynamic) body->ApplyLinearImpulse(-particleMass * change, at, true);
}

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
    Bounce(fixture, s, worldNormal);
}

void CParticleSystem::Collide(b2World* world) {
    const int n = Count();
    const float margin = b2_linearSlop;
    for (int i = 0; i < n; ++i) {
        const auto s = static_cast<size_t>(i);
        if (m_flags[s] & kParticleWall) continue;
        const b2Vec2 from = m_previous[s];
        b2Vec2 to = m_position[s];
        if (!Finite(to) || !Finite(m_velocity[s])) {
            to = from;
            m_position[s] = from;
            m_velocity[s].SetZero();
        }
        PathQuery query(from, to);
        b2AABB box;
        box.lowerBound = b2Min(from, to) - b2Vec2(margin, margin);
        box.upperBound = b2Max(from, to) + b2Vec2(margin, margin);
        world->QueryAABB(&query, box);
        if (query.m_hit != nullptr) {
            const b2Vec2 stop = from + query.m_fraction * (to - from) + margin * query.m_normal;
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
                Bounce(query.m_hit, s, query.m_normal);
                m_velocity[s].SetZero();
            } else {
                m_position[s] = stop;
                Bounce(query.m_hit, s, query.m_normal);
            }
            continue;
        }
        if (query.m_inside != nullptr) PushOut(query.m_inside, s);
    }
}

// A rigid group takes the pose that best fits its shape to where its
// particles went: each particle is put in its place in that pose, with the
// velocity that brought it there, and the group's transform and velocities
// are that pose's.
void CParticleSystem::HoldRigidGroups(float dt) {
    for (const auto& group : m_groups) {
        SParticleGroup& g = *group;
        if (g.count <= 0 || !(g.groupFlags & kParticleGroupRigid)) continue;
        const GroupFit fit = Fit(m_position, m_rest, g.first, g.count);
        b2Vec2 before(0.0f, 0.0f);
        for (int i = g.first; i < g.first + g.count; ++i) before += m_previous[static_cast<size_t>(i)];
        before *= 1.0f / static_cast<float>(g.count);
        const b2Rot turned = b2MulT(g.transform.q, fit.turn);
        const float angularVelocity = turned.GetAngle() / dt;
        const b2Vec2 velocity = (1.0f / dt) * (fit.centre - before);
        for (int i = g.first; i < g.first + g.count; ++i) {
            const auto s = static_cast<size_t>(i);
            m_position[s] = fit.Place(m_rest[s]);
            m_velocity[s] = velocity + b2Cross(angularVelocity, m_position[s] - fit.centre);
        }
        g.transform.q = fit.turn;
        g.transform.p = fit.centre - b2Mul(fit.turn, fit.restCentre);
        g.linearVelocity = velocity;
        g.angularVelocity = angularVelocity;
    }
}

// Touching colour-mixing particles move each colour byte a quarter of the
// way toward the other's.
void CParticleSystem::MixColours() {
    for (const Contact& c : m_contacts) {
        const auto sa = static_cast<size_t>(c.a);
        const auto sb = static_cast<size_t>(c.b);
        if (!((m_flags[sa] & m_flags[sb]) & kParticleColourMixing)) continue;
        uint8_t* a[4] = {&m_colour[sa].r, &m_colour[sa].g, &m_colour[sa].b, &m_colour[sa].a};
        uint8_t* b[4] = {&m_colour[sb].r, &m_colour[sb].g, &m_colour[sb].b, &m_colour[sb].a};
        for (int k = 0; k < 4; ++k) {
            const int difference = (static_cast<int>(*b[k]) - static_cast<int>(*a[k])) / (1 << kColourShift);
            *a[k] = static_cast<uint8_t>(*a[k] + difference);
            *b[k] = static_cast<uint8_t>(*b[k] - difference);
        }
    }
}
