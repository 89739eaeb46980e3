// The object runtime's hot paths beside their peers, in one run:
// - number text: g_dfmt (shortest digits) against std::to_chars's shortest
//   form and double-conversion's ToShortest, on 10^6 doubles of four sets;
// - property reads: JS_GetProperty of a name found 1, 4 and 16 objects up a
//   prototype chain against duktape's duk_get_prop_string on chains of the
//   same depths;
// - F_JS_ToString of reals and abstract equality of mixed pairs, per call.
// After the runs a table gives ns per operation (processor time, which a
// busy machine disturbs less than wall time) and the ratios to the peers.
// double-conversion and duktape are linked into this program only.
#include <benchmark/benchmark.h>
#include <double-conversion/double-conversion.h>
#include <duktape.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "core/values/variable_names.h"
#include "vm/objects/comparisons.h"
#include "vm/objects/conversions.h"
#include "vm/objects/number_text.h"
#include "vm/objects/properties.h"

namespace {

// Each set holds 1,000,000 values.
constexpr int kNumbers = 1000000;

// The four sets of doubles.
std::vector<double> MakeSet(int set) {
    // The seed depends on the set, so each set is the same from run to run. All three formatters
    // also see identical values.
    std::mt19937_64 random(1000 + set);
    std::vector<double> values(kNumbers);
    for (double& v : values) {
        switch (set) {
            case 0: // random finite bit patterns
                // Any 64-bit pattern is drawn, and NaN, infinity and both zeros are drawn again.
                do v = std::bit_cast<double>(random());
                while (!std::isfinite(v) || v == 0);
                break;
            // This gives 1 to 2^53 inclusive, and every such value is exact as a double.
            case 1: v = static_cast<double>(random() % (uint64_t{1} << 53) + 1); break; // integers below 2^53
            // These are k/1000 for k from 1 to 999.
            case 2: v = static_cast<double>(random() % 999 + 1) / 1000.0; break;        // 0.001 to 0.999
            default:
                // Only mantissa bits are kept, so the exponent field is zero and the sign is
                // clear. The OR with 1 rules out zero, so every value is a positive subnormal.
                v = std::bit_cast<double>((random() & ((uint64_t{1} << 52) - 1)) | 1);
                break; // subnormals
        }
    }
    return values;
}

// The order matches the set numbers used by MakeSet, main and the table.
const char* const kSetNames[] = {"random_bits", "integers", "short_decimals", "subnormals"};

// Each set is built on first use and cached. The benchmarks call this before their timed loops, so
// generation time is never measured. set must be 0 to 3.
const std::vector<double>& Set(int set) {
    static std::vector<double> sets[4];
    if (sets[set].empty()) sets[set] = MakeSet(set);
    return sets[set];
}

// Setting items processed lets the console show items per second. The per_iteration counter is
// what TableReporter divides by to get ns per operation.
void Finish(benchmark::State& state, int64_t perIteration) {
    state.SetItemsProcessed(state.iterations() * perIteration);
    state.counters["per_iteration"] = static_cast<double>(perIteration);
}

void DfmtText(benchmark::State& state, int set) {
    const auto& values = Set(set);
    char buffer[256];
    for (auto _ : state) {
        size_t total = 0;
        for (double v : values) {
            double value = v;
            // g_dfmt takes a pointer to a copy of the value and returns the end of its text. The
            // lengths are summed so the output stays in use. The argument 0 is what the table
            // labels digit count 0.
            total += static_cast<size_t>(g_dfmt(buffer, &value, 0, sizeof buffer) - buffer);
        }
        benchmark::DoNotOptimize(total);
    }
    Finish(state, kNumbers);
}

void ToCharsText(benchmark::State& state, int set) {
    const auto& values = Set(set);
    char buffer[256];
    for (auto _ : state) {
        size_t total = 0;
        for (double v : values)
            total += static_cast<size_t>(std::to_chars(buffer, buffer + sizeof buffer, v).ptr - buffer);
        benchmark::DoNotOptimize(total);
    }
    Finish(state, kNumbers);
}

void DoubleConversionText(benchmark::State& state, int set) {
    const auto& values = Set(set);
    const auto& converter = double_conversion::DoubleToStringConverter::EcmaScriptConverter();
    char buffer[256];
    for (auto _ : state) {
        size_t total = 0;
        for (double v : values) {
            // A new builder for each value starts at position 0, so position() is that value's
            // length alone.
            double_conversion::StringBuilder builder(buffer, sizeof buffer);
            converter.ToShortest(v, &builder);
            total += static_cast<size_t>(builder.position());
        }
        benchmark::DoNotOptimize(total);
    }
    Finish(state, kNumbers);
}

// ---------------------------------------------------------------------------
// Property reads up a chain.

constexpr int kReads = 1000;

// Builds top, which holds "target", then depth − 1 levels, each holding a, b and c with its
// prototype set to the level before. Reads start at the last level. At depth 4 the lookup misses
// on three objects and finds the name on the fourth; at depth 1 the start is top itself. Every
// property gets the same value and flags 7.
void GetPropertyAtDepth(benchmark::State& state, int depth) {
    MemoryManager::Init();
    Code_Variable_Init(0, 0, 0);
    std::vector<ZQObjectBase*> chain;
    ZQObjectBase* top = JS_NewPlainObject();
    chain.push_back(top);
    RValue value = RValue_Real(1);
    value.flags = 7;
    JS_DefineOwnProperty(top, "target", &value, false);
    ZQObjectBase* start = top;
    for (int i = 1; i < depth; ++i) {
        ZQObjectBase* object = JS_NewPlainObject();
        object->m_pPrototype = start;
        // Each level holds a few names of its own, as real objects do.
        for (const char* name : {"a", "b", "c"}) JS_DefineOwnProperty(object, name, &value, false);
        chain.push_back(object);
        start = object;
    }
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kReads; ++i) {
            RValue out;
            JS_GetProperty(start, &out, "target");
            // Summing out.val keeps the reads from being discarded.
            sum += out.val;
        }
        benchmark::DoNotOptimize(sum);
    }
    Finish(state, kReads);
    // Each object is reached through chain, not through prototypes, and all are freed after the
    // run.
    for (ZQObjectBase* object : chain) ZQObjectBase::Free(object);
}

