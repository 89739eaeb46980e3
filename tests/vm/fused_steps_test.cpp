// The fused steps of the release loop (a run such as "push.v x; push.d 1;
// add.d.v; pop.v.v x" done in one step): they decide and store exactly as
// the single handlers do, and every case they do not serve (values that are
// not reals, slots past the object, a string to release, the collector on,
// a branch budget, a tolerance below 0) runs through the handlers with their
// results and errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "allocation_watch.h"
#include "core/base/script_allocation.h"
#include "core/values/collector.h"
#include "core/values/zq_rvalue.h"
#include "machine_fixture.h"
#include "vm/compare_kind.h"
#include "vm/debug_hooks.h"
#include "vm/interpreter.h"

namespace {

class FusedStepsTest : public MachineTest {
protected:
    // Runs the program and gives its result; `fused` receives the fused
    // steps pre-decoding notes on its instructions with fusion on (bit n: a
    // step VMFused n).
    std::string RunFused(const std::string& text, uint32_t* fused, std::vector<RValue> args = {}) {
        std::unique_ptr<CCode> code = Block(Words(text));
        RValue result = OfKind(VALUE_UNSET);
        VM::Exec(code.get(), m_self, m_other, &result, nullptr, static_cast<int>(args.size()),
                 args.empty() ? nullptr : args.data(), 0, nullptr);
        *fused = FusedSteps(code.get());
        std::string d = result.Kind() == VALUE_UNSET ? "unset" : Describe(result);
        FREE_RValue(&result);
        return d;
    }
    static uint32_t Bit(VMFused step) { return 1u << step; }
    // A program, the step it must be given and the result it must leave.
    struct StepCase {
        std::string program;
        VMFused step;
        const char* expected;
    };
    void ExpectSteps(const std::vector<StepCase>& cases, const std::vector<RValue>& args = {}) {
        for (const StepCase& c : cases) {
            SCOPED_TRACE(c.program);
            uint32_t fused = 0;
            EXPECT_EQ(RunFused(c.program, &fused, args), c.expected);
            EXPECT_NE(fused & Bit(c.step), 0u);
        }
    }
    // Sets local slot values through the program's prologue.
    static std::string SetLocal(int slot, const std::string& pushValue) {
        return pushValue + "pop.v.v local." + std::to_string(100000 + slot) + "\n";
    }
};

const char* const kKindNames[7] = {"", "lt", "le", "eq", "ne", "ge", "gt"};

// Every typed kind, both branch senses, both forms of the right operand, at
// and around the tolerance and with NaN: the branch goes where VM_TypedKind
// says, and the same with a tolerance below 0, where the handlers decide.
TEST_F(FusedStepsTest, ComparisonsBranchAsTheHandlersDecide) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double saved = g_VTLMathEpsilon;
    for (double epsilon : {0.00001, 0.5, -1.0}) {
        g_VTLMathEpsilon = epsilon;
        for (double left : {1.0, 5.0, 5.000001, 5.4, 7.0, nan}) {
            for (int kind = 1; kind <= 6; ++kind) {
                for (bool onTrue : {true, false}) {
                    for (bool secondSlot : {false, true}) {
                        const bool truth = VM_TypedKind(static_cast<uint32_t>(kind), left - 5.0, epsilon);
                        const std::string leftPush = std::isnan(left)
                                                         ? "push.d 0\npush.d 0\ndiv.d.d\nconv.d.v\n"
                                                         : "push.d " + std::to_string(left) + "\nconv.d.v\n";
                        const std::string text =
                            SetLocal(0, leftPush) + SetLocal(1, "push.d 5\nconv.d.v\n") +
                            "push.v local.100000\n" + (secondSlot ? "push.v local.100001\n" : "push.d 5\n") +
                            "set." + (secondSlot ? "v" : "d") + ".v:" + kKindNames[kind] + "\n" +
                            (onTrue ? "bt" : "bf") +
                            " yes\npushi 2\nconv.i.v\nb end\nyes: pushi 1\nconv.i.v\nend:\n";
                        SCOPED_TRACE(text + " epsilon " + std::to_string(epsilon));
                        uint32_t fused = 0;
                        const std::string got = RunFused(text, &fused);
                        EXPECT_NE(fused & Bit(VM_FUSED_COMPARE_BRANCH), 0u);
                        EXPECT_EQ(got, truth == onTrue ? "number:1" : "number:2");
                    }
                }
            }
        }
    }
    g_VTLMathEpsilon = saved;
}

