// Values in compiled code: ZQRValue arithmetic and comparison on reals,
// int32 and strings (against plain double, int32_t and std::string), and a
// built-in called through the call gate against a direct call of the same
// handler. The gate's overhead is the difference of the last two.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/values/call_gates.h"
#include "core/values/zq_rvalue.h"

namespace {

// Length of every input vector. Items per timed pass are kValues, or kValues - 1 for loops that
// pair each value with the one before it.
constexpr int kValues = 1024;

// Its constructor runs MemoryManager::Init() during static initialization of this file's globals,
// so that call has run before any benchmark body builds a ZQRValue.
struct Pools {
    Pools() { MemoryManager::Init(); }
} g_pools;

std::vector<ZQRValue> Reals() {
    std::vector<ZQRValue> v;
    // Builds the values 1.0, 1.25, 1.5 and so on up to 256.75 (at i = 1023), all reals in
    // ascending order.
    for (int i = 0; i < kValues; ++i) v.emplace_back(i * 0.25 + 1.0);
    return v;
}

std::vector<ZQRValue> Int32s() {
    std::vector<ZQRValue> v;
    // Builds the int32 values 1, 8, 15 and so on up to 7162 (at i = 1023), in ascending order.
    for (int i = 0; i < kValues; ++i) v.push_back(ZQRValue::FromInt32(i * 7 + 1));
    return v;
}

std::vector<ZQRValue> Strings() {
    std::vector<ZQRValue> v;
    // Because 7919 is odd, multiplying by it modulo 1024 permutes 0..1023, so each name occurs
    // once but out of order. For example, i = 1 gives 7919 % 1024 = 751 and i = 2 gives 478, so
    // neighbouring names compare both ways.
    for (int i = 0; i < kValues; ++i) v.emplace_back(("name_" + std::to_string(i * 7919 % kValues)).c_str());
    return v;
}

// acc = acc * x + y over the values: a multiply-add per item, as compiled
// expressions chain temporaries.
template <typename T>
void MultiplyAdd(benchmark::State& state, const std::vector<T>& x) {
    for (auto _ : state) {
        // acc restarts from x[0] on each pass, so every timed pass does the same work.
        T acc = x[0];
        for (int i = 1; i < kValues; ++i)
            acc = acc * x[static_cast<size_t>(i)] + x[static_cast<size_t>(i - 1)];
        // Keeps the final value live so the whole chain cannot be removed as dead code.
        benchmark::DoNotOptimize(acc);
    }
    // The loop starts at index 1, so each pass counts kValues - 1 multiply-adds.
    state.SetItemsProcessed(state.iterations() * (kValues - 1));
}

void BM_Real_ZQRValue(benchmark::State& state) {
    // The inputs are built outside the timed loop, so only the arithmetic is measured.
    std::vector<ZQRValue> x = Reals();
    MultiplyAdd(state, x);
}
void BM_Real_double(benchmark::State& state) {
    std::vector<double> x;
    // Holds the same values as Reals(), as plain doubles.
    for (int i = 0; i < kValues; ++i) x.push_back(i * 0.25 + 1.0);
    MultiplyAdd(state, x);
}
// x[i] += y[i] in place: how compiled code updates instance variables
// (`x += hspeed`), with no temporaries.
void BM_Update_ZQRValue(benchmark::State& state) {
    std::vector<ZQRValue> x = Reals();
    std::vector<ZQRValue> y = Reals();
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) x[static_cast<size_t>(i)] += y[static_cast<size_t>(i)];
        // ClobberMemory makes the stores count as observed, so the update loop cannot be dropped
        // or merged across passes.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
void BM_Update_double(benchmark::State& state) {
    // Unlike the ZQRValue version, every slot starts at 1.0 and 0.5.
    std::vector<double> x(kValues, 1.0);
    std::vector<double> y(kValues, 0.5);
    for (auto _ : state) {
        // x is never reset, so after n passes every x[i] holds 1.0 + 0.5 n.
        for (int i = 0; i < kValues; ++i) x[static_cast<size_t>(i)] += y[static_cast<size_t>(i)];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
void BM_Int32_ZQRValue(benchmark::State& state) {
    std::vector<ZQRValue> x = Int32s();
    for (auto _ : state) {
        ZQRValue acc = x[0];
        for (int i = 1; i < kValues; ++i) {
            // The compound operators update acc in place. BM_Int32Chain_ZQRValue runs the same
            // steps through the binary operators, which produce temporaries.
            acc *= x[static_cast<size_t>(i)];
            acc += x[static_cast<size_t>(i - 1)];
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * (kValues - 1));
}
// The same multiply-add through the binary operators on int32 values, and
// on reals mixed with int32 (each step a real times an int32).
void BM_Int32Chain_ZQRValue(benchmark::State& state) {
    std::vector<ZQRValue> x = Int32s();
    MultiplyAdd(state, x);
}
void BM_Mixed_ZQRValue(benchmark::State& state) {
    std::vector<ZQRValue> x = Reals();
    // Each even index gets the int32 i % 3 (0, 2, 1, 0 for i = 0, 2, 4, 6) and each odd index
    // keeps its real. Because of this, x[i] and x[i - 1] are always one int32 and one real in
    // every step.
    for (size_t i = 0; i < x.size(); i += 2) x[i] = ZQRValue::FromInt32(static_cast<int32_t>(i % 3));
    MultiplyAdd(state, x);
}
void BM_Int32_int32(benchmark::State& state) {
    // The type is unsigned, so the products wrap modulo 2^32 instead of overflowing a signed type,
    // which would be undefined behaviour.
    std::vector<uint32_t> x;
    for (int i = 0; i < kValues; ++i) x.push_back(static_cast<uint32_t>(i * 7 + 1));
    for (auto _ : state) {
        uint32_t acc = x[0];
        for (int i = 1; i < kValues; ++i)
            acc = acc * x[static_cast<size_t>(i)] + x[static_cast<size_t>(i - 1)];
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * (kValues - 1));
}

// Counts how many neighbours are in order (the comparison of a sort step).
void BM_CompareReal_ZQRValue(benchmark::State& state) {
    std::vector<ZQRValue> x = Reals();
    for (auto _ : state) {
        int ordered = 0;
        // Each pair is an earlier and a later element of the ascending Reals() list.
        for (int i = 1; i < kValues; ++i)
            ordered += x[static_cast<size_t>(i - 1)] < x[static_cast<size_t>(i)];
        benchmark::DoNotOptimize(ordered);
    }
    state.SetItemsProcessed(state.iterations() * (kValues - 1));
}
void BM_CompareReal_double(benchmark::State& state) {
    std::vector<double> x;
    for (int i = 0; i < kValues; ++i) x.push_back(i * 0.25 + 1.0);
    for (auto _ : state) {
        int ordered = 0;
        // A pair counts as ordered only when its difference lies below -g_VTLMathEpsilon, so
        // values closer together than the epsilon do not count.
        for (int i = 1; i < kValues; ++i)
            ordered += x[static_cast<size_t>(i - 1)] - x[static_cast<size_t>(i)] < -g_VTLMathEpsilon;
        benchmark::DoNotOptimize(ordered);
    }
    state.SetItemsProcessed(state.iterations() * (kValues - 1));
}
void BM_EqualsNumber_ZQRValue(benchmark::State& state) {
    std::vector<ZQRValue> x = Reals();
    for (auto _ : state) {
        int equal = 0;
        // 100.0 is one of the values (i = 396, since 396 * 0.25 + 1.0 = 100.0), so exactly one
        // slot holds that double.
        for (int i = 0; i < kValues; ++i) equal += x[static_cast<size_t>(i)] == 100.0;
        benchmark::DoNotOptimize(equal);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
void BM_CompareInt32_ZQRValue(benchmark::State& state) {
    std::vector<ZQRValue> x = Int32s();
    for (auto _ : state) {
        int ordered = 0;
        for (int i = 1; i < kValues; ++i)
            ordered += x[static_cast<size_t>(i - 1)] < x[static_cast<size_t>(i)];
        benchmark::DoNotOptimize(ordered);
    }
    state.SetItemsProcessed(state.iterations() * (kValues - 1));
}

void BM_CompareString_ZQRValue(benchmark::State& state) {
    // The names are in scrambled order, so the result of each comparison varies, unlike with the
    // ascending numeric lists.
    std::vector<ZQRValue> x = Strings();
    for (auto _ : state) {
        int ordered = 0;
        for (int i = 1; i < kValues; ++i)
            ordered += x[static_cast<size_t>(i - 1)] < x[static_cast<size_t>(i)];
        benchmark::DoNotOptimize(ordered);
    }
    state.SetItemsProcessed(state.iterations() * (kValues - 1));
}
void BM_CompareString_std(benchmark::State& state) {
    std::vector<std::string> x;
    // Builds the same names in the same order as Strings(), so both string benchmarks compare
    // identical pairs.
    for (int i = 0; i < kValues; ++i) x.push_back("name_" + std::to_string(i * 7919 % kValues));
    for (auto _ : state) {
        int ordered = 0;
        for (int i = 1; i < kValues; ++i)
            ordered += x[static_cast<size_t>(i - 1)] < x[static_cast<size_t>(i)];
        benchmark::DoNotOptimize(ordered);
    }
    state.SetItemsProcessed(state.iterations() * (kValues - 1));
}

// a + b into a new string per item (an allocation each, as scripts make them).
void BM_Concat_ZQRValue(benchmark::State& state) {
    std::vector<ZQRValue> x = Strings();
    for (auto _ : state) {
        for (int i = 1; i < kValues; ++i) {
            // joined is a new value on each step and goes out of scope at the end of that step, so
            // the time includes both making and discarding it.
            ZQRValue joined = x[static_cast<size_t>(i - 1)] + x[static_cast<size_t>(i)];
            benchmark::DoNotOptimize(joined);
        }
    }
    state.SetItemsProcessed(state.iterations() * (kValues - 1));
}
void BM_Concat_std(benchmark::State& state) {
    std::vector<std::string> x;
    for (int i = 0; i < kValues; ++i) x.push_back("name_" + std::to_string(i * 7919 % kValues));
    for (auto _ : state) {
        for (int i = 1; i < kValues; ++i) {
            std::string joined = x[static_cast<size_t>(i - 1)] + x[static_cast<size_t>(i)];
            benchmark::DoNotOptimize(joined);
        }
    }
    state.SetItemsProcessed(state.iterations() * (kValues - 1));
}

// A small built-in of two numbers, as most are.
BUILTIN(F_AddTwo) {
    // Reads only args[0] and args[1]. With the 1.5 and 2.5 passed by the callers below, result.val
    // is 4.0.
    result.val = args[0].val + args[1].val;
    result.kind = VALUE_REAL;
}

// The direct call goes through a pointer the compiler cannot see through, as
// the table's entries are.
TRoutine volatile g_direct = F_AddTwo;

// Neither call benchmark sets items processed, so the reported time per iteration is the time of
// one call.
void BM_Call_Direct(benchmark::State& state) {
    ZQRValue a(1.5), b(2.5), result;
    RValue args[2];
    for (auto _ : state) {
        // Copies sizeof(RValue) bytes of each ZQRValue into the RValue slots on every pass, so the
        // direct call also pays for filling its argument array.
        std::memcpy(static_cast<void*>(&args[0]), static_cast<const void*>(&a), sizeof(RValue));
        std::memcpy(static_cast<void*>(&args[1]), static_cast<const void*>(&b), sizeof(RValue));
        // g_direct is volatile and is read again on each pass, so this stays an indirect call
        // through the pointer.
        g_direct(result, nullptr, nullptr, 2, args);
        benchmark::DoNotOptimize(result);
    }
}

void BM_Call_Gate(benchmark::State& state) {
    // The same call runs before Function_Add and again after the loop. Both lie outside the timed
    // loop, so registration is not measured.
    FINALIZE_Code_Function();
    Function_Add("add_two", F_AddTwo, 2, true);
    ZQRValue a(1.5), b(2.5), result;
    // The gate takes an array of pointers to the ZQRValue arguments, not a filled RValue array.
    ZQRValue* args[] = {&a, &b};
    for (auto _ : state) {
        ZQVTL_CallLegacyFunction(nullptr, nullptr, result, 2, 0, args);
        benchmark::DoNotOptimize(result);
    }
    FINALIZE_Code_Function();
}

} // namespace

// Most ZQRValue benchmarks are registered next to their plain-type counterpart, so the report
// lists those pairs together.
BENCHMARK(BM_Real_ZQRValue);
BENCHMARK(BM_Real_double);
BENCHMARK(BM_Update_ZQRValue);
BENCHMARK(BM_Update_double);
BENCHMARK(BM_Int32_ZQRValue);
BENCHMARK(BM_Int32Chain_ZQRValue);
BENCHMARK(BM_Mixed_ZQRValue);
BENCHMARK(BM_Int32_int32);
BENCHMARK(BM_CompareReal_ZQRValue);
BENCHMARK(BM_CompareReal_double);
BENCHMARK(BM_EqualsNumber_ZQRValue);
BENCHMARK(BM_CompareInt32_ZQRValue);
BENCHMARK(BM_CompareString_ZQRValue);
BENCHMARK(BM_CompareString_std);
BENCHMARK(BM_Concat_ZQRValue);
BENCHMARK(BM_Concat_std);
BENCHMARK(BM_Call_Direct);
BENCHMARK(BM_Call_Gate);