// Builds the same shape on Duktape's value stack. Each new object gets a, b and c. duk_dup pushes
// the previous object, and duk_set_prototype pops it as the new object's prototype. At depth 4 the
// stack ends as [top, o1, o2, o3], with o3 → o2 → o1 → top.
void DuktapeGetPropAtDepth(benchmark::State& state, int depth) {
    duk_context* ctx = duk_create_heap_default();
    duk_push_object(ctx); // the top holds the name
    duk_push_number(ctx, 1);
    duk_put_prop_string(ctx, -2, "target");
    for (int i = 1; i < depth; ++i) {
        duk_push_object(ctx);
        for (const char* name : {"a", "b", "c"}) {
            duk_push_number(ctx, 1);
            duk_put_prop_string(ctx, -2, name);
        }
        duk_dup(ctx, -2);
        duk_set_prototype(ctx, -2);
    }
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kReads; ++i) {
            duk_get_prop_string(ctx, -1, "target");
            sum += duk_get_number(ctx, -1);
            // Popping the read value keeps index -1 at the deepest object for every read.
            duk_pop(ctx);
        }
        benchmark::DoNotOptimize(sum);
    }
    Finish(state, kReads);
    duk_destroy_heap(ctx);
}

// ---------------------------------------------------------------------------
// ToString and equality per call.

void ToStringOfReals(benchmark::State& state) {
    MemoryManager::Init();
    const auto& values = Set(0);
    for (auto _ : state) {
        for (double v : values) {
            RValue out = RValue_Undefined();
            // The random-bit set is used. Each result is freed at once, so making and releasing
            // the text are both timed.
            F_JS_ToString(out, RValue_Real(v));
            FREE_RValue(&out);
        }
    }
    Finish(state, kNumbers);
}

// Each side is one of five kinds, chosen by bits 8 and up of a random draw: real, int32, the
// number's decimal string, bool or undefined. Values run from 0 to 99. For example, r = 4660 gives
// 4660 % 100 = 60 and (4660 >> 8) % 5 = 3, so a bool whose value is 4660 & 1 = 0.
void EqualityOfMixedPairs(benchmark::State& state) {
    MemoryManager::Init();
    std::mt19937_64 random(7);
    std::vector<RValue> left(kNumbers);
    std::vector<RValue> right(kNumbers);
    auto make = [&](uint64_t r) {
        RValue v = RValue_Real(static_cast<double>(r % 100));
        switch ((r >> 8) % 5) {
            case 0: break;
            case 1:
                v.kind = VALUE_INT32;
                v.v32 = static_cast<int32_t>(r % 100);
                break;
            case 2: ZQCreateString(&v, std::to_string(r % 100).c_str()); break;
            case 3:
                v.kind = VALUE_BOOL;
                v.val = static_cast<double>(r & 1);
                break;
            default: v = RValue_Undefined(); break;
        }
        return v;
    };
    for (int i = 0; i < kNumbers; ++i) {
        left[i] = make(random());
        right[i] = make(random());
    }
    for (auto _ : state) {
        int equal = 0;
        for (int i = 0; i < kNumbers; ++i) {
            // The result starts as real 0, and only a nonzero result is counted as equal.
            RValue result = RValue_Real(0);
            JS_Global_abstractEqualityComparison(&result, &left[i], &right[i]);
            equal += result.val != 0;
        }
        benchmark::DoNotOptimize(equal);
    }
    Finish(state, kNumbers);
    // Frees the strings made while building the pairs, after the timing has ended.
    for (int i = 0; i < kNumbers; ++i) {
        FREE_RValue(&left[i]);
        FREE_RValue(&right[i]);
    }
}

