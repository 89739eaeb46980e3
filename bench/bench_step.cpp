// One whole step (DoAStep: every pass, the deferred lists, animation,
// movement and removal) over a room of 1,000 and 10,000 moving instances
// whose object has a Step event, beside its peer: the same Step function
// called directly on every instance of the room's list, the floor any
// event pass has to stand on. The same step inside the main loop's profiler
// brackets, with the profiler off and on (goals: off costs nothing against
// BM_DoAStep, on at most 10 % more), and the CPU time of a game held stopped
// by the debugger for one second (goal: under 5 % of a core).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <ctime>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "core/base/memory_manager.h"
#include "core/os/timing.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_globals.h"
#include "core/settings/run_settings.h"
#include "core/settings/run_state.h"
#include "core/values/code.h"
#include "engine/step.h"
#include "frame/frame.h"
#include "io/debugger.h"
#include "io/network/socket.h"
#include "io/profiler.h"
#include "model/instances/instance.h"
#include "model/objects/event.h"
#include "model/objects/object_type.h"
#include "platform/hook_install.h"
#include "room/room.h"
#include "world/lifecycle/object_lists.h"
#include "world/step/event_passes.h"

// The hooks the runtime's lower layers call through, as the program installs
// them before the game starts.
[[maybe_unused]] const bool g_hooksInstalled = (Platform_InstallHooks(), true);

namespace {

int64_t g_calls = 0;

void Step(CInstance* self, CInstance*) {
    ++g_calls;
    // A wrap like the game's own: keeps every instance inside the room.
    if (self->i_x > 1000.0f) self->i_x = 0.0f;
}

const SCompiledFunction kStep = {"step", nullptr, Step};

struct Scene {
    std::unique_ptr<CRoom> room;

    explicit Scene(int count) {
        // hooks: builtins (the step's mouse events map the pointer through the views)
        MemoryManager::Init();
        // The step's input pass and draw reach the frame through its hooks.
        Frame_InstallPointerHooks();
        Frame_InstallCameraHooks();
        Frame_InstallViewHooks();
        Object_Init();
        CObjectVT* type = Object_Data(Object_Add());
        type->m_flags = 0;
        CEvent* event = type->ZQCreateEvent(EVENT_STEP, STEP_NORMAL);
        event->m_pCode = new CCode(-1, false);
        event->m_pCode->m_pFunc = &kStep;
        event->m_defined = true;
        Create_Object_Lists();
        room = std::make_unique<CRoom>();
        room->m_width = 1000;
        room->m_height = 1000;
        Run_Room = room.get();
        for (int k = 0; k < count; ++k) {
            CInstance* i =
                room->AddInstance(static_cast<float>(k % 1000), static_cast<float>(k / 10 % 1000), 0);
            i->i_hspeed = 1.0f;
            i->i_imagespeed = 0.0f;
        }
        New_Room = ROOM_NONE;
        Draw_Automatic = true;
    }
    ~Scene() {
        Run_Room = nullptr;
        room.reset();
        FINALIZE_Instance_Class();
        FINALIZE_Object_Lists();
        Object_Init();
    }
};

void BM_DoAStep(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    g_calls = 0;
    for (auto _ : state) DoAStep();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["step_events"] =
        benchmark::Counter(static_cast<double>(g_calls) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DoAStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_DirectStepCalls(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (CInstance* i = scene.room->m_pFirstActive; i != nullptr; i = i->m_pNext) Step(i, i);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DirectStepCalls)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The step as the main loop runs it: inside the frame and step brackets,
// with the profiler off (0) or on (1).
void BM_DoAStepProfiler(benchmark::State& state) {
    Scene scene(1000);
    Profiler_InstallHooks();
    g_Profiler.Init(nullptr, 0);
    g_Profiler.Enable(state.range(0) != 0);
    for (auto _ : state) {
        g_Profiler.BeginFrame();
        g_Profiler.BeginStep();
        DoAStep();
        g_Profiler.EndStep();
        g_Profiler.EndFrame();
        // The frame log would otherwise grow for the whole run; a ping
        // takes it this way.
        if (g_Profiler.FrameLog().size() > 1u << 20) g_Profiler.ResetData();
    }
    g_Profiler.Clean();
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DoAStepProfiler)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The development tools' side, on 127.0.0.1 alone, every wait bounded.
int ToolsConnect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

void ToolsRecv(int fd, size_t n) {
    char buffer[64];
    for (size_t got = 0; got < n;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) return;
        const ssize_t r = recv(fd, buffer, n - got < sizeof buffer ? n - got : sizeof buffer, 0);
        if (r <= 0) return;
        got += static_cast<size_t>(r);
    }
}

void ToolsSendWords(int fd, std::initializer_list<uint32_t> words) {
    std::string bytes;
    for (uint32_t w : words) bytes.append(reinterpret_cast<const char*>(&w), 4);
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A game held stopped by a connected debugger that resumes it after one
// second: the CPU time the stopped loop took, as a share of one core.
void BM_HeldStoppedOneSecond(benchmark::State& state) {
    Debugger_InstallHooks();
    g_DebuggerServerPort = FreePort();
    g_bDebuggerServerWanted = true;
    Debug_InitRemoteInterface();
    const int port = g_DebuggerServerPort;
    if (g_pServer == nullptr) {
        state.SkipWithError("no debugger server");
        return;
    }
    double share = 0;
    for (auto _ : state) {
        std::thread tools([port] {
            const int fd = ToolsConnect(port);
            if (fd < 0) return;
            ToolsRecv(fd, 18);
            ToolsSendWords(fd, {0xCAFEBABE, 0xDEADB00B, 16, 0});
            ToolsRecv(fd, 12);
            usleep(1000000);
            ToolsSendWords(fd, {kDebugMagic, kDebugHeaderSize, 16, 4}); // resume
            usleep(100000);
            close(fd);
        });
        const int64_t wall0 = Timing_Time();
        const double cpu0 = ThreadSeconds();
        DebuggerMessageLoop();
        const double cpu = ThreadSeconds() - cpu0;
        const double wall = static_cast<double>(Timing_Time() - wall0) * 1e-6;
        tools.join();
        for (int i = 0; i < 200 && DebuggerIsConnected(); ++i) {
            TickDebugger();
            usleep(1000);
        }
        share = wall > 0 ? cpu / wall : 0;
    }
    state.counters["core_share_pct"] = share * 100;
    Debugger_Reset();
}
BENCHMARK(BM_HeldStoppedOneSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
