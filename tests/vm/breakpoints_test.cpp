// Breakpoints and single steps on the machine, with the debugger link's
// hooks faked: the table (a second set keeps the first, 255 at most, only
// instruction starts of loaded code), break words in and out of memory,
// conditions at 0.5 and 0.6, the array-index check, steps into, over and
// out of a script call on code with debug lines, and by instruction on code
// without them.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/header_globals.h"
#include "core/values/script.h"
#include "lined_code.h"
#include "machine_fixture.h"
#include "vm/breakpoints.h"
#include "vm/debug_hooks.h"

namespace {

struct Stop {
    std::string name;
    int line;
};
std::vector<Stop> g_stops;
// What the fake debugger does at each stop: a step type, or -1 to resume.
std::vector<int> g_actions;
double g_conditionValue = 0;
bool g_conditionFails = false;

int FakeMessageLoop() {
    const char* script = nullptr;
    int32_t line = -1, depth = 0;
    VM_DebugPosition(&script, &line, &depth);
    g_stops.push_back({g_pCurrentExec->Name(), line});
    if (g_actions.empty()) return 0;
    const int action = g_actions.front();
    g_actions.erase(g_actions.begin());
    if (action < 0) return 0;
    // As the link's single step: where it starts, then the type.
    g_VMStep.script = script;
    g_VMStep.line = line;
    g_VMStep.depth = depth;
    g_VMStep.type = action;
    return 1;
}

class BreakpointTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        g_stops.clear();
        g_actions.clear();
        g_conditionValue = 0;
        g_conditionFails = false;
        g_VMDebugHooks.serverExists = [] { return true; };
        g_VMDebugHooks.messageLoop = FakeMessageLoop;
        g_VMDebugHooks.evaluateCondition = [](const uint8_t*, int, double* value) {
            *value = g_conditionValue;
            return !g_conditionFails;
        };
    }
    void TearDown() override {
        VM_DebugReset();
        g_ppCodeEntries = nullptr;
        g_nCodeCurrEntry = 0;
        g_isNimbar = false;
        delete[] Script_Main_items;
        Script_Main_items = nullptr;
        Script_Main_number = 0;
        m_scripts.clear();
        m_codes.clear();
        MachineTest::TearDown();
    }

    // A lined code block (lined_code.h), listed as loaded code.
    CCode* Loaded(const std::string& name, const std::string& text) {
        m_texts.push_back(std::make_unique<std::string>(text));
        std::unique_ptr<CCode> code = LinedCode(name == "main" ? "main" : "callee", *m_texts.back());
        m_codes.push_back(std::move(code));
        m_entries.clear();
        for (auto& c : m_codes) m_entries.push_back(c.get());
        g_ppCodeEntries = m_entries.data();
        g_nCodeCurrEntry = static_cast<int32_t>(m_entries.size());
        return m_codes.back().get();
    }

    // The loaded code block as script 0 (called as 100000).
    void AsScript(CCode* code) {
        m_scripts.emplace_back(new CScript("callee"));
        m_scripts.back()->m_pCode = code;
        Script_Main_items = new CScript* [1] { m_scripts.back().get() };
        Script_Main_number = 1;
    }

    static uint64_t At(CCode* code, int offset) {
        return reinterpret_cast<uintptr_t>(code->m_pVM->m_pBuffer + offset);
    }
    static uint32_t WordAt(CCode* code, int offset) {
        uint32_t w;
        std::memcpy(&w, code->m_pVM->m_pBuffer + offset, 4);
        return w;
    }

    std::string RunCode(CCode* code) {
        RValue result = OfKind(VALUE_UNSET);
        VM::Exec(code, m_self, m_other, &result, nullptr, 0, nullptr, 0, nullptr);
        std::string d = result.Kind() == VALUE_UNSET ? "unset" : Describe(result);
        FREE_RValue(&result);
        return d;
    }

    std::vector<std::unique_ptr<std::string>> m_texts;
    std::vector<std::unique_ptr<CCode>> m_codes;
    std::vector<CCode*> m_entries;
    // Scripts do not own the loaded blocks they name.
    struct ScriptDeleter {
        void operator()(CScript* s) const {
            s->m_pCode = nullptr;
            delete s;
        }
    };
    std::vector<std::unique_ptr<CScript, ScriptDeleter>> m_scripts;
};

