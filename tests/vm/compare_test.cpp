// DoSet: the typed kinds with the tolerance and NaN, identity of arrays,
// byte-wise texts, and the script kinds through the object runtime.
#include <gtest/gtest.h>

#include "core/values/zq_rvalue.h"
#include "machine_fixture.h"

namespace {

class CompareTest : public MachineTest {
protected:
    // left KIND right, where the operands are program text pushing typed
    // items (first the left, then the right) and t2, t1 their types.
    std::string Compare(const std::string& pushes, const std::string& t2, const std::string& t1,
                        const char* kind) {
        // Builds one comparison program with t1 written first in the opcode, e.g. pushes +
        // "set.d.b:eq\nconv.b.v\n" for t2 "d" and t1 "b", and the conversion to a variant makes
        // the run describe its result as "bool:0" or "bool:1".
        std::string text = pushes + "set." + t1 + "." + t2 + ":" + kind + "\nconv.b.v\n";
        std::string got = RunText(text);
        // An unwinding exception replaces the result with "throw:" and its text, and is cleared so
        // that the next run of the same test does not start with it pending.
        if (g_fDoExceptionUnwind) {
            got = std::string("throw:") + JS_PendingExceptionText();
            JS_ClearPendingException();
        }
        return got;
    }
    void SetGlobal(int slot, RValue v) {
        RValue* cell = g_pGlobal->GetSlotValue(slot);
        // The old value is released before the new one is written, and the slot then owns v.
        FREE_RValue(cell);
        *cell = v;
    }
};

TEST_F(CompareTest, TypedKinds) {
    struct Case {
        const char* pushes;
        const char* t2;
        const char* t1;
        const char* kind;
        const char* expected;
    };
    // "global.10000N" reads the global slot N set below. For NaN, from 0/0, lt, le and ne are true
    // and eq, ge and gt false. The two array slots compare equal only when both operands are the
    // same slot. The kind "0" gives false.
    const Case cases[] = {
        {"push.d 0.30000000000000004\npush.d 0.3\n", "d", "d", "eq", "bool:1"},
        {"push.d 1.00000000001\npush.d 1\n", "d", "d", "gt", "bool:0"},
        {"push.d 1.1\npush.d 1\n", "d", "d", "gt", "bool:1"},
        {"push.d 0.5\npush.b 1\n", "d", "b", "eq", "bool:1"},
        {"push.i 2\npush.l 3\n", "i", "l", "lt", "bool:1"},
        {"push.l -9223372036854775808\npush.l 9223372036854775807\n", "l", "l", "lt", "bool:1"},
        {"push.i 3\npush.d 2.5\n", "i", "d", "ge", "bool:1"},
        {"push.b 1\npush.i 1\n", "b", "i", "le", "bool:1"},
        {"push.d 0\npush.d 0\ndiv.d.d\npush.d 1\n", "d", "d", "lt", "bool:1"},
        {"push.d 0\npush.d 0\ndiv.d.d\npush.d 1\n", "d", "d", "le", "bool:1"},
        {"push.d 0\npush.d 0\ndiv.d.d\npush.d 1\n", "d", "d", "ne", "bool:1"},
        {"push.d 0\npush.d 0\ndiv.d.d\npush.d 1\n", "d", "d", "eq", "bool:0"},
        {"push.d 0\npush.d 0\ndiv.d.d\npush.d 1\n", "d", "d", "ge", "bool:0"},
        {"push.d 0\npush.d 0\ndiv.d.d\npush.d 1\n", "d", "d", "gt", "bool:0"},
        {"push.v global.100000\nconv.v.s\npush.v global.100001\nconv.v.s\n", "s", "s", "lt", "bool:1"},
        {"push.v global.100000\nconv.v.s\npush.d 0\n", "s", "d", "eq", "bool:0"},
        {"push.v global.100000\nconv.v.s\npush.d 0\n", "s", "d", "ne", "bool:1"},
        {"push.i 5\nconv.i.s\npush.v global.100002\nconv.v.s\n", "s", "s", "gt", "bool:1"},
        {"push.i 0\npush.i 0\npush.v global.100002\nconv.v.s\n", "s", "s", "eq", "bool:1"},
        {"push.i 0\npush.i 0\npush.v global.100000\nconv.v.s\n", "s", "s", "gt", "bool:1"},
        {"push.v global.100003\npush.v global.100003\n", "v", "v", "eq", "bool:1"},
        {"push.v global.100003\npush.v global.100004\n", "v", "v", "eq", "bool:0"},
        {"push.d 1\npush.d 2\n", "d", "d", "0", "bool:0"},
    };
    // Strings go into slots 0 to 2 and two separate arrays into slots 3 and 4, which the cases
    // above read by index.
    SetGlobal(0, Str("a"));
    SetGlobal(1, Str("b"));
    SetGlobal(2, Str(""));
    SetGlobal(3, ArrayValue());
    SetGlobal(4, ArrayValue());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pushes) + c.kind);
        EXPECT_EQ(Compare(c.pushes, c.t2, c.t1, c.kind), c.expected);
    }
}