// A comparison of an argument: reals are compared in the step, other
// values and missing arguments by the handlers.
TEST_F(FusedStepsTest, ArgumentComparisons) {
    const std::string text = "push.v arg.1\npush.d 2\nset.d.v:lt\nbf big\npushi 1\nconv.i.v\nb end\n"
                             "big: pushi 2\nconv.i.v\nend:\n";
    const struct {
        RValue argument;
        const char* expected;
    } cases[] = {
        {Real(1), "number:1"}, {Real(3), "number:2"}, {Int32(1), "number:1"}, {Int32(2), "number:2"}};
    for (const auto& c : cases) {
        uint32_t fused = 0;
        EXPECT_EQ(RunFused(text, &fused, {Real(0), c.argument}), c.expected);
        EXPECT_NE(fused & Bit(VM_FUSED_COMPARE_BRANCH), 0u);
    }
    ErrorCapture capture;
    uint32_t fused = 0;
    EXPECT_EQ(RunFused(text, &fused, {Real(0)}), "unset");
    EXPECT_NE(capture.LastMessage(), "");
}

// An argument as the second operand of a comparison, a stored sum or a
// pushed difference is the argument's value, not a constant.
TEST_F(FusedStepsTest, ArgumentsAsSecondOperands) {
    ExpectSteps(
        {{SetLocal(0, "push.d 2\nconv.d.v\n") +
              "push.v local.100000\npush.v arg.0\nset.v.v:lt\nbf big\npushi 1\nconv.i.v\nb end\n"
              "big: pushi 2\nconv.i.v\nend:\n",
          VM_FUSED_COMPARE_BRANCH, "number:1"},
         {SetLocal(0, "push.d 2\nconv.d.v\n") +
              "push.v local.100000\npush.v arg.0\nadd.v.v\npop.v.v local.100001\npush.v local.100001\n",
          VM_FUSED_ARITH_STORE, "number:7"},
         {"push.v arg.1\npush.v arg.0\nsub.v.v\nret.v\n", VM_FUSED_ARITH_PUSH, "number:-4"}},
        {Real(5), Real(1)});
}

// Single pushes and stores, and the arithmetic of the two values on top,
// move values as the handlers do; what they do not serve (an unset global,
// an int32 sum) gives the handlers' results and errors.
TEST_F(FusedStepsTest, SinglePushesAndStores) {
    ExpectSteps({
        {"push.d 3\nconv.d.v\npop.v.v global.100001\npush.v global.100001\n", VM_FUSED_PUSH_GLOBAL,
         "number:3"},
        {"push.d 2\nconv.d.v\npop.v.v self.100002\npush.v self.100002\n", VM_FUSED_PUSH_SELF, "number:2"},
        {"pushi 7\nconv.i.s\nconv.s.v\npop.v.v local.100000\npush.v local.100000\n", VM_FUSED_POP,
         "string:7"},
        {"pushi 7\nconv.i.s\nconv.s.v\npop.v.v self.100002\npush.v self.100002\n", VM_FUSED_POP_SELF,
         "string:7"},
        {"push.d 3\nconv.d.v\npush.d 4\nconv.d.v\nmul.v.v\npush.d 1\nconv.d.v\nsub.v.v\n",
         VM_FUSED_STACK_ARITH, "number:11"},
        {"pushi 3\nconv.i.v\npushi 4\nconv.i.v\nadd.v.v\n", VM_FUSED_STACK_ARITH, "number:7"},
    });
    ExpectSteps({{"push.v arg.1\n", VM_FUSED_PUSH_ARGUMENT, "number:1"}}, {Real(5), Real(1)});
    EXPECT_EQ(ErrorOf("push.v global.100005\n"),
              "Variable <unknown_object>.v5(100005, -2147483648) not set before reading it.");
}

// A self that keeps its variables by name (a script object of the object
// runtime): its variables are read and stored where the general handlers
// find them, and what the fast forms do not serve (a string to release, an
// unset variable) gives the handlers' results and errors.
TEST_F(FusedStepsTest, SelfKeepingItsVariablesByName) {
    ZQObjectBase* named = ZQObjectBase::Alloc(8, VALUE_UNSET, false);
    ASSERT_EQ(named->m_slots, nullptr);
    std::swap(m_self, named);
    uint32_t fused = 0;
    EXPECT_EQ(RunFused("push.d 3\nconv.d.v\npop.v.v self.100002\npushi 7\nconv.i.s\nconv.s.v\n"
                       "pop.v.v self.100003\npush.v self.100002\npush.d 1\nadd.d.v\npop.v.v self.100002\n"
                       "push.v self.100003\npop.v.v local.100000\npush.v self.100002\n",
                       &fused),
              "number:4");
    EXPECT_EQ(RunFused("push.v self.100003\n", &fused), "string:7");
    EXPECT_EQ(RunFused("push.d 1\nconv.d.v\npop.v.v self.100003\npush.v self.100003\n", &fused), "number:1");
    EXPECT_EQ(ErrorOf("push.v self.100005\n"),
              "Variable <unknown_object>.v5(100005, -2147483648) not set before reading it.");
    std::swap(m_self, named);
    ZQObjectBase::Free(named);
}

