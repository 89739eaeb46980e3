// Calls and returns on the bytecode machine: built-ins by id, scripts
// called inside the frame (results, growth of the stack block, script_execute),
// returns of every form and callable values.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "calls_fixture.h"
#include "core/base/profile.h"
#include "core/registries/function_table.h"
#include "core/registries/function_table_hooks.h"
#include "core/values/ref_string.h"
#include "core/values/script.h"
#include "vm/call_frame.h"
#include "vm/calls.h"
#include "vm/debug_hooks.h"
#include "vm/objects/function_objects.h"
#include "vm/objects/reserved_builtins.h"

namespace {

TEST_F(CallsTest, BuiltinsLeaveTheirResultInTheDeepestArgumentSlot) {
    // Argument 0 is on top: pushed last.
    EXPECT_EQ(RunText("push.d 2\nconv.d.v\npush.d 1\nconv.d.v\ncall.i 0 2\n"), "number:32");
    // With no arguments the result is a new item, above what was there.
    EXPECT_EQ(RunText("push.d 5\nconv.d.v\ncall.i 0 0\npopz.v\n"), "number:5");
    EXPECT_EQ(g_calls, 2);
}

TEST_F(CallsTest, UnknownFunctionIdsAreMachineErrors) {
    EXPECT_NE(ErrorOf("call.i 7 0\n"), "");
    EXPECT_NE(ErrorOf("call.i 99999 0\n"), "");
    EXPECT_EQ(ErrorOf("call.i 100003 0\n"), "call to non-existent script\n");
    EXPECT_NE(ErrorOf("call.i 500000 0\n"), "");
    EXPECT_EQ(g_calls, 0);
}

// Ids from 500000 up name extension functions, from extension 0.
TEST_F(CallsTest, ExtensionFunctionsFromZero) {
    static int s_called = -1;
    const FunctionTableHooks saved = g_FunctionTableHooks;
    g_FunctionTableHooks.extensionCallKind = [](int n, int*) { return n <= 1 ? 1 : -1; };
    g_FunctionTableHooks.extCall = [](int id, int argc, RValue* args, RValue* result) {
        s_called = id;
        *result = RValue_Real(argc > 0 ? args[0].val * 2 : -1);
    };
    EXPECT_EQ(RunText("push.d 21\nconv.d.v\ncall.i 500000 1\n"), "number:42");
    EXPECT_EQ(s_called, 500000);
    EXPECT_EQ(RunText("call.i 500001 0\n"), "number:-1");
    EXPECT_EQ(s_called, 500001);
    EXPECT_NE(ErrorOf("call.i 500002 0\n"), "");
    g_FunctionTableHooks = saved;
}

TEST_F(CallsTest, ScriptCallsReturnOneValue) {
    Scripts({
        // 0: arg0 - arg1 + arg2
        "push.v arg.0\npush.v arg.1\nsub.v.v\npush.v arg.2\nadd.v.v\nret.v\n",
        // 1: falls off its end
        "push.d 7\nconv.d.v\n",
        // 2: exits
        "push.d 7\nconv.d.v\nexit.i\n",
        // 3: returns a value read before calling script 0 itself
        "push.d 1\nconv.d.v\npush.d 2\nconv.d.v\npush.d 40\nconv.d.v\ncall.i 100000 3\nret.v\n",
    });
    // (40, 2, 1) with 40 pushed last: 40 - 2 + 1, left where 1 was.
    EXPECT_EQ(RunText("push.d 100\nconv.d.v\npush.d 1\nconv.d.v\npush.d 2\nconv.d.v\npush.d 40\nconv.d.v\n"
                      "call.i 100000 3\nadd.v.v\n"),
              "number:139");
    EXPECT_EQ(RunText("push.d 100\nconv.d.v\ncall.i 100001 0\nadd.v.v\n"), "number:100");
    EXPECT_EQ(RunText("call.i 100002 0\n"), "number:0");
    EXPECT_EQ(RunText("call.i 100003 0\n"), "number:39");
}

// The loop chains an argument's arithmetic into the call that takes it, a
// sum into the return that gives it back, and a variable's push into its
// return. Each gives what the handlers give, and what the chained step does
// not serve (a string, extra items on the stack, an unset local, a script
// that does not exist) goes to the handlers with their results and errors.
TEST_F(CallsTest, ChainedCallsAndReturnsAsTheHandlers) {
    Scripts({
        // 0: n + (n - 1) + ... + 1, recursing on n - 1
        "push.v arg.0\npush.d 1\nset.d.v:lt\nbf more\npush.d 0\nconv.d.v\nret.v\n"
        "more: push.v arg.0\npush.d 1\nsub.d.v\ncall.i 100000 1\npush.v arg.0\nadd.v.v\nret.v\n",
        // 1: its argument, as pushed
        "push.v arg.0\nret.v\n",
        // 2: a string local
        "pushi 7\nconv.i.s\nconv.s.v\npop.v.v local.100000\npush.v local.100000\nret.v\n",
        // 3: a sum with an item below it
        "push.d 9\nconv.d.v\npush.v arg.0\npush.v arg.0\nadd.v.v\nret.v\n",
        // 4: an unset local
        "push.v local.100001\nret.v\n",
        // 5: its argument plus one, passed on to a script that does not exist
        "push.v arg.0\npush.d 1\nadd.d.v\ncall.i 100009 1\nret.v\n",
    });
    EXPECT_EQ(RunText("push.d 100\nconv.d.v\ncall.i 100000 1\n"), "number:5050");
    EXPECT_EQ(RunText("push.d 3\nconv.d.v\ncall.i 100001 1\n"), "number:3");
    EXPECT_EQ(RunText("pushi 5\nconv.i.s\nconv.s.v\ncall.i 100001 1\n"), "string:5");
    EXPECT_EQ(RunText("call.i 100002 0\n"), "string:7");
    EXPECT_EQ(RunText("push.d 4\nconv.d.v\ncall.i 100003 1\n"), "number:8");
    EXPECT_NE(ErrorOf("call.i 100004 0\n"), "");
    EXPECT_NE(ErrorOf("push.d 4\nconv.d.v\ncall.i 100005 1\n"), "");
}

// The loop's own arms for a script's argument (its comparison with the
// constant, its arithmetic push with the constant, into a call or a return,
// and its push returned) are chosen by the argument's scope at
// pre-decoding; each answers as the debug loop's handlers do, for a real,
// another kind that compares or adds, one that does not, and a missing
// argument (an error).
TEST_F(CallsTest, ArgumentArmsAsTheDebugLoop) {
    Scripts({
        // 0: 10 when arg0 < 2, else the sum of script 1 of arg0 - 1 and arg0 - 2
        "push.v arg.0\npush.d 2\nset.d.v:lt\nbf more\npush.d 10\nconv.d.v\nret.v\n"
        "more: push.v arg.0\npush.d 1\nsub.d.v\ncall.i 100001 1\npush.v arg.0\npush.d 2\nsub.d.v\n"
        "call.i 100001 1\nadd.v.v\nret.v\n",
        // 1: its argument, as pushed
        "push.v arg.0\nret.v\n",
        // 2: its argument plus one
        "push.v arg.0\npush.d 1\nadd.d.v\nret.v\n",
    });
    m_scripts[0]->m_pCode->m_pName = "s_compare";
    m_scripts[1]->m_pCode->m_pName = "s_push";
    m_scripts[2]->m_pCode->m_pName = "s_add";
    const char* const arguments[] = {"push.d 1\nconv.d.v\n",          "push.d 5\nconv.d.v\n",
                                     "pushi 7\nconv.i.v\n",           "pushi 1\nconv.b.v\n",
                                     "pushi 5\nconv.i.s\nconv.s.v\n", ""};
    const VMDebugHooks saved = g_VMDebugHooks;
    for (int script = 0; script < 3; ++script) {
        for (const char* argument : arguments) {
            const std::string program = std::string(argument) + "call.i " + std::to_string(100000 + script) +
                                        (*argument != 0 ? " 1\n" : " 0\n");
            SCOPED_TRACE(program);
            std::string outcomes[2];
            for (int debug = 0; debug < 2; ++debug) {
                g_VMDebugHooks.serverExists = debug != 0 ? +[] { return true; } : saved.serverExists;
                ErrorCapture capture;
                outcomes[debug] = RunText(program) + "|" + capture.LastMessage();
            }
            g_VMDebugHooks = saved;
            EXPECT_EQ(outcomes[1], outcomes[0]);
        }
    }
    EXPECT_EQ(RunText("push.d 5\nconv.d.v\ncall.i 100000 1\n"), "number:7");
    EXPECT_EQ(RunText("push.d 5\nconv.d.v\ncall.i 100002 1\n"), "number:6");
    EXPECT_NE(ErrorOf("call.i 100001 0\n"), "");
    // The arms chosen.
    auto steps = [&](int script) {
        std::vector<int> out;
        for (const VMDecoded& e : FusedEntries(m_scripts[script]->m_pCode))
            if (e.step >= VM_STEP_COMPARE_ARGUMENT) out.push_back(e.step);
        return out;
    };
    EXPECT_EQ(steps(0), (std::vector<int>{VM_STEP_COMPARE_ARGUMENT, VM_STEP_ARITH_PUSH_ARGUMENT,
                                          VM_STEP_ARITH_PUSH_ARGUMENT}));
    EXPECT_EQ(steps(1), std::vector<int>{VM_STEP_PUSH_RETURN_ARGUMENT});
    EXPECT_EQ(steps(2), std::vector<int>{VM_STEP_ARITH_PUSH_ARGUMENT});
}

// While profiling, a script call opens an entry for its code that its
// return closes, and a built-in call one of its own around the call.
TEST_F(CallsTest, ProfilingBracketsScriptAndBuiltinCalls) {
    static std::vector<std::string> s_log;
    s_log.clear();
    const ProfileHooks saved = g_ProfileHooks;
    g_ProfileHooks.push = [](int kind, int id) {
        s_log.push_back("push " + std::to_string(kind) + ":" + std::to_string(id));
    };
    g_ProfileHooks.pop = [] { s_log.push_back("pop"); };
    Scripts({"push.d 5\nconv.d.v\ncall.i 0 1\nret.v\n"});
    m_scripts[0]->m_pCode->m_codeIndex = 7;
    g_bProfile = true;
    EXPECT_EQ(RunText("call.i 100000 0\n"), "number:51");
    g_bProfile = false;
    EXPECT_EQ(RunText("call.i 100000 0\n"), "number:51");
    g_ProfileHooks = saved;
    EXPECT_EQ(s_log, (std::vector<std::string>{"push 1:7", "push 0:0", "pop", "pop"}));
}

TEST_F(CallsTest, ScriptExecuteTakesTheScriptFromTheFirstArgument) {
    Scripts({"push.v arg.0\npush.v arg.1\nsub.v.v\nret.v\n", "push.d 3\nconv.d.v\nret.v\n"});
    // script_execute(0, 10, 4)
    EXPECT_EQ(RunText("push.d 4\nconv.d.v\npush.d 10\nconv.d.v\npush.d 0\nconv.d.v\ncall.i 499999 3\n"),
              "number:6");
    EXPECT_EQ(RunText("push.d 1\nconv.d.v\ncall.i 499999 1\n"), "number:3");
    EXPECT_EQ(ErrorOf("push.d 9\nconv.d.v\ncall.i 499999 1\n"), "call to non-existent script\n");
}

// A code block flagged to run without locals gets none: its arguments still
// read, a local reads as missing.
TEST_F(CallsTest, BlocksWithoutLocals) {
    Scripts({"push.v arg.1\nret.v\n", "push.v local.100001\nret.v\n"});
    for (auto& script : m_scripts) script->GetCode()->m_argumentFlags = CODE_FLAG_NO_LOCALS;
    EXPECT_EQ(RunText("push.d 4\nconv.d.v\npush.d 10\nconv.d.v\ncall.i 100000 2\n"), "number:4");
    EXPECT_NE(ErrorOf("call.i 100001 0\n"), "");
}

// Recursion 200 deep grows the stack block several times; every level's
// argument and local still read right after the moves.
TEST_F(CallsTest, DeepRecursionGrowsTheStack) {
    Scripts({R"(
        push.v arg.0
        pop.v.v local.100001
        push.v local.100001
        push.d 0
        set.d.v:le
        bt done
        push.v arg.0
        push.d 1
        sub.d.v
        call.i 100000 1
        push.v local.100001
        add.v.v
        push.v arg.0
        add.v.v
        push.v local.100001
        sub.v.v
        ret.v
    done:
        push.d 0
        conv.d.v
        ret.v
    )"});
    EXPECT_EQ(RunText("push.d 200\nconv.d.v\ncall.i 100000 1\n"), "number:20100");
    EXPECT_EQ(RunText("push.d 2000\nconv.d.v\ncall.i 100000 1\n"), "number:2001000");
}

// A script that calls itself without end grows the stack to its cap and
// ends with the machine's error naming the script at its call; the frame
// that started it goes on to its end (nothing pushed after the call runs).
TEST_F(CallsTest, RunawayRecursionEndsWithStackOverflow) {
    Scripts({"push.v arg.0\npush.d 1\nadd.d.v\ncall.i 100000 1\nret.v\n"});
    m_scripts[0]->GetCode()->m_pName = "zzz_forever";
    EXPECT_EQ(ErrorOf("push.d 0\nconv.d.v\ncall.i 100000 1\n"), "VM :: Stack overflow in zzz_forever at 24");
    // The machine runs on: a later call starts with a fresh stack.
    EXPECT_EQ(RunText("push.d 1\nconv.d.v\ncall.i 0 1\n"), "number:11");
}

// The locals of a returned call are reused by later calls: each call still
// starts with every local unset, whatever the previous user stored there
// (a string here, so that a value left behind would also show as a leak).
TEST_F(CallsTest, ReusedLocalsStartUnset) {
    Scripts({"push.v arg.0\npop.v.v local.100001\npush.v arg.0\npop.v.v local.100003\npush.v arg.0\nret.v\n",
             "push.v local.100001\nret.v\n", "push.v local.100003\nret.v\n"});
    const std::string fresh1 = ErrorOf("call.i 100001 0\n");
    const std::string fresh3 = ErrorOf("call.i 100002 0\n");
    EXPECT_NE(fresh1, ""); // reading an unset local is an error
    ZQCreateString(g_pGlobal->GetSlotValue(0), "left behind");
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(ErrorOf("push.v global.100000\ncall.i 100000 1\npopz.v\ncall.i 100001 0\n"), fresh1);
        EXPECT_EQ(ErrorOf("push.v global.100000\ncall.i 100000 1\npopz.v\ncall.i 100002 0\n"), fresh3);
    }
    FREE_RValue(g_pGlobal->GetSlotValue(0));
}

// A machine error deep inside calls ends the frame; every call's locals and
// arguments are released (the run is checked by the leak sanitizer).
TEST_F(CallsTest, AnErrorInsideCallsLeavesThemAll) {
    Scripts({"push.v arg.0\npop.v.v local.100001\npush.v arg.0\ncall.i 100001 1\nret.v\n",
             "push.v noone.100000\nret.v\n"});
    EXPECT_NE(ErrorOf("push.d 1\nconv.d.v\ncall.i 100000 1\n"), "");
}

// Items of four bytes below the arguments leave them off an 8-byte
// boundary; script and built-in still read them as values.
TEST_F(CallsTest, ArgumentsOffTheirBoundary) {
    Scripts({"push.v arg.0\npush.v arg.1\nsub.v.v\nret.v\n"});
    EXPECT_EQ(RunText("pushi 1\npush.d 4\nconv.d.v\npush.d 10\nconv.d.v\ncall.i 100000 2\n"), "number:6");
    EXPECT_EQ(RunText("pushi 1\npush.d 4\nconv.d.v\npush.d 10\nconv.d.v\ncall.i 0 2\n"), "number:142");
    // Numbers pushed as plain bytes are no arguments.
    EXPECT_NE(ErrorOf("push.i 1\npush.i 2\npush.i 3\npush.i 4\ncall.i 0 1\n"), "");
}

// A built-in reads as many arguments as its table entry names, whatever
// the call gives: those the bytecode left out read as undefined, never the
// stack beyond them, and the routine still learns how many were given.
TEST_F(CallsTest, ArgumentsABuiltinNamesButTheCallLeavesOutAreUndefined) {
    static int s_given = -1;
    Function_Add(
        "test_pair",
        [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
            s_given = argc;
            result = RValue_Real((args[0].Kind() == VALUE_UNDEFINED ? 1 : 0) +
                                 (args[1].Kind() == VALUE_UNDEFINED ? 2 : 0));
        },
        2, true);
    EXPECT_EQ(RunText("call.i 1 0\n"), "number:3");
    EXPECT_EQ(s_given, 0);
    EXPECT_EQ(RunText("push.d 7\nconv.d.v\ncall.i 1 1\n"), "number:2");
    EXPECT_EQ(s_given, 1);
    // Off the 8-byte boundary too.
    EXPECT_EQ(RunText("pushi 1\npush.d 7\nconv.d.v\ncall.i 1 1\n"), "number:2");
    EXPECT_EQ(RunText("push.d 8\nconv.d.v\npush.d 7\nconv.d.v\ncall.i 1 2\n"), "number:0");
    EXPECT_EQ(s_given, 2);
}

// A built-in whose arguments already lie as it reads them takes them in
// place; any other call is made the general way. Each program runs with
// those plain calls and again with profiling on (no hooks), which sends
// every built-in call the general way: results, errors, calls made and what
// the arguments held afterwards are the same. Arguments given short of
// what the entry names, off their boundary, pushed as bytes or missing, and
// strings and arrays whose references the call releases, are among them.
TEST_F(CallsTest, PlainBuiltinCallsAnswerAsTheGeneralCall) {
    Function_Add(
        "zzz_join",
        [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
            std::string text;
            for (int i = 0; i < (argc > 2 ? argc : 2); ++i) text += Text(args[i]) + ";";
            ZQSetString(&result, text.c_str());
        },
        2, true);
    Function_Add(
        "zzz_first",
        [](RValue& result, CInstance*, CInstance*, int, RValue* args) { COPY_RValue(&result, &args[0]); }, 1,
        true);
    RValue* array = m_self->GetSlotValue(0);
    RValue element = Real(3);
    SET_RValue(array, &element, 2);
    const char* const programs[] = {
        "push.d 2\nconv.d.v\npush.d 1\nconv.d.v\ncall.i 0 2\n",
        "push.d 5\nconv.d.v\ncall.i 0 0\npopz.v\n",
        "pushi 1\npush.d 4\nconv.d.v\npush.d 10\nconv.d.v\ncall.i 0 2\n",
        "push.i 1\npush.i 2\npush.i 3\npush.i 4\ncall.i 0 1\n",
        // Plain bytes below a value: each argument's own marks are read.
        "push.d 9\nconv.d.v\npush.d 8\nconv.d.v\npush.d 7\nconv.d.v\npush.i 1\npush.i 2\npush.i 3\n"
        "push.i 4\npush.d 5\nconv.d.v\ncall.i 0 2\n",
        "call.i 0 3\n",
        "pushi 7\nconv.i.s\nconv.s.v\npushi 8\nconv.i.s\nconv.s.v\ncall.i 1 2\n",
        "pushi 7\nconv.i.s\nconv.s.v\ncall.i 1 1\n",
        "call.i 1 0\n",
        "pushi 6\nconv.i.s\nconv.s.v\npush.d 1.5\nconv.d.v\npushi 7\nconv.i.s\nconv.s.v\ncall.i 1 3\n",
        "pushi 1\npushi 7\nconv.i.s\nconv.s.v\npushi 8\nconv.i.s\nconv.s.v\ncall.i 1 2\n",
        "push.v self.100000\ncall.i 2 1\n",
        "push.v self.100000\npush.v self.100000\ncall.i 1 2\n",
        "push.v self.100001\ncall.i 2 1\n",
        "call.i 2 0\n",
    };
    const ProfileHooks saved = g_ProfileHooks;
    g_ProfileHooks = ProfileHooks{};
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        std::string outcome[2];
        for (int general = 0; general < 2; ++general) {
            g_calls = 0;
            g_bProfile = general != 0;
            ErrorCapture capture;
            const std::string result = RunText(program);
            g_bProfile = false;
            outcome[general] = result + " | " + capture.LastMessage() + " | " + std::to_string(g_calls) +
                               " | " + std::to_string(array->pRefArray->m_refCount) + " " +
                               Describe(array->pRefArray->m_Array[0].arr[2]);
        }
        EXPECT_EQ(outcome[0], outcome[1]);
    }
    g_ProfileHooks = saved;
}