const char kSum[] = "push.d 1\n" // 0: 12 bytes
                    "conv.d.v\n" // 12
                    "push.d 2\n" // 16
                    "conv.d.v\n" // 28
                    "add.v.v\n"; // 32

TEST_F(BreakpointTest, TableTakesOnlyInstructionStartsOfLoadedCode) {
    CCode* code = Loaded("main", kSum);
    const uint8_t first[] = {1};
    const uint8_t second[] = {2, 2};
    EXPECT_TRUE(VM::SetBreakpoint(At(code, 12), 1, first));
    EXPECT_TRUE(VM::SetBreakpoint(At(code, 12), 2, second)); // the first stays
    ASSERT_NE(VM::GetBreakpoint(At(code, 12)), nullptr);
    EXPECT_EQ(VM::GetBreakpoint(At(code, 12))->condition, std::vector<uint8_t>{1});
    EXPECT_EQ(VM::BreakpointCount(), 1);

    EXPECT_FALSE(VM::SetBreakpoint(At(code, 4), 0, nullptr));  // inside push.d's operand
    EXPECT_FALSE(VM::SetBreakpoint(At(code, 2), 0, nullptr));  // not a word boundary
    EXPECT_FALSE(VM::SetBreakpoint(At(code, 36), 0, nullptr)); // past the end
    uint32_t elsewhere = 0;
    EXPECT_FALSE(VM::SetBreakpoint(reinterpret_cast<uintptr_t>(&elsewhere), 0, nullptr));
    EXPECT_FALSE(VM::SetBreakpoint(0x1000, 0, nullptr));
    EXPECT_EQ(VM::BreakpointCount(), 1);

    VM::ClearBreakpoint(At(code, 12));
    EXPECT_EQ(VM::BreakpointCount(), 0);
}

TEST_F(BreakpointTest, AtMost255AndTheWordsGoInAndOutOfMemory) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "popz.v\n"; // one word each, never run
    CCode* code = Loaded("main", text);
    for (int i = 0; i < 256; ++i) VM::SetBreakpoint(At(code, i * 4), 0, nullptr);
    EXPECT_EQ(VM::BreakpointCount(), 255);
    EXPECT_EQ(VM::GetBreakpoint(At(code, 255 * 4)), nullptr);

    const uint32_t original = WordAt(code, 4);
    VM::WriteBreakpointsToMemory();
    EXPECT_EQ(WordAt(code, 4), VM_BREAK_WORD);
    EXPECT_EQ(WordAt(code, 255 * 4), original); // the refused one is untouched
    VM::ClearBreakpointsFromMemory();
    EXPECT_EQ(WordAt(code, 4), original);
    VM::WriteBreakpointsToMemory();
    VM_DebugReset(); // takes them out before forgetting them
    EXPECT_EQ(WordAt(code, 4), original);
}

TEST_F(BreakpointTest, ABreakStopsAndTheInstructionStillRuns) {
    CCode* code = Loaded("main", kSum);
    VM::SetBreakpoint(At(code, 16), 0, nullptr);
    VM::WriteBreakpointsToMemory();
    EXPECT_EQ(RunCode(code), "number:3");
    ASSERT_EQ(g_stops.size(), 1u);
    EXPECT_EQ(g_stops[0].line, 3);
    EXPECT_EQ(WordAt(code, 16), VM_BREAK_WORD); // back in after the stop

    // Without a server the release loop runs the pre-decoded words.
    g_VMDebugHooks.serverExists = [] { return false; };
    EXPECT_EQ(RunCode(code), "number:3");
    EXPECT_EQ(g_stops.size(), 1u);
}

