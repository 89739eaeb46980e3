// The bytecode machine beside Lua 5.4 and JavaScript (node --jitless): seven
// programs written with our assembler and the same programs as Lua and
// JavaScript files: a counting loop of 10^7 summing into a local; a string
// built one character at a time to 100,000 characters; a 10^6-element array
// filled and summed; 10^7 read-modify-writes of an instance variable (a
// table field in Lua, an object property in JavaScript); fib(30) by
// recursive script calls; 10^6 calls of the built-in abs; 10^6 calls of a
// function object made from a script (call.v through the function value; a
// closure in Lua, a function value in JavaScript). The loops are while loops
// (for loops in the peers for abs), so each runs the same steps. After
// them, ours alone: 10^6 calls of string_length of a number, with the
// texts made for its argument alive afterwards and the peak resident
// size's growth (ArgumentTexts).
//
// Each peer runs as a command on its file; its start-up (the same command on
// an empty file) is subtracted. A peer that is not installed shows as absent.
// Times are processor time (user and system), ours of this thread and the
// peers' of the finished child processes, so that a machine busy with other
// work changes them little; each is the best of three runs. The table prints
// each time and the ratio of ours to lua5.4's.
//
// The machine is shared, so the figure to compare, between two builds of
// ours or with the peer, is instructions: callgrind on one program (an
// argument runs only the programs whose name contains it), counting the
// release loop (VM::ExecRelease, inclusive) over the three runs and dividing
// by three; lua5.4's is the same program under callgrind less its start-up on
// an empty file. A change to the machine's hot paths (the dispatch, the fused
// steps, calls and returns) gives these figures for every program, before
// and after it, in its commit message.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include "bytecode_asm.h"
#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/registries/function_table.h"
#include "core/values/arguments.h"
#include "core/values/code.h"
#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "core/values/script.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "engine/runtime.h"
#include "engine/startup.h"
#include "library/library_builtins.h"
#include "model/datafile/script_runtime_hooks.h"
#include "platform/hook_install.h"
#include "vm/bytecode.h"
#include "vm/exceptions.h"
#include "vm/interpreter.h"
#include "vm/machine.h"
#include "vm/objects/function_objects.h"
#include "vm/objects/js_date.h"
#include "vm/objects/js_json.h"
#include "vm/objects/js_math.h"
#include "vm/objects/js_number.h"
#include "vm/objects/object_model.h"
#include "vm/objects/operators.h"
#include "vm/objects/properties.h"
#include "vm/objects/property_iterator.h"
#include "vm/objects/standard_objects.h"
// Array and String objects' block
#include "vm/calls.h"
#include "vm/objects/array_object.h"
#include "vm/objects/conversions.h"

// The programs an argument names (a part of their name); null: all.
static const char* g_only = nullptr;
static bool Skipped(const char* name) {
    return g_only != nullptr && std::strstr(name, g_only) == nullptr;
}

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
    dbg_csol = &g_dummyConsole;
    g_nGlobalVariables = 4;
    g_nInstanceVariables = 4;
    Code_Variable_Init(4, 4, 4);
    for (int i = 0; i < 4; ++i)
        Code_Variable_Find_Set(("v" + std::to_string(i)).c_str(), VARIABLE_SCOPE_INSTANCE, i);
    g_pGlobal = ZQObjectBase::Alloc(4, VALUE_UNSET, true);
    VM_InstallInterpreterHooks();
    // Script 0 is fib, script 1 adds 1 to its argument; built-in 0 is abs,
    // 1 makes a function object of a script, 2 is the library's
    // string_length.
    Function_Add("abs", F_BenchAbs, 1, true);
    Function_Add("@@script_ref@@", F_JSScriptRef, 1, false);
    Function_Add("string_length", LibraryBuiltin_Find("string_length"), 1, true);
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

// The runtime's reset and the machine set up again: the self and the
// script table are the bench's own, not the reset's to free.
ZQObjectBase* ResetMachine(ZQObjectBase* self) {
    ZQObjectBase::Free(self);
    Script_Main_items = nullptr;
    Script_Main_number = 0;
    Runtime_ResetAll(RuntimeReset::Fresh);
    Platform_InstallHooks();
    return SetUpMachine();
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

// string_length of a number called 10^6 times from bytecode (built-in 2):
// the text each call's argument getter makes goes with the call (the call
// gate, core/values/arguments.h), so no text is alive afterwards and the
// peak resident size does not grow with the calls.
void ArgumentTexts(ZQObjectBase* self) {
    const char* const name = "string_length(12345) 10^6 times";
    if (Skipped(name)) return;
    std::string error;
    const std::vector<uint32_t> words = bc::AssembleWords(R"(
        push.d 0
        conv.d.v
        pop.v.v local.100000
        push.d 0
        conv.d.v
        pop.v.v local.100001
    top:
        push.v local.100001
        push.d 1000000
        set.d.v:lt
        bf done
        push.v local.100000
        push.d 12345
        conv.d.v
        call.i 2 1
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
                                                          &error);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        return;
    }
    CCode code(-1, false);
    auto* buffer = new VMWriteBuffer(16);
    for (uint32_t w : words) buffer->Add(1, w);
    code.m_pVM = buffer;
    code.m_localCount = 4;
    code.m_pName = name;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    RValue out = RValue_Undefined();
    VM::Exec(&code, self, self, &out, nullptr, 0, nullptr, 0, nullptr);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::printf(
        "\n%s from bytecode: sum %.0f, argument texts alive after %d, peak resident size grew %ld kB\n", name,
        REAL_RValue(&out), ZQArgumentScratch_Count(), after.ru_maxrss - before.ru_maxrss);
    FREE_RValue(&out);
}

std::string Cell(double seconds) {
    if (seconds < 0) return "absent";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

// ---------------------------------------------------------------------------
// The script object runtime: its start-up with the full function table,
// with the header flag and without it, and three object programs beside
// duk (Debian's duktape, an ES5 interpreter as ours is) and node --jitless.
// Times and ratios come from one run each, the machine being shared.

namespace object_runtime {

// x and y are variable slots 2 and 3 ("v2", "v3"): slots 0 and 1 are the
// object runtime's hidden storage.
const char* const kConstructor = R"(
    push.v arg.0
    pop.v.v self.100002
    push.v arg.1
    pop.v.v self.100003
    pushi 0
    conv.i.v
    ret.v
)";

struct ObjectProgram {
    const char* name;
    std::string bytecode; // "NEW", "TYPEOF", "INSTANCEOF" stand for the hooks' ids
    const char* js;
    bool selfIsObject; // runs as a method of a script object
};

const ObjectProgram kObjectPrograms[] = {
    {"10^6 new {x, y}, o.x + o.y",
     R"(
        push.d 0
        conv.d.v
        pop.v.v local.100000
        push.d 0
        conv.d.v
        pop.v.v local.100001
    top:
        push.v local.100001
        push.d 1000000
        set.d.v:lt
        bf done
        push.d 1
        conv.d.v
        push.v local.100001
        push.v global.100000
        call.i NEW 3
        pop.v.v local.100002
        push.v local.100002
        push.v prop.100002
        push.v local.100002
        push.v prop.100003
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
     "function P(x, y) { this.x = x; this.y = y; }\n"
     "var s = 0, i = 0;\nwhile (i < 1000000) { var o = new P(i, 1); s = o.x + o.y; i = i + 1; }\n",
     false},
    {"10^6 typeof and instanceof",
     R"(
        push.d 1
        conv.d.v
        push.d 1
        conv.d.v
        push.v global.100000
        call.i NEW 3
        pop.v.v local.100002
        push.d 0
        conv.d.v
        pop.v.v local.100001
    top:
        push.v local.100001
        push.d 1000000
        set.d.v:lt
        bf done
        push.v local.100002
        call.i TYPEOF 1
        pop.v.v local.100000
        push.v local.100002
        push.v global.100000
        call.i INSTANCEOF 2
        pop.v.v local.100003
        push.v local.100001
        push.d 1
        add.d.v
        pop.v.v local.100001
        b top
    done:
        push.v local.100001
     )",
     "function P(x, y) { this.x = x; this.y = y; }\n"
     "var o = new P(1, 1), t, b, i = 0;\nwhile (i < 1000000) { t = typeof o; b = o instanceof P; i = i + 1; "
     "}\n",
     false},
    {"10^7 this.x read and written",
     R"(
        push.d 0
        conv.d.v
        pop.v.v self.100002
        push.d 0
        conv.d.v
        pop.v.v local.100001
    top:
        push.v local.100001
        push.d 10000000
        set.d.v:lt
        bf done
        push.v self.100002
        push.d 1
        add.d.v
        pop.v.v self.100002
        push.v local.100001
        push.d 1
        add.d.v
        pop.v.v local.100001
        b top
    done:
        push.v self.100002
     )",
     "function C() { this.x = 0; }\n"
     "C.prototype.run = function () { var i = 0; while (i < 10000000) { this.x = this.x + 1; i = i + 1; }"
     " return this.x; };\nnew C().run();\n",
     true},
};

std::string WithIds(std::string text) {
    const std::pair<const char*, const char*> hooks[] = {
        {"NEW", "@@new@@"}, {"TYPEOF", "@@typeof@@"}, {"INSTANCEOF", "@@instanceof@@"}};
    for (const auto& [word, name] : hooks) {
        const std::string id = std::to_string(Function_Find(name));
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            text.replace(at, std::strlen(word), id);
    }
    return text;
}

// Frees the script objects made since `before` was taken (the programs make
// a million objects a run, which no collection takes back here).
void FreeMadeSince(const std::vector<ZQObjectBase*>& before) {
    std::vector<ZQObjectBase*> made;
    for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
        if (ZQObjectBase* o = g_slotObjects.Get(i);
            o != nullptr && !std::binary_search(before.begin(), before.end(), o))
            made.push_back(o);
    for (ZQObjectBase* o : made) ZQObjectBase::Free(o);
}

std::vector<ZQObjectBase*> Registered() {
    std::vector<ZQObjectBase*> objects;
    for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
        if (ZQObjectBase* o = g_slotObjects.Get(i)) objects.push_back(o);
    std::sort(objects.begin(), objects.end());
    return objects;
}

// The header's step: the start-up runs only with the flag. Its time, the
// objects it registered and the heap it took.
void StartUp(bool flag, double* seconds, int* objects, double* megabytes) {
    g_fJSGarbageCollection = flag;
    g_pGlobal = ZQObjectBase::Alloc(4, VALUE_UNSET, true);
    g_pScopeHead = g_pGlobal;
    const int32_t count = g_slotObjects.m_count;
    const size_t heap = mallinfo2().uordblks;
    const double start = ThreadSeconds();
    if (g_fJSGarbageCollection) GameLoad_InitScriptRuntime();
    *seconds = ThreadSeconds() - start;
    *megabytes = static_cast<double>(mallinfo2().uordblks - heap) / (1024.0 * 1024.0);
    *objects = g_slotObjects.m_count - count;
}

double TimeOursObject(const ObjectProgram& p, ZQObjectBase* self, std::string* result) {
    std::string error;
    const std::vector<uint32_t> words = bc::AssembleWords(WithIds(p.bytecode), &error);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", p.name, error.c_str());
        return -1;
    }
    CCode code(-1, false);
    auto* buffer = new VMWriteBuffer(16);
    for (uint32_t w : words) buffer->Add(1, w);
    code.m_pVM = buffer;
    code.m_localCount = 4;
    code.m_pName = p.name;
    const std::vector<ZQObjectBase*> before = Registered();
    ZQObjectBase* object = p.selfIsObject ? JS_NewPlainObject() : self;
    RValue out = RValue_Undefined();
    const double start = ThreadSeconds();
    VM::Exec(&code, object, object, &out, nullptr, 0, nullptr, 0, nullptr);
    const double took = ThreadSeconds() - start;
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", REAL_RValue(&out));
    *result = g_fDoExceptionUnwind ? std::string("exception: ") + JS_PendingExceptionText() : text;
    JS_ClearPendingException();
    FREE_RValue(&out);
    FreeMadeSince(before);
    return took;
}