// The release loop calls a built-in in a step of its own and keeps what its
// fused steps read of the frame (the slot arrays of self, the locals and the
// globals, the tolerance) across the call. Built-ins that change any of it
// (grow self's slots into a new block, free them, replace the globals
// object, set the tolerance, run a script that grows self) leave the step
// after them the same values, stores, calls and branches as the general
// call (with profiling on), after which everything is read again, also by
// a step that reads it only after steps that do not. A view kept wrongly
// writes into a freed block, which the sanitizers report, or reads the old
// globals or tolerance.
ZQObjectBase* g_spareGlobal = nullptr;
CCode* g_growingScript = nullptr;

TEST_F(CallsTest, BuiltinsThatChangeTheFrameLeaveTheStepsAfterThemAsTheGeneralCall) {
    // Ids 1 to 6, in this order.
    const TRoutine routines[] = {
        [](RValue& result, CInstance* self, CInstance*, int, RValue*) {
            reinterpret_cast<ZQObjectBase*>(self)->GrowSlots(300);
            result = RValue_Real(0);
        },
        [](RValue& result, CInstance* self, CInstance*, int, RValue*) {
            ZQObjectBase::FreeVars(reinterpret_cast<ZQObjectBase*>(self));
            result = RValue_Real(0);
        },
        [](RValue& result, CInstance*, CInstance*, int, RValue*) {
            g_pGlobal = g_spareGlobal;
            result = RValue_Real(0);
        },
        [](RValue& result, CInstance*, CInstance*, int, RValue* args) {
            g_VTLMathEpsilon = args[0].val;
            result = RValue_Real(0);
        },
        [](RValue& result, CInstance* self, CInstance* other, int, RValue*) {
            VM::Exec(g_growingScript, reinterpret_cast<ZQObjectBase*>(self),
                     reinterpret_cast<ZQObjectBase*>(other), &result, nullptr, 0, nullptr, 0, nullptr);
        },
        [](RValue& result, CInstance*, CInstance*, int, RValue*) { result = RValue_Real(7); },
    };
    for (TRoutine routine : routines) Function_Add("zzz_change", routine, -1, true);
    // Script 0 grows self (built-in 1) and stores into it; scripts 1 and 2
    // are the functions the globals objects hold.
    Scripts({"call.i 1 0\npopz.v\npush.d 40\nconv.d.v\npop.v.v self.100001\npush.d 3\nconv.d.v\nret.v\n",
             "push.d 100\nconv.d.v\nret.v\n", "push.d 200\nconv.d.v\nret.v\n"});
    g_growingScript = m_scripts[0]->GetCode();
    CScriptRef* functions[2];
    for (int i = 0; i < 2; ++i) {
        functions[i] = new CScriptRef(0, VALUE_UNSET);
        functions[i]->m_callScript = m_scripts[1 + i].get();
        functions[i]->m_fillLength = 0;
    }
    // Every program sets self's and a local's variable, runs a step that
    // reads the view (straight after a handler, so that the view is taken
    // there), calls the built-in (its argument pushed and its result stored
    // by steps that keep the view), then a step that reads the view.
    const std::string before = "push.d 1\nconv.d.v\npop.v.v self.100000\npush.d 1\nconv.d.v\n"
                               "pop.v.v local.100000\npush.d 0\nconv.d.v\npopz.v\n"
                               "push.v self.100000\npush.d 1\nadd.d.v\npop.v.v self.100000\n";
    const std::string storeIntoSelf =
        "push.v self.100000\npush.d 1\nadd.d.v\npop.v.v self.100000\npush.v self.100000\n";
    const struct {
        const char* call;
        std::string after;
    } cases[] = {
        {"call.i 1 0\n", storeIntoSelf},
        // Steps that do not read the view (a push, the sum of the two values
        // on top) between the call and the step that does.
        {"call.i 1 0\n", "push.v local.100000\n" + storeIntoSelf + "add.v.v\n"},
        {"call.i 2 0\n",
         "push.v local.100000\npush.v local.100000\nadd.v.v\npop.v.v local.100001\n" + storeIntoSelf},
        {"call.i 2 0\n", storeIntoSelf},
        {"call.i 5 0\n", storeIntoSelf},
        {"call.i 6 0\n", storeIntoSelf},
        {"call.i 3 0\n", "push.v global.100001\npush.v global.100002\ncall.v 0\n"},
        {"push.v local.100000\ncall.i 4 1\n",
         "push.v local.100000\npush.d 1.3\nset.d.v:lt\nbf big\npush.v self.100000\nb out\n"
         "big: push.v local.100002\nout:\n"},
    };
    const double savedEpsilon = g_VTLMathEpsilon;
    ZQObjectBase* global = g_pGlobal;
    const ProfileHooks savedHooks = g_ProfileHooks;
    g_ProfileHooks = ProfileHooks{};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call + c.after);
        std::string outcome[2];
        for (int general = 0; general < 2; ++general) {
            ZQObjectBase::FreeVars(m_self);
            m_self->GrowSlots(8);
            g_spareGlobal = ZQObjectBase::Alloc(8, VALUE_UNSET, true);
            for (int i = 0; i < 2; ++i) {
                ZQObjectBase* holder = i == 0 ? global : g_spareGlobal;
                holder->m_slots[1].pObj = m_self;
                holder->m_slots[1].flags = 0;
                holder->m_slots[1].kind = VALUE_OBJECT;
                holder->m_slots[2].pObj = functions[i];
                holder->m_slots[2].flags = 0;
                holder->m_slots[2].kind = VALUE_OBJECT;
            }
            std::unique_ptr<CCode> code = Block(Words(before + c.call + "pop.v.v local.100002\n" + c.after));
            g_bProfile = general != 0;
            ErrorCapture capture;
            RValue result = OfKind(VALUE_UNSET);
            VM::Exec(code.get(), m_self, m_other, &result, nullptr, 0, nullptr, 0, nullptr);
            g_bProfile = false;
            const std::string error = capture.LastMessage();
            EXPECT_NE(FusedSteps(code.get()) & (1u << VM_FUSED_CALL_BUILTIN), 0u);
            auto selfSlot = [&](int n) -> std::string {
                if (m_self->m_slots == nullptr || m_self->m_slotCount <= n) return "none";
                const RValue& v = m_self->m_slots[n];
                return v.Kind() == VALUE_UNSET ? "unset" : Describe(v);
            };
            outcome[general] = Describe(result) + " | " + error + " | " + selfSlot(0) + " " + selfSlot(1);
            FREE_RValue(&result);
            g_pGlobal = global;
            g_VTLMathEpsilon = savedEpsilon;
            for (int i = 1; i < 3; ++i) global->m_slots[i] = RValue_Undefined();
            ZQObjectBase::Free(g_spareGlobal);
            g_spareGlobal = nullptr;
        }
        EXPECT_EQ(outcome[0], outcome[1]);
    }
    g_ProfileHooks = savedHooks;
}

