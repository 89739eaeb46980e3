// The bytecode machine beside Lua 5.4 and JavaScript (node --jitless): six
// programs written with our assembler and the same programs as Lua and
// JavaScript files: a counting loop of 10^7 summing into a local; a string
// built one character at a time to 100,000 characters; a 10^6-element array
// filled and summed; 10^7 read-modify-writes of an instance variable (a
// table field in Lua, an object property in JavaScript); fib(30) by
// recursive script calls; 10^6 calls of the built-in abs; 10^6 calls of a
// function object made from a script (call.v through the function value; a
// closure in Lua, a function value in JavaScript). The loops are while loops
// (for loops in the peers for abs), so each runs the same steps.
//
// Each peer runs as a command on its file; its start-up (the same command on
// an empty file) is subtracted. A peer that is not installed shows as absent.
// Times are processor time (user and system), ours of this thread and the
// peers' of the finished child processes, so that a machine busy with other
// work changes them little; each is the best of three runs. The table prints
// each time and the ratio of ours to lua5.4's.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include "bytecode_asm.h"
#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/registries/function_table.h"
#include "core/values/code.h"
#include "core/values/object_base.h"
#include "core/values/script.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "vm/bytecode.h"
#include "vm/function_objects.h"
#include "vm/interpreter.h"
#include "vm/machine.h"

namespace {

struct Program {
    const char* name;
    const char* bytecode;
    const char* lua;
    const char* js;
};

const Program kPrograms[] = {
    {"count to 10^7 into a local",
     R"(
        push.d 0
        conv.d.v
        pop.v.v local.100000
        push.d 0
        conv.d.v
        pop.v.v local.100001
    top:
        push.v local.100001
        push.d 10000000
        set.d.v:lt
        bf done
        push.v local.100000
        push.v local.100001
        add.v.v
        pop.v.v local.100000
        push.v local.100001
        push.d 1
        add.d.v
        pop.v.v local.100001
        b top
    done:
        push.v local.100000
     )",
     "local s, i = 0, 0\nwhile i < 10000000 do s = s + i; i = i + 1 end\n",
     "let s = 0, i = 0;\nwhile (i < 10000000) { s = s + i; i = i + 1; }\n"},
    {"string of 100,000 characters",
     R"(
        pushi 7
        conv.i.s
        conv.s.v
        pop.v.v local.100002
        push.i 0
        pushi 7
        conv.i.s
        mul.s.i
        conv.s.v
        pop.v.v local.100000
        push.d 0
        conv.d.v
        pop.v.v local.100001
    top:
        push.v local.100001
        push.d 100000
        set.d.v:lt
        bf done
        push.v local.100000
        push.v local.100002
        add.v.v
        pop.v.v local.100000
        push.v local.100001
        push.d 1
        add.d.v
        pop.v.v local.100001
        b top
    done:
        push.v local.100000
     )",
     "local s, i = '', 0\nwhile i < 100000 do s = s .. '7'; i = i + 1 end\n",
     "let s = '', i = 0;\nwhile (i < 100000) { s = s + '7'; i = i + 1; }\n"},
    {"array of 10^6 filled and summed",
     R"(
        push.d 0
        conv.d.v
        pop.v.v local.100001
    fill:
        push.v local.100001
        push.d 1000000
        set.d.v:lt
        bf sum
        push.v local.100001
        push.v local.100001
        conv.v.i
        pop.v.v self.100000[]
        push.v local.100001
        push.d 1
        add.d.v
        pop.v.v local.100001
        b fill
    sum:
        push.d 0
        conv.d.v
        pop.v.v local.100000
        push.d 0
        conv.d.v
        pop.v.v local.100001
    next:
        push.v local.100001
        push.d 1000000
        set.d.v:lt
        bf done
        push.v local.100000
        push.v local.100001
        conv.v.i
        push.v self.100000[]
        add.v.v
        pop.v.v local.100000
        push.v local.100001
        push.d 1
        add.d.v
        pop.v.v local.100001
        b next
    done:
        push.v local.100000
     )",
     "local a, i = {}, 0\nwhile i < 1000000 do a[i + 1] = i; i = i + 1 end\n"
     "local s = 0\ni = 0\nwhile i < 1000000 do s = s + a[i + 1]; i = i + 1 end\n",
     "const a = []; let i = 0;\nwhile (i < 1000000) { a[i] = i; i = i + 1; }\n"
     "let s = 0; i = 0;\nwhile (i < 1000000) { s = s + a[i]; i = i + 1; }\n"},
    {"self.x += 1, 10^7 times",
     R"(
        push.d 0
        conv.d.v
        pop.v.v self.100001
        push.d 0
        conv.d.v
        pop.v.v local.100001
    top:
        push.v local.100001
        push.d 10000000
        set.d.v:lt
        bf done
        push.v self.100001
        push.d 1
        add.d.v
        pop.v.v self.100001
        push.v local.100001
        push.d 1
        add.d.v
        pop.v.v local.100001
        b top
    done:
        push.v self.100001
     )",
     "local self, i = {x = 0}, 0\nwhile i < 10000000 do self.x = self.x + 1; i = i + 1 end\n",
     "const self = {x: 0}; let i = 0;\nwhile (i < 10000000) { self.x = self.x + 1; i = i + 1; }\n"},
    {"fib(30) recursive",
     R"(
        push.d 30
        conv.d.v
        call.i 100000 1
     )",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\nprint(fib(30))\n",
     "function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\nconsole.log(fib(30));\n"},
    {"abs called 10^6 times",
     R"(
        push.d 0
        conv.d.v
        pop.v.v local.100001
    top:
        push.v local.100001
        push.d 1000000
        set.d.v:lt
        bf done
        push.v local.100001
        call.i 0 1
        pop.v.v local.100000
        push.v local.100001
        push.d 1
        add.d.v
        pop.v.v local.100001
        b top
    done:
        push.v local.100000
     )",
     "local s = 0\nfor i = 0, 999999 do s = math.abs(i) end\nprint(s)\n",
     "let s = 0;\nfor (let i = 0; i < 1000000; i++) { s = Math.abs(i); }\nconsole.log(s);\n"},
    {"function object called 10^6 times",
     R"(
        push.d 100001
        conv.d.v
        call.i 1 1
        pop.v.v local.100002
        push.d 0
        conv.d.v
        pop.v.v local.100001
    top:
        push.v local.100001
        push.d 1000000
        set.d.v:lt
        bf done
        push.v local.100001
        push.v global.100003
        push.v local.100002
        call.v 1
        pop.v.v local.100000
        push.v local.100001
        push.d 1
        add.d.v
        pop.v.v local.100001
        b top
    done:
        push.v local.100000
     )",
     "local k = 1\nlocal f = function(x) return x + k end\n"
     "local s, i = 0, 0\nwhile i < 1000000 do s = f(i); i = i + 1 end\nprint(s)\n",
     "const k = 1;\nconst f = function (x) { return x + k; };\n"
     "let s = 0, i = 0;\nwhile (i < 1000000) { s = f(i); i = i + 1; }\nconsole.log(s);\n"},
};