void Run(ZQObjectBase* self, const std::string& dir) {
    // The full function table, as start-up registers it.
    FINALIZE_Code_Function();
    Platform_InstallHooks();
    // The platform's registration reports on its gamepad mappings: not here.
    auto* release = rel_csol;
    rel_csol = &g_dummyConsole;
    InitVTLFunctions();
    rel_csol = release;
    const int rows = the_numb;
    double off = 0, on = 0, offMb = 0, onMb = 0;
    int offObjects = 0, onObjects = 0;
    StartUp(false, &off, &offObjects, &offMb);
    StartUp(true, &on, &onObjects, &onMb);
    std::printf("\nobject runtime start-up, %d built-in functions (goal under 16.7 ms)\n", rows);
    std::printf("%-34s %12s %12s %12s\n", "header flag bit 15", "time", "objects", "heap");
    std::printf("%-34s %9.3f ms %12d %9.1f MB\n", "off", off * 1e3, offObjects, offMb);
    std::printf("%-34s %9.3f ms %12d %9.1f MB\n", "on", on * 1e3, onObjects, onMb);

    // Property reads name their property by the flat name list.
    for (int i = 0; i < 4; ++i) Code_Variable_Find(("v" + std::to_string(i)).c_str());
    // Script 1 is the constructor P(x, y); global.100000 holds its function object.
    static CScript constructor("P");
    static CScript* scripts[2] = {Script_Main_items[0], &constructor};
    auto* code = new CCode(-1, false);
    auto* buffer = new VMWriteBuffer(16);
    for (uint32_t w : bc::AssembleWords(kConstructor)) buffer->Add(1, w);
    code->m_pVM = buffer;
    code->m_localCount = 4;
    code->m_argumentCount = 2;
    code->m_pName = "P";
    constructor.m_pCode = code;
    Script_Main_items = scripts;
    Script_Main_number = 2;
    RValue id = RValue_Real(FUNCTION_ID_SCRIPT_BASE + 1);
    F_JSScriptRef(*g_pGlobal->GetSlotValue(0), nullptr, nullptr, 1, &id);

    const bool duk = Installed("duk");
    const bool node = Installed("node");
    const double dukStart = duk ? TimeCommand("duk " + WriteFile(dir, "oempty.js", "")) : -1;
    const double nodeStart = node ? TimeCommand("node --jitless " + WriteFile(dir, "oempty2.js", "")) : -1;
    std::printf("\nobject programs beside duk and node --jitless (processor time, one run; peers' start-up "
                "subtracted: duk %s, node %s; goal no slower than duk)\n",
                Cell(dukStart).c_str(), Cell(nodeStart).c_str());
    std::printf("%-34s %12s %12s %12s %10s %10s   %s\n", "program", "ours", "duk", "node", "ours/duk",
                "node/duk", "result");
    int index = 0;
    for (const ObjectProgram& p : kObjectPrograms) {
        if (Skipped(p.name)) {
            ++index;
            continue;
        }
        std::string result;
        const double ours = TimeOursObject(p, self, &result);
        const std::string file = WriteFile(dir, "o" + std::to_string(index++) + ".js", p.js);
        auto peer = [&](bool installed, double startUp, const std::string& command) {
            if (!installed || startUp < 0) return -1.0;
            const double start = ChildSeconds();
            const int status = std::system((command + " >/dev/null 2>&1").c_str());
            const double t = ChildSeconds() - start;
            return status != 0 ? -1.0 : t > startUp ? t - startUp : 0.0;
        };
        const double dukTime = peer(duk, dukStart, "duk " + file);
        const double nodeTime = peer(node, nodeStart, "node --jitless " + file);
        char ratio[32] = "-", nodeRatio[32] = "-";
        if (ours >= 0 && dukTime > 0) std::snprintf(ratio, sizeof ratio, "%.2fx", ours / dukTime);
        if (nodeTime >= 0 && dukTime > 0)
            std::snprintf(nodeRatio, sizeof nodeRatio, "%.2fx", nodeTime / dukTime);
        std::printf("%-34s %12s %12s %12s %10s %10s   %s\n", p.name, Cell(ours).c_str(),
                    Cell(dukTime).c_str(), Cell(nodeTime).c_str(), ratio, nodeRatio, result.c_str());
    }
}

} // namespace object_runtime

// ---------------------------------------------------------------------------
// The object runtime's built-ins beside duk (Debian's duktape) and node
// --jitless: JSON.parse and JSON.stringify of a generated 1 MB document
// (nested objects, arrays, numbers, strings with escapes), ten times each
// (stringify writes the parsed document, its arrays as objects); 10^6 (i * 0.37).toString() and .toFixed(2);
// 10^6 Math.floor(Math.sqrt(i)); 10^5 new Date(t).toISOString() read back by Date.parse. Our programs call
// the built-ins by id from bytecode; a method on a number or a date runs as
// the machine runs it on a primitive: the wrapper is made, the method called
// on it, and the wrapper released at once (the collector's share is left
// out, as it is in the peers' figures only as far as their collectors run
// within the loop). The peers' JSON programs hold the document as a string
// literal; the same program without the loop is subtracted. The table prints
// each time and the ratio of ours to duk's.

struct ObjectProgram {
    const char* name;
    std::string bytecode; // "{name}" stands for the id of built-in "name"
    std::string js;
    std::string jsBaseline; // subtracted; empty: the peer's start-up
    double megabytes;       // processed per run, for MB/s; 0 for none
};

