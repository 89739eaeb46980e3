// Particle throughput: wall time to update a system of 10,000 living
// particles by one step and submit them to the vertex batch (with a device
// that draws nothing, so the figure is the CPU side alone). The system is
// kept at a steady 10,000 by a stream of 100 particles a step, each living
// 100 steps, moving with gravity and a falling speed, spinning, changing
// colour, size and alpha. "us_per_step" is the figure asked for;
// "update_us" and "submit_us" split it (means over the steps);
// "update_us_median" is the median step's update.
//
// The peer is LÖVE 11.4's particle system at the same count, run beside
// this program (shared/peers/love-particles says how; tools/
// bench_particles_peer.sh interleaves the two); it prints its own
// update_us, a median. Given that figure in ZQ_PEER_UPDATE_US, this
// program prints "update_ratio", our median over the peer's.
//
// Two scenes. wiggles:0 is the peer's scene in this model: its particles keep
// their direction but for gravity (LÖVE's have no turning and no wiggles),
// so a step needs one sine and cosine and one arc tangent a particle, for
// the velocity that gravity bends. wiggles:1 adds a turn of a degree a
// step and both wiggles, which the peer's scene does not ask for: a second
// sine and cosine a particle, for the wiggled heading.
//
// Medians of 7 interleaved rounds on a loaded 8-core machine (load 15 to
// 22), two sessions, peer 172 and 187 us: the peer's scene 616 and 671 us
// (3.6 times the peer) when every particle took its type's branches one by
// one, 426 and 509 (2.5, 2.7) once a run of one type went through a loop
// made for its settings in blocks whose library calls follow one another;
// with wiggles 861 and 921 (5.0, 4.9), then 623 and 690 (3.6, 3.7). Then
// about 60 % of the peer scene's update was the C library's sincosf and
// atan2f. Those gave way to the runtime's own sine, cosine and arc tangent
// (core/base/single_trig.h: double precision, four particles to an
// instruction, rounded once, the same on every machine), the colour merge
// to one that works the three channels side by side, and the walk shed a
// division or two a particle and its copy of each survivor. Medians of
// interleaved rounds, the build before beside the build after: on a quiet
// machine (load under 2, 5 rounds, peer 178 us) the peer's scene 424 ->
// 193 us (2.38 -> 1.08 times the peer), with wiggles 574 -> 228 (3.23 ->
// 1.28); at load 12 to 15 (4 rounds, peer 185 us) 590 -> 216 (3.19 ->
// 1.17) and 740 -> 240 (4.00 -> 1.30).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "core/base/random.h"
#include "fake_gl_layer.h"
#include "render/gl_layer.h"
#include "render/render_state.h"
#include "render/texture_table.h"
#include "render/vertex_batch.h"
#include "sprites/particle_draw.h"
#include "sprites/particle_system.h"

namespace {

// A system that holds `count` particles once it has run `life` steps; with
// `wiggles` its particles also turn and wiggle.
int SteadySystem(int count, int life, bool wiggles) {
    InitRandom(2101988);
    int t = ParticleType_Create();
    ParticleType_Shape(t, 1);
    ParticleType_Life(t, life, life);
    ParticleType_Speed(t, 1, 3, -0.01f, wiggles ? 0.5f : 0.0f);
    ParticleType_Direction(t, 0, 360, wiggles ? 1.0f : 0.0f, wiggles ? 10.0f : 0.0f);
    ParticleType_Orientation(t, 0, 360, 2, 0, false);
    ParticleType_Gravity(t, 0.05f, 270);
    ParticleType_Size(t, 0.2f, 0.5f, 0.001f, 0);
    ParticleType_Color2(t, 0x00FFFF, 0x0000FF);
    ParticleType_Alpha3(t, 1, 0.8f, 0);
    int ps = ParticleSystem_Create(-1, true);
    int em = ParticleSystem_Emitter_Create(ps);
    ParticleSystem_Emitter_Region(ps, em, 0, 1280, 0, 720, 1, 1);
    ParticleSystem_Emitter_Stream(ps, em, t, count / life);
    for (int i = 0; i < life; ++i) ParticleSystem_Update(ps);
    return ps;
}

void BM_ParticlesUpdateAndSubmit(benchmark::State& state) {
    const FakeGLLayer device{FakeGLLayer::kNull};
    g_States.Reset();
    g_States.Flush();
    Part_CreateTextures();
    const int n = static_cast<int>(state.range(0));
    const int ps = SteadySystem(n, 100, state.range(1) != 0);
    double updateUs = 0, submitUs = 0;
    int64_t particles = 0;
    std::vector<double> updates; // each step's, for the median
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ParticleSystem_Update(ps);
        const auto t1 = std::chrono::steady_clock::now();
        ParticleSystem_Draw(ps);
        Graphics::Flush();
        const auto t2 = std::chrono::steady_clock::now();
        updates.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        updateUs += updates.back();
        submitUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
        particles += ParticleSystem_Particles_Count(ps);
    }
    const double steps = static_cast<double>(state.iterations());
    state.counters["us_per_step"] = (updateUs + submitUs) / steps;
    state.counters["update_us"] = updateUs / steps;
    state.counters["submit_us"] = submitUs / steps;
    state.counters["particles"] = static_cast<double>(particles) / steps;
    // The peer prints the median of its steps; a step that the scheduler
    // cut into moves a mean on a loaded machine, not a median.
    std::nth_element(updates.begin(), updates.begin() + static_cast<ptrdiff_t>(updates.size() / 2),
                     updates.end());
    const double median = updates[updates.size() / 2];
    state.counters["update_us_median"] = median;
    if (const char* peer = std::getenv("ZQ_PEER_UPDATE_US")) {
        const double peerUs = std::strtod(peer, nullptr);
        if (peerUs > 0) state.counters["update_ratio"] = median / peerUs;
    }
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
    Part_FreeTextures();
    GR_Texture_Init();
}
BENCHMARK(BM_ParticlesUpdateAndSubmit)
    ->ArgNames({"n", "wiggles"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace
