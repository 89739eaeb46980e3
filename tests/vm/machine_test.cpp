// The machine's frame and loop: results, fall-through, start offsets,
// nested frames, and hostile code (pre-decoding refusals, stack bounds,
// forged references) ending its frame with an error and nothing touched.
#include <gtest/gtest.h>

#include <vector>

#include "core/base/error.h"
#include "core/values/script.h"
#include "core/values/variable_slot_hooks.h"
#include "machine_fixture.h"
#include "module_state.h"
#include "vm/handlers.h"
#include "vm/machine_stack.h"

namespace {

TEST_F(MachineTest, EmptyBlockLeavesTheResultUntouched) {
    RValue v = Run("");
    EXPECT_EQ(v.Kind(), VALUE_UNSET);
}

TEST_F(MachineTest, CountingLoopSumsIntoALocal) {
    // local0 = 0; local1 = 0; while (local1 < 1000) { local0 += local1; local1 += 1 } push local0
    const char* program = R"(
        push.d 0
        conv.d.v
        pop.v.v local.100000
        push.i 0
        conv.i.v
        pop.v.v local.100001
    top:
        push.v local.100001
        push.d 1000
        set.d.v:lt
        bf done
        push.v local.100000
        push.v local.100001
        add.v.v
        pop.v.v local.100000
        push.v local.100001
        push.i 1
        add.i.v
        pop.v.v local.100001
        b top
    done:
        push.v local.100000
    )";
    EXPECT_EQ(RunText(program), "number:499500");
}

TEST_F(MachineTest, StartOffsetRunsFromThere) {
    std::vector<uint32_t> words = Words("push.imm 1\nconv.i.v\npush.imm 2\nconv.i.v\n");
    std::unique_ptr<CCode> code = Block(words, 0, 8);
    RValue result = OfKind(VALUE_UNSET);
    VM::Exec(code.get(), m_self, m_other, &result, nullptr, 0, nullptr, 0, nullptr);
    EXPECT_EQ(Describe(result), "number:2");
}

TEST_F(MachineTest, ArgumentsAreVisibleAndRestoredAfterANestedRun) {
    RValue outerArgs[2] = {Real(7), Str("x")};
    Argument = outerArgs;
    g_ArgumentCount = 2;
    RValue arg = Real(41);
    EXPECT_EQ(RunText("push.v arg.0\npush.i 1\nadd.i.v\n", {arg}), "number:42");
    EXPECT_EQ(Argument, outerArgs);
    EXPECT_EQ(g_ArgumentCount, 2);
    EXPECT_EQ(g_pCurrentExec, nullptr);
    FREE_RValue(&outerArgs[1]);
    Argument = nullptr;
    g_ArgumentCount = 0;
}

TEST_F(MachineTest, ArgumentIndexPastTheCountIsAFailedRead) {
    EXPECT_EQ(ErrorOf("push.v arg.3\n"),
              "Push :: Execution Error - Variable Get -13.<unknown built-in variable>(3, -2147483648)");
}