// A script object made with no slots at all (while no instance variables
// were declared) keeps what is stored into it, whichever path the store
// and the read take: the fast forms, the fused runs, or the general
// handlers (the scope taken from the stack, an element, an int64, other).
// A slot past the limit is refused with the store's error, not dropped.
TEST_F(FusedStepsTest, SelfWithoutSlotsKeepsItsStores) {
    ZQObjectBase* bare = ZQObjectBase::Alloc(0, VALUE_UNSET, false);
    ASSERT_EQ(bare->m_slotCount, 0);
    ZQObjectBase* const self = m_self;
    ZQObjectBase* const other = m_other;
    m_self = m_other = bare;
    const struct {
        std::string program;
        const char* expected;
    } cases[] = {
        {"push.d 3\nconv.d.v\npop.v.v self.100002\npush.v self.100002\n", "number:3"},
        {"pushi 7\nconv.i.s\nconv.s.v\npop.v.v self.100003\npush.v self.100003\n", "string:7"},
        {"push.d 3\nconv.d.v\npop.v.v self.100002\npush.v self.100002\npush.d 1\nadd.d.v\n"
         "pop.v.v self.100002\npush.v self.100002\n",
         "number:4"},
        {"push.d 5\nconv.d.v\npushi -1\npop.v.v *.100004\npushi -1\npush.v *.100004\n", "number:5"},
        {"push.d 6\nconv.d.v\npushi 2\npop.v.v self.100005[]\npushi 2\npush.v self.100005[]\n", "number:6"},
        {"push.l 8\npop.v.l self.100006\npush.v self.100006\n", "int64:8"},
        {"push.d 9\nconv.d.v\npop.v.v other.100007\npush.v other.100007\n", "number:9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        ErrorCapture capture;
        uint32_t fused = 0;
        EXPECT_EQ(RunFused(c.program, &fused), c.expected);
        EXPECT_EQ(capture.LastMessage(), "");
    }
    // Kept in the object itself, where its properties and the next run find them.
    EXPECT_EQ(Describe(*m_self->InternalGetZQVarRef(2)), "number:4");
    EXPECT_EQ(Describe(*m_self->InternalGetZQVarRef(7)), "number:9");
    EXPECT_EQ(ErrorOf("push.d 1\nconv.d.v\npop.v.v self.100009\n"),
              "Pop :: Execution Error - Variable set failed <unknown variable> - read only variable?");
    EXPECT_EQ(ErrorOf("push.v self.100001\n"),
              "Variable <unknown_object>.v1(100001, -2147483648) not set before reading it.");
    m_self = self;
    m_other = other;
    ZQObjectBase::Free(bare);
}

// Arithmetic runs store what the handlers store; the forms they do not
// serve give the handlers' results and errors.
TEST_F(FusedStepsTest, ArithmeticStoresAsTheHandlers) {
    const std::string two = SetLocal(0, "push.d 2\nconv.d.v\n") + SetLocal(1, "push.d 0.5\nconv.d.v\n");
    const struct {
        std::string program;
        const char* expected;
    } cases[] = {
        {two + "push.v local.100000\npush.d 3\nadd.d.v\npop.v.v local.100002\npush.v local.100002\n",
         "number:5"},
        {two + "push.v local.100000\npush.d 3\nsub.d.v\npop.v.v local.100000\npush.v local.100000\n",
         "number:-1"},
        {two + "push.v local.100000\npush.v local.100001\nadd.v.v\npop.v.v self.100003\npush.v self.100003\n",
         "number:2.50"},
        {two +
             "push.v local.100000\npush.v local.100001\nsub.v.v\npop.v.v local.100001\npush.v local.100001\n",
         "number:1.50"},
        // An int32 operand: the handlers' typed addition.
        {SetLocal(0, "push.i 2\nconv.i.v\n") +
             "push.v local.100000\npush.d 3\nadd.d.v\npop.v.v local.100000\npush.v local.100000\n",
         "number:5"},
        // A string to release in the slot stored into.
        {two + SetLocal(2, "pushi 7\nconv.i.s\nconv.s.v\n") +
             "push.v local.100000\npush.d 3\nadd.d.v\npop.v.v local.100002\npush.v local.100002\n",
         "number:5"},
        // A string operand: the handlers' concatenation.
        {SetLocal(0, "pushi 7\nconv.i.s\nconv.s.v\n") +
             "push.v local.100000\npush.v local.100000\nadd.v.v\npop.v.v local.100001\npush.v local.100001\n",
         "string:77"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        uint32_t fused = 0;
        EXPECT_EQ(RunFused(c.program, &fused), c.expected);
        EXPECT_NE(fused & Bit(VM_FUSED_ARITH_STORE), 0u);
    }
    // Slots past the locals: the store's and the read's errors.
    EXPECT_EQ(ErrorOf(two + "push.v local.100000\npush.d 3\nadd.d.v\npop.v.v local.100009\n"),
              "Pop :: Execution Error - Variable set failed <unknown variable> - read only variable?");
    EXPECT_EQ(ErrorOf(two + "push.v local.100009\npush.d 3\nadd.d.v\npop.v.v local.100000\n"),
              "Push :: Execution Error - Variable Get -7.<unknown variable>(100009, -2147483648)");
}

// "s = s + t" of strings: the step appends to a record s alone holds and
// s keeps that record; its text is the handlers' concatenation (the same
// operands stored into another variable, which the step leaves to them),
// case by case. A record held elsewhere too is copied, the other holder's
// text unchanged.
TEST_F(FusedStepsTest, StringAppendsGrowAnUnsharedRecordInPlace) {
    const std::string appendTo0 = "push.v self.100000\npush.v self.100001\nadd.v.v\npop.v.v self.100000\n";
    const std::string storeIn2 = "push.v self.100000\npush.v self.100001\nadd.v.v\npop.v.v self.100002\n";
    const std::string selfTwice = "push.v self.100000\npush.v self.100000\nadd.v.v\npop.v.v self.100000\n";
    const std::string selfTwiceIn2 = "push.v self.100000\npush.v self.100000\nadd.v.v\npop.v.v self.100002\n";
    const struct {
        std::string left, right;
        bool twice; // s = s + s
    } cases[] = {
        {"", "abc", false},
        {"abc", "", false},
        {"a", "b", false},
        {std::string(255, 'l'), "r", false},
        {std::string(300, 'l'), std::string(40, 'r'), false},
        {"ab", "", true},
        {std::string(200, 'q'), "", true},
    };
    auto set = [&](int slot, const std::string& text) {
        RValue* cell = m_self->GetSlotValue(slot);
        FREE_RValue(cell);
        ZQSetStringBytes(cell, text.data(), text.size());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left + " + " + c.right);
        set(0, c.left);
        set(1, c.twice ? c.left : c.right);
        uint32_t fused = 0;
        const std::string general =
            RunFused((c.twice ? selfTwiceIn2 : storeIn2) + "push.v self.100002\n", &fused);
        EXPECT_EQ(general, "string:" + c.left + (c.twice ? c.left : c.right));
        RefString* const record = m_self->GetSlotValue(0)->pRefString;
        EXPECT_EQ(RunFused((c.twice ? selfTwice : appendTo0) + "push.v self.100000\n", &fused), general);
        EXPECT_NE(fused & Bit(VM_FUSED_ARITH_STORE), 0u);
        // The record kept is the step's own doing (the handlers make a new
        // one), not checked where fusion is off.
        if (g_VMFuseRuns) {
            EXPECT_EQ(m_self->GetSlotValue(0)->pRefString, record);
            EXPECT_EQ(record->m_refCount, 1);
        }

        // Held by a second value: copied, the holder's text as it was.
        set(0, c.left);
        RValue holder = RValue_Undefined();
        COPY_RValue(&holder, m_self->GetSlotValue(0));
        EXPECT_EQ(RunFused((c.twice ? selfTwice : appendTo0) + "push.v self.100000\n", &fused), general);
        EXPECT_NE(m_self->GetSlotValue(0)->pRefString, holder.pRefString);
        EXPECT_EQ(Describe(holder), "string:" + c.left);
        FREE_RValue(&holder);
    }
    // A loop of appends builds what the handlers build.
    set(0, "");
    set(1, "7");
    uint32_t fused = 0;
    EXPECT_EQ(RunFused("push.d 0\nconv.d.v\npop.v.v local.100001\n"
                       "top: push.v local.100001\npush.d 1000\nset.d.v:lt\nbf done\n" +
                           appendTo0 +
                           "push.v local.100001\npush.d 1\nadd.d.v\npop.v.v local.100001\nb top\n"
                           "done: push.v self.100000\n",
                       &fused),
              "string:" + std::string(1000, '7'));
}

// An append in place keeps the bound every concatenation keeps (the
// allocation bound of built-ins): past it the script ends with the
// handlers' error and s is left as it was, fused or not; at the bound the
// text is served, in no block larger than the bound's longest text (where
// doubling its block would take twice that).
TEST_F(FusedStepsTest, StringAppendsStopAtTheAllocationBound) {
    constexpr int64_t kBound = kScriptAllocationBytes;
    const std::string appendTo0 = "push.v self.100000\npush.v self.100001\nadd.v.v\npop.v.v self.100000\n";
    const std::string selfTwice = "push.v self.100000\npush.v self.100000\nadd.v.v\npop.v.v self.100000\n";
    const struct {
        int64_t left, right;
        bool twice; // s = s + s
        const char* error;
    } cases[] = {
        {kBound / 2 + 1, 0, true, "DoAdd :: String too long (268435458 bytes, at most 268435456)"},
        {kBound / 2, kBound / 2 + 1, false, "DoAdd :: String too long (268435457 bytes, at most 268435456)"},
        {kBound - 1, 1, false, ""},
    };
    // A text of `length` copies of c, made without a second copy.
    auto fill = [&](int slot, int64_t length, char c) {
        RValue* cell = m_self->GetSlotValue(slot);
        FREE_RValue(cell);
        auto* block = static_cast<char*>(ZQ_AllocNoClear(static_cast<size_t>(length) + 1));
        std::memset(block, c, static_cast<size_t>(length));
        block[length] = '\0';
        cell->pRefString = RefString::Adopt(block, static_cast<size_t>(length));
        cell->kind = VALUE_STRING;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " + " + std::to_string(c.twice ? c.left : c.right));
        fill(0, c.left, 'l');
        fill(1, c.right, 'r');
        ErrorCapture errors;
        AllocationWatch watch;
        // Run as RunFused runs, but the result (a text of up to 256 MiB) is
        // not described.
        std::unique_ptr<CCode> code = Block(Words(c.twice ? selfTwice : appendTo0));
        RValue result = OfKind(VALUE_UNSET);
        VM::Exec(code.get(), m_self, m_other, &result, nullptr, 0, nullptr, 0, nullptr);
        FREE_RValue(&result);
        const uint32_t fused = FusedSteps(code.get());
        EXPECT_EQ(errors.LastMessage(), c.error);
        EXPECT_NE(fused & Bit(VM_FUSED_ARITH_STORE), 0u);
        const int64_t sum = c.left + (c.twice ? c.left : c.right);
        EXPECT_EQ(m_self->GetSlotValue(0)->pRefString->Size(), *c.error != '\0' ? c.left : sum);
        // A block's header may come on top of the text and its zero.
        if (AllocationWatch::Available()) {
            EXPECT_LE(watch.Largest(), static_cast<size_t>(kBound) + 64);
        }
    }
    fill(0, 0, 'l');
    fill(1, 0, 'r');
}

