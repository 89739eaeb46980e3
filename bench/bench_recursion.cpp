// Deep recursion on the bytecode machine: a script that keeps its argument
// in a local and calls itself n levels deep (n = 10,000 and 100,000), adding
// one on each return; and a script that calls itself without end, which the
// value stack's cap (64 MB) stops with the machine's "Stack overflow" error
// naming the script. The value stack grows as the recursion deepens; the
// figure is the time per level, which must not grow with the depth (the
// 100,000 levels' time about ten times the 10,000's).
//
// Release build, processor time, on a machine shared with other builds:
// while a growth added 16 KB and copied the whole stack and its marks and
// walked every call record, 10,000 levels took 3.9 ms and 100,000 took
// 964 ms (250 times as long for ten times the depth), and the recursion
// without end had not reached the cap after 200 s; with the size doubled on
// each growth, 10,000 levels take 1.6 ms and 100,000 take 17 to 21 ms, and
// the recursion without end stops after 1.0 to 2.1 s, most of it the first
// touch of the 64 MB block and of the half million levels' locals.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bytecode_asm.h"
#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/settings/run_state.h"
#include "core/values/code.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "core/values/script.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "vm/bytecode.h"
#include "vm/interpreter.h"
#include "vm/machine.h"

namespace {

// Script 0: the bounded recursion, argument in a local as scripts keep it.
const char* const kDescend = R"(
    push.v arg.0
    pop.v.v local.100001
    push.v local.100001
    push.d 0
    set.d.v:le
    bt done
    push.v local.100001
    push.d 1
    sub.d.v
    call.i 100000 1
    push.d 1
    add.d.v
    ret.v
done:
    push.d 0
    conv.d.v
    ret.v
)";

// Script 1: the recursion without end.
const char* const kForever = R"(
    push.v arg.0
    pop.v.v local.100001
    push.v local.100001
    push.d 1
    add.d.v
    call.i 100001 1
    ret.v
)";

CCode* MakeCode(const char* name, const char* text) {
    auto* code = new CCode(-1, false);
    auto* buffer = new VMWriteBuffer(16);
    for (uint32_t w : bc::AssembleWords(text)) buffer->Add(1, w);
    code->m_pVM = buffer;
    code->m_localCount = 4;
    code->m_argumentCount = 1;
    code->m_pName = name;
    return code;
}

// The machine with the two scripts; errors are kept (as in a run started by
// the development tools, headless), not shown or ended on.
ZQObjectBase* SetUp() {
    static ZQObjectBase* self = nullptr;
    if (self != nullptr) return self;
    MemoryManager::Init();
    dbg_csol = &g_dummyConsole;
    rel_csol = &g_dummyConsole;
    g_fHeadless = true;
    g_bLaunchedFromPlayer = true;
    g_nGlobalVariables = 4;
    g_nInstanceVariables = 4;
    Code_Variable_Init(4, 4, 4);
    g_pGlobal = ZQObjectBase::Alloc(4, VALUE_UNSET, true);
    VM_InstallInterpreterHooks();
    static CScript descend("descend");
    static CScript forever("forever");
    static CScript* scripts[2] = {&descend, &forever};
    descend.m_pCode = MakeCode("descend", kDescend);
    forever.m_pCode = MakeCode("forever", kForever);
    Script_Main_items = scripts;
    Script_Main_number = 2;
    self = ZQObjectBase::Alloc(4, VALUE_UNSET, true);
    return self;
}

// Runs "script(argument)" from a frame of its own; the result's number.
double Call(int script, double argument) {
    ZQObjectBase* self = SetUp();
    const std::string text = "push.d " + std::to_string(argument) + "\nconv.d.v\ncall.i " +
                             std::to_string(100000 + script) + " 1\n";
    CCode code(-1, false);
    auto* buffer = new VMWriteBuffer(16);
    for (uint32_t w : bc::AssembleWords(text)) buffer->Add(1, w);
    code.m_pVM = buffer;
    code.m_localCount = 4;
    code.m_pName = "bench";
    RValue out = RValue_Real(-1);
    VM::Exec(&code, self, self, &out, nullptr, 0, nullptr, 0, nullptr);
    const double n = REAL_RValue(&out);
    FREE_RValue(&out);
    return n;
}

void BM_Recursion(benchmark::State& state) {
    const double depth = static_cast<double>(state.range(0));
    for (auto _ : state) {
        const double result = Call(0, depth);
        if (result != depth) state.SkipWithError("the recursion did not return its depth");
        benchmark::DoNotOptimize(result);
    }
    // Levels a second: the same at both depths when the cost is linear.
    state.counters["levels"] = benchmark::Counter(depth, benchmark::Counter::kIsIterationInvariantRate);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Recursion)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Until the cap stops it: the time, and the error the run ends with.
void BM_RecursionWithoutEnd(benchmark::State& state) {
    std::string message;
    for (auto _ : state) {
        Code_Error_Occured = false;
        aborterror = false;
        Call(1, 0);
        const char* report = Display_Error_Message != nullptr ? Display_Error_Message->Get() : nullptr;
        const char* line = report != nullptr ? std::strstr(report, "VM :: ") : nullptr;
        message = line != nullptr ? std::string(line, std::strcspn(line, "\n")) : "no error";
    }
    if (message.find("Stack overflow in forever") == std::string::npos) state.SkipWithError(message.c_str());
    state.SetLabel(message);
}
BENCHMARK(BM_RecursionWithoutEnd)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
