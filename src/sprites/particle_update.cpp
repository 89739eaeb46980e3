// One step of a particle system in one walk of its table: each particle
// alive when the step begins is aged (spawning at its death or each step),
// then moved and reshaped and packed towards the front; what it spawned is
// moved and reshaped after the walk; then the emitter streams run. The
// table is walked by index throughout: spawning may move it.
//
// A table mostly holds long runs of one type, and most types spawn nothing:
// such a run goes through a loop made for its type's settings (gravity or
// not, which wiggles, which colour change), with nothing in it that the type
// decides, and each particle read once and written once. Every path makes
// each value by the same operations in the same order, so results do not
// depend on which path ran (tests/sprites/particle_update_test.cpp holds
// them to the plain update, bit for bit).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/base/error.h"
#include "core/base/profile.h"
#include "core/base/single_trig.h"
#include "sprites/particle_system.h"

namespace {

constexpr float kDegToRad = 0.017453292f;

// A wiggle phase folded to a triangle over [0, 2], shifted to [-1, 1]. The
// smaller of w and 4 - w is w up to 2 and 4 - w beyond: a choice without a
// branch, which a phase that changes from particle to particle would
// mispredict half the time.
inline float Fold(float w) {
    return std::min(w, 4.0f - w) - 1.0f;
}

// n particles of a type at (x, y); a negative n makes one with probability
// 1/|n|. Returns the number the system's bound refused.
int64_t Spawn(RParticleSystem& s, float x, float y, int type, int n) {
    int64_t count = n;
    if (count < 0) count = ChanceOne(-count) ? 1 : 0;
    if (count < 1) return 0;
    return count - ParticleSystem_AddParticles(s, x, y, type, count);
}

struct TypeRates;
// The walk over a run of one type's particles (RunWalk).
using RunWalker = size_t (*)(RParticle*, size_t, size_t, size_t&, const TypeRates&);

// What the move and reshape of one type need, worked out once per run of
// particles of that type rather than once per particle (a table usually
// holds long runs of one type). Nothing in a step makes or changes a type,
// so a record stays good for the whole step.
struct TypeRates {
    int index = -1;
    const RParticleType* type = nullptr;
    bool wiggle = false, gravity = false, mergeColour = false;
    float gx = 0, gy = 0;
    RunWalker walk = nullptr; // made when first asked for

