// Arithmetic, logic and conversion opcodes as tables of assembled programs:
// operand pairs per opcode and variant, the conversion matrix, the
// never-trapping integer edges and the capped string repetition.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "machine_fixture.h"

namespace {

// Operands: "T:x" pushes a typed item (T = d f i l b); "s:text" a string
// item; "vd:x", "vi:x", "vl:x", "vb:x", "vs:text" a value of that kind;
// "va" an array value, "vu" undefined. Values and strings come from globals.
class ArithmeticTest : public MachineTest {
protected:
    // The program text pushing an operand, and its declared type.
    std::string Push(const std::string& spec, std::string* type) {
        // The kind is the text before the colon and the operand the text after it. "vi:0x10" gives
        // "vi" and "0x10"; "va" and "vu" have no colon, so x is empty.
        const std::string kind = spec.substr(0, spec.find(':'));
        const std::string x = spec.find(':') == std::string::npos ? "" : spec.substr(spec.find(':') + 1);
        // A one-letter kind other than s is an immediate item, and its letter is also the type the
        // opcode is named with.
        if (kind.size() == 1 && kind != "s") {
            *type = kind;
            return "push." + kind + " " + x + "\n";
        }
        RValue v;
        // stoll with base 0 reads both decimal and 0x forms, as the 64-bit cases need. For "vi",
        // the result is cast down to 32 bits.
        if (kind == "vd")
            v = Real(std::stod(x));
        else if (kind == "vi")
            v = Int32(static_cast<int32_t>(std::stoll(x, nullptr, 0)));
        else if (kind == "vl")
            v = Int64(std::stoll(x, nullptr, 0));
        else if (kind == "vb")
            v = Bool(x == "1");
        else if (kind == "vs" || kind == "s")
            v = Str(x.c_str());
        else if (kind == "va")
            v = ArrayValue();
        else
            v = RValue_Undefined();
        // Each value operand takes the next global slot: the left gets slot 0 and the right slot
        // 1. m_used must be reset before each program.
        const int slot = m_used++;
        RValue* cell = g_pGlobal->GetSlotValue(slot);
        // The value a previous case left in the slot is released before the new one replaces it.
        // The slot then holds the new value's string reference.
        FREE_RValue(cell);
        *cell = v;
        *type = kind == "s" ? "s" : "v";
        // Slot n is pushed as global.(100000 + n), so slot 1 becomes global.100001.
        std::string text = "push.v global." + std::to_string(100000 + slot) + "\n";
        if (kind == "s") text += "conv.v.s\n";
        return text;
    }

    // left OP right with the result converted from `resultType` to a value.
    std::string Binary(const std::string& op, const std::string& left, const std::string& right,
                       const std::string& resultType) {
        // Restarting at slot 0 lets every case reuse the same globals.
        m_used = 0;
        std::string t2, t1;
        std::string text = Push(left, &t2);
        text += Push(right, &t1);
        const std::string head = op.substr(0, op.find(':'));
        const std::string variant = op.find(':') == std::string::npos ? "" : op.substr(op.find(':'));
        // The right operand's type comes first: left i:2 with right l:3 gives add.l.i. The variant
        // keeps its colon, so "add:1" with d and s operands gives add.s.d:1.
        text += head + "." + t1 + "." + t2 + variant + "\n";
        // A typed result is converted to a value so that it prints with its own kind.
        if (resultType != "v") text += "conv." + resultType + ".v\n";
        ErrorCapture capture;
        std::string got = RunText(text);
        // An error reported during the run takes the place of the result, and only the first
        // message is kept.
        if (capture.Count() > 0) return "error:" + capture.Messages().front();
        // A pending script exception is reported as "throw:" and its text. It is then cleared so
        // that the next case starts without it.
        if (g_fDoExceptionUnwind) {
            got = std::string("throw:") + JS_PendingExceptionText();
            JS_ClearPendingException();
        }
        return got;
    }

