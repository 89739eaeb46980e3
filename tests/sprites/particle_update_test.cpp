// The update walks the table once with per-type rates worked out once per
// run of a type. Here it is held to the plain three-pass update (age and
// spawn every particle, then move every particle, then reshape every one,
// looking the type up each time) particle by particle, bit for bit, over
// many steps of a scene with every feature on: wiggles, gravity with and
// without a direction wiggle, speed, direction and angle increments, all
// colour and alpha changes, size changes, spawning each step and at death,
// a type destroyed under living particles, and deaths throughout. Then a
// table of single-type scenes, one for each way the update can take, each
// held to the plain update particle by particle and to a digest of every
// particle's values over its steps: the fast paths must not move a particle
// by one bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

#include "allocation_watch.h"
#include "console_capture.h"
#include "core/base/random.h"
#include "core/base/single_trig.h"
#include "sprites/particle_system.h"

namespace {

constexpr float kDegToRad = 0.017453292f;

float Fold(float w) {
    if (w > 2.0f) w = 4.0f - w;
    return w - 1.0f;
}

int64_t Spawn(RParticleSystem& s, float x, float y, int type, int n) {
    int64_t count = n;
    if (count < 0) count = ChanceOne(-count) ? 1 : 0;
    if (count < 1) return 0;
    return count - ParticleSystem_AddParticles(s, x, y, type, count);
}

void PlainLife(RParticleSystem& s) {
    const size_t count = s.particles.size();
    int64_t dropped = 0, asked = 0;
    for (size_t i = 0; i < count; ++i) {
        RParticle& p = s.particles[i];
        p.age += 1;
        const RParticleType* t = ParticleType_Get(p.type);
        if (p.age >= p.lifetime) {
            p.alive = false;
            if (t != nullptr && t->deathNumber != 0) {
                asked += t->deathNumber > 0 ? t->deathNumber : 1;
                dropped += Spawn(s, p.x, p.y, t->deathType, t->deathNumber);
            }
            continue;
        }
        if (t == nullptr || t->stepNumber == 0 || t->stepType == p.type) continue;
        const float x = p.x, y = p.y;
        asked += t->stepNumber > 0 ? t->stepNumber : 1;
        dropped += Spawn(s, x, y, t->stepType, t->stepNumber);
    }
    if (dropped > 0) ReportFull(dropped, asked);
    auto end =
        std::remove_if(s.particles.begin(), s.particles.end(), [](const RParticle& p) { return !p.alive; });
    s.particles.erase(end, s.particles.end());
}

void PlainMotion(RParticleSystem& s) {
    for (RParticle& p : s.particles) {
        const RParticleType* t = ParticleType_Get(p.type);
        if (t == nullptr) continue;
        p.xprevious = p.x;
        p.yprevious = p.y;
        p.speed = std::max(p.speed + t->speedIncr, 0.0f);
        p.direction += t->dirIncr;
        p.angle += t->angIncr;
        float w1 = 0, w2 = 0;
        if (t->speedWiggle != 0.0f || t->dirWiggle != 0.0f) {
            const int64_t age = p.age, seed = p.seed;
            w1 = Fold(static_cast<float>((age + 3 * seed) % 24) / 6.0f);
            w2 = Fold(static_cast<float>((age + 4 * seed) % 20) * 0.2f);
        }
        if (t->gravityAmount != 0.0f) {
            float gs, gc, s, c;
            SingleSinCos(t->gravityDirection * kDegToRad, gs, gc);
            const float gx = t->gravityAmount * gc;
            const float gy = t->gravityAmount * gs;
            SingleSinCos(p.direction * kDegToRad, s, c);
            const float vx = p.speed * c + gx;
            const float vy = -(p.speed * s + gy);
            if (vx == 0.0f) {
                p.direction = vy > 0.0f ? 270.0f : 90.0f;
            } else {
                float d = SingleAtan2(-vy, vx) / kDegToRad;
                if (d < 0.0f) d += 360.0f;
                if (d >= 360.0f) d -= 360.0f;
                p.direction = d;
            }
            p.speed = std::sqrt(vx * vx + vy * vy);
            if (t->dirWiggle == 0.0f && p.speed > 0.0f) {
                const float k = (p.speed + w2 * t->speedWiggle) / p.speed;
                p.x = p.xprevious + k * vx;
                p.y = p.yprevious + k * vy;
                continue;
            }
        }
        float s, c;
        SingleSinCos((p.direction + w1 * t->dirWiggle) * kDegToRad, s, c);
        const float step = p.speed + w2 * t->speedWiggle;
        p.x = p.xprevious + step * c;
        p.y = p.yprevious - step * s;
    }
}

void PlainShape(RParticleSystem& s) {
    for (RParticle& p : s.particles) {
        const RParticleType* t = ParticleType_Get(p.type);
        if (t == nullptr) continue;
        p.size = std::max(p.size + t->sizeIncr, 0.0f);
        if (t->colourMode == 1 || t->colourMode == 2) Compute_Color(p, *t);
        const float k =
            p.lifetime < 1 ? 1.0f : 2.0f * static_cast<float>(p.age) / static_cast<float>(p.lifetime);
        p.alpha = k < 1.0f ? (1.0f - k) * t->alpha1 + k * t->alpha2
                           : (2.0f - k) * t->alpha2 + (k - 1.0f) * t->alpha3;
    }
}

void PlainUpdate(int ps) {
    RParticleSystem& s = *ParticleSystem_Get(ps);
    PlainLife(s);
    PlainMotion(s);
    PlainShape(s);
    for (size_t em = 0; em < s.emitters.size(); ++em) {
        const RParticleEmitter& e = s.emitters[em];
        if (e.exists && e.number != 0)
            ParticleSystem_Emitter_Burst(ps, static_cast<int>(em), e.streamType, e.number);
    }
}

constexpr int kSteps = 300;

// Every step's table, from the fast update or the plain one.
std::vector<std::vector<RParticle>> RunScene(bool plain) {
    Particles_Reset();
    InitRandom(90210);
    // a: wiggles on both, gravity with a direction wiggle, three colours and
    // alphas, growing, spawning b now and then.
    const int a = ParticleType_Create();
    ParticleType_Life(a, 20, 90);
    ParticleType_Speed(a, 0.5f, 4, -0.02f, 1.5f);
    ParticleType_Direction(a, 0, 360, 2.5f, 25);
    ParticleType_Orientation(a, 0, 360, 3, 0, true);
    ParticleType_Gravity(a, 0.15f, 250);
    ParticleType_Size(a, 0.2f, 1.5f, 0.01f, 0);
    ParticleType_Color3(a, 0x00FFFF, 0xFF00FF, 0x123456);
    ParticleType_Alpha3(a, 1, 0.6f, 0);
    // b: gravity without a direction wiggle (the move reuses the velocity),
    // a speed wiggle, two colours, shrinking to nothing, now and then
    // spawning an a at death. The chances keep the crowd from growing
    // without bound.
    const int b = ParticleType_Create();
    ParticleType_Life(b, 5, 30);
    ParticleType_Speed(b, 0, 2, 0.05f, 0.7f);
    ParticleType_Direction(b, 80, 100, 0, 0);
    ParticleType_Gravity(b, 0.3f, 270);
    ParticleType_Size(b, 0.1f, 0.3f, -0.02f, 0);
    ParticleType_Color2(b, 0x0000FF, 0x00FF00);
    ParticleType_Alpha2(b, 0.2f, 1);
    ParticleType_Death(b, -3, a);
    ParticleType_Step(a, -30, b);
    // c: no gravity nor wiggle, slowing to a stop, an RGB range; destroyed
    // under its living particles half way through.
    const int c = ParticleType_Create();
    ParticleType_Life(c, 300, 300);
    ParticleType_Speed(c, 1, 2, -0.05f, 0);
    ParticleType_Direction(c, 0, 360, -1, 0);
    ParticleType_Color_RGB(c, 10, 200, 0, 255, 30, 40);
    const int ps = ParticleSystem_Create(-1, true);
    const int em = ParticleSystem_Emitter_Create(ps);
    ParticleSystem_Emitter_Region(ps, em, 0, 640, 0, 480, 1, 1);
    ParticleSystem_Emitter_Stream(ps, em, a, 6);
    const int em2 = ParticleSystem_Emitter_Create(ps);
    ParticleSystem_Emitter_Region(ps, em2, 100, 200, 100, 120, 0, 0);
    ParticleSystem_Emitter_Stream(ps, em2, b, -2);
    ParticleSystem_Particles_Create(ps, 320, 240, c, 40);
    std::vector<std::vector<RParticle>> steps;
    for (int i = 0; i < kSteps; ++i) {
        if (i == kSteps / 2) ParticleType_Destroy(c);
        if (plain)
            PlainUpdate(ps);
        else
            ParticleSystem_Update(ps);
        steps.push_back(ParticleSystem_Get(ps)->particles);
    }
    Particles_Reset();
    return steps;
}

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class ParticleUpdate : public QuietTest {};

TEST_F(ParticleUpdate, OneWalkMatchesThePlainPassesBitForBit) {
    const auto fast = RunScene(false);
    const auto plain = RunScene(true);
    ASSERT_EQ(fast.size(), plain.size());
    size_t seen = 0, biggest = 0;
    for (size_t step = 0; step < fast.size(); ++step) {
        ASSERT_EQ(fast[step].size(), plain[step].size()) << "step " << step;
        biggest = std::max(biggest, fast[step].size());
        for (size_t i = 0; i < fast[step].size(); ++i, ++seen) {
            const RParticle &f = fast[step][i], &p = plain[step][i];
            const float ff[] = {f.x,         f.y,     f.xprevious, f.yprevious, f.speed,
                                f.direction, f.angle, f.alpha,     f.size};
            const float pf[] = {p.x,         p.y,     p.xprevious, p.yprevious, p.speed,
                                p.direction, p.angle, p.alpha,     p.size};
            for (size_t k = 0; k < std::size(ff); ++k)
                ASSERT_TRUE(SameBits(ff[k], pf[k])) << "step " << step << " particle " << i << " field " << k;
            ASSERT_EQ(f.type, p.type);
            ASSERT_EQ(f.age, p.age);
            ASSERT_EQ(f.lifetime, p.lifetime);
            ASSERT_EQ(f.colour, p.colour) << "step " << step << " particle " << i;
            ASSERT_EQ(f.seed, p.seed);
            ASSERT_EQ(f.startFrame, p.startFrame);
        }
    }
    // The scene did what it is for: a crowd, with every type alive at some
    // point (b's only come from a's steps, a's also from b's deaths).
    EXPECT_GT(biggest, 200u);
    EXPECT_GT(seen, 50000u);
}

// ---- one type per scene, a digest per scene

struct UpdateCase {
    const char* name;
    std::function<void(int type)> setUp;
    // Of every particle's values after every step, from the plain update.
    // Its sines, cosines and arc tangents are the runtime's own, rounded
    // once from double precision, so the digest is the same on every
    // machine and C library. (They were first pinned with the C library's
    // single-precision functions, from the update as it was before its fast
    // paths; they moved once, when the update took its own functions, which
    // differ from the library's by an ulp wherever the library's missed the
    // nearest value.)
    uint64_t digest;
};

void Digest(uint64_t& h, const void* data, size_t size) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 1099511628211ull;
}