// Pre-decoding refuses code whose words or branches leave the code, and
// every instruction form a handler would refuse whatever the stack holds
// (each such form stopped its frame only once it ran), naming the fault
// and the offset of its instruction. A no-op word runs before each form, so
// the offset is that of the form.
TEST_F(MachineTest, MalformedCodeIsRefusedBeforeItRuns) {
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
        const char* fault;
    };
    const uint32_t b = 0x16000001u; // b +1: the next word
    const Case cases[] = {
        {"operand past the end", {b, 0x40020000u}, "an instruction's operand runs past the end of the code"},
        {"branch past the end", {b, 0x16000002u}, "a branch leaves the code"},
        {"branch before the start", {b, 0x16000000u | 0x7FFFFE}, "a branch leaves the code"},
        {"branch into an operand", {b, 0x16000002u, 0x40020000u, 7u}, "a branch lands inside an operand"},
        // The forms, by the handler that refused them as it ran.
        {"push.i without its operand", {b, 0x00020000u}, "a push of a constant without its operand"},
        {"push.d without its operand", {b, 0x00000000u}, "a push of a constant without its operand"},
        {"push of a debug string without its operand",
         {b, 0x00070000u},
         "a push of a constant without its operand"},
        {"pushloc without its reference", {b, 0x01050000u}, "a push of a variable without its reference"},
        {"pushglb whose type gives no reference",
         {b, 0x42080000u},
         "a push of a variable without its reference"},
        {"pushbltn without its reference", {b, 0x03050000u}, "a push of a variable without its reference"},
        {"pop swap of a value by one word", {b, 0x055F0001u}, "a swap whose sizes do not match"},
        {"pop swap of no type", {b, 0x059F0002u}, "a swap whose sizes do not match"},
        {"pop of the double form", {b, 0x45000000u, 0u, 0u}, "a store without a variable reference"},
        {"pop.v.v without its reference", {b, 0x0555FFFFu}, "a store without a variable reference"},
        {"pop.i of a float", {b, 0x4512FFFFu, 0xA0000000u}, "a store of a type no store takes"},
        {"pop.i delete", {b, 0x4582FFFFu, 0xA0000000u}, "a store of a type no store takes"},
        {"pop.v of a debug string", {b, 0x4575FFFFu, 0xA0000000u}, "a store of a type no store takes"},
        {"delete of a self variable",
         {b, 0x4585FFFFu, 0xA0000000u},
         "a delete of a variable of a scope that has none to delete"},
        {"delete of an instance's variable",
         {b, 0x45850001u, 0xE0000000u},
         "a delete of a variable of a scope that has none to delete"},
        {"dup swap of int items", {b, 0x06021100u}, "a swap of items that are not values"},
        {"conv.i to no type", {b, 0x07920000u}, "a conversion from or to a type no stack item has"},
        {"conv from an immediate", {b, 0x072F0000u}, "a conversion from or to a type no stack item has"},
        {"add of a debug string", {b, 0x0C070000u}, "an operation on a type no stack item has"},
        {"rem:1 of a delete item", {b, 0x0A580100u}, "an operation on a type no stack item has"},
        {"shr of undefined", {b, 0x14090000u}, "an operation on a type no stack item has"},
        {"call.i without its operand",
         {b, 0x19020000u},
         "a call of neither a function id nor a function value"},
        {"call of a double",
         {b, 0x59000000u, 0u, 0u},
         "a call of neither a function id nor a function value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorCapture capture;
        std::unique_ptr<CCode> code = Block(c.words);
        RValue result = OfKind(VALUE_UNSET);
        VM::Exec(code.get(), m_self, m_other, &result, nullptr, 0, nullptr, 0, nullptr);
        EXPECT_EQ(capture.LastMessage(), "VM :: Malformed code in test_block");
        EXPECT_EQ(code->m_pVM->m_pConvertedBuffer, nullptr);
        EXPECT_STREQ(code->m_pVM->m_fault, c.fault);
        EXPECT_EQ(code->m_pVM->m_faultAt, 4);
        EXPECT_EQ(result.Kind(), VALUE_UNSET);
    }
}

// Forms whose handler does nothing, or raises a script exception that code
// may catch, or refuses only by what the stack holds, are not refused.
TEST_F(MachineTest, FormsThatMayRunAreNotRefused) {
    const std::vector<uint32_t> kForms[] = {
        {0x00050000u},              // push.v without a reference: a read of variable -1
        {0x11080000u},              // neg of a delete item: nothing
        {0x1E090000u},              // popz of undefined: nothing
        {0x0C990200u},              // add:2 of undefined items: a reference error
        {0x0C5F0100u},              // add:1 of an immediate: a reference error
        {0x4585FFFFu, 0x80000000u}, // delete whose scope the stack gives
        {0x4585FFF9u, 0xA0000000u}, // delete of a local
        {0x4595FFFFu, 0xA0000000u}, // pop.v of undefined into self
        {0x06058002u},              // dup.v depth form
        {0x14500000u},              // typed shr of values
    };
    for (const std::vector<uint32_t>& words : kForms) {
        std::unique_ptr<CCode> code = Block(words);
        EXPECT_TRUE(code->m_pVM->convertBuffer()) << std::hex << words[0];
        EXPECT_EQ(code->m_pVM->m_fault, nullptr) << std::hex << words[0];
    }
}

