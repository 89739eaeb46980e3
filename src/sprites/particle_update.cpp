// One step of a particle system in one walk of its table: each particle
// alive when the step begins is aged (spawning at its death or each step),
// then moved and reshaped and packed towards the front; what it spawned is
// moved and reshaped after the walk; then the emitter streams run. The
// table is walked by index throughout: spawning may move it.
#include <algorithm>
#include <cmath>

#include "core/base/error.h"
#include "core/base/profile.h"
#include "sprites/particle_system.h"

namespace {

constexpr float kDegToRad = 0.017453292f;

// A wiggle phase folded to a triangle over [0, 2], shifted to [-1, 1].
inline float Fold(float w) {
    if (w > 2.0f) w = 4.0f - w;
    return w - 1.0f;
}

// n particles of a type at (x, y); a negative n makes one with probability
// 1/|n|. Returns the number the system's bound refused.
int64_t Spawn(RParticleSystem& s, float x, float y, int type, int n) {
    int64_t count = n;
    if (count < 0) count = ChanceOne(-count) ? 1 : 0;
    if (count < 1) return 0;
    return count - ParticleSystem_AddParticles(s, x, y, type, count);
}

// What the move and reshape of one type need, worked out once per run of
// particles of that type rather than once per particle (a table usually
// holds long runs of one type). Nothing in a step makes or changes a type,
// so a record stays good for the whole step.
struct TypeRates {
    int index = -1;
    const RParticleType* type = nullptr;
    bool wiggle = false, gravity = false, mergeColour = false;
    float gx = 0, gy = 0;

    void Load(int i) {
        index = i;
        type = ParticleType_Get(i);
        if (type == nullptr) return;
        wiggle = type->speedWiggle != 0.0f || type->dirWiggle != 0.0f;
        gravity = type->gravityAmount != 0.0f;
        mergeColour = type->colourMode == 1 || type->colourMode == 2;
        if (gravity) {
            gx = type->gravityAmount * std::cos(type->gravityDirection * kDegToRad);
            gy = type->gravityAmount * std::sin(type->gravityDirection * kDegToRad);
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
    if (r.gravity) {
        const float a = p.direction * kDegToRad;
        const float vx = p.speed * std::cos(a) + r.gx;
        const float vy = -(p.speed * std::sin(a) + r.gy);
        if (vx == 0.0f) {
            p.direction = vy > 0.0f ? 270.0f : 90.0f;
        } else {
            float d = std::atan2(-vy, vx) / kDegToRad;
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
    const float a = (p.direction + w1 * t.dirWiggle) * kDegToRad;
    const float step = p.speed + w2 * t.speedWiggle;
    p.x = p.xprevious + step * std::cos(a);
    p.y = p.yprevious - step * std::sin(a);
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