    int m_used = 0;
};

struct BinaryCase {
    const char* op;
    const char* left;
    const char* right;
    const char* resultType; // the declared type of the result ("v" when already a value)
    const char* expected;
};

// Covers wrap-around (2147483647 + 1 gives -2147483648), mixed widths, string results and each
// opcode's errors.
TEST_F(ArithmeticTest, TypedPairs) {
    const BinaryCase cases[] = {
        {"add", "i:2", "i:3", "i", "number:5"},
        {"add", "i:2147483647", "i:1", "i", "number:-2147483648"},
        {"add", "i:2", "l:3", "l", "int64:5"},
        {"add", "d:1.5", "i:2", "d", "number:3.50"},
        {"add", "i:2", "vd:0.5", "v", "number:2.50"},
        {"add", "vi:2", "vi:3", "v", "int32:5"},
        {"add", "vl:2", "vi:3", "v", "int64:5"},
        {"add", "vb:1", "vd:1", "v", "number:2"},
        {"add", "s:ab", "s:cd", "s", "string:abcd"},
        {"add", "vs:ab", "vs:cd", "v", "string:abcd"},
        {"add", "s:ab", "d:1", "d", "error:DoAdd :: Execution Error"},
        {"add", "va", "i:1", "v", "error:DoAdd :2: illegal array use"},
        {"add", "i:1", "vu", "v", "error:DoAdd :1: undefined value"},
        {"sub", "i:2", "i:5", "i", "number:-3"},
        {"sub", "vs:a", "i:5", "v", "error:DoSub :: Execution Engine - Cannot operate on string type"},
        {"mul", "l:0x100000000", "l:0x100000000", "l", "int64:0"},
        {"mul", "i:3", "s:ab", "s", "string:ababab"},
        {"mul", "i:0", "s:ab", "s", "string:"},
        {"mul", "d:-2", "s:ab", "s", "string:"},
        {"div", "d:1", "d:0", "d", "number:inf"},
        {"div", "i:7", "i:-2", "i", "number:-3"},
        {"div", "i:7", "i:0", "i", "error:DoDiv :: Divide by zero"},
        {"div", "i:-2147483648", "i:-1", "i", "number:-2147483648"},
        {"div", "l:-9223372036854775808", "l:-1", "l", "int64:-9223372036854775808"},
        {"rem", "d:7.9", "d:2.5", "d", "number:3"},
        {"rem", "d:7", "d:0.5", "d", "error:DoRem :: Divide by zero"},
        {"rem", "i:-2147483648", "i:-1", "i", "number:-2147483648"},
        {"mod", "d:5.5", "d:2", "d", "number:1.50"},
        {"mod", "i:-5", "i:3", "i", "number:-2"},
        {"mod", "d:5", "d:0.00000000001", "d", "error:DoMod :: Divide by zero"},
        {"mod", "i:-2147483648", "i:-1", "i", "number:0"},
        {"mod", "l:-9223372036854775808", "l:-1", "l", "int64:0"},
        {"and", "b:2", "b:1", "b", "bool:1"},
        {"and", "i:12", "i:10", "i", "number:8"},
        {"or", "d:12.7", "i:1", "d", "number:13"},
        {"xor", "l:6", "i:3", "l", "int64:5"},
        {"and", "s:a", "i:1", "i", "error:DoAnd :: Execution Engine - Cannot operate on string type"},
        {"shl", "i:1", "i:33", "i", "number:2"},
        {"shl", "l:1", "i:33", "l", "int64:8589934592"},
        {"shr", "i:-8", "i:1", "i", "number:-4"},
    };
    for (const BinaryCase& c : cases) {
        // The trace names the failing case, since every case shares one EXPECT.
        SCOPED_TRACE(std::string(c.op) + " " + c.left + " " + c.right);
        EXPECT_EQ(Binary(c.op, c.left, c.right, c.resultType), c.expected);
    }
}

TEST_F(ArithmeticTest, ShiftRightWithBit15ClearsTheTopBit) {
    // -8 is 0xFFFFFFF8. Shifted right by one with the top bit cleared, it is 0x7FFFFFFC, which is
    // 2147483644.
    EXPECT_EQ(RunText("push.i -8\npush.i 1\nword 0x14228000\nconv.i.v\n"), "number:2147483644");
}

// The ":1" and ":2" variants work on values. For example, add:1 of the real 1 and the string "2"
// concatenates to "12".
TEST_F(ArithmeticTest, ScriptVariants) {
    const BinaryCase cases[] = {
        {"add:1", "d:1", "s:2", "v", "string:12"},  {"add:1", "d:1", "d:2", "v", "number:3"},
        {"add:2", "vs:4", "d:2", "v", "number:6"},  {"sub:1", "vs:10", "vb:1", "v", "number:9"},
        {"mul:1", "vs:3", "d:2", "v", "number:6"},  {"div:1", "d:1", "d:4", "v", "number:0.25"},
        {"mod:1", "d:-5", "d:3", "v", "number:-2"}, {"and:1", "d:-1", "d:255", "v", "number:255"},
        {"shl:1", "d:1", "d:33", "v", "number:2"},  {"shr:1", "d:-8", "d:1", "v", "number:-4"},
    };
    for (const BinaryCase& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.left + " " + c.right);
        EXPECT_EQ(Binary(c.op, c.left, c.right, c.resultType), c.expected);
    }
}