// A 1 MB JSON document: an object holding an array of records, each with
// numbers, a string with escapes, an array and three nested objects.
std::string MakeJsonDocument() {
    std::string text = "{\"items\": [";
    for (int i = 0; text.size() < 1000000; ++i) {
        if (i > 0) text += ", ";
        char record[512];
        std::snprintf(
            record, sizeof record,
            "{\"id\": %d, \"name\": \"item \\\"%d\\\"\\n\\tpath\\/to\\\\x \\u00e9\", \"ratio\": %.6f, "
            "\"values\": [%d, %.3f, -%d, true, null], \"child\": {\"a\": {\"b\": {\"c\": \"deep %d\"}}}}",
            i, i, i * 0.37, i, i * 1.5, i, i);
        text += record;
    }
    text += "]}";
    return text;
}

// The text as a JavaScript string literal.
std::string JsStringLiteral(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A loop of `count` steps around `body` (local.100001 counts; the body may
// use local.100000), the result the value of `result` after it.
std::string Loop(int count, const std::string& body, const std::string& result) {
    return "    push.d 0\n    conv.d.v\n    pop.v.v local.100001\ntop:\n    push.v local.100001\n    "
           "push.d " +
           std::to_string(count) + "\n    set.d.v:lt\n    bf done\n" + body +
           "    push.v local.100001\n    push.d 1\n    add.d.v\n    pop.v.v local.100001\n    b "
           "top\ndone:\n" +
           result;
}

std::string WithIds(const std::string& text) {
    std::string out;
    size_t from = 0;
    for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', from)) {
        const size_t close = text.find('}', open);
        out.append(text, from, open - from);
        out += std::to_string(Function_Find(text.substr(open + 1, close - open - 1).c_str()));
        from = close + 1;
    }
    return out.append(text, from, std::string::npos);
}

// A method called on the primitive in args[0], as the machine calls one.
void OnWrapper(RValue& result, TRoutine method, RValue* args, int argc, RValue* methodArgs) {
    RValue wrapper = RValue_Undefined();
    if (F_JS_ToObject(wrapper, args[0]) != JS_CONVERT_DONE) return;
    method(result, reinterpret_cast<CInstance*>(wrapper.pObj), nullptr, argc, methodArgs);
    ZQObjectBase::Free(wrapper.pObj);
}

BUILTIN(F_BenchNumberToString) {
    OnWrapper(result, JS_Number_Prototype_toString, args, 0, nullptr);
}

BUILTIN(F_BenchNumberToFixed2) {
    RValue two = RValue_Real(2);
    OnWrapper(result, JS_Number_Prototype_toFixed, args, 1, &two);
}

BUILTIN(F_BenchDateIso) {
    RValue date = RValue_Undefined();
    JS_Date_constructor(date, nullptr, nullptr, 1, args);
    if (date.Kind() != VALUE_OBJECT) return;
    JS_Date_toISOString(result, reinterpret_cast<CInstance*>(date.pObj), nullptr, 0, nullptr);
    ZQObjectBase::Free(date.pObj);
}

// JSON.parse stores elements as push does (attributes 6), which stringify
// leaves out; the document stringify writes has its arrays' elements
// enumerable, as array literals have them, so that all of it is written.
void MarkElementsEnumerable(ZQObjectBase* object, int depth) {
    if (object == nullptr || depth > 64) return;
    if (ZQObjectBase* store = JS_IsArrayObject(object) ? JS_Array_Store(object) : nullptr) {
        for (uint32_t i = 0; i < JS_Array_Length(store); ++i) {
            RValue* element = store->GetSlotValue(static_cast<int>(i));
            element->flags |= RVALUE_FLAG_ENUMERABLE;
            if (element->Kind() == VALUE_OBJECT) MarkElementsEnumerable(element->pObj, depth + 1);
        }
        return;
    }
    ZQObject_PropertyNameIterator names(object, 0);
    RValue name = RValue_Undefined();
    RValue value = RValue_Undefined();
    while (names.Next(&name, &value))
        if (value.Kind() == VALUE_OBJECT) MarkElementsEnumerable(value.pObj, depth + 1);
    FREE_RValue(&name);
}

// Frees every registered object that is not in `keep`.
void FreeObjectsBut(const std::unordered_set<ZQObjectBase*>& keep) {
    std::vector<ZQObjectBase*> made;
    for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
        if (ZQObjectBase* object = g_slotObjects.Get(i); object != nullptr && keep.count(object) == 0)
            made.push_back(object);
    for (ZQObjectBase* object : made) ZQObjectBase::Free(object);
}

std::unordered_set<ZQObjectBase*> RegisteredObjects() {
    std::unordered_set<ZQObjectBase*> objects;
    for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
        if (ZQObjectBase* object = g_slotObjects.Get(i)) objects.insert(object);
    return objects;
}

// Best of three runs of our program; the objects a run made are freed after it.
double TimeOursObjects(const ObjectProgram& p, ZQObjectBase* self, std::string* result) {
    std::string error;
    const std::vector<uint32_t> words = bc::AssembleWords(WithIds(p.bytecode), &error);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", p.name, error.c_str());
        return -1;
    }
    const std::unordered_set<ZQObjectBase*> keep = RegisteredObjects();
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
        if (out.Kind() == VALUE_STRING && out.pRefString != nullptr && out.pRefString->Get() != nullptr)
            *result = std::string(out.pRefString->Get()).substr(0, 24);
        else if (out.Kind() == VALUE_REAL)
            *result = std::to_string(static_cast<long long>(out.val));
        FREE_RValue(&out);
        FreeObjectsBut(keep);
    }
    return best;
}