// Two programs in sequence with the runtime's reset between, as the tests
// and the benchmarks run them: what the first named (member names in the
// flat list, a script object's member registered as a variable) is gone,
// and no name has a slot until the next data file names its variables, so
// that a member set meanwhile stays the object's own.
TEST(MachineSequence, TheResetBetweenProgramsLeavesNoNames) {
    Code_Variable_Init(4, 4, 4);
    Code_Variable_Find("split");
    ZQObjectBase* first = ZQObjectBase::Alloc(0, VALUE_UNSET, true);
    ASSERT_NE(first->FindOrAllocValue("zzz_member"), nullptr);
    ZQObjectBase::Free(first);
    ResetModuleState();
    EXPECT_EQ(g_variableSlotHooks.findSlot, nullptr);
    EXPECT_EQ(g_variableSlotHooks.findAllocSlot, nullptr);
    ZQObjectBase* second = ZQObjectBase::Alloc(0, VALUE_UNSET, true);
    EXPECT_EQ(second->FindOrAllocValue("zzz_other"), nullptr);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(second, "zzz_other"), -1);
    ZQObjectBase::Free(second);
    // The second program's names start from the first id.
    Code_Variable_Init(4, 4, 4);
    EXPECT_EQ(Code_Variable_Find("v0"), VARIABLE_ID_BASE);
}

TEST_F(MachineTest, BranchesLandWhereTheyPoint) {
    // distance 0 loops on itself (stopped by the branch budget), -1 goes back a word.
    g_VMBranchBudget = 10;
    EXPECT_EQ(RunText("push.imm 5\nconv.i.v\nb 0\n"), "number:5");
    // Spent, it stays spent: a frame that started the stopped one (or runs
    // after it) cannot loop on without a budget.
    EXPECT_EQ(g_VMBranchBudget, 0);
    EXPECT_TRUE(g_VMBranchBudgetSpent);
    EXPECT_EQ(RunText("push.imm 6\nconv.i.v\nb 0\n"), "number:6");
    g_VMBranchBudget = -1;
    g_VMBranchBudgetSpent = false;
    EXPECT_EQ(RunText("push.imm 1\nbt over\npush.imm 9\nconv.i.v\nb end\nover: push.imm 3\nconv.i.v\nend:\n"),
              "number:3");
    EXPECT_EQ(RunText("push.imm 0\nbf over\npush.imm 9\nover: push.imm 4\nconv.i.v\n"), "number:4");
}

// Every read or write past the stack ends the frame with an error.
TEST_F(MachineTest, StackBoundsEndTheFrame) {
    EXPECT_EQ(ErrorOf("add.i.i\n"), "VM :: Stack underflow in test_block at 0");
    EXPECT_EQ(ErrorOf("popz.v\n"), "VM :: Stack underflow in test_block at 0");
    EXPECT_EQ(ErrorOf("push.imm 1\ndup.i 0x80FF\n"), "VM :: Stack underflow in test_block at 4");
    EXPECT_EQ(ErrorOf("push.imm 1\ndup.i 200\n"), "VM :: Stack underflow in test_block at 4");
    // A loop that only pushes runs into the end of the block.
    EXPECT_EQ(ErrorOf("top: push.imm 1\nb top\n"), "VM :: Stack overflow in test_block at 0");
    // The swap form refuses a block that would split a value.
    EXPECT_EQ(ErrorOf("push.imm 1\nconv.i.v\npush.imm 1\nconv.i.v\npush.imm 2\ndup.v swap=0x11\n"),
              "VM :: Stack items split in test_block at 20");
}

// Numbers pushed as plain data and read back as a value never become a
// reference: the forged string value is refused, nothing is freed.
TEST_F(MachineTest, ForgedValuesAreRefused) {
    // Four int32 items forming a value of kind string (1) with a payload of 0x41414141.
    const char* forged = "push.i 1\npush.i 0\npush.i 0x41414141\npush.i 0x41414141\npopz.v\n";
    EXPECT_EQ(ErrorOf(forged), "DoPopNull : Malformed variable");
    // A forged string item (an int32 read as a string) is a missing string.
    EXPECT_EQ(RunText("push.i 12345\nconv.s.v\n"), "string:");
    // A real that was never written as a value is still a plain value.
    EXPECT_EQ(RunText("push.i 0\npush.i 0\npush.d 2.5\n"), "number:2.50");
}