void Digest(uint64_t& h, const RParticle& p) {
    const float f[] = {p.x, p.y, p.xprevious, p.yprevious, p.speed, p.direction, p.angle, p.alpha, p.size};
    const int32_t n[] = {p.type, p.age, p.lifetime, p.startFrame, p.seed, static_cast<int32_t>(p.colour)};
    Digest(h, f, sizeof f);
    Digest(h, n, sizeof n);
}

constexpr int kCaseSteps = 150;

// Steps of one type's scene: 300 particles at once (some on the axes, where
// a zero's sign shows), then a stream of 4 a step over a region, lives short
// enough that particles die throughout.
std::vector<std::vector<RParticle>> RunCase(const UpdateCase& c, bool plain) {
    Particles_Reset();
    InitRandom(4242);
    const int t = ParticleType_Create();
    ParticleType_Life(t, 10, 70);
    c.setUp(t);
    const int ps = ParticleSystem_Create(-1, true);
    ParticleSystem_Particles_Create(ps, -0.0f, 0.0f, t, 20);
    ParticleSystem_Particles_Create(ps, 0.0f, -0.0f, t, 20);
    const int em = ParticleSystem_Emitter_Create(ps);
    ParticleSystem_Emitter_Region(ps, em, -50, 700, -40, 500, 0, 0);
    ParticleSystem_Emitter_Burst(ps, em, t, 260);
    ParticleSystem_Emitter_Stream(ps, em, t, 4);
    std::vector<std::vector<RParticle>> steps;
    for (int i = 0; i < kCaseSteps; ++i) {
        if (plain)
            PlainUpdate(ps);
        else
            ParticleSystem_Update(ps);
        steps.push_back(ParticleSystem_Get(ps)->particles);
    }
    Particles_Reset();
    return steps;
}

