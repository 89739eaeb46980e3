// Every arm of the release loop (VM_LOOP_ARMS, src/vm/machine.h), one row
// each: a program that pre-decoding marks with the arm, run with fusion on
// (the arm runs) and off (every entry runs its handler), leaves the same
// result and error. A row whose program no longer gets its arm fails, and so
// does an arm without a row, so that a label standing in another arm's
// place in the loop's dispatch shows as a wrong result here.
#include <memory>
#include <string>
#include <vector>

#include "calls_fixture.h"
#include "error_capture.h"
#include "vm/objects/function_objects.h"

namespace {

// The arms' names, by value, from the one list.
#define ARM_NAME(arm, label, view, after) #arm,
const char* const kArmNames[] = {VM_LOOP_ARMS(ARM_NAME)};
#undef ARM_NAME
static_assert(sizeof kArmNames / sizeof kArmNames[0] == VM_STEP_COUNT, "a name per arm");

// A row: the arm, the scripts (ids 100000 + n; script 0 is also the function
// object in global 0, called with global 1, other, as this), the program,
// its arguments (6 and 7 when none are given, so that an arm reading an
// argument in another arm's place finds one) and the result it leaves.
struct ArmRow {
    int arm;
    std::vector<std::string> scripts;
    std::string program;
    std::vector<double> args;
    const char* expected;
};

// Locals 0 and 1 set to 2 and 0.5.
const std::string kTwoLocals =
    "push.d 2\nconv.d.v\npop.v.v local.100000\npush.d 0.5\nconv.d.v\npop.v.v local.100001\n";
// Counts local 0 up from 0 to 10, adding it to local 1 each time.
const std::string kLoop =
    "push.d 0\nconv.d.v\npop.v.v local.100000\npush.d 0\nconv.d.v\npop.v.v local.100001\n"
    "top: push.v local.100000\npush.d 10\nset.d.v:ge\nbt done\n"
    "push.v local.100001\npush.v local.100000\nadd.v.v\npop.v.v local.100001\n"
    "push.v local.100000\npush.d 1\nadd.d.v\npop.v.v local.100000\nb top\n"
    "done: push.v local.100001\n";
// Local 1 set to 1 then 4, and 9 - local 1: a push that ran as a store, or
// a store as a push, leaves another result.
const std::string kPushesAndPops = "push.d 1\nconv.d.v\npop.v.v local.100001\npush.d 4\nconv.d.v\n"
                                   "pop.v.v local.100001\npush.d 9\nconv.d.v\npush.v local.100001\nsub.v.v\n";
// The function object's call with one argument, 10.
const std::string kCallFunction =
    "push.d 10\nconv.d.v\npush.v global.100001\npush.v global.100000\ncall.v 1\n";
const std::string kArgPlusOne = "push.v arg.0\npush.d 1\nadd.d.v\nret.v\n";

const ArmRow kRows[] = {
    {VM_FUSED_BRANCH, {}, "push.d 1\nconv.d.v\nb skip\npush.d 2\nconv.d.v\nskip:\n", {}, "number:1"},
    {VM_FUSED_COMPARE_BRANCH,
     {},
     kTwoLocals + "push.v local.100000\npush.v local.100001\nset.v.v:lt\nbf big\npushi 1\nconv.i.v\nb end\n"
                  "big: pushi 2\nconv.i.v\nend:\n",
     {},
     "number:2"},
    {VM_FUSED_ARITH_STORE,
     {},
     kTwoLocals +
         "push.v local.100000\npush.v local.100001\nsub.v.v\npop.v.v local.100002\npush.v local.100002\n",
     {},
     "number:1.50"},
    {VM_FUSED_ELEMENT_STORE,
     {},
     kTwoLocals + "push.v local.100001\npush.v local.100000\nconv.v.i\npop.v.v self.100000[]\n"
                  "pushi 2\npush.v self.100000[]\n",
     {},
     "number:0.50"},
    {VM_FUSED_ELEMENT_ARITH_STORE,
     {},
     kTwoLocals + "push.d 7\nconv.d.v\npushi 2\npop.v.v self.100000[]\n"
                  "push.v local.100001\npush.v local.100000\nconv.v.i\npush.v self.100000[]\nadd.v.v\n"
                  "pop.v.v local.100001\npush.v local.100001\n",
     {},
     "number:7.50"},
    {VM_FUSED_ARITH_PUSH,
     {},
     kTwoLocals + "push.v local.100000\npush.v local.100001\nadd.v.v\n",
     {},
     "number:2.50"},
    {VM_FUSED_STACK_ARITH, {}, "push.d 3\nconv.d.v\npush.d 4\nconv.d.v\nsub.v.v\n", {}, "number:-1"},
    {VM_FUSED_CALL_SCRIPT,
     {"push.v arg.0\npush.v arg.1\nsub.v.v\nret.v\n"},
     "push.d 4\nconv.d.v\npush.d 10\nconv.d.v\ncall.i 100000 2\n",
     {},
     "number:6"},
    {VM_FUSED_RETURN_VALUE, {"push.d 7\nconv.d.v\nret.v\n"}, "call.i 100000 0\n", {}, "number:7"},
    {VM_FUSED_PUSH, {}, kPushesAndPops, {}, "number:5"},
    // The function taken from a local: no push of this and the function
    // right before the call.
    {VM_FUSED_CALL_VALUE,
     {kArgPlusOne},
     "push.d 10\nconv.d.v\npush.v global.100001\npush.v global.100000\npop.v.v local.100000\n"
     "push.v local.100000\ncall.v 1\n",
     {},
     "number:11"},
    {VM_FUSED_POP, {}, kPushesAndPops, {}, "number:5"},
    {VM_FUSED_PUSH_SELF, {}, "push.d 2\nconv.d.v\npop.v.v self.100002\npush.v self.100002\n", {}, "number:2"},
    {VM_FUSED_PUSH_ARGUMENT, {}, "push.v arg.1\n", {5, 1}, "number:1"},
    {VM_FUSED_PUSH_GLOBAL,
     {},
     "push.d 3\nconv.d.v\npop.v.v global.100003\npush.v global.100003\n",
     {},
     "number:3"},
    {VM_FUSED_POP_SELF,
     {},
     "pushi 7\nconv.i.s\nconv.s.v\npop.v.v self.100002\npush.v self.100002\n",
     {},
     "string:7"},
    {VM_FUSED_PUSH_RETURN,
     {"push.d 7\nconv.d.v\npop.v.v local.100000\npush.v local.100000\nret.v\n"},
     "push.d 4\nconv.d.v\ncall.i 100000 1\n",
     {},
     "number:7"},
    {VM_FUSED_CALL_PUSHED, {kArgPlusOne}, kCallFunction, {}, "number:11"},
    {VM_FUSED_CALL_BUILTIN, {}, "push.d 2\nconv.d.v\npush.d 1\nconv.d.v\ncall.i 0 2\n", {}, "number:32"},
    {VM_STEP_COMPARE_CONSTANT, {}, kLoop, {}, "number:45"},
    {VM_STEP_ARITH_STORE_CONSTANT, {}, kLoop, {}, "number:45"},
    {VM_STEP_ARITH_PUSH_CONSTANT,
     {},
     kTwoLocals + "push.v local.100000\npush.d 3\nsub.d.v\n",
     {},
     "number:-1"},
    {VM_STEP_COMPARE_ARGUMENT,
     {},
     "push.v arg.0\npush.d 2\nset.d.v:lt\nbf big\npushi 1\nconv.i.v\nb end\nbig: pushi 2\nconv.i.v\nend:\n",
     {1},
     "number:1"},
    {VM_STEP_ARITH_PUSH_ARGUMENT, {kArgPlusOne}, "push.d 4\nconv.d.v\ncall.i 100000 1\n", {}, "number:5"},
    {VM_STEP_PUSH_RETURN_ARGUMENT,
     {"push.v arg.0\nret.v\n"},
     "push.d 4\nconv.d.v\ncall.i 100000 1\n",
     {},
     "number:4"},
    {VM_STEP_PUSH_THEN_CALL,
     {kArgPlusOne},
     "push.d 3\nconv.d.v\npop.v.v local.100001\npush.v local.100001\npush.v global.100001\n"
     "push.v global.100000\ncall.v 1\n",
     {},
     "number:4"},
};

class LoopArmsTest : public CallsTest {
protected:
    // The row's program run once with its scripts and function object made
    // anew, so that pre-decoding (on its first run) follows `fuse`: its
    // result and error. `marked` receives whether the tables the run decoded
    // (the program's and its scripts') carry the row's arm: the fused run's
    // must, for the arm to run, and the unfused run's must not, for the
    // handlers to run in its place.
    std::string Outcome(const ArmRow& row, bool fuse, bool* marked) {
        const bool atStart = g_VMFuseRuns;
        g_VMFuseRuns = fuse;
        delete[] Script_Main_items;
        Script_Main_items = nullptr;
        m_scripts.clear();
        Scripts(row.scripts);
        auto function = std::make_unique<CScriptRef>(0, VALUE_UNSET);
        function->m_callScript = m_scripts.empty() ? nullptr : m_scripts[0].get();
        function->m_fillLength = 1;
        RValue* global0 = g_pGlobal->GetSlotValue(0);
        global0->pObj = function.get();
        global0->kind = VALUE_OBJECT;
        RValue* global1 = g_pGlobal->GetSlotValue(1);
        global1->pObj = m_other;
        global1->kind = VALUE_OBJECT;
        // Every variable the row does not set holds a real of its own, so
        // that an arm reading another scope's variable than its own gives
        // a wrong result rather than leaving its entry to the handler.
        for (int i = 1; i < 8; ++i) {
            *m_self->GetSlotValue(i) = RValue_Real(100 + i);
            *m_other->GetSlotValue(i) = RValue_Real(300 + i);
            if (i >= 2) *g_pGlobal->GetSlotValue(i) = RValue_Real(200 + i);
        }
        std::unique_ptr<CCode> code = Block(Words(row.program));
        std::vector<RValue> args;
        for (double a : row.args.empty() ? std::vector<double>{6, 7} : row.args)
            args.push_back(RValue_Real(a));
        ErrorCapture capture;
        RValue result = OfKind(VALUE_UNSET);
        VM::Exec(code.get(), m_self, m_other, &result, nullptr, static_cast<int>(args.size()),
                 args.empty() ? nullptr : args.data(), 0, nullptr);
        const std::string outcome =
            (result.Kind() == VALUE_UNSET ? "unset" : Describe(result)) + " | " + capture.LastMessage();
        FREE_RValue(&result);
        g_VMFuseRuns = atStart;

        *marked = false;
        std::vector<const CCode*> codes = {code.get()};
        for (const auto& script : m_scripts) codes.push_back(script->m_pCode);
        for (const CCode* c : codes) {
            const auto* table = static_cast<const VMDecoded*>(c->m_pVM->m_pConvertedBuffer);
            for (int i = 0; table != nullptr && table[i].handler != nullptr; ++i)
                *marked = *marked || table[i].step == row.arm;
        }

        *global0 = RValue_Undefined();
        *global1 = RValue_Undefined();
        for (ZQObjectBase* object : {m_self, m_other, g_pGlobal}) {
            for (int i = 0; i < 8; ++i) {
                FREE_RValue(object->GetSlotValue(i));
                *object->GetSlotValue(i) = OfKind(VALUE_UNSET);
            }
        }
        return outcome;
    }
};

TEST_F(LoopArmsTest, EveryArmAnswersAsTheHandlers) {
    bool covered[VM_STEP_COUNT] = {};
    for (const ArmRow& row : kRows) {
        ASSERT_GT(row.arm, VM_FUSED_NONE);
        ASSERT_LT(row.arm, VM_STEP_COUNT);
        covered[row.arm] = true;
        SCOPED_TRACE(std::string(kArmNames[row.arm]) + "\n" + row.program);
        bool marked = false, markedUnfused = false;
        const std::string fused = Outcome(row, true, &marked);
        const std::string unfused = Outcome(row, false, &markedUnfused);
        EXPECT_TRUE(marked) << "pre-decoding no longer marks the program with the arm";
        EXPECT_FALSE(markedUnfused) << "with fusion off the arm still ran: nothing held it to the handlers";
        EXPECT_EQ(fused, std::string(row.expected) + " | ");
        EXPECT_EQ(unfused, fused);
    }
    for (int arm = VM_FUSED_NONE + 1; arm < VM_STEP_COUNT; ++arm)
        EXPECT_TRUE(covered[arm]) << kArmNames[arm] << " has no row";
}

} // namespace