    void Load(int i) {
        index = i;
        walk = nullptr;
        type = ParticleType_Get(i);
        if (type == nullptr) return;
        wiggle = type->speedWiggle != 0.0f || type->dirWiggle != 0.0f;
        gravity = type->gravityAmount != 0.0f;
        mergeColour = type->colourMode == 1 || type->colourMode == 2;
        if (gravity) {
            float s, c;
            SingleSinCos(type->gravityDirection * kDegToRad, s, c);
            gx = type->gravityAmount * c;
            gy = type->gravityAmount * s;
        }
    }
    const RParticleType* For(int i) {
        if (i != index) Load(i);
        return type;
    }
};

// Speed, direction, angle and position. With gravity the velocity is summed
// and turned back into a speed and direction; the move then reuses that
// velocity unless a direction wiggle turns it, which saves a sine and a
// cosine. Each value is computed by the same operations in the same order
// in every path, so results do not depend on which path ran.
inline void Move(RParticle& p, const RParticleType& t, const TypeRates& r) {
    p.xprevious = p.x;
    p.yprevious = p.y;
    p.speed = std::max(p.speed + t.speedIncr, 0.0f);
    p.direction += t.dirIncr;
    p.angle += t.angIncr;
    float w1 = 0, w2 = 0;
    if (r.wiggle) {
        const int64_t age = p.age, seed = p.seed;
        w1 = Fold(static_cast<float>((age + 3 * seed) % 24) / 6.0f);
        w2 = Fold(static_cast<float>((age + 4 * seed) % 20) * 0.2f);
    }
    float s, c;
    if (r.gravity) {
        SingleSinCos(p.direction * kDegToRad, s, c);
        const float vx = p.speed * c + r.gx;
        const float vy = -(p.speed * s + r.gy);
        if (vx == 0.0f) {
            p.direction = vy > 0.0f ? 270.0f : 90.0f;
        } else {
            float d = SingleAtan2(-vy, vx) / kDegToRad;
            if (d < 0.0f) d += 360.0f;
            if (d >= 360.0f) d -= 360.0f;
            p.direction = d;
        }
        p.speed = std::sqrt(vx * vx + vy * vy);
        if (t.dirWiggle == 0.0f && p.speed > 0.0f) {
            // The direction of (vx, vy) is the direction just stored.
            const float k = (p.speed + w2 * t.speedWiggle) / p.speed;
            p.x = p.xprevious + k * vx;
            p.y = p.yprevious + k * vy;
            return;
        }
    }
    SingleSinCos((p.direction + w1 * t.dirWiggle) * kDegToRad, s, c);
    const float step = p.speed + w2 * t.speedWiggle;
    p.x = p.xprevious + step * c;
    p.y = p.yprevious - step * s;
}

// Size, the colour of the two- and three-colour modes, and the alpha that
// runs through alpha1, alpha2, alpha3 over the life.
inline void Reshape(RParticle& p, const RParticleType& t, const TypeRates& r) {
    p.size = std::max(p.size + t.sizeIncr, 0.0f);
    if (r.mergeColour) Compute_Color(p, t);
    const float k = p.lifetime < 1 ? 1.0f : 2.0f * static_cast<float>(p.age) / static_cast<float>(p.lifetime);
    p.alpha = k < 1.0f ? (1.0f - k) * t.alpha1 + k * t.alpha2 : (2.0f - k) * t.alpha2 + (k - 1.0f) * t.alpha3;
}

inline void Advance(RParticle& p, TypeRates& rates) {
    const RParticleType* t = rates.For(p.type);
    if (t == nullptr) return;
    Move(p, *t, rates);
    Reshape(p, *t, rates);
}

// The walk over a run of one type's particles with the type's flags as
// constants: Move and Reshape with the type's branches taken before the
// loop. The run goes in blocks of survivors, each block in phases (age,
// pack and the changes that need no sine; the sines and cosines of the
// heading; the velocity gravity bends; its arc tangents; the positions; the
// shapes), so that each phase's sines, cosines or arc tangents are worked
// out over the whole block at once, several to an instruction. Each
// particle's values go through the same operations in the same order as in
// Move and Reshape.
template <bool Gravity, bool Wiggle, bool DirWiggle, int Colour>
struct RunWalk {
    static constexpr size_t kBlock = 64;

    // Ages, drops the dead, packs to `kept` and moves the run from `i` while
    // the type holds. Returns the index after the run; `kept` advances.
    static size_t Walk(RParticle* table, size_t i, size_t count, size_t& kept, const TypeRates& r) {
        const int32_t type = table[i].type;
        const RParticleType& t = *r.type;
        float w1[kBlock], w2[kBlock], vx[kBlock], vy[kBlock], up[kBlock], a[kBlock], s[kBlock], c[kBlock];
        for (;;) {
            RParticle* const q = table + kept;
            size_t n = 0;
            for (; n < kBlock && i < count && table[i].type == type; ++i) {
                const int32_t age = table[i].age + 1;
                if (age >= table[i].lifetime) continue;
                // kept + n <= i: never a particle still to be read.
                RParticle& p = q[n];
                if (&p != &table[i]) p = table[i];
                p.age = age;
                Start(p, t, w1[n], w2[n]);
                ++n;
            }
            if constexpr (Gravity) {
                for (size_t j = 0; j < n; ++j) a[j] = q[j].direction * kDegToRad;
                SingleSinCos(a, s, c, n);
                for (size_t j = 0; j < n; ++j) {
                    vx[j] = q[j].speed * c[j] + r.gx;
                    vy[j] = -(q[j].speed * s[j] + r.gy);
                    up[j] = -vy[j];
                }
                SingleAtan2(up, vx, a, n);
                for (size_t j = 0; j < n; ++j) Bend(q[j], vx[j], vy[j], a[j]);
            }
            if constexpr (DirWiggle) {
                for (size_t j = 0; j < n; ++j) a[j] = (q[j].direction + w1[j] * t.dirWiggle) * kDegToRad;
                SingleSinCos(a, s, c, n);
                for (size_t j = 0; j < n; ++j) {
                    const float step = q[j].speed + w2[j] * t.speedWiggle;
                    q[j].x = q[j].xprevious + step * c[j];
                    q[j].y = q[j].yprevious - step * s[j];
                }
            } else {
                for (size_t j = 0; j < n; ++j)
                    Place(q[j], t, w1[j], w2[j], Gravity ? vx[j] : 0.0f, Gravity ? vy[j] : 0.0f);
            }
            for (size_t j = 0; j < n; ++j) Reshape(q[j], t);
            kept += n;
            if (n < kBlock || i == count || table[i].type != type) return i;
        }
    }

