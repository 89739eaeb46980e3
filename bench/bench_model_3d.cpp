// A legacy 3D model of 100,000 triangles on llvmpipe, drawn each frame from
// its recorder's GPU buffers (recorded and uploaded once, before timing),
// against the same triangles sent vertex by vertex through the primitive
// builder every frame (d3d_primitive_begin, d3d_vertex, d3d_primitive_end:
// pieces of 999 vertices copied into the batch). Both wait for the GPU each
// frame. "draw_calls" is the draws per frame: batches drawn plus one per
// GPU-buffer chunk.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/base/memory_manager.h"
#include "headless_gl.h"
#include "model/datafile/options.h"
#include "render/gl_api.h"
#include "render/gl_layer.h"
#include "render/graphics_device.h"
#include "render/graphics_recorder.h"
#include "render/model_3d.h"
#include "render/primitive_3d.h"
#include "render/vertex_batch.h"

namespace {

constexpr int kTriangles = 100000;
constexpr int kVertices = 3 * kTriangles;
constexpr int kSize = 256;

// Small triangles in clip space, so that filling costs little.
void VertexAt(int i, float* x, float* y) {
    const int cell = i / 3;
    const float step = 2.0f / 320.0f;
    *x = -1.0f + step * static_cast<float>(cell % 320) + (i % 3 == 1 ? step : 0.0f);
    *y = -1.0f + step * static_cast<float>(cell / 320 % 320) + (i % 3 == 2 ? step : 0.0f);
}

class Drawing {
public:
    explicit Drawing(benchmark::State& state) {
        setenv("EGL_PLATFORM", "surfaceless", 0);
        MemoryManager::Init();
        if (!gl.Ok()) {
            state.SkipWithError(gl.Error().c_str());
            return;
        }
        g_DeviceWidth = g_DeviceHeight = g_DisplayWidth = g_DisplayHeight = kSize;
        if (!GR_D3D_Init(nullptr, kSize, kSize, 0)) {
            state.SkipWithError("the device did not open");
            return;
        }
        Draw_Color = 0xFFFFFFFFu;
        ok = true;
    }
    ~Drawing() {
        Models3D_Reset();
        Primitive3D_Reset();
        GR_D3D_End();
        g_GraphicsInitialised = false;
        g_renderContext.layer = nullptr;
    }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    HeadlessGL gl{kSize, kSize};
    bool ok = false;
};

void Report(benchmark::State& state, int64_t draws) {
    state.counters["draw_calls"] = benchmark::Counter(static_cast<double>(draws) / state.iterations());
    state.counters["triangles"] = kTriangles;
}

void BM_ModelFromRecorderBuffers(benchmark::State& state) {
    Drawing d(state);
    if (!d.ok) return;
    const int id = GR_3DM_Create();
    GR_3DM_Primitive_Begin(id, ePrim_TriangleList);
    for (int i = 0; i < kVertices; ++i) {
        float x, y;
        VertexAt(i, &x, &y);
        GR_3DM_Vertex(id, x, y, 0);
    }
    GR_3DM_Primitive_End(id);
    GR_3DM_Draw(id, 0, 0, 0, -1); // records and uploads
    Graphics::Flush();
    glFinish();
    const GraphicsRecorder* recorder = GR_3DM_Get(id)->Recorders().front().get();
    const int64_t chunks = static_cast<int64_t>(recorder->ChunkCounts().size());
    if (chunks == 0) return state.SkipWithError("no GPU buffers");
    int64_t draws = 0;
    for (auto _ : state) {
        const int before = g_numVertexBatches;
        GR_3DM_Draw(id, 0, 0, 0, -1);
        glFinish();
        draws += g_numVertexBatches - before + chunks;
    }
    Report(state, draws);
}
BENCHMARK(BM_ModelFromRecorderBuffers)->Unit(benchmark::kMillisecond);

void BM_SameTrianglesThroughTheBuilder(benchmark::State& state) {
    Drawing d(state);
    if (!d.ok) return;
    int64_t draws = 0;
    for (auto _ : state) {
        const int before = g_numVertexBatches;
        GR_3D_Primitive_Begin(ePrim_TriangleList, -1);
        for (int i = 0; i < kVertices; ++i) {
            float x, y;
            VertexAt(i, &x, &y);
            GR_3D_Vertex(x, y, 0);
        }
        GR_3D_Primitive_End();
        Graphics::Flush();
        glFinish();
        draws += g_numVertexBatches - before;
    }
    Report(state, draws);
}
BENCHMARK(BM_SameTrianglesThroughTheBuilder)->Unit(benchmark::kMillisecond);

} // namespace
