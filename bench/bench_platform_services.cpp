// The platform services on their hot paths: a pointer device's position in
// GUI units (device_mouse_x_to_gui) and the raw conversion under it
// (ConvertRawToGUI), each a million times per iteration; and md5_file and
// sha1_file of a 64 MiB save-area file side by side with coreutils' md5sum
// and sha1sum on the same file (their figures include starting the process,
// a few milliseconds against the whole read).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/os/file_paths.h"
#include "core/os/load_save.h"
#include "core/values/arguments.h"
#include "core/values/zq_rvalue.h"
#include "frame/gui_view.h"
#include "platform/platform_builtins.h"
#include "platform/platform_services.h"
#include "world/input/input_state.h"

// Handed to posix_spawnp so each child process gets this process's environment, including the
// XDG_DATA_HOME that Files sets.
extern char** environ;

namespace {

constexpr int kCalls = 1000000;
// 64 MiB (67,108,864 bytes), written as 64 blocks of 1 MiB; every digest benchmark reports its
// throughput against this size.
constexpr int64_t kFileBytes = int64_t{64} << 20;

// The order matters: the environment, the game's name and the working directory are set before
// sysGetSavePrePend is read, and the file is written under whatever directory it returns.
struct Files {
    Files() {
        MemoryManager::Init();
        dbg_csol = &g_dummyConsole;
        char pattern[] = "/tmp/zq_bench_digest_XXXXXX";
        // mkdtemp fills in the XXXXXX of pattern in place; root copies the name before pattern
        // leaves scope.
        root = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ForceDirectories((root + "/bundle").c_str());
        LoadSave_SetGameName((root + "/bundle/game.ios").c_str());
        LoadSave_SetWorkingDirectory((root + "/bundle/").c_str());
        ForceDirectories(sysGetSavePrePend());
        path = std::string(sysGetSavePrePend()) + "big.bin";
        std::string block(1 << 20, '\0');
        // Bytes that vary from index to index rather than a file of zeros.
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 2654435761u >> 13);
        std::ofstream out(path, std::ios::binary);
        // Writing a std::string writes all of its size() bytes, '\0' included, so this loop writes
        // exactly kFileBytes.
        for (int64_t i = 0; i < kFileBytes / static_cast<int64_t>(block.size()); ++i) out << block;
    }
    // Removes the whole temporary tree, data area included, when the static instance is destroyed
    // at exit.
    ~Files() { DestroyDir(root.c_str()); }
    std::string root, path;
};

// The 64 MiB file is built once, on the first call from a digest benchmark, so the mouse
// benchmarks never pay for it.
Files& TheFiles() {
    static Files files;
    return files;
}

// Device 0's inputs are fixed once; each call gets a fresh result, and DoNotOptimize keeps the
// call from being dropped.
void BM_MouseXToGUI(benchmark::State& state) {
    g_MousePosX[0] = 321;
    g_MousePosY[0] = 123;
    g_ScreenToGUITransform.m[0] = 0.5f;
    ZQRValue device(0);
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            ZQRValue result;
            F_MouseXToGUI(result, nullptr, nullptr, 1, &device);
            benchmark::DoNotOptimize(result.val);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_ConvertRawToGUI(benchmark::State& state) {
    float x = 10.0f;
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            float gx, gy;
            ConvertRawToGUI(x, 20.0f, &gx, &gy);
            benchmark::DoNotOptimize(gx);
            benchmark::DoNotOptimize(gy);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void FileDigest(benchmark::State& state, TRoutine routine) {
    // The file is built before the timed loop starts, so its writing is never counted in the first
    // iteration.
    TheFiles();
    ZQRValue name("big.bin");
    for (auto _ : state) {
        ZQRValue result;
        ZQNativeCall call(nullptr, &name, 1);
        routine(result, nullptr, nullptr, 1, &name);
        benchmark::DoNotOptimize(result.pRefString);
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void Command(benchmark::State& state, const char* program) {
    const std::string path = TheFiles().path;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The tool's digest line goes to /dev/null rather than into the benchmark's output.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>(program), const_cast<char*>(path.c_str()), nullptr};
        pid_t child = 0;
        if (posix_spawnp(&child, program, &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("the command could not be started");
            break;
        }
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // Waiting for the child each iteration puts the tool's whole run, start-up included, in
        // the time.
        waitpid(child, &status, 0);
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_md5_file(benchmark::State& state) {
    FileDigest(state, F_Tarvo_MD5File);
}
void BM_md5sum(benchmark::State& state) {
    Command(state, "md5sum");
}
void BM_sha1_file(benchmark::State& state) {
    FileDigest(state, F_Tarvo_SHA1File);
}
void BM_sha1sum(benchmark::State& state) {
    Command(state, "sha1sum");
}

} // namespace

BENCHMARK(BM_MouseXToGUI)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertRawToGUI)->Unit(benchmark::kMillisecond);
// The spawned tools' processor time is not this process's, so the digest benchmarks are all timed
// by wall clock to compare like with like.
BENCHMARK(BM_md5_file)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_md5sum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_sha1_file)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_sha1sum)->Unit(benchmark::kMillisecond)->UseRealTime();