    static void Start(RParticle& p, const RParticleType& t, float& w1, float& w2) {
        p.xprevious = p.x;
        p.yprevious = p.y;
        p.speed = std::max(p.speed + t.speedIncr, 0.0f);
        p.direction += t.dirIncr;
        p.angle += t.angIncr;
        w1 = w2 = 0;
        if constexpr (Wiggle) {
            const int64_t age = p.age, seed = p.seed;
            w1 = Fold(static_cast<float>((age + 3 * seed) % 24) / 6.0f);
            w2 = Fold(static_cast<float>((age + 4 * seed) % 20) * 0.2f);
        }
    }

    // The speed and direction of the velocity gravity has bent, whose arc
    // tangent is `angle`.
    static void Bend(RParticle& p, float vx, float vy, float angle) {
        if (vx == 0.0f) {
            p.direction = vy > 0.0f ? 270.0f : 90.0f;
        } else {
            // Chosen, not branched on: half the directions are negative.
            float d = angle / kDegToRad;
            d = d < 0.0f ? d + 360.0f : d;
            d = d >= 360.0f ? d - 360.0f : d;
            p.direction = d;
        }
        p.speed = std::sqrt(vx * vx + vy * vy);
    }

    // The move without a direction wiggle. With gravity it scales the bent
    // velocity; without, the heading's sine and cosine are kept with the
    // particle and worked out again only when its angle changes (to the
    // bit), which only a direction increment does.
    static void Place(RParticle& p, const RParticleType& t, float w1, float w2, float vx, float vy) {
        if constexpr (Gravity) {
            if (p.speed > 0.0f) {
                // Without wiggles the speed over itself is 1 unless it is
                // infinite.
                const float k =
                    Wiggle || std::isinf(p.speed) ? (p.speed + w2 * t.speedWiggle) / p.speed : 1.0f;
                p.x = p.xprevious + k * vx;
                p.y = p.yprevious + k * vy;
                return;
            }
        }
        const float a = (p.direction + w1 * t.dirWiggle) * kDegToRad;
        const float step = p.speed + w2 * t.speedWiggle;
        float s, c;
        if constexpr (Gravity) {
            SingleSinCos(a, s, c);
        } else {
            if (std::bit_cast<uint32_t>(a) != std::bit_cast<uint32_t>(p.headingAngle)) {
                p.headingAngle = a;
                SingleSinCos(a, p.headingSin, p.headingCos);
            }
            s = p.headingSin;
            c = p.headingCos;
        }
        p.x = p.xprevious + step * c;
        p.y = p.yprevious - step * s;
    }