TEST_F(MachineTest, LeftoverValuesAndStringsAreReleased) {
    // Strings and values left on the stack under the result (LeakSanitizer
    // checks that their records are freed with the frame).
    EXPECT_EQ(
        RunText("push.imm 7\nconv.i.s\npush.imm 5\nconv.i.s\nconv.s.v\npush.imm 6\nconv.i.s\nconv.s.v\n"),
        "string:6");
}

TEST_F(MachineTest, SuppressedErrorsEndTheFrameAtTheFirstError) {
    g_fSuppressErrors = true;
    Code_Error_Occured = false;
    RValue v = Run("push.imm 3\nconv.i.v\npush.v self.100003\npush.imm 9\nconv.i.v\n");
    EXPECT_TRUE(Code_Error_Occured);
    g_fSuppressErrors = false;
    Code_Error_Occured = false;
    EXPECT_EQ(Describe(v), "number:3");
}

// A result stored straight into a local keeps the store's rules: a slot
// holding a string releases it, a slot past the locals is refused.
TEST_F(MachineTest, ResultsStoredIntoLocals) {
    const std::string setString = "pushi 7\nconv.i.s\nconv.s.v\npop.v.v local.100000\n";
    EXPECT_EQ(RunText(setString +
                      "push.d 1\nconv.d.v\npush.d 2\nadd.d.v\npop.v.v local.100000\npush.v local.100000\n"),
              "number:3");
    EXPECT_EQ(RunText(setString +
                      "push.d 1\nconv.d.v\npush.d 2\nsub.d.v\npop.v.v local.100000\npush.v local.100000\n"),
              "number:-1");
    EXPECT_EQ(RunText("push.d 1\nconv.d.v\npush.d 2\nadd.d.v\npop.v.v local.100001\npush.v local.100001\n"),
              "number:3");
    EXPECT_EQ(ErrorOf("push.d 1\nconv.d.v\npush.d 2\nadd.d.v\npop.v.v local.100009\n"),
              "Pop :: Execution Error - Variable set failed <unknown variable> - read only variable?");
}

#if defined(ZQ_CHECK_INVARIANTS)
// The sanitizer and fuzz builds check the machine's invariants where the
// general path dispatches: a frame that holds them passes, and each broken
// one stops the program, naming the rule.
TEST(MachineInvariants, ABrokenRuleStopsTheProgramNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<uint8_t> stack(VM_STACK_BYTES), marks(VM_STACK_BYTES / 4, MARK_NONE);
    VMExec exec;
    VM_SetStack(&exec, stack.data(), marks.data());
    exec.stackSize = VM_STACK_BYTES;
    exec.pFrameBase = stack.data() + VM_STACK_BYTES - 16 - VM_CALL_FRAME_BYTES;
    VMExec* running = g_pCurrentExec;
    g_pCurrentExec = &exec;
    uint8_t* top = exec.pFrameBase - 16;
    VM_CheckInvariants(&exec, top, nullptr, 0);
    EXPECT_DEATH(VM_CheckInvariants(&exec, exec.pFrameBase + 4, nullptr, 0), "the top lies between");
    EXPECT_DEATH(VM_CheckInvariants(&exec, top + 2, nullptr, 0), "whole 4-byte cells");
    VM_Mark(&exec, top) = MARK_VALUE;
    VM_CheckInvariants(&exec, top, nullptr, 0);
    VM_Mark(&exec, top + 4) = MARK_STRING;
    EXPECT_DEATH(VM_CheckInvariants(&exec, top, nullptr, 0), "a value on top is 16 bytes");
    VM_Mark(&exec, top + 4) = MARK_NONE;
    exec.callDepth = -1;
    EXPECT_DEATH(VM_CheckInvariants(&exec, top, nullptr, 0), "the call depth");
    exec.callDepth = 0;
    g_pCurrentExec = running;
    EXPECT_DEATH(VM_CheckInvariants(&exec, top, nullptr, 0), "the running frame");
}
#endif

} // namespace