// With the collector on, reals stored into self's slots by the steps are
// what the general store leaves.
TEST_F(FusedStepsTest, CollectorStoresIntoSelf) {
    const bool saved = g_fJSGarbageCollection;
    g_fJSGarbageCollection = true;
    const std::string program =
        "push.d 1\nconv.d.v\npop.v.v self.100000\n"
        "push.v self.100000\npush.d 2\nadd.d.v\npop.v.v self.100000\npush.v self.100000\n";
    // The frame gets locals of the test's own: with the collector on, locals
    // the frame made itself would be left to some later collection.
    ZQObjectBase* locals = ZQObjectBase::Alloc(4, VALUE_UNSET, true);
    std::unique_ptr<CCode> code = Block(Words(program), 0);
    RValue v = OfKind(VALUE_UNSET);
    VM::Exec(code.get(), m_self, m_other, &v, locals, 0, nullptr, 0, nullptr);
    g_fJSGarbageCollection = saved;
    EXPECT_EQ(Describe(v), "number:3");
    FREE_RValue(&v);
    ZQObjectBase::Free(locals);
}

// A loop of fused steps still counts its branches against the budget.
TEST_F(FusedStepsTest, BranchBudgetStopsAFusedLoop) {
    const std::string loop = "push.d 0\nconv.d.v\npop.v.v self.100000\n"
                             "top: push.v self.100000\npush.d 1\nadd.d.v\npop.v.v self.100000\n"
                             "push.v self.100000\npush.d 1000\nset.d.v:lt\nbt top\n";
    g_VMBranchBudget = 10;
    RValue v = Run(loop);
    g_VMBranchBudget = -1;
    FREE_RValue(&v);
    EXPECT_EQ(Describe(*m_self->GetSlotValue(0)), "number:11");
    v = Run(loop);
    FREE_RValue(&v);
    EXPECT_EQ(Describe(*m_self->GetSlotValue(0)), "number:1000");
}