// Unary programs are written out whole rather than built through Push.
TEST_F(ArithmeticTest, UnaryForms) {
    struct Case {
        const char* program;
        const char* expected;
    };
    const Case cases[] = {
        {"push.d 2\nneg.d\n", "number:-2"},
        {"push.b 1\nneg.b\nconv.i.v\n", "number:-1"},
        {"push.i -2147483648\nneg.i\nconv.i.v\n", "number:-2147483648"},
        {"push.d 0\nnot.d\n", "number:-1"},
        {"push.d 0\nnot.d:1\nconv.b.v\n", "bool:1"},
        {"push.d 5\nnot.d:2\n", "number:-6"},
        {"push.d 3\nneg.d:1\n", "number:-3"},
        {"push.d 3\nneg.d:2\n", "number:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(RunText(c.program), c.expected);
    }
}

// Each source is converted to the target and then, unless the target is v, on to a value, so the
// result prints with the target's kind.
TEST_F(ArithmeticTest, ConversionMatrix) {
    struct Case {
        const char* source;
        const char* target;
        const char* expected;
    };
    const Case cases[] = {
        {"d:0.5", "b", "bool:0"},
        {"d:0.6", "b", "bool:1"},
        {"s:true", "b", "bool:1"},
        {"s:True", "b", "bool:0"},
        {"d:1.5", "s", "string:1.5"},
        {"l:-3", "s", "string:-3"},
        {"i:7", "s", "string:7"},
        {"b:1", "s", "string:true"},
        {"d:-2.7", "i", "number:-2"},
        {"s:42", "i", "number:42"},
        {"s:2.5", "d", "number:2.50"},
        {"i:-1", "l", "int64:-1"},
        {"l:0x100000005", "i", "number:5"},
        {"l:0x100000000", "b", "bool:1"},
        {"i:3", "v", "number:3"},
        {"l:3", "v", "int64:3"},
        {"b:1", "v", "bool:1"},
        {"vu", "b", "bool:0"},
        {"d:1e300", "i", "number:-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.target);
        m_used = 0;
        std::string type;
        std::string text = Push(c.source, &type);
        text += "conv." + type + "." + c.target + "\n";
        if (std::string(c.target) != "v") text += std::string("conv.") + c.target + ".v\n";
        EXPECT_EQ(RunText(text), c.expected);
    }
    // No case above writes slot 7, so reading global.100007 raises the error for a variable read
    // before it is set.
    EXPECT_EQ(ErrorOf("push.v global.100007\nconv.v.i\n"),
              "Variable <unknown_object>.v7(100007, -2147483648) not set before reading it.");
}

// Two strings of 128 MiB and two bytes: their sum passes the allocation
// bound of built-ins, and the machine's error says so.
TEST_F(ArithmeticTest, StringConcatenationIsBounded) {
    m_used = 0;
    std::string type;
    // 67108865 copies of "ab" make 134217730 bytes. The two halves sum to 268435460, four bytes
    // past the bound of 268435456.
    const std::string half = "push.i 67108865\n" + Push("s:ab", &type) + "mul.s.i\n";
    EXPECT_EQ(ErrorOf(half + half + "add.s.s\n"),
              "DoAdd :: String too long (268435460 bytes, at most 268435456)");
}

TEST_F(ArithmeticTest, StringRepetitionIsCapped) {
    m_used = 0;
    std::string type;
    // 2000000000 copies of 4 bytes would need 8000000000 bytes, which is beyond 32 bits. The error
    // names both factors rather than the product.
    std::string text = "push.i 2000000000\n" + Push("s:abcd", &type) + "mul.s.i\n";
    EXPECT_EQ(ErrorOf(text), "DoMul :: String repetition too long (2000000000 times 4 bytes)");
}

} // namespace
