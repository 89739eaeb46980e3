// One native function of four reals (ext_add4 of the test library this build
// makes) called 1,000,000 times three ways, side by side: directly through
// its pointer (the peer), through the external_call built-in, and through the
// compiled-code gate as extension function 500000 + id. The ns per call of
// the last two less the first is the cost the runtime adds to a call.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/registries/function_table.h"
#include "core/values/call_gates.h"
#include "core/values/rvalue.h"
#include "core/values/zq_rvalue.h"
#include "engine/runtime.h"
#include "extension_chunk.h"
#include "game_data_writer.h"
#include "io/extensions.h"
#include "io/extensions/native_calls.h"
#include "library/library_builtins.h"
#include "model/datafile/game_file.h"

namespace {

// The library lies beside the test programs; benchmarks sit one folder over.
constexpr const char* kLibrary = "../tests/libcorvane_ext_test.so";
constexpr int kCalls = 1000000;

struct Setup {
    int index = -1;          // the defined function, for external_call
    void* address = nullptr; // the peer's pointer
    TRoutine externalCall = nullptr;
    bool ok = false;
};

const Setup& Prepared() {
    static const Setup setup = [] {
        Setup s;
        MemoryManager::Init();
        Engine_InstallFunctionTableHooks();
        Extension_RegisterChunkLoaders();
        wad::ExtensionFunctionFields f;
        f.name = "bench_add4";
        f.externalName = "ext_add4";
        f.argCount = 4;
        f.argTypes = {0, 0, 0, 0};
        wad::ExtensionFileFields file;
        file.fileName = kLibrary;
        file.functions = {f};
        wad::ExtensionPackageFields package;
        package.folder = "bench";
        package.files = {file};
        wad::GameDataWriter w;
        wad::WriteExtensions(w, {package});
        std::vector<uint8_t> image = w.Build();
        if (!LoadGameData(image.data(), image.size()) || !Extension_Prepare()) return s;
        s.index = DLL_Define(kLibrary, "ext_add4", 0, 4, std::vector<int>(4, 0).data(), false);
        s.address = DLL_Address(s.index);
        for (const BuiltinRow& row : External_Builtins())
            if (std::strcmp(row.name, "external_call") == 0) s.externalCall = row.routine;
        s.ok = s.index >= 0 && s.address != nullptr && s.externalCall != nullptr &&
               Extension_Function_GetKind(0) == 0;
        if (!s.ok) std::fprintf(stderr, "bench_extensions: the test library %s did not load\n", kLibrary);
        return s;
    }();
    return setup;
}

void BM_DirectPointer(benchmark::State& state) {
    const Setup& s = Prepared();
    if (!s.ok) return state.SkipWithError("no test library");
    auto add4 = reinterpret_cast<double (*)(double, double, double, double)>(s.address);
    double a = 1, b = 2, c = 3, d = 4;
    [[maybe_unused]] volatile double sum = 0;
    for (auto _ : state) {
        // Through memory, as the runtime's calls read their arguments.
        benchmark::DoNotOptimize(a);
        sum = add4(a, b, c, d);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectPointer)->Iterations(kCalls);

void BM_ExternalCall(benchmark::State& state) {
    const Setup& s = Prepared();
    if (!s.ok) return state.SkipWithError("no test library");
    RValue args[5] = {RValue_Real(s.index), RValue_Real(1), RValue_Real(2), RValue_Real(3), RValue_Real(4)};
    RValue result = RValue_Real(0);
    for (auto _ : state) {
        s.externalCall(result, nullptr, nullptr, 5, args);
        benchmark::ClobberMemory();
    }
    if (result.val != 10.0) state.SkipWithError("wrong answer");
}
BENCHMARK(BM_ExternalCall)->Iterations(kCalls);

void BM_CompiledGate(benchmark::State& state) {
    const Setup& s = Prepared();
    if (!s.ok) return state.SkipWithError("no test library");
    ZQRValue a(1.0), b(2.0), c(3.0), d(4.0);
    ZQRValue* args[] = {&a, &b, &c, &d};
    ZQRValue result;
    for (auto _ : state) {
        ZQVTL_CallExtensionFunction(nullptr, nullptr, result, 4, FUNCTION_ID_EXTENSION_BASE, args);
        benchmark::ClobberMemory();
    }
    if (result.val != 10.0) state.SkipWithError("wrong answer");
}
BENCHMARK(BM_CompiledGate)->Iterations(kCalls);

} // namespace