// ---------------------------------------------------------------------------
// The table after the runs.

class TableReporter : public benchmark::ConsoleReporter {
public:
    // After the usual output, each iteration run that has per_iteration is recorded as processor
    // seconds per iteration × 1e9 / per_iteration. For example, 40 ms per iteration over 1,000,000
    // numbers gives 40 ns. Aggregate rows and runs with no iterations are skipped.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            auto perIteration = run.counters.find("per_iteration");
            if (perIteration == run.counters.end()) continue;
            const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            m_ns[run.benchmark_name()] = seconds * 1e9 / perIteration->second.value;
        }
    }
    // The names here must match those registered in main. A run left out, for example by a filter,
    // shows as nan. Every ratio is ours over the peer, so above 1 means ours is slower.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nNumber text, ns per number (digit count 0)\n");
        std::printf("%-16s %10s %10s %10s %12s %12s\n", "set", "g_dfmt", "to_chars", "dbl-conv",
                    "vs to_chars", "vs dbl-conv");
        for (const char* set : kSetNames) {
            double ours = Get(std::string("text/g_dfmt/") + set);
            double toChars = Get(std::string("text/to_chars/") + set);
            double peer = Get(std::string("text/double_conversion/") + set);
            std::printf("%-16s %10.1f %10.1f %10.1f %11.2fx %11.2fx\n", set, ours, toChars, peer,
                        ours / toChars, ours / peer);
        }
        std::printf("\nProperty read up a prototype chain, ns per read\n");
        std::printf("%-8s %14s %14s %8s\n", "depth", "JS_GetProperty", "duk_get_prop", "ratio");
        for (int depth : {1, 4, 16}) {
            double ours = Get("property/JS_GetProperty/" + std::to_string(depth));
            double peer = Get("property/duk_get_prop_string/" + std::to_string(depth));
            std::printf("%-8d %14.1f %14.1f %7.2fx\n", depth, ours, peer, ours / peer);
        }
        std::printf(
            "\nPer call: F_JS_ToString of a real %.1f ns, abstract equality of a mixed pair %.1f ns\n",
            Get("call/F_JS_ToString/reals"), Get("call/abstractEquality/mixed"));
    }

private:
    double Get(const std::string& name) const {
        auto found = m_ns.find(name);
        return found != m_ns.end() ? found->second : NAN;
    }
    // Maps each benchmark name to ns per operation; a later run of the same name replaces the
    // earlier one.
    std::map<std::string, double> m_ns;
};

} // namespace

// Benchmarks are registered by hand so that each name carries its set or depth. The extra argument
// is passed through RegisterBenchmark. Passing the reporter makes the table print after the normal
// console output.
int main(int argc, char** argv) {
    for (int set = 0; set < 4; ++set) {
        const std::string name = kSetNames[set];
        benchmark::RegisterBenchmark(("text/g_dfmt/" + name).c_str(), DfmtText, set)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("text/to_chars/" + name).c_str(), ToCharsText, set)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("text/double_conversion/" + name).c_str(), DoubleConversionText, set)
            ->Unit(benchmark::kMillisecond);
    }
    // The property reads keep the default unit, since a run is only 1,000 reads.
    for (int depth : {1, 4, 16}) {
        const std::string suffix = std::to_string(depth);
        benchmark::RegisterBenchmark(("property/JS_GetProperty/" + suffix).c_str(), GetPropertyAtDepth,
                                     depth);
        benchmark::RegisterBenchmark(("property/duk_get_prop_string/" + suffix).c_str(),
                                     DuktapeGetPropAtDepth, depth);
    }
    benchmark::RegisterBenchmark("call/F_JS_ToString/reals", ToStringOfReals)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("call/abstractEquality/mixed", EqualityOfMixedPairs)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