TEST_F(CompareTest, ToleranceIsTheGlobalOne) {
    const double saved = g_VTLMathEpsilon;
    // With a tolerance of 0.5 the gap 1.4 - 1 = 0.4 counts as equal. With the saved tolerance
    // restored, the same operands differ.
    g_VTLMathEpsilon = 0.5;
    EXPECT_EQ(Compare("push.d 1.4\npush.d 1\n", "d", "d", "eq"), "bool:1");
    g_VTLMathEpsilon = saved;
    EXPECT_EQ(Compare("push.d 1.4\npush.d 1\n", "d", "d", "eq"), "bool:0");
}

TEST_F(CompareTest, ScriptKinds) {
    // The text "1" against the real 1: seq is false, while jseq matches them and jsne is false. An
    // undefined left operand makes jsle false. "in" with a real on the right ends in a TypeError.
    SetGlobal(0, Str("1"));
    SetGlobal(1, RValue_Undefined());
    EXPECT_EQ(Compare("push.d 1\npush.v global.100000\n", "d", "v", "seq"), "bool:0");
    EXPECT_EQ(Compare("push.d 1\npush.v global.100000\n", "d", "v", "jseq"), "bool:1");
    EXPECT_EQ(Compare("push.d 1\npush.v global.100000\n", "d", "v", "jsne"), "bool:0");
    EXPECT_EQ(Compare("push.v global.100001\npush.d 1\n", "v", "d", "jsle"), "bool:0");
    EXPECT_EQ(Compare("push.d 1\npush.d 2\n", "d", "d", "jslt"), "bool:1");
    EXPECT_EQ(Compare("push.d 1\npush.d 2\n", "d", "d", "jsge"), "bool:0");
    EXPECT_EQ(Compare("push.v global.100000\npush.d 2\n", "v", "d", "in"),
              "throw:TypeError: right-hand side of in operator must be an object");
}

// A comparison directly followed by a branch takes the branch by the same
// rules, also for operands that are not reals.
TEST_F(CompareTest, ComparisonsFollowedByBranches) {
    // The fall-through leaves 1 and the branch to "no" leaves 2. With left 7 against 5, lt is
    // false, so bf jumps and the run gives number:2.
    const std::string tail = "pushi 1\nconv.i.v\nb end\nno: pushi 2\nconv.i.v\nend:\n";
    const struct {
        RValue left;
        const char* test;
        const char* expected;
    } cases[] = {
        {Real(3), "set.d.v:lt\nbf no\n", "number:1"},  {Real(7), "set.d.v:lt\nbf no\n", "number:2"},
        {Real(7), "set.d.v:lt\nbt no\n", "number:1"},  {Int32(3), "set.d.v:lt\nbf no\n", "number:1"},
        {Int32(7), "set.d.v:ge\nbt no\n", "number:2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.test);
        // Each case replaces global slot 0. The program compares it with the constant 5, so an
        // int32 left operand goes through the same branch rules as a real.
        SetGlobal(0, c.left);
        EXPECT_EQ(RunText("push.v global.100000\npush.d 5\n" + std::string(c.test) + tail), c.expected);
    }
}

} // namespace
