// Text files through the script built-ins against the standard streams on the
// same 10 MB file of 80-character lines: file_text_readln to the end against
// std::ifstream with std::getline, and file_text_write_string of every line
// against std::ofstream. The built-ins read the whole file on opening and
// write it back whole on closing; that write is atomic (a temporary file,
// flushed to disk, renamed over the old one), which the peer does not do, so
// the write figures include an fsync the stream never pays.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/os/file_paths.h"
#include "core/os/load_save.h"
#include "core/values/arguments.h"
#include "core/values/zq_rvalue.h"
#include "io/file_builtins.h"

namespace {

constexpr int kLines = 131072; // 131072 × 80 bytes = 10 MiB
constexpr int64_t kBytes = int64_t{kLines} * 80;

// A save area of the benchmark's own, with the file in it.
struct Files {
    Files() {
        MemoryManager::Init();
        dbg_csol = &g_dummyConsole;
        char pattern[] = "/tmp/zq_bench_files_XXXXXX";
        root = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ForceDirectories((root + "/bundle").c_str());
        LoadSave_SetGameName((root + "/bundle/game.ios").c_str());
        LoadSave_SetWorkingDirectory((root + "/bundle/").c_str());
        path = std::string(sysGetSavePrePend()) + "lines.txt";
        line.assign(79, 'x');
        for (int i = 0; i < 79; ++i) line[static_cast<size_t>(i)] = static_cast<char>('a' + i % 26);
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < kLines; ++i) out << line << '\n';
    }
    ~Files() { DestroyDir(root.c_str()); }

    std::string root, path, line;
};

Files& TheFiles() {
    static Files files;
    return files;
}

double Call(TRoutine routine, ZQRValue* args, int argc, ZQRValue* result) {
    ZQNativeCall call(nullptr, args, argc);
    routine(*result, nullptr, nullptr, argc, args);
    return result->val;
}

void BM_ReadlnBuiltins(benchmark::State& state) {
    Files& files = TheFiles();
    size_t total = 0;
    for (auto _ : state) {
        ZQRValue name("lines.txt"), handle;
        Call(F_FileTextOpenRead, &name, 1, &handle);
        ZQRValue arg(handle.val);
        for (;;) {
            ZQRValue eof, text;
            if (Call(F_FileTextEof, &arg, 1, &eof) != 0) break;
            Call(F_FileTextReadln, &arg, 1, &text);
            total += text.kind == VALUE_STRING ? 1 : 0;
        }
        ZQRValue ignored;
        Call(F_FileTextClose, &arg, 1, &ignored);
    }
    benchmark::DoNotOptimize(total);
    state.SetBytesProcessed(state.iterations() * kBytes);
    (void)files;
}

void BM_ReadlnIfstream(benchmark::State& state) {
    Files& files = TheFiles();
    size_t total = 0;
    for (auto _ : state) {
        std::ifstream in(files.path, std::ios::binary);
        std::string text;
        while (std::getline(in, text)) total += text.size();
    }
    benchmark::DoNotOptimize(total);
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_WriteStringBuiltins(benchmark::State& state) {
    Files& files = TheFiles();
    const std::string text = files.line + "\n";
    for (auto _ : state) {
        ZQRValue name("written.txt"), handle;
        Call(F_FileTextOpenWrite, &name, 1, &handle);
        ZQRValue args[2] = {ZQRValue(handle.val), ZQRValue(text.c_str())};
        for (int i = 0; i < kLines; ++i) {
            ZQRValue ignored;
            Call(F_FileTextWriteString, args, 2, &ignored);
        }
        ZQRValue ignored;
        Call(F_FileTextClose, args, 1, &ignored);
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_WriteStringOfstream(benchmark::State& state) {
    Files& files = TheFiles();
    const std::string text = files.line + "\n";
    const std::string path = std::string(sysGetSavePrePend()) + "written_peer.txt";
    for (auto _ : state) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < kLines; ++i) out << text;
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

BENCHMARK(BM_ReadlnBuiltins)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadlnIfstream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteStringBuiltins)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteStringOfstream)->Unit(benchmark::kMillisecond);

} // namespace