void RunObjectRuntimeTable(ZQObjectBase* self, const std::string& dir) {
    VM_InstallObjectModelHooks();
    VM_InstallJsonHooks();
    Function_Add("JSON_parse", JS_JSON_parse, 1, true);
    Function_Add("JSON_stringify", JS_JSON_stringify, 1, true);
    Function_Add("Math_sqrt", JS_Math_sqrt, 1, true);
    Function_Add("Math_floor", JS_Math_floor, 1, true);
    Function_Add("Date_parse", JS_Date_parse, 1, true);
    Function_Add("number_toString", F_BenchNumberToString, 1, true);
    Function_Add("number_toFixed2", F_BenchNumberToFixed2, 1, true);
    Function_Add("date_toISOString", F_BenchDateIso, 1, true);

    // The document in self.100002, and parsed once into self.100003 for stringify.
    const std::string document = MakeJsonDocument();
    const double megabytes = static_cast<double>(document.size()) / 1e6;
    ZQCreateString(self->GetSlotValue(2), document.c_str());
    JS_JSON_parse(*self->GetSlotValue(3), nullptr, nullptr, 1, self->GetSlotValue(2));
    MarkElementsEnumerable(self->GetSlotValue(3)->pObj, 0);
    const std::string literal = "var text = " + JsStringLiteral(document) + ";\n";

    const ObjectProgram programs[] = {
        {"JSON.parse of 1 MB, 10 times",
         Loop(10, "    push.v self.100002\n    call.i {JSON_parse} 1\n    pop.v.v local.100000\n",
              "    push.d 10\n"),
         literal + "var doc;\nfor (var k = 0; k < 10; k++) doc = JSON.parse(text);\n", literal,
         10 * megabytes},
        {"JSON.stringify of 1 MB, 10 times",
         Loop(10, "    push.v self.100003\n    call.i {JSON_stringify} 1\n    pop.v.v local.100000\n",
              "    push.v local.100000\n"),
         literal + "var doc = JSON.parse(text), s;\nfor (var k = 0; k < 10; k++) s = JSON.stringify(doc);\n",
         literal + "var doc = JSON.parse(text);\n", 10 * megabytes},
        {"(i * 0.37).toString(), 10^6",
         Loop(1000000,
              "    push.v local.100001\n    push.d 0.37\n    mul.d.v\n    call.i {number_toString} 1\n"
              "    pop.v.v local.100000\n",
              "    push.v local.100000\n"),
         "var s;\nfor (var i = 0; i < 1000000; i++) s = (i * 0.37).toString();\n", "", 0},
        {"(i * 0.37).toFixed(2), 10^6",
         Loop(1000000,
              "    push.v local.100001\n    push.d 0.37\n    mul.d.v\n    call.i {number_toFixed2} 1\n"
              "    pop.v.v local.100000\n",
              "    push.v local.100000\n"),
         "var s;\nfor (var i = 0; i < 1000000; i++) s = (i * 0.37).toFixed(2);\n", "", 0},
        {"Math.floor(Math.sqrt(i)), 10^6",
         Loop(1000000,
              "    push.v local.100001\n    call.i {Math_sqrt} 1\n    call.i {Math_floor} 1\n"
              "    pop.v.v local.100000\n",
              "    push.v local.100000\n"),
         "var s;\nfor (var i = 0; i < 1000000; i++) s = Math.floor(Math.sqrt(i));\n", "", 0},
        {"toISOString and Date.parse, 10^5",
         Loop(100000,
              "    push.v local.100001\n    push.d 86400001\n    mul.d.v\n    call.i {date_toISOString} 1\n"
              "    call.i {Date_parse} 1\n    pop.v.v local.100000\n",
              "    push.v local.100000\n"),
         "var t;\nfor (var i = 0; i < 100000; i++) t = Date.parse(new Date(i * 86400001).toISOString());\n",
         "", 0},
    };

    const bool duk = Installed("duk");
    const bool node = Installed("node");
    const double dukStart = duk ? TimeCommand("duk " + WriteFile(dir, "o_empty.js", "")) : -1;
    const double nodeStart = node ? TimeCommand("node --jitless " + WriteFile(dir, "o_empty.js", "")) : -1;
    std::printf("\nobject runtime built-ins beside duk and node --jitless (processor time, best of 3)\n");
    std::printf("%-34s %12s %12s %12s %10s   %s\n", "program", "ours", "duk", "node", "ours/duk", "result");
    int index = 0;
    for (const ObjectProgram& p : programs) {
        if (Skipped(p.name)) {
            ++index;
            continue;
        }
        std::string result;
        const double ours = TimeOursObjects(p, self, &result);
        auto peer = [&](bool installed, double start, const std::string& command) {
            if (!installed || start < 0) return -1.0;
            const double t =
                TimeCommand(command + " " + WriteFile(dir, "o" + std::to_string(index) + ".js", p.js));
            const double base =
                p.jsBaseline.empty()
                    ? start
                    : TimeCommand(command + " " +
                                  WriteFile(dir, "o" + std::to_string(index) + "_base.js", p.jsBaseline));
            if (t < 0 || base < 0) return -1.0;
            return t > base ? t - base : 0.0;
        };
        const double dukTime = peer(duk, dukStart, "duk");
        const double nodeTime = peer(node, nodeStart, "node --jitless");
        char ratio[32] = "-";
        if (ours >= 0 && dukTime > 0) std::snprintf(ratio, sizeof ratio, "%.2fx", ours / dukTime);
        if (p.megabytes > 0 && ours > 0) {
            char rates[96];
            std::snprintf(rates, sizeof rates, "MB/s: ours %.1f, duk %.1f, node %.1f", p.megabytes / ours,
                          dukTime > 0 ? p.megabytes / dukTime : 0.0,
                          nodeTime > 0 ? p.megabytes / nodeTime : 0.0);
            result = rates;
        }
        std::printf("%-34s %12s %12s %12s %10s   %s\n", p.name, Cell(ours).c_str(), Cell(dukTime).c_str(),
                    Cell(nodeTime).c_str(), ratio, result.c_str());
        ++index;
    }
    FREE_RValue(self->GetSlotValue(2));
    FREE_RValue(self->GetSlotValue(3));
}
} // namespace