// Array elements written and summed by fused runs; an index below 0 and a
// missing element take the handlers' paths.
TEST_F(FusedStepsTest, ElementRunsFillAndSum) {
    const std::string fillAndSum =
        "push.d 0\nconv.d.v\npop.v.v local.100001\n"
        "fill: push.v local.100001\npush.d 100\nset.d.v:lt\nbf sum\n"
        "push.v local.100001\npush.v local.100001\nconv.v.i\npop.v.v self.100000[]\n"
        "push.v local.100001\npush.d 1\nadd.d.v\npop.v.v local.100001\nb fill\n"
        "sum: push.d 0\nconv.d.v\npop.v.v local.100000\n"
        "push.d 0\nconv.d.v\npop.v.v local.100001\n"
        "next: push.v local.100001\npush.d 100\nset.d.v:lt\nbf done\n"
        "push.v local.100000\npush.v local.100001\nconv.v.i\npush.v self.100000[]\n"
        "add.v.v\npop.v.v local.100000\n"
        "push.v local.100001\npush.d 1\nadd.d.v\npop.v.v local.100001\nb next\n"
        "done: push.v local.100000\n";
    uint32_t fused = 0;
    EXPECT_EQ(RunFused(fillAndSum, &fused), "number:4950");
    EXPECT_EQ(fused & (Bit(VM_FUSED_ELEMENT_STORE) | Bit(VM_FUSED_ELEMENT_ARITH_STORE)),
              Bit(VM_FUSED_ELEMENT_STORE) | Bit(VM_FUSED_ELEMENT_ARITH_STORE));
    const std::string negative =
        "push.d -1\nconv.d.v\npop.v.v local.100001\n"
        "push.v local.100001\npush.v local.100001\nconv.v.i\npop.v.v self.100000[]\n";
    {
        ErrorCapture capture;
        EXPECT_EQ(RunFused(negative, &fused), "unset");
        EXPECT_NE(fused & Bit(VM_FUSED_ELEMENT_STORE), 0u);
        EXPECT_EQ(capture.LastMessage(),
                  "Pop :: Execution Error - Variable Index [0,-1] out of range [1,100] - -1.v0(100000,-1)");
    }
    const std::string missing = "push.d 0\nconv.d.v\npop.v.v local.100000\npush.d 500\nconv.d.v\n"
                                "pop.v.v local.100001\npush.v local.100000\npush.v local.100001\nconv.v.i\n"
                                "push.v self.100000[]\nadd.v.v\npop.v.v local.100000\npush.v local.100000\n";
    EXPECT_EQ(ErrorOf(missing),
              "Push :: Execution Error - Variable Index [0,500] out of range [1,100] - -1.v0(100000,500)");
}