    // Every survivor of the walk has lived at least one step of a lifetime
    // of at least two.
    static void Reshape(RParticle& p, const RParticleType& t) {
        p.size = std::max(p.size + t.sizeIncr, 0.0f);
        const float ratio = static_cast<float>(p.age) / static_cast<float>(p.lifetime);
        if constexpr (Colour != 0) p.colour = Particle_MergedColour(t, Colour, ratio);
        const float k = 2.0f * ratio; // 2 * age / lifetime to the bit
        p.alpha =
            k < 1.0f ? (1.0f - k) * t.alpha1 + k * t.alpha2 : (2.0f - k) * t.alpha2 + (k - 1.0f) * t.alpha3;
    }
};

template <bool Gravity, bool Wiggle, bool DirWiggle>
RunWalker WalkerFor(int colour) {
    if (colour == 1) return RunWalk<Gravity, Wiggle, DirWiggle, 1>::Walk;
    if (colour == 2) return RunWalk<Gravity, Wiggle, DirWiggle, 2>::Walk;
    return RunWalk<Gravity, Wiggle, DirWiggle, 0>::Walk;
}

// The loop for a type's settings. A direction wiggle is a wiggle, so the
// loops for a direction wiggle without one are never made.
RunWalker WalkerFor(const TypeRates& r) {
    const RParticleType& t = *r.type;
    const int colour = r.mergeColour ? t.colourMode : 0;
    const bool dirWiggle = t.dirWiggle != 0.0f;
    if (r.gravity) {
        if (dirWiggle) return WalkerFor<true, true, true>(colour);
        return r.wiggle ? WalkerFor<true, true, false>(colour) : WalkerFor<true, false, false>(colour);
    }
    if (dirWiggle) return WalkerFor<false, true, true>(colour);
    return r.wiggle ? WalkerFor<false, true, false>(colour) : WalkerFor<false, false, false>(colour);
}

// Only the particles alive when the walk begins are aged and spawn: what
// they spawn waits for the next update. Without that, a type that spawns
// itself at death with a life of one step would spawn for ever within one
// pass. A particle spawns where it stood before it moves.
void UpdateParticles(RParticleSystem& s) {
    std::vector<RParticle>& table = s.particles;
    const size_t count = table.size();
    int64_t dropped = 0, asked = 0;
    TypeRates rates;
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        const RParticleType* t0 = rates.For(table[i].type);
        if (t0 != nullptr && t0->deathNumber == 0 && t0->stepNumber == 0) {
            if (rates.walk == nullptr) rates.walk = WalkerFor(rates);
            i = rates.walk(table.data(), i, count, kept, rates) - 1;
            continue;
        }
        RParticle& p = table[i];
        p.age += 1;
        const RParticleType* t = rates.For(p.type);
        if (t != nullptr && (p.age >= p.lifetime ? t->deathNumber : t->stepNumber) != 0) {
            const float x = p.x, y = p.y; // p may move when the table grows
            if (p.age >= p.lifetime) {
                asked += t->deathNumber > 0 ? t->deathNumber : 1;
                dropped += Spawn(s, x, y, t->deathType, t->deathNumber);
            } else if (t->stepType == p.type) {
                Error_Show_Action("Error: a particle cannot spawn another of the same type", false);
            } else {
                asked += t->stepNumber > 0 ? t->stepNumber : 1;
                dropped += Spawn(s, x, y, t->stepType, t->stepNumber);
            }
        }
        RParticle& q = table[i];
        if (q.age >= q.lifetime) continue;
        Advance(q, rates);
        if (kept != i) table[kept] = q;
        ++kept;
    }
    if (dropped > 0) ReportFull(dropped, asked);
    // What the walk spawned follows the survivors, in the order it was made.
    for (size_t i = count; i < table.size(); ++i) {
        Advance(table[i], rates);
        if (kept != i) table[kept] = table[i];
        ++kept;
    }
    table.resize(kept);
}

} // namespace

void ParticleSystem_Update(int ps) {
    RParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) return;
    UpdateParticles(*s);
    for (size_t em = 0; em < s->emitters.size(); ++em) {
        const RParticleEmitter& e = s->emitters[em];
        if (e.exists && e.number != 0)
            ParticleSystem_Emitter_Burst(ps, static_cast<int>(em), e.streamType, e.number);
    }
}

void ParticleSystem_UpdateAll() {
    ProfileRegion region(eProfile_Engine, eProfileRegion_ParticleSystemUpdateAll);
    for (int ps = 0; ps < ParticleSystem_Count(); ++ps) {
        const RParticleSystem* s = ParticleSystem_Get(ps);
        if (s != nullptr && s->automaticUpdate) ParticleSystem_Update(ps);
    }
}