// A function object over a script runs it with the given this and
// arguments, from native code and from bytecode.
TEST_F(CallsTest, FunctionObjectsRunTheirScript) {
    Scripts({"push.v arg.0\npush.v self.100000\nadd.v.v\nret.v\n"});
    auto* function = new CScriptRef(0, VALUE_UNSET);
    function->m_callScript = m_scripts[0].get();
    *m_other->GetSlotValue(0) = RValue_Real(2);
    *m_self->GetSlotValue(0) = RValue_Real(3);
    RValue value = RValue_Undefined();
    value.pObj = function;
    value.kind = VALUE_OBJECT;
    RValue arg = RValue_Real(5);
    RValue result = RValue_Undefined();
    EXPECT_EQ(Call_RValue(m_other, &result, &value, 1, &arg), 0);
    EXPECT_EQ(Describe(result), "number:7");
    // Bound to this object, the function ignores the self it is given.
    function->m_boundThis = value;
    function->m_boundThis.pObj = m_other;
    EXPECT_EQ(Call_RValue(m_self, &result, &value, 1, &arg), 0);
    EXPECT_EQ(Describe(result), "number:7");
    function->m_boundThis = RValue_Undefined();
    // call.v: the function on top, this below it, then the arguments.
    RValue* global0 = g_pGlobal->GetSlotValue(0);
    *global0 = value;
    RValue* global1 = g_pGlobal->GetSlotValue(1);
    *global1 = value;
    global1->pObj = m_other;
    EXPECT_EQ(RunText("push.d 10\nconv.d.v\npush.v global.100001\npush.v global.100000\ncall.v 1\n"),
              "number:12");
    // The same with the function held in a local, its result used on.
    EXPECT_EQ(RunText("push.v global.100000\npop.v.v local.100000\npush.d 10\nconv.d.v\n"
                      "push.v global.100001\npush.v local.100000\ncall.v 1\npush.d 1\nadd.d.v\n"),
              "number:13");
    // A this that cannot become an object is a machine error.
    *global1 = RValue_Undefined();
    EXPECT_EQ(ErrorOf("push.d 10\nconv.d.v\npush.v global.100001\npush.v global.100000\ncall.v 1\n"),
              "could not convert rvalue of kind=5 to object");
    *global0 = RValue_Undefined();
    *global1 = RValue_Undefined();
    EXPECT_EQ(Call_RValue(m_self, &result, &arg, 0, nullptr), 1); // not callable
    delete function;
}

