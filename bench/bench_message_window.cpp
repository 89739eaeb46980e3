// One frame of the message window drawn on Mesa's software renderer (a
// message with three grey buttons, and the get-string field), the GPU's work
// included: what every 50 ms of a shown message costs. Goal: under 2 ms.
#include <benchmark/benchmark.h>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "headless_gl.h"
#include "platform/message_window.h"
#include "render/gl_api.h"
#include "render/graphics_device.h"
#include "world/input/input_state.h"

namespace {

constexpr int kWidth = 640, kHeight = 360;

struct Device {
    Device() {
        MemoryManager::Init();
        dbg_csol = &g_dummyConsole;
        ok = gl.Ok() && GR_D3D_Init(nullptr, kWidth, kHeight, 0);
    }
    HeadlessGL gl{kWidth, kHeight};
    bool ok = false;
};

Device& TheDevice() {
    static Device device;
    return device;
}

void Frame(benchmark::State& state, int mode) {
    if (!TheDevice().ok) {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    windowMessage.message = mode == 1 ? "Your name?" : "Save the game before you go?";
    windowMessage.getStringText = "Player one";
    windowMessage.button[0].text = mode == 1 ? "Ok" : "Yes";
    windowMessage.button[1].text = mode == 1 ? "" : "No";
    windowMessage.button[2].text = mode == 1 ? "" : "Cancel";
    windowMessage.messageMode = mode;
    g_MouseX = g_MouseY = 0; // over no button: the window stays up
    g_DoMouseButton = 0;
    for (auto _ : state) {
        windowMessage.bIsInMessageMode = true;
        GR_D3D_Start_Frame();
        Message_UpdateRenderMessageWindow(kWidth, kHeight);
        GR_D3D_Finish_Frame(true);
        glFinish();
    }
}

void BM_MessageFrame(benchmark::State& state) {
    Frame(state, 0);
}
void BM_GetStringFrame(benchmark::State& state) {
    Frame(state, 1);
}

} // namespace

BENCHMARK(BM_MessageFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_GetStringFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