// ---------------------------------------------------------------------------
// [SECTION] Array and String objects beside duk, node --jitless and lua5.4.
//
// Seven programs, each a loop written with our assembler around calls of
// bench built-ins that call the object runtime's methods as a script does
// (the method read from the object's prototype chain, then called with the
// object as this): sort of 10^5 random reals with a script comparator
// (a, b) => a - b, run by the machine for every comparison, and the same
// with a three-way comparator whose branches make each comparison lay its
// frame (Lua's comparator makes the same three-way test); sort of 10^4
// strings in the default order; 10^6 pushes then join(","); a string grown
// with + to 10^6 characters (the machine's own string addition); split(",")
// of a 1 MB text and 10^5 replace calls with a "$&" pattern, both made by
// the machine itself as a script's member call on a primitive text is (a
// property access on the text, then call.v with the text as this; the
// collector is on, as in a game). The same programs
// run as JavaScript (ES5, which duk reads) under duk and node --jitless
// and, where Lua has the operation, as Lua 5.4 (table.sort with a
// comparator, table.insert and table.concat, string.gsub with a count of 1). Times are processor time,
// best of 3, peers' start-up subtracted; the ratios are ours to duk's (goal
// at most 1) and, for the reals' sort, ours to lua5.4's (goal at most 2).
//
// Where times wander on the shared machine, two programs are compared in
// instructions (callgrind): replace per call against lua5.4's gsub (goal at
// most 1.5), and the reals' sorts, the sort alone, against lua5.4's
// table.sort with the same comparator less the filling (goal at most 2). The
// comparator a - b runs as a short run (short_runs.h), without laying a
// frame; the three-way comparator's branches keep it off the short runs,
// so its sort measures a comparison that lays its frame each time.