// Calls of code that cannot reach its locals make no locals object: only
// stack work, pushes of constants and arguments and script calls qualify;
// any variable of another scope, a built-in call (it could capture the
// frame's locals) or a with-block does not. Such code still runs right.
TEST_F(CallsTest, CodeThatNeverReachesItsLocalsGetsNone) {
    const struct {
        const char* text;
        bool none;
    } kCases[] = {
        {"push.v arg.0\npush.d 1\nadd.d.v\nret.v\n", true},
        {"push.d 1\nconv.d.v\ncall.i 100000 1\npopz.v\nexit.i\n", true},
        {"push.v local.100001\nret.v\n", false},
        {"push.d 1\nconv.d.v\npop.v.v local.100001\n", false},
        {"push.v self.100000\nret.v\n", true},
        {"push.v arg.0\npop.v.v self.100001\npushi 0\nconv.i.v\nret.v\n", true},
        {"push.v other.100000\nret.v\n", false},
        {"call.i 0 0\nret.v\n", false},
    };
    for (const auto& c : kCases) {
        std::unique_ptr<CCode> code = Block(Words(c.text));
        ASSERT_TRUE(code->m_pVM->convertBuffer()) << c.text;
        EXPECT_EQ(VM_CodeTouchesNoLocals(code->m_pVM), c.none) << c.text;
    }
    Scripts({"push.v arg.0\npush.v arg.1\nsub.v.v\nret.v\n"});
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(RunText("push.d 4\nconv.d.v\npush.d 10\nconv.d.v\ncall.i 100000 2\n"), "number:6");
}

