// The bytecode machine beside Lua 5.4 and JavaScript (node --jitless): six
// programs written with our assembler and the same programs as Lua and
// JavaScript files: a counting loop of 10^7 summing into a local; a string
// built one character at a time to 100,000 characters; a 10^6-element array
// filled and summed; 10^7 read-modify-writes of an instance variable (a
// table field in Lua, an object property in JavaScript); fib(30) by
// recursive script calls; 10^6 calls of the built-in abs. The loops are
// while loops (for loops in the peers for abs), so each runs the same steps.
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
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_set>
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
#include "core/values/ref_string.h"
#include "core/values/script.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "vm/array_object.h"
#include "vm/bytecode.h"
#include "vm/conversions.h"
#include "vm/interpreter.h"
#include "vm/js_date.h"
#include "vm/js_json.h"
#include "vm/js_math.h"
#include "vm/js_number.h"
#include "vm/machine.h"
#include "vm/object_model.h"
#include "vm/property_iterator.h"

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
    // Script 0 is fib; built-in 0 is abs.
    Function_Add("abs", F_BenchAbs, 1, true);
    static CScript fib("fib");
    static CScript* scripts[1] = {&fib};
    auto* code = new CCode(-1, false);
    auto* buffer = new VMWriteBuffer(16);
    for (uint32_t w : bc::AssembleWords(kFib)) buffer->Add(1, w);
    code->m_pVM = buffer;
    code->m_localCount = 4;
    code->m_pName = "fib";
    fib.m_pCode = code;
    Script_Main_items = scripts;
    Script_Main_number = 1;
    return ZQObjectBase::Alloc(4, VALUE_UNSET, true);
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

int main() {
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
    RunObjectRuntimeTable(self, dir);
    std::system((std::string("rm -rf ") + dir).c_str());
    ZQObjectBase::Free(self);
    return 0;
}
