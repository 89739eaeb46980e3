// Script vertex buffers. First, filling: the direct entries compiled scripts
// call (ZQVTL_vertex_position_3d, _argb, _texcoord per vertex, each a table
// lookup, a format lookup, a growth check and a small copy) against plain
// stores of the same 24 bytes into a preallocated block. Second, drawing
// 20,000 vertices (a triangle list) on llvmpipe: vertex_submit through the
// batch (copied in two pieces of 16,383 and 3,617), vertex_submit of the
// frozen buffer (one draw from its GPU copy), and a raw glDrawArrays of the
// same buffer object with the program set up once. "draw_calls" is the
// draws per iteration: batches drawn, plus one per frozen or raw draw.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/registries/function_table.h"
#include "core/values/arguments.h"
#include "headless_gl.h"
#include "render/gl_api.h"
#include "render/gl_layer.h"
#include "render/graphics_device.h"
#include "render/render_state.h"
#include "render/texture_table.h"
#include "render/vertex_batch.h"
#include "render/vertex_buffer.h"
#include "render/vertex_buffers.h"
#include "render/vertex_format.h"

namespace {

constexpr int kVertices = 20000;
constexpr int kSize = 256;

// Position 3D, colour, texture coordinate: 24 bytes.
int Format() {
    static const int id = [] {
        auto* f = new VertexFormat();
        f->Add(eVT_Float3, eVU_Position, 1);
        f->Add(eVT_Colour, eVU_Colour, 2);
        f->Add(eVT_Float2, eVU_TexCoord, 4);
        AddVertexFormat(f);
        CreateNativeVertexFormat(f);
        return f->id;
    }();
    return id;
}

// Small triangles over the target, so that filling costs little.
void VertexAt(int i, float* x, float* y) {
    const int cell = i / 3;
    *x = static_cast<float>(cell % 200) + (i % 3 == 1 ? 1.0f : 0.0f);
    *y = static_cast<float>(cell / 200 % 200) + (i % 3 == 2 ? 1.0f : 0.0f);
}

void Fill(int buffer) {
    ZQVTL_vertex_begin(buffer, Format());
    for (int i = 0; i < kVertices; ++i) {
        float x, y;
        VertexAt(i, &x, &y);
        ZQVTL_vertex_position_3d(buffer, x, y, 0);
        ZQVTL_vertex_argb(buffer, 0xFFFFFFFFu);
        ZQVTL_vertex_texcoord(buffer, 0, 0);
    }
    ZQVTL_vertex_end(buffer);
}

void BM_DirectEntriesPerVertex(benchmark::State& state) {
    MemoryManager::Init();
    const int buffer = AllocBufferVertex(kVertices * 24);
    for (auto _ : state) {
        Fill(buffer);
        benchmark::DoNotOptimize(GetBufferVertex(buffer)->data);
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
    FreeBufferVertex(buffer);
}
BENCHMARK(BM_DirectEntriesPerVertex)->Unit(benchmark::kMicrosecond);

void BM_PlainStoresPerVertex(benchmark::State& state) {
    std::vector<uint8_t> block(static_cast<size_t>(kVertices) * 24);
    for (auto _ : state) {
        uint8_t* at = block.data();
        for (int i = 0; i < kVertices; ++i) {
            float v[3] = {0, 0, 0};
            VertexAt(i, &v[0], &v[1]);
            const uint32_t colour = 0xFFFFFFFFu;
            const float uv[2] = {0, 0};
            std::memcpy(at, v, 12);
            std::memcpy(at + 12, &colour, 4);
            std::memcpy(at + 16, uv, 8);
            at += 24;
        }
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_PlainStoresPerVertex)->Unit(benchmark::kMicrosecond);

// The renderer open on a headless context with one filled buffer.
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
        InitBufferVertexFunctions();
        buffer = AllocBufferVertex(kVertices * 24);
        Fill(buffer);
        ok = true;
    }
    ~Drawing() {
        VertexBuffers_Reset();
        FINALIZE_Code_Function();
        GR_D3D_End();
        g_GraphicsInitialised = false;
        g_renderContext.layer = nullptr;
    }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    // vertex_submit(buffer, triangle list, no texture) as scripts call it.
    void Submit() {
        RFunction* entry = &the_functions[Function_Find("vertex_submit")];
        RValue args[3] = {RValue_Real(buffer), RValue_Real(4), RValue_Real(-1)};
        RValue result = RValue_Real(0);
        ZQBuiltinCall call(entry, args, 3);
        entry->f_routine(result, nullptr, nullptr, 3, args);
    }

    HeadlessGL gl{kSize, kSize};
    int buffer = -1;
    bool ok = false;
};

void Report(benchmark::State& state, int64_t draws) {
    state.counters["draw_calls"] = benchmark::Counter(static_cast<double>(draws) / state.iterations());
    state.counters["vertices"] = kVertices;
}

void BM_SubmitThroughTheBatch(benchmark::State& state) {
    Drawing d(state);
    if (!d.ok) return;
    int64_t draws = 0;
    for (auto _ : state) {
        const int before = g_numVertexBatches;
        d.Submit();
        Graphics::Flush();
        glFinish();
        draws += g_numVertexBatches - before;
    }
    Report(state, draws);
}
BENCHMARK(BM_SubmitThroughTheBatch)->Unit(benchmark::kMicrosecond);

void BM_SubmitFrozen(benchmark::State& state) {
    Drawing d(state);
    if (!d.ok) return;
    RFunction* freeze = &the_functions[Function_Find("vertex_freeze")];
    RValue args[1] = {RValue_Real(d.buffer)};
    RValue result = RValue_Real(0);
    freeze->f_routine(result, nullptr, nullptr, 1, args);
    if (!GetBufferVertex(d.buffer)->frozen) return state.SkipWithError("the buffer did not freeze");
    int64_t draws = 0;
    for (auto _ : state) {
        const int before = g_numVertexBatches;
        d.Submit();
        glFinish();
        draws += g_numVertexBatches - before + 1; // the frozen draw itself
    }
    Report(state, draws);
}
BENCHMARK(BM_SubmitFrozen)->Unit(benchmark::kMicrosecond);

// The peer: the same bytes in one buffer object, drawn by glDrawArrays with
// the program and attributes set up once, outside the loop.
void BM_RawDrawArraysSameBuffer(benchmark::State& state) {
    Drawing d(state);
    if (!d.ok) return;
    VertexBuffer vb;
    if (!vb.Init(Format(), kVertices, 0)) return state.SkipWithError("no buffer objects");
    vb.UpdateFromBuffer(GetBufferVertex(d.buffer)->data, kVertices * 24);
    Graphics::Flush();
    glBindBuffer(GL_ARRAY_BUFFER, vb.buffer);
    if (StartShaderBlock(Format(), nullptr) == nullptr) return state.SkipWithError("no program");
    int64_t draws = 0;
    for (auto _ : state) {
        glDrawArrays(GL_TRIANGLES, 0, kVertices);
        glFinish();
        ++draws;
    }
    EndShaderBlock();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    Report(state, draws);
}
BENCHMARK(BM_RawDrawArraysSameBuffer)->Unit(benchmark::kMicrosecond);

} // namespace
