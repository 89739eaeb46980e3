// HTTP requests from a loopback server: 1,000 GETs of a 1 KB body and 10 of a
// 10 MB body through the runtime's client (requests on the asynchronous list,
// the client pumped as frames do, each result made into its map by the
// asynchronous pass), against the curl command of the same libcurl fetching
// the same URLs with the same number of connections; wall time of each and
// their ratio, and the processor time of each side (the main thread that
// runs our client; the curl process), which a busy machine disturbs less
// than wall time. Then the client's per-frame cost with 100 requests waiting on
// a silent server, and the pass delivering 1,000 posted maps, per map.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/os/load_save.h"
#include "data/ds_map.h"
#include "http_test_server.h"
#include "io/http_client.h"
#include "io/http_requests.h"
#include "world/step/async_events.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds of processor time the calling thread used so far.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds of processor time (user and system) of the finished child
// processes so far.
double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall and processor seconds of one side's fetches.
struct Timing {
    double wall = -1;
    double cpu = 0;
};

TestHttpServer& Server() {
    static TestHttpServer* server = [] {
        auto* s = new TestHttpServer;
        s->Serve("/small", std::string(1024, 's'));
        s->Serve("/large", std::string(10 << 20, 'l'));
        s->Route("/silent", [](const TestHttpRequest&) {
            TestHttpResponse r;
            r.stall = true;
            return r;
        });
        return s;
    }();
    return *server;
}

void Init() {
    static bool done = [] {
        MemoryManager::Init();
        dbg_csol = &g_dummyConsole;
        Io_InstallHttpHooks();
        return true;
    }();
    (void)done;
}

int g_delivered = 0;
int g_failed = 0;
// Each result is made into the map http_get delivers (the body as its
// "result" text), which is then dropped: no event is raised, so the bench
// measures the transfer, the list and the result, not a game's event.
int CountResult(HTTP_REQ_CONTEXT* entry, void* userData, int*) {
    ++g_delivered;
    if (entry->m_failed || entry->m_status != 200) ++g_failed;
    int map = -1;
    Http_TextResult(entry, userData, &map);
    if (map >= 0) DestroyDsMap(map);
    return 0;
}

// Our client: every request started at once, the client pumped and the pass
// run as frames would, until every result was delivered.
Timing OurFetch(const std::string& url, int count) {
    g_delivered = g_failed = 0;
    const double cpu = ThreadCpuSeconds();
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) LoadSave::HTTP_Get(url.c_str(), &CountResult, nullptr, nullptr);
    while (g_delivered < count) {
        Http_Pump();
        HandleAsyncEvents();
        if (g_delivered < count) HttpClient_Wait(1);
    }
    return {std::chrono::duration<double>(Clock::now() - start).count(), ThreadCpuSeconds() - cpu};
}

// The curl command: one process, the same URLs, the same connection cap.
Timing CurlFetch(const std::string& url, int count) {
    const std::string config = "/tmp/bench_http_" + std::to_string(getpid()) + ".curl";
    {
        std::ofstream out(config);
        for (int i = 0; i < count; ++i) out << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
    }
    const std::string command = "curl -s -f -Z --parallel-max " + std::to_string(kHttpMaxHostConnections) +
                                " -K " + config + " 2>/dev/null";
    const double cpu = ChildrenCpuSeconds();
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::remove(config.c_str());
    return {status == 0 ? seconds : -1.0, ChildrenCpuSeconds() - cpu};
}

void SideBySide(benchmark::State& state, const char* path, int count) {
    Init();
    const std::string url = Server().Url(path);
    double ours = 0, curl = 0, oursCpu = 0, curlCpu = 0;
    for (auto _ : state) {
        const Timing o = OurFetch(url, count);
        ours += o.wall;
        oursCpu += o.cpu;
        const Timing c = CurlFetch(url, count);
        if (c.wall < 0) state.SkipWithError("the curl command failed (package curl)");
        curl += c.wall;
        curlCpu += c.cpu;
        if (g_failed != 0) state.SkipWithError("a request failed");
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["curl_ms"] = curl / n * 1e3;
    state.counters["ratio"] = curl > 0 ? ours / curl : 0;
    state.counters["ours_cpu_ms"] = oursCpu / n * 1e3;
    state.counters["curl_cpu_ms"] = curlCpu / n * 1e3;
}

void BM_Http_1000Gets1KB(benchmark::State& state) {
    SideBySide(state, "/small", 1000);
}

void BM_Http_10Gets10MB(benchmark::State& state) {
    SideBySide(state, "/large", 10);
}

// One frame's pump with 100 requests outstanding that the server never
// answers.
void BM_Http_PumpWith100IdleRequests(benchmark::State& state) {
    Init();
    const std::string url = Server().Url("/silent");
    for (int i = 0; i < 100; ++i) LoadSave::HTTP_Get(url.c_str(), &CountResult, nullptr, nullptr);
    for (int i = 0; i < 50; ++i) { // connections made, requests sent
        Http_Pump();
        HttpClient_Wait(2);
    }
    for (auto _ : state) Http_Pump();
    state.counters["active"] = HttpClient_Active();
    Http_Reset();
    Async_ClearRequests();
}

// The asynchronous pass delivering 1,000 maps posted in one step.
void BM_Async_Deliver1000PostedMaps(benchmark::State& state) {
    Init();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 1000; ++i)
            CreateAsynEventWithDSMap(CreateDsMap(1, "i", static_cast<double>(i), nullptr), ASYNC_SAVE_LOAD);
        state.ResumeTiming();
        HandleAsyncEvents();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

} // namespace

BENCHMARK(BM_Http_1000Gets1KB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Http_10Gets10MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Http_PumpWith100IdleRequests)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Async_Deliver1000PostedMaps)->Unit(benchmark::kMicrosecond);
