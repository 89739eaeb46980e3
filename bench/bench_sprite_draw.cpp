// Sprite throughput: N moving 32 × 32 alpha-blended sprites, each with its
// own tint, drawn through CSprite::Draw at 1280 × 720 on llvmpipe, the CPU
// and GPU sides together (each frame ends with glFinish). The figure is
// "ms_per_1000": milliseconds per 1,000 sprites per frame; its peer is the
// other popular 2D runtime's ~5,400 sprites in a 16.7 ms frame on these
// machines, 3.09 ms per 1,000 ("peer_ms_per_1000"). "sprites_per_frame" is
// how many of ours fit in 16.7 ms at the measured rate.
//
// The sprite is a soft disc whose frame has a transparent border; its owned
// page entry is trimmed to the visible pixels, so each quad fills only the
// disc's square. "batch_side" runs the same frames with a device that draws
// nothing: the CPU cost alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fake_gl_layer.h"
#include "headless_gl.h"
#include "model/assets/sprite.h"
#include "render/bitmap32.h"
#include "render/gl_api.h"
#include "render/gl_layer.h"
#include "render/graphics_device.h"
#include "render/render_state.h"
#include "render/texture.h"
#include "render/texture_table.h"
#include "render/vertex_batch.h"
#include "render/view.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kPeerMsPer1000 = 16.7 / 5.4;

// A 32 × 32 frame holding a soft disc of radius 15 (alpha falling off over
// its last two pixels), white, centred; origin at the centre.
void MakeDiscSprite(CSprite& sprite) {
    sprite.m_width = sprite.m_height = 32;
    sprite.m_xorigin = sprite.m_yorigin = 16;
    sprite.m_numb = 1;
    auto bitmap = std::make_unique<CBitmap32>(32, 32, 0u);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float d =
                std::hypot(static_cast<float>(x) + 0.5f - 16.0f, static_cast<float>(y) + 0.5f - 16.0f);
            const float a = std::fmin(1.0f, std::fmax(0.0f, (15.0f - d) / 2.0f));
            bitmap->Pixels()[y * 32 + x] = (static_cast<uint32_t>(a * 255.0f) << 24) | 0xFFFFFFu;
        }
    sprite.m_bitmaps.push_back(std::move(bitmap));
    sprite.ComputeCullRadius();
    sprite.InitTexture();
    sprite.InitLocalTPE();
    sprite.ComputeMask(true, SPRITE_BBOX_AUTOMATIC, SBoundingBox{}, SPRITE_MASK_PRECISE, 0);
}

struct Mover {
    float x, y, vx, vy;
    uint32_t tint;
};

std::vector<Mover> MakeMovers(int n) {
    std::vector<Mover> movers(static_cast<size_t>(n));
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (Mover& m : movers) {
        m.x = next() * kWidth;
        m.y = next() * kHeight;
        m.vx = next() * 6 - 3;
        m.vy = next() * 6 - 3;
        m.tint = static_cast<uint32_t>(next() * 16777215.0f);
    }
    return movers;
}

void Step(std::vector<Mover>& movers) {
    for (Mover& m : movers) {
        m.x += m.vx;
        m.y += m.vy;
        if (m.x < 0 || m.x > kWidth) m.vx = -m.vx;
        if (m.y < 0 || m.y > kHeight) m.vy = -m.vy;
    }
}

void DrawAll(const CSprite& sprite, const std::vector<Mover>& movers) {
    for (const Mover& m : movers) sprite.Draw(0, m.x, m.y, 1, 1, 0, m.tint, 0.8f);
}

void Report(benchmark::State& state, double totalMs, int n, int64_t batches) {
    const double perFrame = totalMs / static_cast<double>(state.iterations());
    const double per1000 = perFrame / (n / 1000.0);
    state.counters["ms_per_1000"] = per1000;
    state.counters["peer_ms_per_1000"] = kPeerMsPer1000;
    state.counters["sprites_per_frame"] = 16.7 / per1000 * 1000.0;
    state.counters["draw_calls"] = static_cast<double>(batches) / static_cast<double>(state.iterations());
}

void BM_SpritesOnLlvmpipe(benchmark::State& state) {
    setenv("EGL_PLATFORM", "surfaceless", 0);
    HeadlessGL gl(kWidth, kHeight);
    if (!gl.Ok()) {
        state.SkipWithError(gl.Error().c_str());
        return;
    }
    g_DeviceWidth = g_DisplayWidth = kWidth;
    g_DeviceHeight = g_DisplayHeight = kHeight;
    if (!GR_D3D_Init(nullptr, kWidth, kHeight, 0)) {
        state.SkipWithError("the device did not open");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    double totalMs = 0;
    int64_t batches = 0;
    {
        CSprite sprite;
        MakeDiscSprite(sprite);
        std::vector<Mover> movers = MakeMovers(n);
        GR_D3D_Set_View_Port(0, 0, kWidth, kHeight);
        GR_D3D_Set_View_Area(0, 0, kWidth, kHeight, 0);
        for (auto _ : state) {
            Step(movers);
            const auto start = std::chrono::steady_clock::now();
            GR_D3D_Start_Frame();
            Graphics::Clear(0x202020, 1.0f, 0, eClear_Colour);
            DrawAll(sprite, movers);
            GR_D3D_Finish_Frame(false);
            glFinish();
            totalMs +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            batches += g_numVertexBatches;
        }
    }
    Report(state, totalMs, n, batches);
    GR_D3D_End();
    GR_Texture_Init();
    g_GraphicsInitialised = false;
    g_renderContext.layer = nullptr;
}
BENCHMARK(BM_SpritesOnLlvmpipe)->Arg(5400)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpritesBatchSide(benchmark::State& state) {
    const FakeGLLayer device{FakeGLLayer::kNull};
    g_States.Reset();
    g_States.Flush();
    const int n = static_cast<int>(state.range(0));
    double totalMs = 0;
    int64_t batches = 0;
    {
        CSprite sprite;
        MakeDiscSprite(sprite);
        std::vector<Mover> movers = MakeMovers(n);
        g_transRoomExtents[0] = g_transRoomExtents[1] = 0;
        g_transRoomExtents[2] = kWidth;
        g_transRoomExtents[3] = kHeight;
        g_transRoomExtentsDirty = false;
        for (auto _ : state) {
            Step(movers);
            const auto start = std::chrono::steady_clock::now();
            const int before = g_numVertexBatches;
            DrawAll(sprite, movers);
            Graphics::Flush();
            totalMs +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            batches += g_numVertexBatches - before;
        }
    }
    Report(state, totalMs, n, batches);
    GR_Texture_Init();
}
BENCHMARK(BM_SpritesBatchSide)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