// Native calls of a function object reuse the value stack of an ended frame
// and the locals of a returned call: after a frame stopped with values and
// strings on its stack, and after calls that left a string in a local, each
// call still reads only its own arguments and starts with its locals unset.
TEST_F(CallsTest, NativeCallsReuseStacksAndLocals) {
    Scripts({"push.v arg.0\npop.v.v local.100001\npush.v arg.1\nret.v\n", "push.v local.100001\nret.v\n"});
    auto* store = new CScriptRef(0, VALUE_UNSET);
    store->m_callScript = m_scripts[0].get();
    auto* read = new CScriptRef(0, VALUE_UNSET);
    read->m_callScript = m_scripts[1].get();
    for (CScriptRef* f : {store, read}) {
        f->m_scope.pObj = m_other; // the locals link to a scope
        f->m_scope.kind = VALUE_OBJECT;
    }
    auto call = [&](CScriptRef* f, std::vector<RValue> args) {
        RValue function = RValue_Undefined();
        function.pObj = f;
        function.kind = VALUE_OBJECT;
        RValue result = RValue_Undefined();
        ErrorCapture capture;
        Call_RValue(m_self, &result, &function, static_cast<int>(args.size()), args.data());
        for (RValue& arg : args) FREE_RValue(&arg);
        std::string text = Describe(result) + "|" + capture.LastMessage();
        FREE_RValue(&result);
        return text;
    };
    const std::string unset = call(read, {});
    EXPECT_NE(unset.substr(unset.find('|')), "|"); // reading an unset local is an error
    ZQCreateString(m_self->GetSlotValue(0), "on the stack");
    for (int round = 0; round < 3; ++round) {
        // A frame stopped with a string and values left on its stack.
        EXPECT_NE(ErrorOf("push.d 1\nconv.d.v\npush.v self.100000\npush.v noone.100000\n"), "");
        RValue text = RValue_Undefined();
        ZQCreateString(&text, "left behind");
        EXPECT_EQ(call(store, {text, RValue_Real(round)}), "number:" + std::to_string(round) + "|");
        EXPECT_EQ(call(read, {}), unset) << round;
    }
    FREE_RValue(m_self->GetSlotValue(0));
    delete store;
    delete read;
}