// bench/bench_particles.cpp's particle type.
void BenchType(int t, bool wiggles) {
    ParticleType_Shape(t, 1);
    ParticleType_Life(t, 100, 100);
    ParticleType_Speed(t, 1, 3, -0.01f, wiggles ? 0.5f : 0.0f);
    ParticleType_Direction(t, 0, 360, wiggles ? 1.0f : 0.0f, wiggles ? 10.0f : 0.0f);
    ParticleType_Orientation(t, 0, 360, 2, 0, false);
    ParticleType_Gravity(t, 0.05f, 270);
    ParticleType_Size(t, 0.2f, 0.5f, 0.001f, 0);
    ParticleType_Color2(t, 0x00FFFF, 0x0000FF);
    ParticleType_Alpha3(t, 1, 0.8f, 0);
}

const UpdateCase kCases[] = {
    {"still", [](int t) { ParticleType_Speed(t, 0, 0, 0, 0); }, 0xe31d21dffde63fbaull},
    {"still_turning_spinning",
     [](int t) {
         ParticleType_Direction(t, 0, 360, 3, 0);
         ParticleType_Orientation(t, 0, 360, -4, 0, true);
     },
     0x3127f971beb22d95ull},
    {"straight",
     [](int t) {
         ParticleType_Speed(t, 1, 3, 0, 0);
         ParticleType_Direction(t, 0, 360, 0, 0);
     },
     0x75ed8fc1b7b11901ull},
    {"straight_slowing_to_a_stop",
     [](int t) {
         ParticleType_Speed(t, 0.5f, 3, -0.07f, 0);
         ParticleType_Direction(t, 0, 360, 0, 0);
     },
     0x8cb714bcb0984d77ull},
    {"straight_axes",
     [](int t) {
         ParticleType_Speed(t, 1, 2, 0, 0);
         ParticleType_Direction(t, 90, 90, 0, 0);
     },
     0x999b03ba9a1a7b97ull},
    {"turning",
     [](int t) {
         ParticleType_Speed(t, 1, 3, 0.01f, 0);
         ParticleType_Direction(t, 0, 360, 1.5f, 0);
     },
     0x20ad1e8fea0090c1ull},
    {"direction_wiggle",
     [](int t) {
         ParticleType_Speed(t, 1, 3, 0, 0);
         ParticleType_Direction(t, 0, 360, 0, 12);
     },
     0xb44cb6001fe59752ull},
    {"speed_wiggle",
     [](int t) {
         ParticleType_Speed(t, 0, 3, 0, 0.8f);
         ParticleType_Direction(t, 0, 360, 0, 0);
     },
     0x61e2b75412dfd6fdull},
    // A heading of -0 wiggled by +0 or -0: angles of both signs, whose sines
    // differ in sign, which shows on the particles that start on the axes.
    {"speed_wiggle_heading_minus_zero",
     [](int t) {
         ParticleType_Speed(t, 0, 3, 0, 0.8f);
         ParticleType_Direction(t, -0.0f, -0.0f, 0, 0);
     },
     0x003bf4defbc95ec7ull},
    {"gravity",
     [](int t) {
         ParticleType_Speed(t, 1, 3, -0.01f, 0);
         ParticleType_Direction(t, 0, 360, 0, 0);
         ParticleType_Gravity(t, 0.05f, 270);
     },
     0x20abbfa474ca7893ull},
    {"gravity_from_rest_sideways",
     [](int t) {
         ParticleType_Speed(t, 0, 0, 0, 0);
         ParticleType_Gravity(t, 0.2f, 0);
     },
     0x4d178e89cee23249ull},
    {"gravity_speed_wiggle",
     [](int t) {
         ParticleType_Speed(t, 0, 2, 0, 0.5f);
         ParticleType_Direction(t, 0, 360, 0, 0);
         ParticleType_Gravity(t, 0.3f, 200);
     },
     0xade31ab8beeee53full},
    {"gravity_turning_both_wiggles",
     [](int t) {
         ParticleType_Speed(t, 1, 3, -0.01f, 0.5f);
         ParticleType_Direction(t, 0, 360, 1, 10);
         ParticleType_Gravity(t, 0.05f, 270);
     },
     0x5fab27f1cf564e71ull},
    // The benchmark's two scenes, as it sets them up.
    {"bench_peer_scene", [](int t) { BenchType(t, false); }, 0x926d0f35d2da95d9ull},
    {"bench_wiggles_scene", [](int t) { BenchType(t, true); }, 0x27404f159e51dcbfull},
    {"one_colour_one_alpha",
     [](int t) {
         ParticleType_Speed(t, 1, 2, 0, 0);
         ParticleType_Direction(t, 0, 360, 0, 0);
         ParticleType_Color1(t, 0x3366FF);
         ParticleType_Alpha1(t, 0.5f);
     },
     0x4fefcd777f54ef6cull},
    {"two_colours_shrinking",
     [](int t) {
         ParticleType_Speed(t, 1, 2, 0, 0);
         ParticleType_Direction(t, 0, 360, 0, 0);
         ParticleType_Color2(t, 0x00FFFF, 0x0000FF);
         ParticleType_Alpha2(t, 0.1f, 0.9f);
         ParticleType_Size(t, 0.2f, 0.5f, -0.01f, 0.1f);
     },
     0x7087bd273476b8bdull},
    {"three_colours_growing",
     [](int t) {
         ParticleType_Color3(t, 0x00FFFF, 0xFF00FF, 0x123456);
         ParticleType_Alpha3(t, 1, 0.8f, 0);
         ParticleType_Size(t, 0.2f, 0.5f, 0.001f, 0);
     },
     0x7067cd5a1c4073c6ull},
    {"hsv_range",
     [](int t) {
         ParticleType_Speed(t, 1, 2, 0, 0);
         ParticleType_Direction(t, 0, 360, 0, 0);
         ParticleType_Color_HSV(t, 0, 255, 100, 200, 50, 255);
     },
     0xbb7ccaaaa9707d90ull},
};

