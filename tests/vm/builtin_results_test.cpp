// A built-in answers the same whether compiled code calls it (through the
// call gate) or bytecode does (through the machine's library call), also
// when it writes no result: an action, or a query that returns early (a
// window query with no window, a pop of an empty stack) gives undefined.
// Every form of call passes the one call gate (core/values/arguments.h):
// the routine sees the same running entry, arguments and call-stack node,
// and finds the argument globals and the texts alive as its caller left
// them; the texts its argument getters make go with each call, so a loop
// of calls holds none. Extension functions' calls pass it too, and so does
// a routine a built-in calls with arguments of its own.
#include <functional>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "calls_fixture.h"
#include "core/base/stack_trace.h"
#include "core/registries/function_table.h"
#include "core/registries/function_table_hooks.h"
#include "core/values/arguments.h"
#include "core/values/call_gates.h"
#include "library/library_builtins.h"
#include "vm/calls.h"
#include "vm/objects/operators.h"

namespace {

bool g_haveWindow = false;

BUILTIN(F_ZzzAction) {}
BUILTIN(F_ZzzWindowWidth) {
    if (!g_haveWindow) return;
    result = RValue_Real(640);
}

TEST_F(CallsTest, ABuiltinAnswersAlikeFromCompiledCodeAndBytecode) {
    const int action = the_numb;
    Function_Add("zzz_action", F_ZzzAction, 0, true);
    const int width = the_numb;
    Function_Add("zzz_window_width", F_ZzzWindowWidth, 0, true);
    struct Case {
        int id;
        bool window;
        const char* expected;
    };
    const Case cases[] = {
        {action, false, "undefined:undefined"},
        {width, false, "undefined:undefined"},
        {width, true, "number:640"},
    };
    for (const Case& c : cases) {
        g_haveWindow = c.window;
        // Compiled code, into a result that held a text before.
        ZQRValue result("held before");
        ZQVTL_CallLegacyFunction(nullptr, nullptr, result, 0, c.id, nullptr);
        EXPECT_EQ(Describe(result), c.expected) << the_functions[c.id].f_name << " from compiled code";
        EXPECT_EQ(RunText("call.i " + std::to_string(c.id) + " 0\n"), c.expected)
            << the_functions[c.id].f_name << " from bytecode";
    }
    g_haveWindow = false;
}

// What the probe saw in one call.
struct Seen {
    std::string function;                 // the running entry's name ("" for none)
    std::string node;                     // the call stack's head's name ("" for none)
    const SZQStackTrace* below = nullptr; // the node under the head
    std::string belowName;                // its name, read while it stands
    bool argumentsBound = false;          // the call's vector and count, as the getters see them
    RValue* argument = nullptr;           // the argument globals of script code
    int argumentCount = -1;
    std::string text; // its first argument read as text
    int texts = -1;   // scratch texts alive once it read it
};
std::vector<Seen> g_probed;

// Records what it sees, then leaves the argument globals changed, as script
// code it ran would.
BUILTIN(F_ZzzProbe) {
    Seen seen;
    seen.function = g_pFunction != nullptr ? g_pFunction->f_name : "";
    const SZQStackTrace* head = SZQStackTrace::s_pStart;
    seen.node = head != nullptr && head->pName != nullptr ? head->pName : "";
    seen.below = head != nullptr ? head->pPrev : nullptr;
    seen.belowName = seen.below != nullptr && seen.below->pName != nullptr ? seen.below->pName : "";
    seen.argumentsBound = g_pFunctionArgs == args && g_FunctionArgCount == argc;
    seen.argument = Argument;
    seen.argumentCount = g_ArgumentCount;
    const char* text = ZQGetString(args, 0);
    seen.text = text != nullptr ? text : "";
    seen.texts = ZQArgumentScratch_Count();
    g_probed.push_back(seen);
    Argument = nullptr;
    g_ArgumentCount = 99;
    result = RValue_Real(argc);
}

// Each form of call, twice, of the probe with the argument 12345: compiled
// code's gate, bytecode's library call (the loop's plain call, and the
// handler's general call of an entry that declares more arguments than it
// is given), the tests' helper, the probe as a function value's native
// method from bytecode and from native code, which names no entry, and as
// an extension function (a native library's, then the extension call's)
// from compiled code and bytecode; and called by a built-in with arguments
// of its own: by an action as the built-in it names, and by `new` as a
// constructor.
TEST_F(CallsTest, ABuiltinSeesTheSameCallFromEveryCaller) {
    const int probe = the_numb;
    Function_Add("zzz_probe", F_ZzzProbe, 1, true);
    const int probeOfTwo = the_numb;
    Function_Add("zzz_probe_of_two", F_ZzzProbe, 2, true);
    InitActionFunctions();
    const int cdPlay = Function_Find("action_cd_play"); // calls cd_play (the probe) by name
    ASSERT_GE(cdPlay, 0);
    Function_Add("cd_play", F_ZzzProbe, 2, true);
    const int newId = the_numb;
    Function_Add("@@new@@", F_JSNew, 1, true);
    struct RestoreHooks {
        FunctionTableHooks saved = g_FunctionTableHooks;
        ~RestoreHooks() { g_FunctionTableHooks = saved; }
    } restoreHooks;
    g_FunctionTableHooks.extensionCallKind = [](int n, int* library) {
        *library = 0;
        return n == 0 ? 0 : 2;
    };
    g_FunctionTableHooks.dllCall = [](int, int argc, RValue* args, RValue* result) {
        F_ZzzProbe(*result, nullptr, nullptr, argc, args);
    };
    g_FunctionTableHooks.extCall = [](int, int argc, RValue* args, RValue* result) {
        F_ZzzProbe(*result, nullptr, nullptr, argc, args);
    };
    auto* method = new CScriptRef(0, VALUE_UNSET); // freed with the test's objects
    method->m_callCpp = F_ZzzProbe;
    method->m_construct = F_ZzzProbe;
    RValue function = OfKind(VALUE_OBJECT);
    function.pObj = method;
    *g_pGlobal->GetSlotValue(0) = function;
    RValue* thisValue = g_pGlobal->GetSlotValue(1);
    *thisValue = function;
    thisValue->pObj = m_other;

    const auto bytecode = [this](int id) {
        const std::string call = "push.d 12345\nconv.d.v\ncall.i " + std::to_string(id) + " 1\npopz.v\n";
        EXPECT_EQ(RunText(call + call), "unset");
    };
    struct Caller {
        const char* name;
        std::function<void()> call;
        const char* function; // the entry the probe runs as, and its node
        const char* outer;    // the built-in whose call the probe's nests in, or null
    };
    const auto twice = [this](const std::string& call) { EXPECT_EQ(RunText(call + call), "unset"); };
    const Caller callers[] = {
        {"compiled code",
         [&] {
             for (int i = 0; i < 2; ++i) {
                 ZQRValue result;
                 ZQRValue number(12345.0);
                 ZQRValue* args[] = {&number};
                 ZQVTL_CallLegacyFunction(nullptr, nullptr, result, 1, probe, args);
             }
         },
         "zzz_probe", nullptr},
        {"bytecode, plain call", [&] { bytecode(probe); }, "zzz_probe", nullptr},
        {"bytecode, general call", [&] { bytecode(probeOfTwo); }, "zzz_probe_of_two", nullptr},
        {"the tests' helper",
         [] {
             for (int i = 0; i < 2; ++i) CallRegistered("zzz_probe", {ZQRValue(12345.0)});
         },
         "zzz_probe", nullptr},
        {"bytecode, function value",
         [this] {
             const std::string call =
                 "push.d 12345\nconv.d.v\npush.v global.100001\npush.v global.100000\ncall.v 1\npopz.v\n";
             EXPECT_EQ(RunText(call + call), "unset");
         },
         "", nullptr},
        {"native code, function value",
         [&] {
             for (int i = 0; i < 2; ++i) {
                 RValue number = RValue_Real(12345);
                 RValue result = RValue_Undefined();
                 EXPECT_EQ(Call_RValue(m_other, &result, &function, 1, &number), 0);
             }
         },
         "", nullptr},
        {"compiled code, extension function",
         [] {
             for (int id : {FUNCTION_ID_EXTENSION_BASE, FUNCTION_ID_EXTENSION_BASE + 1}) {
                 ZQRValue result;
                 ZQRValue number(12345.0);
                 ZQRValue* args[] = {&number};
                 ZQVTL_CallExtensionFunction(nullptr, nullptr, result, 1, id, args);
             }
         },
         "", nullptr},
        {"bytecode, extension function",
         [this] {
             EXPECT_EQ(RunText("push.d 12345\nconv.d.v\ncall.i 500000 1\npopz.v\n"
                               "push.d 12345\nconv.d.v\ncall.i 500001 1\npopz.v\n"),
                       "unset");
         },
         "", nullptr},
        {"an action, by name",
         [&] {
             twice("push.d 0\nconv.d.v\npush.d 12345\nconv.d.v\ncall.i " + std::to_string(cdPlay) +
                   " 2\npopz.v\n");
         },
         "cd_play", "action_cd_play"},
        {"new, as a constructor",
         [&] {
             twice("push.d 12345\nconv.d.v\npush.v global.100000\ncall.i " + std::to_string(newId) +
                   " 2\npopz.v\n");
         },
         "", "@@new@@"},
    };
    RValue scriptArguments[1] = {RValue_Real(1)};
    for (const Caller& caller : callers) {
        SCOPED_TRACE(caller.name);
        // The caller's own state, which every call must leave as it was.
        Argument = scriptArguments;
        g_ArgumentCount = 1;
        RFunction* const function = g_pFunction;
        const RValue* const args = g_pFunctionArgs;
        const int argc = g_FunctionArgCount;
        const SZQStackTrace* const head = SZQStackTrace::s_pStart;
        const int texts = ZQArgumentScratch_Count();
        g_probed.clear();
        caller.call();
        ASSERT_EQ(g_probed.size(), 2u);
        for (const Seen& seen : g_probed) {
            EXPECT_EQ(seen.function, caller.function);
            const bool named = caller.function[0] != '\0';
            EXPECT_EQ(seen.node, named ? caller.function : caller.outer != nullptr ? caller.outer : "");
            if (named && caller.outer == nullptr) {
                EXPECT_EQ(seen.below, head);
            } else if (named) {
                EXPECT_EQ(seen.belowName, caller.outer);
            }
            EXPECT_TRUE(seen.argumentsBound);
            EXPECT_EQ(seen.text, "12345");
            EXPECT_EQ(seen.texts, texts + 1) << "the first call's text went with it";
        }
        // The second call found what the first one's caller had.
        EXPECT_EQ(g_probed[1].argument, g_probed[0].argument);
        EXPECT_EQ(g_probed[1].argumentCount, g_probed[0].argumentCount);
        EXPECT_EQ(Argument, scriptArguments);
        EXPECT_EQ(g_ArgumentCount, 1);
        EXPECT_EQ(g_pFunction, function);
        EXPECT_EQ(g_pFunctionArgs, args);
        EXPECT_EQ(g_FunctionArgCount, argc);
        EXPECT_EQ(SZQStackTrace::s_pStart, head);
        EXPECT_EQ(ZQArgumentScratch_Count(), texts);
    }
    Argument = nullptr;
    g_ArgumentCount = 0;
    *g_pGlobal->GetSlotValue(0) = RValue_Undefined();
    *g_pGlobal->GetSlotValue(1) = RValue_Undefined();
}

// string_length of a number, called from bytecode many times in each of a
// few runs (as a game's step event would each step), by the loop's plain
// call and by the handler's general call: no text made for the argument
// outlives its call.
TEST_F(CallsTest, TextsMadeForArgumentsGoWithEachBytecodeCall) {
    const TRoutine stringLength = LibraryBuiltin_Find("string_length");
    ASSERT_NE(stringLength, nullptr);
    const int plain = the_numb;
    Function_Add("string_length", stringLength, 1, true);
    const int general = the_numb;
    Function_Add("zzz_string_length_of_two", stringLength, 2, true);
    constexpr int kCalls = 20000;
    for (int id : {plain, general}) {
        SCOPED_TRACE(the_functions[id].f_name);
        // n = 0; i = 0; while (i < kCalls) { n += string_length(12345); i += 1 } n
        const std::string loop = "push.d 0\nconv.d.v\npop.v.v local.100000\n"
                                 "push.d 0\nconv.d.v\npop.v.v local.100001\n"
                                 "top:\npush.v local.100001\npush.d " +
                                 std::to_string(kCalls) +
                                 "\nset.d.v:lt\nbf done\n"
                                 "push.v local.100000\npush.d 12345\nconv.d.v\ncall.i " +
                                 std::to_string(id) +
                                 " 1\nadd.v.v\npop.v.v local.100000\n"
                                 "push.v local.100001\npush.d 1\nadd.d.v\npop.v.v local.100001\nb top\n"
                                 "done:\npush.v local.100000\n";
        for (int step = 0; step < 3; ++step) {
            EXPECT_EQ(RunText(loop), "number:" + std::to_string(5 * kCalls));
            EXPECT_EQ(ZQArgumentScratch_Count(), 0) << "after run " << step;
        }
    }
}

} // namespace