namespace array_string_bench {

RValue g_array;           // the array the built-ins below work on
CScriptRef* g_comparator; // (a, b) => a - b as a script function
// (a, b) => a < b ? -1 : a > b ? 1 : 0: its branches keep it off the short
// runs, so each comparison lays its frame.
CScriptRef* g_framedComparator;
uint32_t g_random = 2101; // a fixed sequence of "random" numbers

ZQObjectBase* Array() {
    return g_array.Kind() == VALUE_OBJECT ? g_array.pObj : nullptr;
}

// Calls method `name` of `object` as a script would; the result is released.
double CallMethod(ZQObjectBase* object, const char* name, int argc, RValue* args) {
    RValue function = RValue_Undefined();
    F_JS_Object_Get(object, &function, name);
    RValue result = RValue_Undefined();
    Call_RValue(object, &result, &function, argc, args);
    FREE_RValue(&function);
    double answer = result.Kind() == VALUE_REAL ? result.val : 0;
    if (result.Kind() == VALUE_STRING && result.pRefString != nullptr)
        answer = static_cast<double>(std::strlen(result.pRefString->Get()));
    if (result.Kind() == VALUE_OBJECT && JS_IsArrayObject(result.pObj))
        answer = JS_Array_Length(JS_Array_Store(result.pObj));
    FREE_RValue(&result);
    return answer;
}

BUILTIN(F_BenchArrayNew) {
    FREE_RValue(&g_array);
    RValue made = RValue_Undefined();
    F_JSNewArray(made, nullptr, nullptr, 0, nullptr);
    RValue_MoveInto(&g_array, &made);
    result.kind = VALUE_REAL;
    result.val = 0;
}

BUILTIN(F_BenchPush) {
    result.kind = VALUE_REAL;
    result.val = CallMethod(Array(), "push", argc, args);
}

// Pushes n reals in [0, 10^6) of a fixed sequence.
BUILTIN(F_BenchFillReals) {
    const int n = static_cast<int>(REAL_RValue(&args[0]));
    for (int i = 0; i < n; ++i) {
        g_random = g_random * 1103515245u + 12345u;
        RValue v = RValue_Real(static_cast<double>(g_random >> 8) / 16777216.0 * 1e6);
        CallMethod(Array(), "push", 1, &v);
    }
    result.kind = VALUE_REAL;
    result.val = n;
}

// Pushes n texts "<number>x".
BUILTIN(F_BenchFillTexts) {
    const int n = static_cast<int>(REAL_RValue(&args[0]));
    for (int i = 0; i < n; ++i) {
        RValue v = RValue_Undefined();
        ZQSetString(&v, (std::to_string((i * 7919) % 10007) + "x").c_str());
        CallMethod(Array(), "push", 1, &v);
        FREE_RValue(&v);
    }
    result.kind = VALUE_REAL;
    result.val = n;
}

// sort(), or sort(comparator) with an argument of 1, sort(the framed
// comparator) with 2.
BUILTIN(F_BenchSort) {
    RValue comparator;
    comparator.pObj = REAL_RValue(&args[0]) == 2 ? g_framedComparator : g_comparator;
    comparator.flags = 0;
    comparator.kind = VALUE_OBJECT;
    const bool provided = REAL_RValue(&args[0]) != 0;
    result.kind = VALUE_REAL;
    result.val = CallMethod(Array(), "sort", provided ? 1 : 0, &comparator);
}

BUILTIN(F_BenchJoin) {
    RValue comma = RValue_Undefined();
    ZQSetString(&comma, ",");
    result.kind = VALUE_REAL;
    result.val = CallMethod(Array(), "join", 1, &comma);
    FREE_RValue(&comma);
}

// The texts of the split and replace programs: "hello world", "world",
// "[$&]", a 1 MB text of "abcdefghi," and ",".
BUILTIN(F_BenchText) {
    static std::string split;
    if (split.empty())
        for (int i = 0; i < 100000; ++i) split += "abcdefghi,";
    const char* const texts[] = {"hello world", "world", "[$&]", split.c_str(), ","};
    const int i = argc > 0 ? static_cast<int>(REAL_RValue(&args[0])) : 0;
    ZQSetString(&result, texts[i >= 0 && i < 5 ? i : 0]);
}

struct Peer {
    const char* name;
    const char* command;
};

struct Case {
    const char* name;
    const char* bytecode;
    const char* js;
    const char* lua; // null where Lua has no such operation
};

// "call.i @name" calls the bench built-in "bench_name" (Resolve).
const Case kCases[] = {
    {"sort 10^5 reals, comparator",
     "call.i @array_new 0\npopz.v\npush.d 100000\nconv.d.v\ncall.i @fill_reals 1\npopz.v\npush.d "
     "1\nconv.d.v\ncall.i @sort 1\n",
     "var a = [], r = 2101;\n"
     "for (var i = 0; i < 100000; i++) { r = (r * 1103515245 + 12345) >>> 0; a.push((r >>> 8) / 16777216 * "
     "1e6); }\n"
     "a.sort(function (x, y) { return x - y; });\n",
     "local a, r = {}, 2101\n"
     "for i = 1, 100000 do r = (r * 1103515245 + 12345) % 4294967296; a[i] = (r // 256) / 16777216 * 1e6 "
     "end\n"
     "table.sort(a, function (x, y) return x < y end)\n"},
    {"sort 10^5 reals, by frame",
     "call.i @array_new 0\npopz.v\npush.d 100000\nconv.d.v\ncall.i @fill_reals 1\npopz.v\npush.d "
     "2\nconv.d.v\ncall.i @sort 1\n",
     "var a = [], r = 2101;\n"
     "for (var i = 0; i < 100000; i++) { r = (r * 1103515245 + 12345) >>> 0; a.push((r >>> 8) / 16777216 * "
     "1e6); }\n"
     "a.sort(function (x, y) { return x < y ? -1 : x > y ? 1 : 0; });\n",
     "local a, r = {}, 2101\n"
     "for i = 1, 100000 do r = (r * 1103515245 + 12345) % 4294967296; a[i] = (r // 256) / 16777216 * 1e6 "
     "end\n"
     "table.sort(a, function (x, y) return (x < y and -1 or (x > y and 1 or 0)) < 0 end)\n"},
    {"sort 10^4 strings, default",
     "call.i @array_new 0\npopz.v\npush.d 10000\nconv.d.v\ncall.i @fill_texts 1\npopz.v\npush.d "
     "0\nconv.d.v\ncall.i @sort 1\n",
     "var a = [];\nfor (var i = 0; i < 10000; i++) a.push(String((i * 7919) % 10007) + 'x');\na.sort();\n",
     "local a = {}\nfor i = 0, 9999 do a[#a + 1] = tostring((i * 7919) % 10007) .. 'x' end\ntable.sort(a)\n"},
    {"push 10^6, join(\",\")",
     R"(
        call.i @array_new 0
        popz.v
        push.d 0
        conv.d.v
        pop.v.v local.100001
    top:
        push.v local.100001
        push.d 1000000
        set.d.v:lt
        bf done
        push.v local.100001
        call.i @push 1
        popz.v
        push.v local.100001
        push.d 1
        add.d.v
        pop.v.v local.100001
        b top
    done:
        call.i @join 0
     )",
     "var a = [];\nfor (var i = 0; i < 1000000; i++) a.push(i);\nvar s = a.join(',');\n",
     "local a = {}\nfor i = 0, 999999 do table.insert(a, i) end\nlocal s = table.concat(a, ',')\n"},
    {"string + to 10^6 characters",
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
        push.d 1000000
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
     "var s = '';\nfor (var i = 0; i < 1000000; i++) s = s + '7';\n", nullptr},
    {"split(\",\") of 1 MB",
     // t.split(",").length, a member call on the text as the machine runs it.
     R"(
        push.d 4
        conv.d.v
        call.i @text 1
        push.d 3
        conv.d.v
        call.i @text 1
        pop.v.v local.100002
        push.v local.100002
        push.v local.100002
        push.v prop.%split
        call.v 1
        pop.v.v local.100000
        push.v local.100000
        push.v prop.%length
     )",
     "var t = new Array(100001).join('abcdefghi,');\nvar p = t.split(',');\n", nullptr},
    {"replace \"$&\" 10^5 times",
     // s.replace("world", "[$&]") as the machine runs a member call on a
     // primitive text: the method read by a property access on the text,
     // then call.v with the text as this.
     R"(
        push.d 2
        conv.d.v
        call.i @text 1
        pop.v.v self.100002
        push.d 1
        conv.d.v
        call.i @text 1
        pop.v.v local.100003
        push.d 0
        conv.d.v
        call.i @text 1
        pop.v.v local.100002
        push.d 0
        conv.d.v
        pop.v.v local.100001
    top:
        push.v local.100001
        push.d 100000
        set.d.v:lt
        bf done
        push.v self.100002
        push.v local.100003
        push.v local.100002
        push.v local.100002
        push.v prop.%replace
        call.v 2
        pop.v.v local.100000
        push.v local.100001
        push.d 1
        add.d.v
        pop.v.v local.100001
        b top
    done:
        push.v local.100000
     )",
     "var s = 'hello world', r;\nfor (var i = 0; i < 100000; i++) r = s.replace('world', '[$&]');\n",
     "local s, r = 'hello world'\nfor i = 1, 100000 do r = string.gsub(s, 'world', '[%0]', 1) end\n"},
};

