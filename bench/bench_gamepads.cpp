// The gamepad built-ins on their hot path and the mapping database's load:
// gamepad_button_check and gamepad_axis_value across eight connected pads, a
// million calls per iteration (goal: under 100 ns a call), and the mapping
// load of every start, SDL's own database read whole (goal: under 10 ms).
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/values/zq_rvalue.h"
#include "platform/gamepad_mappings.h"
#include "platform/gamepads.h"

namespace {

constexpr int kCalls = 1000000;
constexpr int kPads = 8;

struct Pads {
    Pads() {
        MemoryManager::Init();
        dbg_csol = rel_csol = &g_dummyConsole;
        VTGamePad::SetGamePadCount(kPads);
        const float buttons[17] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
        const float axes[6] = {0.25f, -0.5f, 0.75f, -1.0f, 0.1f, 0.9f};
        for (int i = 0; i < kPads; ++i) {
            VTGamePad::ms_ppGamePads[i] = new VTGamePad(17, 6);
            VTGamePad::ms_ppGamePads[i]->SetConnected(true);
            VTGamePad::ms_ppGamePads[i]->m_deadZone = 0.15f;
            VTGamePad::ms_ppGamePads[i]->Update(buttons, axes);
        }
    }
};

void Calls(benchmark::State& state, TRoutine routine, int codeBase, int codes) {
    static Pads pads;
    ZQRValue args[2] = {ZQRValue(0), ZQRValue(0)};
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            args[0].val = i % kPads;
            args[1].val = codeBase + i % codes;
            ZQRValue result;
            routine(result, nullptr, nullptr, 2, args);
            benchmark::DoNotOptimize(result.val);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// gp_face1 (32769) onwards, and gp_axislh (32785) onwards.
void BM_gamepad_button_check(benchmark::State& state) {
    Calls(state, F_GamepadButtonCheck, 32769, 16);
}
void BM_gamepad_axis_value(benchmark::State& state) {
    Calls(state, F_GamepadAxisValue, 32785, 4);
}

void BM_MappingLoadAtStart(benchmark::State& state) {
    static Pads pads;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    for (auto _ : state) GamepadMappings_LoadAtStart();
    int count = 0;
    for (SGamepadMapping* m = SGamepadMapping::s_pGPDatabaseEntries; m != nullptr; m = m->m_pNext) ++count;
    state.counters["mappings"] = count;
    SGamepadMapping::FreeAll();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

} // namespace

BENCHMARK(BM_gamepad_button_check)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gamepad_axis_value)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MappingLoadAtStart)->Unit(benchmark::kMillisecond);