// The return of the frame's own code (no script call open) ends the frame
// in the loop itself: each such return leaves the result, and releases what
// lies below it, as the debug loop's return handler does, whatever the
// value and whatever else is on the stack.
TEST_F(FusedStepsTest, TheFramesOwnReturnAsTheHandler) {
    const VMDebugHooks saved = g_VMDebugHooks;
    struct Case {
        const char* program;
        const char* expected;
    };
    const Case cases[] = {
        {"push.d 3\nconv.d.v\nret.v\n", "number:3"},
        {"pushi 5\nconv.i.s\nconv.s.v\nret.v\n", "string:5"},
        {"push.d 9\nconv.d.v\npushi 5\nconv.i.s\nconv.s.v\npush.d 4\nconv.d.v\nret.v\n", "number:4"},
        {"pushi 7\npush.d 1\nconv.d.v\nret.v\n", "number:1"},
        {"push.v arg.1\npush.v arg.0\nsub.v.v\nret.v\n", "number:-4"},
        {"push.d 2\nconv.d.v\npush.d 5\nconv.d.v\nadd.v.v\nret.v\n", "number:7"},
        {"push.d 1\nconv.d.v\nret.v\npush.d 2\nconv.d.v\n", "number:1"},
        {"ret.v\n", "unset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        std::string results[2];
        for (int debug = 0; debug < 2; ++debug) {
            g_VMDebugHooks.serverExists = debug != 0 ? +[] { return true; } : saved.serverExists;
            uint32_t fused = 0;
            results[debug] = RunFused(c.program, &fused, {RValue_Real(5), RValue_Real(1)});
        }
        EXPECT_EQ(results[0], c.expected);
        EXPECT_EQ(results[1], results[0]);
    }
    g_VMDebugHooks = saved;
}

// A single push of each kind of value from each kind of variable leaves
// what the debug loop's push handler leaves: values whose bits are their
// copy (numbers, bools, undefined, an object while the collector is off)
// are moved straight from the variable, strings are counted as copies.
TEST_F(FusedStepsTest, SinglePushesOfEachKindAsTheDebugLoop) {
    const VMDebugHooks saved = g_VMDebugHooks;
    RValue* holder = g_pGlobal->GetSlotValue(2);
    holder->pObj = m_other;
    holder->kind = VALUE_OBJECT;
    const std::string values[] = {"push.d 3\nconv.d.v\n", "pushi 4\nconv.i.v\n", "pushi 1\nconv.b.v\n",
                                  "pushi 5\nconv.i.s\nconv.s.v\n", "push.v global.100002\n"};
    struct Scope {
        const char* variable;
        VMFused step;
    };
    const Scope scopes[] = {{"local.100001", VM_FUSED_PUSH},
                            {"self.100001", VM_FUSED_PUSH_SELF},
                            {"global.100001", VM_FUSED_PUSH_GLOBAL}};
    for (const Scope& scope : scopes) {
        for (const std::string& value : values) {
            const std::string program =
                value + "pop.v.v " + scope.variable + "\npush.d 9\nconv.d.v\npush.v " + scope.variable + "\n";
            SCOPED_TRACE(program);
            std::string results[2];
            uint32_t fused = 0;
            for (int debug = 0; debug < 2; ++debug) {
                g_VMDebugHooks.serverExists = debug != 0 ? +[] { return true; } : saved.serverExists;
                results[debug] = RunFused(program, &fused);
            }
            EXPECT_NE(fused & Bit(scope.step), 0u);
            EXPECT_NE(results[0].find(':'), std::string::npos) << results[0];
            EXPECT_EQ(results[1], results[0]);
        }
    }
    // Arguments, of a kind each.
    const std::vector<RValue> args = {RValue_Real(5), OfKind(VALUE_UNDEFINED), *holder};
    for (const char* program : {"push.v arg.0\n", "push.v arg.1\n", "push.v arg.2\n"}) {
        SCOPED_TRACE(program);
        std::string results[2];
        uint32_t fused = 0;
        for (int debug = 0; debug < 2; ++debug) {
            g_VMDebugHooks.serverExists = debug != 0 ? +[] { return true; } : saved.serverExists;
            results[debug] = RunFused(program, &fused, args);
        }
        EXPECT_NE(fused & Bit(VM_FUSED_PUSH_ARGUMENT), 0u);
        EXPECT_EQ(results[1], results[0]);
    }
    g_VMDebugHooks = saved;
    FREE_RValue(g_pGlobal->GetSlotValue(1));
    *holder = RValue_Undefined();
}

// The array self.v0 holds before an element run, and a second holder of
// the same record (copy on write).
enum class ArrayStart { kNone, kReals, kMixed, kSharedOtherOwns, kSharedSelfOwns, kTwoRows };

class ElementStepsTest : public FusedStepsTest {
protected:
    void TearDown() override {
        FREE_RValue(&m_holder);
        FusedStepsTest::TearDown();
    }
    // Lays out `start` in self.v0 (and m_holder): reals 0..4 are written one
    // at a time, so the row has spare capacity past them.
    void Lay(ArrayStart start) {
        RValue* slot = m_self->GetSlotValue(0);
        FREE_RValue(slot);
        FREE_RValue(&m_holder);
        *slot = OfKind(VALUE_UNSET);
        if (start == ArrayStart::kNone) return;
        RValue* first = start == ArrayStart::kSharedOtherOwns ? &m_holder : slot;
        *first = OfKind(VALUE_UNDEFINED);
        for (int i = 0; i < 5; ++i) {
            RValue v = Real(i);
            SET_RValue(first, &v, i);
        }
        if (start == ArrayStart::kMixed) {
            RValue text = Str("zzz_text");
            SET_RValue(first, &text, 1);
            FREE_RValue(&text);
            RValue undefined = OfKind(VALUE_UNDEFINED);
            SET_RValue(first, &undefined, 2);
        }
        if (start == ArrayStart::kTwoRows) {
            RValue v = Real(7);
            SET_RValue(first, &v, ARRAY_ROW_STRIDE + 1);
        }
        if (start == ArrayStart::kSharedOtherOwns) COPY_RValue(slot, &m_holder);
        if (start == ArrayStart::kSharedSelfOwns) COPY_RValue(&m_holder, slot);
    }
    // Every row of an array value and its elements, by Describe.
    static std::string Elements(const RValue& v) {
        if (v.Kind() != VALUE_ARRAY || v.pRefArray == nullptr)
            return v.Kind() == VALUE_UNSET ? "unset" : Describe(v);
        std::string out;
        const RefDynamicArrayOfRValue* record = v.pRefArray;
        for (int32_t r = 0; r < record->m_length; ++r) {
            out += "[";
            const DynamicArrayOfRValue& row = record->m_Array[r];
            for (int32_t c = 0; c < row.length; ++c) out += (c > 0 ? " " : "") + Describe(row.arr[c]);
            out += "]";
        }
        return out;
    }
    // What a run leaves: its result, the error it raised, self.v0 and the
    // second holder.
    std::string Outcome(const std::string& program, VMFused step, bool fusedRun) {
        ErrorCapture capture;
        uint32_t fused = 0;
        const std::string result = RunFused(program, &fused);
        EXPECT_EQ((fused & Bit(step)) != 0, fusedRun) << program;
        return result + " | " + capture.LastMessage() + " | " + Elements(*m_self->GetSlotValue(0)) + " | " +
               Elements(m_holder);
    }
    RValue m_holder = OfKind(VALUE_UNSET);
};

// A real written to an element by the fused run leaves what the handlers
// leave, index by index and array by array: in place, appended within the
// row's capacity, grown, past the end, negative, with a fraction, into a
// second row, over a string or undefined, into a record another value
// shares (and owns, or not).
TEST_F(ElementStepsTest, StoresAsTheHandlers) {
    const char* const indices[] = {"0", "3", "2.7", "-0.5", "4", "5", "6", "40", "-1", "32001", "64000.9"};
    const ArrayStart starts[] = {ArrayStart::kNone,           ArrayStart::kReals,
                                 ArrayStart::kMixed,          ArrayStart::kSharedOtherOwns,
                                 ArrayStart::kSharedSelfOwns, ArrayStart::kTwoRows};
    for (ArrayStart start : starts) {
        for (const char* index : indices) {
            SCOPED_TRACE(std::string("index ") + index + " start " + std::to_string(static_cast<int>(start)));
            const std::string prologue = SetLocal(1, "push.d 9.5\nconv.d.v\n") +
                                         SetLocal(2, std::string("push.d ") + index + "\nconv.d.v\n");
            Lay(start);
            const std::string fused = Outcome(
                prologue + "push.v local.100001\npush.v local.100002\nconv.v.i\npop.v.v self.100000[]\n",
                VM_FUSED_ELEMENT_STORE, true);
            Lay(start);
            // The index pushed apart from the value: no run to fuse.
            const std::string general =
                Outcome(prologue + "push.v local.100001\npush.v local.100002\npopz.v\n"
                                   "push.v local.100002\nconv.v.i\npop.v.v self.100000[]\n",
                        VM_FUSED_ELEMENT_STORE, false);
            EXPECT_EQ(fused, general);
        }
    }
}

// Elements read and added by the fused run, the same way.
TEST_F(ElementStepsTest, ReadsAsTheHandlers) {
    const char* const indices[] = {"0", "1", "2", "3.9", "-0.5", "4", "5", "-1", "32001", "32002"};
    for (ArrayStart start :
         {ArrayStart::kReals, ArrayStart::kMixed, ArrayStart::kSharedOtherOwns, ArrayStart::kTwoRows}) {
        for (const char* index : indices) {
            SCOPED_TRACE(std::string("index ") + index + " start " + std::to_string(static_cast<int>(start)));
            const std::string prologue = SetLocal(0, "push.d 0.25\nconv.d.v\n") +
                                         SetLocal(2, std::string("push.d ") + index + "\nconv.d.v\n");
            const std::string tail =
                "conv.v.i\npush.v self.100000[]\nadd.v.v\npop.v.v local.100000\npush.v local.100000\n";
            Lay(start);
            const std::string fused = Outcome(prologue + "push.v local.100000\npush.v local.100002\n" + tail,
                                              VM_FUSED_ELEMENT_ARITH_STORE, true);
            Lay(start);
            const std::string general = Outcome(
                prologue + "push.v local.100000\npush.v local.100002\npopz.v\npush.v local.100002\n" + tail,
                VM_FUSED_ELEMENT_ARITH_STORE, false);
            EXPECT_EQ(fused, general);
        }
    }
}

// With fusion off (ZQ_VM_UNFUSED) pre-decoding notes no step, so every entry
// runs its handler, with the fused run's results; a table keeps what it was
// given when the setting changes, and the machine's reset puts the start-up
// setting back.
TEST_F(FusedStepsTest, UnfusedTablesRunEveryEntryThroughItsHandler) {
    const std::string program = SetLocal(0, "push.d 0\nconv.d.v\n") + SetLocal(1, "push.d 0\nconv.d.v\n") +
                                "top: push.v local.100000\npush.d 10\nset.d.v:ge\nbt done\n"
                                "push.v local.100001\npush.v local.100000\nadd.v.v\npop.v.v local.100001\n"
                                "push.v local.100000\npush.d 1\nadd.d.v\npop.v.v local.100000\nb top\n"
                                "done: push.v local.100001\npush.v arg.0\nsub.v.v\n";
    const bool atStart = g_VMFuseRuns;
    std::string results[2];
    for (int fuse = 0; fuse < 2; ++fuse) {
        SCOPED_TRACE(fuse);
        g_VMFuseRuns = fuse != 0;
        std::unique_ptr<CCode> code = Block(Words(program));
        RValue args[1] = {Real(5)};
        RValue result = OfKind(VALUE_UNSET);
        VM::Exec(code.get(), m_self, m_other, &result, nullptr, 1, args, 0, nullptr);
        results[fuse] = Describe(result);
        FREE_RValue(&result);
        int noted = 0;
        const auto* table = static_cast<const VMDecoded*>(code->m_pVM->m_pConvertedBuffer);
        for (int i = 0; table != nullptr && table[i].handler != nullptr; ++i)
            noted += table[i].fused != VM_FUSED_NONE || table[i].step != 0 ? 1 : 0;
        EXPECT_EQ(noted > 0, fuse != 0);
        // The table stays as it was made, whatever the setting now.
        g_VMFuseRuns = fuse == 0;
        VM::Exec(code.get(), m_self, m_other, &result, nullptr, 1, args, 0, nullptr);
        EXPECT_EQ(Describe(result), results[fuse]);
        FREE_RValue(&result);
    }
    EXPECT_EQ(results[0], "number:40");
    EXPECT_EQ(results[1], results[0]);
    VM_Reset();
    EXPECT_EQ(g_VMFuseRuns, atStart);
}

} // namespace