// Processor seconds of this thread.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Processor seconds of the finished (waited for) child processes.
double ChildSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Seconds of the best of three runs of `command`, or a negative number when
// it does not run.
double TimeCommand(const std::string& command) {
    double best = -1;
    for (int run = 0; run < 3; ++run) {
        const double start = ChildSeconds();
        const int status = std::system((command + " >/dev/null 2>&1").c_str());
        const double took = ChildSeconds() - start;
        if (status != 0) return -1;
        if (best < 0 || took < best) best = took;
    }
    return best;
}

bool Installed(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string WriteFile(const std::string& dir, const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// fib(n) as script 0.
const char* const kFib = R"(
    push.v arg.0
    push.d 2
    set.d.v:lt
    bf recurse
    push.v arg.0
    ret.v
recurse:
    push.v arg.0
    push.d 1
    sub.d.v
    call.i 100000 1
    push.v arg.0
    push.d 2
    sub.d.v
    call.i 100000 1
    add.v.v
    ret.v
)";

BUILTIN(F_BenchAbs) {
    result.kind = VALUE_REAL;
    result.val = argc > 0 ? std::fabs(REAL_RValue(&args[0])) : 0.0;
}

// The machine's state for the programs: a self with slots, locals per block.
ZQObjectBase* SetUpMachine() {
    MemoryManager::Init();
    dbg_csol = &g_dummyConsole;
    g_nGlobalVariables = 4;
    g_nInstanceVariables = 4;
    Code_Variable_Init(4, 4, 4);
    for (int i = 0; i < 4; ++i)
        Code_Variable_Find_Set(("v" + std::to_string(i)).c_str(), VARIABLE_SCOPE_INSTANCE, i);
    g_pGlobal = ZQObjectBase::Alloc(4, VALUE_UNSET, true);
    VM_InstallInterpreterHooks();
    // Script 0 is fib, script 1 adds 1 to its argument; built-in 0 is abs,
    // 1 makes a function object of a script.
    Function_Add("abs", F_BenchAbs, 1, true);
    Function_Add("@@script_ref@@", F_JSScriptRef, 1, false);
    static CScript fib("fib");
    static CScript inc("inc");
    static CScript* scripts[2] = {&fib, &inc};
    const char* const texts[2] = {kFib, "push.v arg.0\npush.d 1\nadd.d.v\nret.v\n"};
    for (int i = 0; i < 2; ++i) {
        auto* code = new CCode(-1, false);
        auto* buffer = new VMWriteBuffer(16);
        for (uint32_t w : bc::AssembleWords(texts[i])) buffer->Add(1, w);
        code->m_pVM = buffer;
        code->m_localCount = 4;
        code->m_argumentCount = 1;
        code->m_pName = scripts[i]->m_pName;
        scripts[i]->m_pCode = code;
    }
    Script_Main_items = scripts;
    Script_Main_number = 2;
    ZQObjectBase* self = ZQObjectBase::Alloc(4, VALUE_UNSET, true);
    // The function object's calls run with self as this.
    RValue* thisValue = g_pGlobal->GetSlotValue(3);
    thisValue->pObj = self;
    thisValue->flags = 0;
    thisValue->kind = VALUE_OBJECT;
    return self;
}

double TimeOurs(const Program& p, ZQObjectBase* self, std::string* result) {
    std::string error;
    const std::vector<uint32_t> words = bc::AssembleWords(p.bytecode, &error);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", p.name, error.c_str());
        return -1;
    }
    double best = -1;
    for (int run = 0; run < 3; ++run) {
        CCode code(-1, false);
        auto* buffer = new VMWriteBuffer(16);
        for (uint32_t w : words) buffer->Add(1, w);
        code.m_pVM = buffer;
        code.m_localCount = 4;
        code.m_pName = p.name;
        RValue out = RValue_Undefined();
        const double start = ThreadSeconds();
        VM::Exec(&code, self, self, &out, nullptr, 0, nullptr, 0, nullptr);
        const double took = ThreadSeconds() - start;
        if (best < 0 || took < best) best = took;
        char text[64];
        if (out.Kind() == VALUE_STRING)
            std::snprintf(text, sizeof text, "string of %zu", std::strlen(out.pRefString->Get()));
        else
            std::snprintf(text, sizeof text, "%.0f", REAL_RValue(&out));
        *result = text;
        FREE_RValue(&out);
        FREE_RValue(self->GetSlotValue(0));
    }
    return best;
}

