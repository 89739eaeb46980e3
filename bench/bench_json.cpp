// JSON reading and writing in MB/s on generated texts shaped like the three
// usual corpora: twitter (objects of strings, many escapes and UTF-8),
// citm (wide objects of small integers and arrays) and canada (long arrays of
// coordinate pairs with many digits), side by side with json-c 0.16's own
// parser and writer on the same texts, and with RapidJSON 1.1 as the ceiling.
// Our reader reads every number as a double and is lenient; json-c's is
// strict and keeps integers as integers. Our writer prints the stored layout
// ("%lf", "{ \"k\": v }"); json-c's prints its own (shortest round-trip
// doubles). RapidJSON parses with its default flags (numbers not always
// correctly rounded) into its pooled document, and writes compact text with
// shortest round-trip doubles. Every writer appends to one buffer kept over
// the iterations, as json-c keeps its own in the tree. As the three layouts
// differ in length, writing is counted in bytes of the source text: the same
// tree for all three, so the figures compare as times do.
//
// BM_DecodeOversizedTree is json_decode of 3 MB of text holding a million
// empty objects: its figures are the time of the call and the process's peak
// resident memory (run it alone, --benchmark_filter=DecodeOversized, for the
// peak to be its own). Decoded whole, that text would take some 3 GB of maps
// and tree; the reader counts what it makes and refuses it at the bound.
#include <benchmark/benchmark.h>
#include <json-c/json_object.h>
#include <json-c/json_tokener.h>
#if ZQ_BENCH_RAPIDJSON
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#endif

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "data/ds_tables.h"
#include "data/json_convert.h"
#include "data/json_reader.h"
#include "data/json_writer.h"

namespace {

struct Gen {
    uint32_t x = 2101988;
    uint32_t Next() { return x = x * 1664525u + 1013904223u; }
    int Below(int n) { return static_cast<int>((Next() >> 8) % static_cast<uint32_t>(n)); }
    std::string Word() {
        static const char* words[] = {"corvane",        "caf\xC3\xA9",     "\\u00e9t\\u00e9", "line\\nbreak",
                                      "http:\\/\\/x.y", "\xE2\x9C\x93 ok", "quote \\\"q\\\"", "plain"};
        return words[Below(8)];
    }
};

std::string Twitter() {
    Gen g;
    std::string s = "{\"statuses\": [";
    for (int i = 0; i < 4000; ++i) {
        if (i) s += ",";
        s += "{\"id\": " + std::to_string(505874924095815681LL + i) + ", \"text\": \"" + g.Word() + " " +
             g.Word() + " " + g.Word() +
             "\", \"truncated\": false, \"favorited\": " + (g.Below(2) ? "true" : "false") +
             ", \"user\": {\"id\": " + std::to_string(g.Below(1 << 30)) + ", \"name\": \"" + g.Word() +
             "\", \"followers_count\": " + std::to_string(g.Below(100000)) +
             ", \"url\": null, \"entities\": {\"urls\": [], \"hashtags\": [\"" + g.Word() + "\"]}}}";
    }
    return s + "]}";
}

std::string Citm() {
    Gen g;
    std::string s = "{\"events\": {";
    for (int i = 0; i < 6000; ++i) {
        if (i) s += ",";
        s += '"';
        s += std::to_string(138586341 + i) + "\": {\"id\": " + std::to_string(138586341 + i) +
             ", \"name\": \"" + g.Word() + "\", \"subTopicIds\": [" + std::to_string(g.Below(400000)) + ", " +
             std::to_string(g.Below(400000)) + "], \"topicIds\": [" + std::to_string(g.Below(400000)) +
             "], \"logo\": null, \"subjectCode\": null}";
    }
    return s + "}}";
}

std::string Canada() {
    Gen g;
    std::string s = "{\"type\": \"FeatureCollection\", \"features\": [{\"geometry\": {\"coordinates\": [";
    char number[64];
    for (int ring = 0; ring < 60; ++ring) {
        s += ring ? ",[" : "[";
        for (int i = 0; i < 2000; ++i) {
            std::snprintf(number, sizeof number, "%s[-%d.%09d,%d.%09d]", i ? "," : "", 50 + g.Below(90),
                          g.Below(1000000000), 40 + g.Below(40), g.Below(1000000000));
            s += number;
        }
        s += "]";
    }
    return s + "]}}]}";
}

const std::string& Text(int which) {
    static const std::string texts[3] = {Twitter(), Citm(), Canada()};
    return texts[which];
}

void BM_ParseOurs(benchmark::State& state) {
    const std::string& text = Text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        json_object* value = zqjson::json_tokener_parse(text.c_str());
        if (value == nullptr) state.SkipWithError("no parse");
        json_object_put(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_ParseJsonC(benchmark::State& state) {
    const std::string& text = Text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        json_object* value = ::json_tokener_parse(text.c_str());
        if (value == nullptr) state.SkipWithError("no parse");
        json_object_put(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_WriteOurs(benchmark::State& state) {
    const std::string& text = Text(static_cast<int>(state.range(0)));
    json_object* value = ::json_tokener_parse(text.c_str());
    std::string out;
    for (auto _ : state) {
        out.clear();
        JsonText_Append(value, out);
        benchmark::DoNotOptimize(out.data());
    }
    json_object_put(value);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_WriteJsonC(benchmark::State& state) {
    const std::string& text = Text(static_cast<int>(state.range(0)));
    json_object* value = ::json_tokener_parse(text.c_str());
    for (auto _ : state) {
        size_t length = 0;
        const char* out = json_object_to_json_string_length(value, JSON_C_TO_STRING_SPACED, &length);
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(length);
    }
    json_object_put(value);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_DecodeOversizedTree(benchmark::State& state) {
    std::string text = "{\"a\":[";
    for (int i = 0; i < 1000000; ++i) text += "{},";
    text += "{}]}";
    RValue arg = RValue_Undefined();
    ZQCreateString(&arg, text.c_str());
    RValue result = RValue_Undefined();
    for (auto _ : state) {
        F_JsonDecode(result, nullptr, nullptr, 1, &arg);
        state.PauseTiming();
        DS_DestroyAll();
        state.ResumeTiming();
    }
    FREE_RValue(&arg);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["result"] = result.val;
}

#if ZQ_BENCH_RAPIDJSON
void BM_ParseRapidJson(benchmark::State& state) {
    const std::string& text = Text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.c_str());
        if (document.HasParseError()) state.SkipWithError("no parse");
        benchmark::DoNotOptimize(&document);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_WriteRapidJson(benchmark::State& state) {
    rapidjson::Document document;
    const std::string& text = Text(static_cast<int>(state.range(0)));
    document.Parse(text.c_str());
    rapidjson::StringBuffer out;
    for (auto _ : state) {
        out.Clear();
        rapidjson::Writer<rapidjson::StringBuffer> writer(out);
        document.Accept(writer);
        benchmark::DoNotOptimize(out.GetString());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
#endif

} // namespace

// Argument: 0 twitter, 1 citm, 2 canada.
BENCHMARK(BM_ParseOurs)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseJsonC)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteOurs)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteJsonC)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOversizedTree)->Iterations(1)->Unit(benchmark::kMillisecond);
#if ZQ_BENCH_RAPIDJSON
BENCHMARK(BM_ParseRapidJson)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRapidJson)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
#endif