TEST_F(ExceptionsTest, AThrowInACalleeResumesAtTheCallersCatch) {
    Scripts({"push.d 9\nconv.d.v\ncall.i 9 1\npush.d 1\nconv.d.v\nret.v\n"});
    const std::string text = Text(R"(
        push.d @FINALLY
        conv.d.v
        push.d @CATCH
        conv.d.v
        call.i 7 2
        popz.v
        push.d 50
        conv.d.v
        call.i 100000 0
        b end
    CATCH:
        call.i 10 0
        popz.v
        push.d 100
        conv.d.v
        add.v.v
    end:
    )");
    EXPECT_EQ(RunText(text), "number:109");
}

// A try with only a finally block runs it; finishing it hands the exception
// on to the caller's catch, and the finish hook's result is the exception.
TEST_F(ExceptionsTest, FinallyOnlyBlocksHandTheExceptionOn) {
    Scripts({Text(R"(
        push.d @FINALLY
        conv.d.v
        push.d -1
        conv.d.v
        call.i 7 2
        popz.v
        push.d 4
        conv.d.v
        call.i 9 1
        push.d 1
        conv.d.v
        ret.v
    FINALLY:
        popz.v
        call.i 8 0
        popz.v
        call.i 11 0
        push.d 1000
        conv.d.v
        add.v.v
        pop.v.v global.100002
        push.d 1
        conv.d.v
        ret.v
    )")});
    const std::string text = Text(R"(
        push.d -1
        conv.d.v
        push.d @CATCH
        conv.d.v
        call.i 7 2
        popz.v
        call.i 100000 0
        b end
    CATCH:
        call.i 10 0
        popz.v
        push.d 100
        conv.d.v
        add.v.v
        call.i 11 0
        popz.v
    end:
    )");
    EXPECT_EQ(RunText(text), "number:104");
    // The finally block went on after its finish hook only in the frame that
    // caught: its store never ran.
    EXPECT_EQ(g_pGlobal->GetSlotValue(2)->Kind(), VALUE_UNSET);
}

TEST_F(ExceptionsTest, AnUncaughtThrowIsFatal) {
    Scripts({"push.d 7\nconv.d.v\ncall.i 9 1\nret.v\n"});
    EXPECT_EQ(ErrorOf("call.i 100000 0\n"), "Unable to find a handler for exception 7");
    // A handler offset outside the code is refused.
    EXPECT_NE(ErrorOf("push.d -1\nconv.d.v\npush.d 4000\nconv.d.v\ncall.i 7 2\npopz.v\npush.d "
                      "7\nconv.d.v\ncall.i 9 1\n"),
              "");
}

// A built-in that throws (the throw hook, whose argument lies in place)
// leaves the catch the same exception whether its call was made plainly or
// the general way (profiling on, no hooks).
TEST_F(ExceptionsTest, ThrowsFromPlainBuiltinCallsAreCaughtAsFromGeneralOnes) {
    const std::string text = Text(R"(
        push.d -1
        conv.d.v
        push.d @CATCH
        conv.d.v
        call.i 7 2
        popz.v
        pushi 5
        conv.i.s
        conv.s.v
        call.i 9 1
        popz.v
        b end
    CATCH:
        call.i 10 0
        popz.v
    end:
    )");
    const ProfileHooks saved = g_ProfileHooks;
    g_ProfileHooks = ProfileHooks{};
    std::string outcome[2];
    for (int general = 0; general < 2; ++general) {
        g_bProfile = general != 0;
        outcome[general] = RunText(text);
        g_bProfile = false;
    }
    g_ProfileHooks = saved;
    EXPECT_EQ(outcome[0], "string:5");
    EXPECT_EQ(outcome[1], outcome[0]);
}

// A native error thrown inside a try is caught there as its text.
TEST_F(ExceptionsTest, NativeErrorsAreCaught) {
    const std::string text = Text(R"(
        push.d -1
        conv.d.v
        push.d @CATCH
        conv.d.v
        call.i 7 2
        popz.v
        push.d 1
        conv.d.v
        push.d 1
        conv.d.v
        call.v 0
        b end
    CATCH:
        call.i 10 0
        popz.v
    end:
    )");
    EXPECT_EQ(RunText(text), "string:TypeError: Invalid callv target #2");
}

// The release loop enters and leaves script calls and function calls in
// steps of its own; the debug loop runs every instruction through its
// handler. Both give the same results and the same errors, call by call:
// more or fewer arguments than the callee reads, self and other inside it,
// recursion, an exit, an error inside the callee, a function called with
// fewer arguments than its length (which its handler fills) or more; a
// sum or difference returned as it is worked out, with nothing else on the
// callee's stack (handed straight to the caller) or with an item below it.
TEST_F(CallsTest, CallStepsAsTheDebugLoop) {
    Scripts({
        // 0: arg0 - arg1
        "push.v arg.0\npush.v arg.1\nsub.v.v\nret.v\n",
        // 1: self's slot 0 * 10 + other's
        "push.v self.100000\npush.d 10\nmul.d.v\npush.v other.100000\nadd.v.v\nret.v\n",
        // 2: n + (n - 1) + ... + 1
        "push.v arg.0\npush.d 1\nset.d.v:lt\nbf more\npush.d 0\nconv.d.v\nret.v\n"
        "more: push.v arg.0\npush.d 1\nsub.d.v\ncall.i 100002 1\npush.v arg.0\nadd.v.v\nret.v\n",
        // 3: exits with a value on its stack
        "push.d 7\nconv.d.v\nexit.i\n",
        // 4: reads an unset local
        "push.v local.100001\nret.v\n",
        // 5: its arguments' count
        "push.v arg.0\npush.v arg.1\nadd.v.v\nret.v\n",
        // 6: arg0 + 1, and 7: the same above an item
        "push.v arg.0\npush.d 1\nadd.d.v\nret.v\n",
        "push.d 9\nconv.d.v\npush.v arg.0\npush.d 1\nadd.d.v\nret.v\n",
        // 8: arg0 - arg0 above an item
        "push.d 9\nconv.d.v\npush.v arg.0\npush.v arg.0\nsub.v.v\nret.v\n",
    });
    *m_self->GetSlotValue(0) = RValue_Real(3);
    *m_other->GetSlotValue(0) = RValue_Real(2);
    auto* function = new CScriptRef(0, VALUE_UNSET);
    function->m_callScript = m_scripts[5].get();
    function->m_fillLength = 2;
    RValue* global0 = g_pGlobal->GetSlotValue(0);
    global0->pObj = function;
    global0->kind = VALUE_OBJECT;
    RValue* global1 = g_pGlobal->GetSlotValue(1);
    global1->pObj = m_other;
    global1->kind = VALUE_OBJECT;
    const std::string kCallFunction = "push.v global.100001\npush.v global.100000\ncall.v ";
    const std::string programs[] = {
        "push.d 4\nconv.d.v\npush.d 10\nconv.d.v\ncall.i 100000 2\n",
        "push.d 10\nconv.d.v\ncall.i 100000 1\n",
        "push.d 1\nconv.d.v\npush.d 4\nconv.d.v\npush.d 10\nconv.d.v\ncall.i 100000 3\n",
        "call.i 100001 0\n",
        "push.d 30\nconv.d.v\ncall.i 100002 1\n",
        // Deep enough that the calls outgrow the stack block and the steps
        // go on in the grown one.
        "push.d 2000\nconv.d.v\ncall.i 100002 1\n",
        "push.d 1\nconv.d.v\ncall.i 100003 0\nadd.v.v\n",
        "call.i 100004 0\n",
        "push.d 4\nconv.d.v\npush.d 10\nconv.d.v\n" + kCallFunction + "2\n",
        "push.d 4\nconv.d.v\npush.d 5\nconv.d.v\npush.d 10\nconv.d.v\n" + kCallFunction + "3\n",
        "push.d 10\nconv.d.v\n" + kCallFunction + "1\n",
        "push.d 10\nconv.d.v\ncall.i 100006 1\npush.d 2\nconv.d.v\ncall.i 100006 1\nadd.v.v\n",
        "push.d 10\nconv.d.v\ncall.i 100007 1\n",
        "push.d 10\nconv.d.v\ncall.i 100008 1\n",
        // A value that is no real goes through the handlers.
        "pushi 5\nconv.i.s\nconv.s.v\ncall.i 100006 1\n",
    };
    const VMDebugHooks saved = g_VMDebugHooks;
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        // The release loop, the debug loop, and the release loop with a
        // branch budget, under which the call handler enters each call and
        // the loop's steps still make the returns.
        std::string outcomes[3];
        for (int mode = 0; mode < 3; ++mode) {
            g_VMDebugHooks.serverExists = mode == 1 ? +[] { return true; } : saved.serverExists;
            g_VMBranchBudget = mode == 2 ? 1000000 : -1;
            ErrorCapture capture;
            const std::string result = RunText(program);
            outcomes[mode] = result + "|" + capture.LastMessage();
        }
        g_VMDebugHooks = saved;
        g_VMBranchBudget = -1;
        EXPECT_EQ(outcomes[1], outcomes[0]);
        EXPECT_EQ(outcomes[2], outcomes[0]);
    }
    *global0 = RValue_Undefined();
    *global1 = RValue_Undefined();
    delete function;
}

// What the code gives (its name for errors, its handler table, its size)
// is read through the running code entry; a call's record keeps only its
// caller's handler table, for the loop's returns: after every call and
// every return the frame names and runs the right code, in either loop. An error inside a callee names the
// callee, one in the caller after the return names the caller, at every depth and for a callee that starts
// inside its buffer; and each call's record still gives the debugger its caller's code, arguments and self.
std::string g_levels;
BUILTIN(F_TestLevels) {
    (void)self;
    (void)other;
    (void)argc;
    (void)args;
    g_levels.clear();
    const VMExec* exec = g_pCurrentExec;
    for (const uint8_t* frame = exec->pFrameBase; frame != nullptr; frame = VM_CallerFrame(exec, frame)) {
        VMCallLevel level{};
        if (!VM_ReadCallRecord(exec, frame, &level)) break;
        std::string code = "block";
        for (int32_t i = 0; i < Script_Main_number; ++i)
            if (level.code == Script_Main_items[i]->m_pCode->m_pVM->m_pBuffer) code = "s" + std::to_string(i);
        g_levels +=
            code + " argc " + std::to_string(level.argc) + " pc " + std::to_string(level.pc) +
            (level.args != nullptr && level.argc > 0 ? " arg0 " + std::to_string(level.args[0].val) : "") +
            (level.self == reinterpret_cast<ZQObjectBase*>(self) ? " self" : " other") + "|";
    }
    result = RValue_Real(1);
}

TEST_F(CallsTest, WhatTheCodeGivesFollowsEachCallAndReturn) {
    Function_Add("test_levels", F_TestLevels, 0, true);
    Scripts({
        // 0: underflows inside
        "popz.v\n",
        // 1: calls 0
        "call.i 100000 0\nret.v\n",
        // 2: returns, the caller then underflows
        "push.d 1\nconv.d.v\nret.v\n",
        // 3: calls 2 and underflows after its return
        "call.i 100002 0\npopz.v\npopz.v\n",
        // 4: two arguments, calls 5 with one
        "push.v arg.1\ncall.i 100005 1\nret.v\n",
        // 5: reads the records below it
        "call.i 1 0\nret.v\n",
        // 6: a body whose callable part starts after a first instruction
        "b skip\nskip: popz.v\n",
    });
    m_scripts[0]->m_pCode->m_pName = "s_inner";
    m_scripts[1]->m_pCode->m_pName = "s_outer";
    m_scripts[3]->m_pCode->m_pName = "s_after";
    m_scripts[6]->m_pCode->m_pName = "s_part";
    m_scripts[6]->m_pCode->m_offsetInParent = 4;
    struct Case {
        const char* program;
        const char* error; // the code the error names
        const char* levels;
    };
    const Case cases[] = {
        {"call.i 100000 0\n", "s_inner", ""},
        {"call.i 100001 0\n", "s_inner", ""},
        {"call.i 100002 0\npopz.v\npopz.v\n", "test_block", ""},
        {"call.i 100003 0\n", "s_after", ""},
        {"push.d 1\nconv.d.v\ncall.i 100003 0\n", "s_after", ""},
        {"call.i 100006 0\n", "s_part", ""},
        {"push.d 7\nconv.d.v\npush.d 4\nconv.d.v\ncall.i 100004 2\npopz.v\npopz.v\n", "test_block",
         "s4 argc 2 pc 16 arg0 4.000000 self|block argc 0 pc 40 self|"},
    };
    const VMDebugHooks saved = g_VMDebugHooks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        std::string outcomes[2];
        for (int debug = 0; debug < 2; ++debug) {
            g_VMDebugHooks.serverExists = debug != 0 ? +[] { return true; } : saved.serverExists;
            g_levels.clear();
            ErrorCapture capture;
            RunText(c.program);
            outcomes[debug] = capture.LastMessage() + "|" + g_levels;
            EXPECT_NE(capture.LastMessage().find(std::string("underflow in ") + c.error + " "),
                      std::string::npos)
                << capture.LastMessage();
            EXPECT_EQ(g_levels, c.levels);
        }
        g_VMDebugHooks = saved;
        EXPECT_EQ(outcomes[1], outcomes[0]);
    }
}