std::string Cell(double seconds) {
    if (seconds < 0) return "absent";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

} // namespace

// An argument runs only the programs whose name contains it.
int main(int argc, char** argv) {
    const char* only = argc > 1 ? argv[1] : nullptr;
    ZQObjectBase* self = SetUpMachine();
    char dirTemplate[] = "/tmp/corvane_bench_vm_XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (dir == nullptr) return 1;
    const bool lua = Installed("lua5.4");
    const bool node = Installed("node");
    const double luaStart = lua ? TimeCommand("lua5.4 " + WriteFile(dir, "empty.lua", "")) : -1;
    const double nodeStart = node ? TimeCommand("node --jitless " + WriteFile(dir, "empty.js", "")) : -1;

    std::printf(
        "bytecode machine beside lua5.4 and node --jitless (processor time, best of 3; peers' start-up "
        "subtracted: "
        "lua %s, node %s)\n",
        Cell(luaStart).c_str(), Cell(nodeStart).c_str());
    std::printf("%-34s %12s %12s %12s %10s   %s\n", "program", "ours", "lua5.4", "node", "ours/lua",
                "result");
    int index = 0;
    for (const Program& p : kPrograms) {
        if (only != nullptr && std::strstr(p.name, only) == nullptr) {
            ++index;
            continue;
        }
        std::string result;
        const double ours = TimeOurs(p, self, &result);
        double luaTime = -1, nodeTime = -1;
        if (lua && luaStart >= 0) {
            const double t =
                TimeCommand("lua5.4 " + WriteFile(dir, "p" + std::to_string(index) + ".lua", p.lua));
            if (t >= 0) luaTime = t > luaStart ? t - luaStart : 0;
        }
        if (node && nodeStart >= 0) {
            const double t =
                TimeCommand("node --jitless " + WriteFile(dir, "p" + std::to_string(index) + ".js", p.js));
            if (t >= 0) nodeTime = t > nodeStart ? t - nodeStart : 0;
        }
        char ratio[32] = "-";
        if (ours >= 0 && luaTime > 0) std::snprintf(ratio, sizeof ratio, "%.2fx", ours / luaTime);
        std::printf("%-34s %12s %12s %12s %10s   %s\n", p.name, Cell(ours).c_str(), Cell(luaTime).c_str(),
                    Cell(nodeTime).c_str(), ratio, result.c_str());
        ++index;
    }
    std::system((std::string("rm -rf ") + dir).c_str());
    ZQObjectBase::Free(self);
    return 0;
}