void PrintTo(const UpdateCase& c, std::ostream* out) {
    *out << c.name;
}

class ParticleUpdateCases : public QuietTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(ParticleUpdateCases, SameParticlesAsThePlainUpdateAndAsBefore) {
    const auto fast = RunCase(GetParam(), false);
    const auto plain = RunCase(GetParam(), true);
    uint64_t h = 14695981039346656037ull;
    for (size_t step = 0; step < fast.size(); ++step) {
        ASSERT_EQ(fast[step].size(), plain[step].size()) << "step " << step;
        for (size_t i = 0; i < fast[step].size(); ++i) {
            const RParticle &f = fast[step][i], &p = plain[step][i];
            uint64_t hf = 0, hp = 0;
            Digest(hf, f);
            Digest(hp, p);
            ASSERT_EQ(hf, hp) << "step " << step << " particle " << i << ": x " << f.x << " / " << p.x
                              << ", y " << f.y << " / " << p.y << ", direction " << f.direction << " / "
                              << p.direction;
            Digest(h, f);
        }
    }
    EXPECT_EQ(h, GetParam().digest) << "0x" << std::hex << h;
}

INSTANTIATE_TEST_SUITE_P(Settings, ParticleUpdateCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UpdateCase>& info) { return info.param.name; });

// A system at its steady size (the benchmark's scene: a stream as large as
// the deaths) steps without asking for memory: the table keeps its capacity
// and the walk keeps its blocks on the stack.
TEST_F(ParticleUpdate, SteadyStepsAllocateNothing) {
    if (!AllocationWatch::Available()) GTEST_SKIP() << "needs the sanitizer build's allocation hook";
    Particles_Reset();
    InitRandom(7);
    const int t = ParticleType_Create();
    BenchType(t, true);
    const int ps = ParticleSystem_Create(-1, true);
    const int em = ParticleSystem_Emitter_Create(ps);
    ParticleSystem_Emitter_Region(ps, em, 0, 1280, 0, 720, 1, 1);
    ParticleSystem_Emitter_Stream(ps, em, t, 20);
    for (int i = 0; i < 120; ++i) ParticleSystem_Update(ps);
    ASSERT_EQ(ParticleSystem_Particles_Count(ps), 2000);
    {
        const AllocationWatch watch;
        for (int i = 0; i < 50; ++i) ParticleSystem_Update(ps);
        EXPECT_EQ(watch.Largest(), 0u);
    }
    Particles_Reset();
}

} // namespace