// A script function of two arguments running `text`.
CScriptRef* Comparator(const char* name, const char* text) {
    auto* code = new CCode(-1, false);
    auto* buffer = new VMWriteBuffer(16);
    for (uint32_t w : bc::AssembleWords(text)) buffer->Add(1, w);
    code->m_pVM = buffer;
    code->m_localCount = 0;
    code->m_argumentFlags = CODE_FLAG_NO_LOCALS;
    code->m_pName = name;
    auto* script = new CScript(name);
    script->m_pCode = code;
    CScriptRef* function = JS_SetupFunction(nullptr, 2, false);
    function->m_callScript = script;
    function->m_pCode = code;
    return function;
}

// The object runtime's start-up on the bench's global object, the
// built-ins above and the comparators.
void Register() {
    g_fJSGarbageCollection = true;
    g_pScopeHead = g_pGlobal;
    INITIALIZE_JavaScript();
    Function_Add("bench_array_new", F_BenchArrayNew, 0, true);
    Function_Add("bench_push", F_BenchPush, 1, true);
    Function_Add("bench_fill_reals", F_BenchFillReals, 1, true);
    Function_Add("bench_fill_texts", F_BenchFillTexts, 1, true);
    Function_Add("bench_sort", F_BenchSort, 1, true);
    Function_Add("bench_join", F_BenchJoin, 0, true);
    Function_Add("bench_text", F_BenchText, 1, true);
    g_comparator = Comparator("compare", "push.v arg.0\npush.v arg.1\nsub.v.v\nret.v\n");
    g_framedComparator = Comparator("compare_framed", R"(
        push.v arg.0
        push.v arg.1
        set.v.v:lt
        bf notLess
        push.d -1
        conv.d.v
        ret.v
    notLess:
        push.v arg.0
        push.v arg.1
        set.v.v:gt
        bf same
        push.d 1
        conv.d.v
        ret.v
    same:
        push.d 0
        conv.d.v
        ret.v
    )");
}

// The program with each "@name" replaced by the id of "bench_name" and each
// "%name" by the variable id a property access of "name" reads.
std::string Resolve(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0';) {
        if (*p == '%') {
            std::string name;
            for (++p; *p >= 'a' && *p <= 'z'; ++p) name += *p;
            out += std::to_string(Variable_FindName(name.c_str()));
            continue;
        }
        if (*p != '@') {
            out += *p++;
            continue;
        }
        std::string name = "bench_";
        for (++p; *p == '_' || (*p >= 'a' && *p <= 'z'); ++p) name += *p;
        out += std::to_string(Function_Find(name.c_str()));
    }
    return out;
}

void Run(const std::string& dir, ZQObjectBase* self) {
    Register();
    const Peer peers[] = {{"duk", "duk"}, {"node", "node --jitless"}, {"lua5.4", "lua5.4"}};
    double start[3];
    for (int i = 0; i < 3; ++i) {
        const bool installed = Installed(peers[i].name);
        const char* ext = i == 2 ? "empty.lua" : "empty.js";
        start[i] =
            installed ? TimeCommand(std::string(peers[i].command) + " " + WriteFile(dir, ext, "")) : -1;
    }
    std::printf(
        "\nArray and String objects beside duk, node --jitless and lua5.4 (processor time, best of 3; "
        "peers' start-up subtracted: duk %s, node %s, lua %s)\n",
        Cell(start[0]).c_str(), Cell(start[1]).c_str(), Cell(start[2]).c_str());
    std::printf("%-30s %10s %10s %10s %10s %9s %9s   %s\n", "program", "ours", "duk", "node", "lua5.4",
                "ours/duk", "ours/lua", "result");
    int index = 0;
    for (const Case& c : kCases) {
        if (Skipped(c.name)) {
            ++index;
            continue;
        }
        std::string result;
        const std::string bytecode = Resolve(c.bytecode);
        const Program program{c.name, bytecode.c_str(), nullptr, nullptr};
        const double ours = TimeOurs(program, self, &result);
        double times[3] = {-1, -1, -1};
        for (int i = 0; i < 3; ++i) {
            const char* text = i == 2 ? c.lua : c.js;
            if (start[i] < 0 || text == nullptr) continue;
            const std::string file = "as" + std::to_string(index) + (i == 2 ? ".lua" : ".js");
            const double t = TimeCommand(std::string(peers[i].command) + " " + WriteFile(dir, file, text));
            if (t >= 0) times[i] = t > start[i] ? t - start[i] : 0;
        }
        char toDuk[32] = "-";
        char toLua[32] = "-";
        if (ours >= 0 && times[0] > 0) std::snprintf(toDuk, sizeof toDuk, "%.2fx", ours / times[0]);
        if (ours >= 0 && times[2] > 0) std::snprintf(toLua, sizeof toLua, "%.2fx", ours / times[2]);
        std::printf("%-30s %10s %10s %10s %10s %9s %9s   %s\n", c.name, Cell(ours).c_str(),
                    Cell(times[0]).c_str(), Cell(times[1]).c_str(), Cell(times[2]).c_str(), toDuk, toLua,
                    result.c_str());
        ++index;
    }
    FREE_RValue(&g_array);
    FREE_RValue(self->GetSlotValue(2)); // the replace program's replacement text
    // The object runtime's table below makes its own start-up.
    JS_ResetRuntime();
    g_fJSGarbageCollection = false;
}

} // namespace array_string_bench

// An argument runs only the programs whose name contains it, in every table.
int main(int argc, char** argv) {
    const char* only = argc > 1 ? argv[1] : nullptr;
    g_only = only;
    MemoryManager::Init();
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
    ArgumentTexts(self);
    // Each table starts from the runtime's reset, as a test does: what one
    // table's programs leave (the names they registered, the script
    // runtime's objects) must not change the next one's results.
    self = ResetMachine(self);
    array_string_bench::Run(dir, self);
    self = ResetMachine(self);
    object_runtime::Run(self, dir);
    self = ResetMachine(self);
    RunObjectRuntimeTable(self, dir);
    std::system((std::string("rm -rf ") + dir).c_str());
    ZQObjectBase::Free(self);
    return 0;
}