// A function object's call steps note what is fixed about it (its own code
// entry, not bound, no arguments object) on its first call and check only
// what varies per call after it: each later call with another this, fewer
// arguments than its length, or a this that is no object answers as the
// debug loop's handlers do. A function with a bound self, or whose code
// comes from its script (which may be given other code), is never noted,
// and runs the script's new code.
TEST_F(CallsTest, FunctionCallsCheckWhatVariesPerCall) {
    Scripts({
        // 0: self's slot 0 * 10 + arg0
        "push.v self.100000\npush.d 10\nmul.d.v\npush.v arg.0\nadd.v.v\nret.v\n",
        // 1: 100 + arg0, later replaced
        "push.v arg.0\npush.d 100\nadd.d.v\nret.v\n",
    });
    *m_self->GetSlotValue(0) = RValue_Real(3);
    *m_other->GetSlotValue(0) = RValue_Real(2);
    auto make = [&](int script, bool ownCode) {
        auto* function = new CScriptRef(0, VALUE_UNSET);
        function->m_callScript = m_scripts[static_cast<size_t>(script)].get();
        if (ownCode) function->m_pCode = m_scripts[static_cast<size_t>(script)]->m_pCode;
        function->m_fillLength = 1;
        return function;
    };
    CScriptRef* own = make(0, true);
    CScriptRef* boundSelf = make(0, true);
    boundSelf->m_boundThis.pObj = m_other;
    boundSelf->m_boundThis.kind = VALUE_OBJECT;
    CScriptRef* byScript = make(1, false);
    ZQObjectBase* globals[] = {own, m_self, m_other, boundSelf, byScript};
    for (int i = 0; i < 5; ++i) {
        RValue* global = g_pGlobal->GetSlotValue(i);
        global->pObj = globals[i];
        global->kind = VALUE_OBJECT;
    }
    // call(function global, this global or "push.d", argument count)
    auto call = [](int function, const std::string& thisValue, int argc) {
        return thisValue + "\npush.v global." + std::to_string(100000 + function) + "\ncall.v " +
               std::to_string(argc) + "\n";
    };
    const std::string self = "push.v global.100001", other = "push.v global.100002";
    const std::string one = "push.d 1\nconv.d.v\n", four = "push.d 4\nconv.d.v\n";
    // A value stored in local 1, then pushed.
    auto local = [](const std::string& value) {
        return value + "pop.v.v local.100001\npush.v local.100001\n";
    };
    struct Case {
        std::string program;
        std::string result;
    };
    const Case cases[] = {
        {one + call(0, self, 1) + four + call(0, other, 1) + "add.v.v\n" + one + call(0, self, 1) +
             "add.v.v\n",
         "number:86"},
        {one + call(0, "push.d 7\nconv.d.v", 1), ""},
        {call(0, self, 0), ""},
        {one + one + call(0, other, 2), "number:21"},
        {one + call(3, self, 1) + four + call(3, self, 1) + "add.v.v\n", "number:45"},
        {one + call(4, self, 1), "number:101"},
        // The argument pushed from a local straight into the call: a real,
        // a string, an object, an unset local.
        {local(one) + call(0, self, 1), "number:31"},
        {local("pushi 5\nconv.i.s\nconv.s.v\n") + call(0, other, 1), ""},
        {local(other + "\n") + call(0, self, 1), ""},
        {"push.v local.100002\n" + call(0, self, 1), ""},
    };
    const VMDebugHooks saved = g_VMDebugHooks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        std::string outcomes[2];
        for (int debug = 0; debug < 2; ++debug) {
            g_VMDebugHooks.serverExists = debug != 0 ? +[] { return true; } : saved.serverExists;
            ErrorCapture capture;
            outcomes[debug] = RunText(c.program) + "|" + capture.LastMessage();
        }
        g_VMDebugHooks = saved;
        EXPECT_EQ(outcomes[1], outcomes[0]);
        if (!c.result.empty()) {
            EXPECT_EQ(outcomes[0], c.result + "|");
        }
    }
    {
        // The local's push is the loop's arm that goes on into the call.
        std::unique_ptr<CCode> code = Block(Words(local(one) + call(0, self, 1)));
        RValue result = OfKind(VALUE_UNSET);
        VM::Exec(code.get(), m_self, m_other, &result, nullptr, 0, nullptr, 0, nullptr);
        EXPECT_EQ(Describe(result), "number:31");
        int arms = 0;
        for (const VMDecoded& e : FusedEntries(code.get())) arms += e.step == VM_STEP_PUSH_THEN_CALL ? 1 : 0;
        EXPECT_EQ(arms, 1);
    }
    // The fused call notes the function's code on its first call.
    if (g_VMFuseRuns) {
        EXPECT_EQ(own->m_enterableCode, m_scripts[0]->m_pCode);
    }
    EXPECT_EQ(boundSelf->m_enterableCode, nullptr);
    EXPECT_EQ(byScript->m_enterableCode, nullptr);
    // The script is given other code: the function runs it.
    std::unique_ptr<CCode> replaced(m_scripts[1]->m_pCode);
    m_scripts[1]->m_pCode = Block(Words("push.v arg.0\npush.d 200\nadd.d.v\nret.v\n"), 4).release();
    EXPECT_EQ(RunText(one + call(4, self, 1)), "number:201");
    for (int i = 0; i < 5; ++i) *g_pGlobal->GetSlotValue(i) = RValue_Undefined();
    *m_self->GetSlotValue(0) = RValue_Undefined();
    *m_other->GetSlotValue(0) = RValue_Undefined();
    boundSelf->m_boundThis = RValue_Undefined();
    delete own;
    delete boundSelf;
    delete byScript;
}

} // namespace
