// Registering new variable names. A name a script object meets for the
// first time (a member set by name, each of JSON.parse's member names)
// takes the first empty slot of the instance store; one set on the global
// object, a slot of the global store. The program registers 10^5 and 10^6
// names (or the counts given as arguments) into each store and prints the
// processor time per name, and the ratio of the largest count's figure to
// the smallest's: near 1 when a name costs the same however many came
// before it. Then JSON.parse of a text of 200,000 distinct member names,
// and of a second text of 200,000 others after it.
//
// Most of a registration's cost is touching memory it has not touched
// before (pool pages, the lookup's table), and a second run in one process
// would find a small count's memory warm and a large count's not. So each
// figure comes from a process of its own, started from the same state as
// a game meets its names: the median of three.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/values/arguments.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "vm/objects/js_json.h"
#include "vm/objects/object_model.h"

namespace {

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<std::string> Names(char prefix, long count) {
    std::vector<std::string> names(static_cast<size_t>(count));
    char text[32];
    for (long i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "%c%07ld", prefix, i);
        names[static_cast<size_t>(i)] = text;
    }
    return names;
}

// An empty registry and a global object of its own.
void Start() {
    MemoryManager::Init();
    VM_InstallObjectModelHooks();
    VM_InstallJsonHooks();
    Code_Variable_Init(0, 0, 0);
    g_pGlobal = ZQObjectBase::Alloc(0, VALUE_UNSET, true);
}

// Up to two figures a child process measures; -1 for one it could not.
using Figures = std::array<double, 2>;

// Runs `measure` in a child process of its own; its figures, or -1s.
Figures InChild(const std::function<Figures()>& measure) {
    Figures figures{-1, -1};
    int ends[2];
    if (pipe(ends) != 0) return figures;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        return figures;
    }
    if (child == 0) {
        close(ends[0]);
        Start();
        const Figures measured = measure();
        const ssize_t written = write(ends[1], measured.data(), sizeof measured);
        _exit(written == static_cast<ssize_t>(sizeof measured) ? 0 : 1);
    }
    close(ends[1]);
    Figures read{};
    const bool got = ::read(ends[0], read.data(), sizeof read) == static_cast<ssize_t>(sizeof read);
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? read : figures;
}

// The median of three children's figures, each figure on its own.
Figures MedianOfThree(const std::function<Figures()>& measure) {
    Figures runs[3];
    for (Figures& run : runs) run = InChild(measure);
    Figures median{};
    for (size_t f = 0; f < median.size(); ++f) {
        double each[3] = {runs[0][f], runs[1][f], runs[2][f]};
        std::sort(each, each + 3);
        median[f] = each[0] < 0 ? -1 : each[1];
    }
    return median;
}

// Seconds to register the names in the instance store (any object but the
// global one) or the global store.
double Register(const std::vector<std::string>& names, bool global) {
    ZQObjectBase* object = global ? g_pGlobal : nullptr;
    const double start = ProcessSeconds();
    int slot = -1;
    for (const std::string& name : names) slot = Code_Variable_FindAlloc_Slot_From_Name(object, name.c_str());
    const double took = ProcessSeconds() - start;
    return slot == static_cast<int>(names.size()) - 1 ? took : -1;
}

std::string DistinctNamesText(char prefix, long count) {
    std::string text = "{";
    for (const std::string& name : Names(prefix, count)) {
        if (text.size() > 1) text += ", ";
        text += "\"" + name + "\": 0";
    }
    return text + "}";
}

// Seconds of JSON.parse of the text; -1 when it made no object.
double Parse(const std::string& text) {
    RValue argument = RValue_Undefined();
    ZQCreateString(&argument, text.c_str());
    RValue result = RValue_Undefined();
    const double start = ProcessSeconds();
    {
        ZQNativeCall call(nullptr, &argument, 1);
        JS_JSON_parse(result, nullptr, nullptr, 1, &argument);
    }
    const double took = ProcessSeconds() - start;
    const bool made = result.Kind() == VALUE_OBJECT;
    FREE_RValue(&result);
    FREE_RValue(&argument);
    return made ? took : -1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<long> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::strtol(argv[i], nullptr, 10));
    if (counts.empty()) counts = {100000, 1000000};
    if (std::any_of(counts.begin(), counts.end(), [](long n) { return n <= 0 || n > 9999999; })) {
        std::fprintf(stderr, "usage: bench_variable_names [count ...] (each 1 to 9999999)\n");
        return 2;
    }
    std::printf("registering new variable names (processor time per name, median of 3 processes)\n");
    std::printf("%-10s %12s %14s %14s\n", "store", "names", "total", "per name");
    for (const bool global : {false, true}) {
        double first = -1, last = -1;
        for (long count : counts) {
            const std::vector<std::string> names = Names('v', count);
            const double seconds = MedianOfThree([&] { return Figures{Register(names, global), 0}; })[0];
            const double perName = seconds / static_cast<double>(count);
            if (first < 0) first = perName;
            last = perName;
            std::printf("%-10s %12ld %12.1f ms %11.0f ns\n", global ? "global" : "instance", count,
                        seconds * 1e3, perName * 1e9);
        }
        if (counts.size() > 1 && first > 0)
            std::printf("%-10s %12s %14s %13.2fx\n", global ? "global" : "instance", "ratio", "",
                        last / first);
    }

    constexpr long kTextNames = 200000;
    const std::string firstText = DistinctNamesText('k', kTextNames);
    const std::string secondText = DistinctNamesText('m', kTextNames);
    const Figures parses = MedianOfThree([&] {
        const double first = Parse(firstText);
        return Figures{first, first >= 0 ? Parse(secondText) : -1};
    });
    std::printf("JSON.parse of %ld distinct names (%.1f MB): %.3f s, then of %ld others: %.3f s\n",
                kTextNames, static_cast<double>(firstText.size()) / 1e6, parses[0], kTextNames, parses[1]);
    return 0;
}