TEST_F(BreakpointTest, ConditionsAboveOneHalfTakeTheBreak) {
    g_isNimbar = true;
    CCode* code = Loaded("main", kSum);
    const uint8_t condition[] = {0};
    VM::SetBreakpoint(At(code, 16), 1, condition);
    VM::WriteBreakpointsToMemory();
    struct Case {
        double value;
        bool fails;
        size_t stops;
    } cases[] = {{0.5, false, 0}, {0.6, false, 1}, {0.0, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        g_stops.clear();
        g_conditionValue = c.value;
        g_conditionFails = c.fails;
        EXPECT_EQ(RunCode(code), "number:3");
        EXPECT_EQ(g_stops.size(), c.stops);
    }
}

TEST_F(BreakpointTest, ArrayIndexCheck) {
    struct Case {
        int index;
        const char* error;
    } cases[] = {
        {0, ""}, {31999, ""}, {32000, "Array index must be < 32000"}, {-1, "Array index must be positive"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const std::string text = "push.i " + std::to_string(c.index) + "\nbreak 65535\nconv.i.v\n";
        ErrorCapture capture;
        RValue v = Run(text);
        FREE_RValue(&v);
        EXPECT_NE(capture.LastMessage().find(c.error), std::string::npos) << capture.LastMessage();
        if (c.error[0] == '\0') {
            EXPECT_EQ(capture.LastMessage(), "");
        }
    }
}

// main: line 3 calls the callee, whose three lines run before line 4.
const char kMain[] = "push.d 1\n"        // line 1, offset 0
                     "conv.d.v\n"        // 2, 12
                     "call.i 100000 0\n" // 3, 16
                     "add.v.v\n"         // 4, 24
                     "push.d 10\n"       // 5, 28
                     "conv.d.v\n"        // 6
                     "add.v.v\n";        // 7
const char kCallee[] = "push.d 7\n"      // line 1
                       "conv.d.v\n"      // 2
                       "ret.v\n";        // 3

TEST_F(BreakpointTest, StepsIntoOverAndOutOfACall) {
    struct Case {
        const char* name;
        std::vector<int> actions;
        std::vector<std::string> stops; // "block:line"
    } cases[] = {
        {"into", {0, 0, -1}, {"main:3", "callee:1", "callee:2"}},
        {"over", {1, 1, -1}, {"main:3", "main:4", "main:5"}},
        {"into then out", {0, 2, -1}, {"main:3", "callee:1", "main:4"}},
    };
    CCode* main = Loaded("main", kMain);
    AsScript(Loaded("callee", kCallee));
    VM::SetBreakpoint(At(main, 16), 0, nullptr);
    VM::WriteBreakpointsToMemory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_stops.clear();
        g_actions = c.actions;
        EXPECT_EQ(RunCode(main), "number:18");
        std::vector<std::string> seen;
        for (const Stop& s : g_stops) seen.push_back(s.name + ":" + std::to_string(s.line));
        EXPECT_EQ(seen, c.stops);
        EXPECT_EQ(g_VMStep.type, -1);
    }
}

// A data file's scripts and events are blocks of the global code list, not
// code entries (those are the rooms' and instances' creation code): the
// list's blocks take breakpoints too, as the game structure names them.
TEST_F(BreakpointTest, BlocksOfTheGlobalCodeListTakeBreakpoints) {
    const std::string text = kSum;
    std::unique_ptr<CCode> event = LinedCode("event", text);
    EXPECT_FALSE(VM::SetBreakpoint(At(event.get(), 12), 0, nullptr));
    event->m_unlisted = false;
    event->m_pNext = g_pFirstCode;
    g_pFirstCode = event.get();
    ++g_TotalCodeBlocks;
    EXPECT_TRUE(VM::SetBreakpoint(At(event.get(), 12), 0, nullptr));
    VM::WriteBreakpointsToMemory();
    EXPECT_EQ(RunCode(event.get()), "number:3");
    ASSERT_EQ(g_stops.size(), 1u);
    EXPECT_EQ(g_stops[0].name, "event");
    VM::ClearBreakpointsFromMemory();
    VM::ResetBreakpoints();
}

// Code loaded from a data file without its debug-information file has no
// lines: a step then moves one instruction (the position given is the
// instruction's offset), into or over, rather than never stopping.
TEST_F(BreakpointTest, StepsByInstructionInCodeWithoutLines) {
    CCode* main = Loaded("main", kSum);
    delete main->m_pVMDebugInfo;
    main->m_pVMDebugInfo = nullptr;
    main->m_pText = nullptr;
    VM::SetBreakpoint(At(main, 12), 0, nullptr);
    VM::WriteBreakpointsToMemory();
    g_actions = {0, 1, 0, -1};
    EXPECT_EQ(RunCode(main), "number:3");
    std::vector<std::string> seen;
    for (const Stop& s : g_stops) seen.push_back(s.name + ":" + std::to_string(s.line));
    EXPECT_EQ(seen, (std::vector<std::string>{"main:12", "main:16", "main:28", "main:32"}));
    EXPECT_EQ(g_VMStep.type, -1);
}

} // namespace
