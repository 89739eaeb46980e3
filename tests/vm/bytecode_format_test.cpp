// The bytecode format: sizes by type, the writer, the debug-line lookups,
// and our assembler and disassembler agreeing with each other.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bytecode_asm.h"
#include "core/base/memory_manager.h"
#include "vm/bytecode.h"

namespace {

TEST(BytecodeFormat, SizesByType) {
    const int operand[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    const int walker[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const int stack[16] = {8, 4, 4, 8, 4, 16, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int t = 0; t < 16; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(g_paramSize[t], operand[t]);
        EXPECT_EQ(ParamSize(t), walker[t]);
        EXPECT_EQ(ParamSizeOnStack(t), stack[t]);
    }
    // A break word has bit 30 set and type 15: four bytes.
    EXPECT_EQ(VM_InstructionLength(0xFFFF0000u), 4u);
    EXPECT_EQ(VM_InstructionLength(0x40000000u), 12u); // push.d with its operand
}

TEST(BytecodeFormat, WriterAppendsWordsAndValues) {
    VMWriteBuffer buffer(4);
    buffer.Add(2, 0x11111111u, 0x22222222u);
    buffer.AddVal(eVMT_Double, 1.5, 0);
    buffer.AddVal(eVMT_Float, 2.5, 0);
    buffer.AddVal(eVMT_Int, 0, -3);
    buffer.AddVal(eVMT_Long, 0, int64_t{1} << 40);
    buffer.AddVal(eVMT_Bool, 0, 7);
    ASSERT_EQ(buffer.m_size, 4 * 9);
    EXPECT_GE(buffer.Capacity(), buffer.m_size);
    uint32_t w[9];
    std::memcpy(w, buffer.m_pBuffer, sizeof w);
    EXPECT_EQ(w[0], 0x11111111u);
    EXPECT_EQ(w[1], 0x22222222u);
    double d;
    std::memcpy(&d, &w[2], 8);
    EXPECT_EQ(d, 1.5);
    float f;
    std::memcpy(&f, &w[4], 4);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(static_cast<int32_t>(w[5]), -3);
    int64_t l;
    std::memcpy(&l, &w[6], 8);
    EXPECT_EQ(l, int64_t{1} << 40);
    EXPECT_EQ(w[8], 1u);
}

// A debug buffer of pairs {code offset, source offset}.
struct DebugBuffer {
    explicit DebugBuffer(std::vector<int32_t> words) : bytes(std::move(words)) {
        buffer.m_pBuffer = reinterpret_cast<const uint8_t*>(bytes.data());
        buffer.m_size = static_cast<int32_t>(bytes.size() * 4);
    }
    std::vector<int32_t> bytes;
    VMBuffer buffer;
};

TEST(BytecodeFormat, DebugInfoFindsTheGoverningPair) {
    DebugBuffer debug({0, 5, 8, 9, 20, 30});
    VMDebugInfo pair{};
    ASSERT_TRUE(VM::DebugInfo(&debug.buffer, 12, &pair));
    EXPECT_EQ(pair.codeOffset, 8);
    EXPECT_EQ(pair.sourceOffset, 9);
    ASSERT_TRUE(VM::DebugInfo(&debug.buffer, 1000, &pair));
    EXPECT_EQ(pair.codeOffset, 20);

    DebugBuffer late({8, 3});
    EXPECT_FALSE(VM::DebugInfo(&late.buffer, 4, &pair)); // before the first pair
    DebugBuffer half({0});
    EXPECT_FALSE(VM::DebugInfo(&half.buffer, 0, &pair)); // 4 bytes: no whole pair
    EXPECT_FALSE(VM::DebugInfo(nullptr, 0, &pair));
    EXPECT_STREQ(VM::DebugLine(nullptr, "text"), "<unknown source line>");
    EXPECT_EQ(VM::DebugLineNumber(nullptr, "text", nullptr), -1);
}

TEST(BytecodeFormat, LineNumbersFollowTheLineMarker) {
    const char* marked = "a\n#line main 10\nb\nc";
    const char* plain = "a\nx\nb\nc";
    VMDebugInfo inC{0, 18};
    char* name = nullptr;
    EXPECT_EQ(VM::DebugLineNumber(&inC, marked, &name), 11);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "main");
    ZQ_Free(name);
    VMDebugInfo inPlainC{0, 6};
    EXPECT_EQ(VM::DebugLineNumber(&inPlainC, plain, &name), 4);
    EXPECT_EQ(name, nullptr);
    EXPECT_STREQ(VM::DebugLine(&inPlainC, plain), "c");
    // A source offset past the end is clamped to the last character.
    VMDebugInfo past{0, 500};
    EXPECT_EQ(VM::DebugLineNumber(&past, plain, nullptr), 4);
    EXPECT_STREQ(VM::DebugLine(&past, plain), "c");
    VMDebugInfo first{0, 0};
    EXPECT_EQ(VM::DebugLineNumber(&first, plain, nullptr), 1);
}

// Each text's last line is asked for. A marker counts when its number and
// the line it gives fit an int; any other marker line is plain text, which
// is what makes INT_MAX with lines below it harmless.
TEST(BytecodeFormat, LineMarkersOutOfRangeArePlainLines) {
    struct Case {
        const char* text;
        int line;
        const char* name; // null: no marker governs
    };
    const Case kCases[] = {
        {"a\n#line f 7\nb", 7, "f"},
        {"a\n#line f 2147483647\nb", 2147483647, "f"},
        {"a\n#line f 2147483647\nx\nb", 4, nullptr},
        {"a\n#line f 2147483646\nx\nb", 2147483647, "f"},
        {"a\n#line f 2147483648\nb", 3, nullptr},
        {"a\n#line f 99999999999999999999\nb", 3, nullptr},
        {"a\n#line f -5\nb", 3, nullptr},
        {"a\n#line f 0\nb", 3, nullptr},
        {"a\n#line f\n5\nb", 4, nullptr},
        // A refused marker is counted as a line below an earlier one.
        {"a\n#line g 20\nx\n#line f 2147483648\nb", 22, "g"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        VMDebugInfo last{0, static_cast<int32_t>(std::strlen(c.text) - 1)};
        char* name = nullptr;
        EXPECT_EQ(VM::DebugLineNumber(&last, c.text, &name), c.line);
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr);
        } else {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, c.name);
        }
        ZQ_Free(name);
        EXPECT_STREQ(VM::DebugLine(&last, c.text), "b");
    }
}

// A pair's source offset counts bytes for the line's text as for its
// number: four two-byte characters before "b" would carry a count of
// characters past "b" into "c".
TEST(BytecodeFormat, LineTextAndNumberReadTheOffsetAlike) {
    const char* text = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\nb\nc";
    VMDebugInfo atB{0, 9};
    EXPECT_EQ(VM::DebugLineNumber(&atB, text, nullptr), 2);
    EXPECT_STREQ(VM::DebugLine(&atB, text), "b");
    VMDebugInfo inFirst{0, 3}; // inside the second character of line 1
    EXPECT_EQ(VM::DebugLineNumber(&inFirst, text, nullptr), 1);
    EXPECT_STREQ(VM::DebugLine(&inFirst, text), "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
}

TEST(BytecodeFormat, LineTextIsCutAtACharacterBoundary) {
    // 200 two-byte characters: the text is cut before a character that
    // would pass 255 bytes.
    std::string line;
    for (int i = 0; i < 200; ++i) line += "\xC3\xA9";
    VMDebugInfo pair{0, 3};
    const char* text = VM::DebugLine(&pair, line.c_str());
    EXPECT_EQ(std::strlen(text), 254u);
    EXPECT_EQ(std::string(text), line.substr(0, 254));
}

TEST(Assembler, AssemblesTheTableForms) {
    struct Case {
        const char* text;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        {"push.i 5", {0x40020000u, 5u}},
        {"push.imm -2", {0x000FFFFEu}},
        {"pushi 7", {0x040F0007u}},
        {"push.v self.100003[]", {0x4005FFFFu, 0x20000000u | 100003u}},
        {"pop.v.v local.100000", {0x4555FFF9u, 0xA0000000u | 100000u}},
        {"push.v *.100001", {0x40050000u, 0x80000000u | 100001u}},
        {"push.v 100005.100001!", {0x40050005u, 0xF0000000u | 100001u}},
        {"add.i.v:1", {0x0C520100u}},
        {"set.d.d:ge", {0x15000500u}},
        {"top: b top", {0x16000000u}},
        {"bf end\nend:", {0x18000001u}},
        {"b -1", {0x167FFFFFu}},
        {"dup.v 0x8002", {0x06058002u}},
        {"dup.v swap=0x11", {0x06051100u}},
        {"break 0", {0xFFFF0000u}},
        {"pop.imm.v 4 1", {0x055F0104u}},
        {"call.i 12 2", {0x59020002u, 12u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(bc::AssembleWords(c.text, &error), c.words);
        EXPECT_EQ(error, "");
    }
    std::string error;
    EXPECT_TRUE(bc::AssembleWords("frob.i 1", &error).empty());
    EXPECT_EQ(error, "line 1: unknown mnemonic: frob");
    EXPECT_TRUE(bc::AssembleWords("push.i 1\nb nowhere", &error).empty());
    EXPECT_EQ(error, "line 2: unknown label: nowhere");
}

TEST(Assembler, DisassemblyAssemblesBackToTheSameWords) {
    const char* program = R"(
        push.d 1.25
        push.l -9000000000
        push.v self.100003[]
        pop.v.v local.100000
        set.v.d:jsle
        top: bt top
        dup.s 3
        conv.i.v
        word 0x12345678
        break 5
        push.f 0.5
    )";
    std::vector<uint32_t> words = bc::AssembleWords(program);
    ASSERT_FALSE(words.empty());
    const std::string text = bc::Disassemble(words);
    EXPECT_EQ(bc::AssembleWords(text), words) << text;
    // Words the text form cannot say come back as raw words.
    EXPECT_EQ(bc::Disassemble({0x0C520177u}), "word 0x0C520177\n");
}

// ".line N" marks where a source line's instructions begin: a later mark at
// the same offset replaces an earlier one, a mark of the line already
// current adds none, and a code set hands each block's marks back.
TEST(Assembler, LineMarksGiveTheOffsetWhereEachLineBegins) {
    const bc::Assembled a = bc::Assemble(".line 2\npush.i 5\n.line 2\npopz.v\n.line 3\n"
                                         ".line 4\ntop: push.d 1\n.line 4\nb top\n.line 7\n");
    ASSERT_EQ(a.error, "");
    ASSERT_EQ(a.lines.size(), 3u);
    const uint32_t expected[][2] = {{0, 2}, {12, 4}, {28, 7}};
    for (size_t i = 0; i < a.lines.size(); ++i) {
        EXPECT_EQ(a.lines[i].offset, expected[i][0]) << i;
        EXPECT_EQ(a.lines[i].line, expected[i][1]) << i;
    }
    for (const char* bad : {".line 0", ".line", ".line x", ".line 1 2", ".line 4294967296"}) {
        std::string error;
        EXPECT_TRUE(bc::AssembleWords(std::string("push.i 1\n") + bad, &error).empty()) << bad;
        EXPECT_EQ(error.rfind("line 2: bad line mark", 0), 0u) << bad << ": " << error;
    }

    wad::CodeFields code;
    std::string error;
    std::vector<std::vector<bc::LineMark>> lines;
    ASSERT_TRUE(bc::AssembleCodeSet({{"a", "push.i 1\n", 0, 0}, {"b", ".line 5\npush.i 1\n", 0, 0}}, &code,
                                    &error, &lines))
        << error;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].empty());
    ASSERT_EQ(lines[1].size(), 1u);
    EXPECT_EQ(lines[1][0].offset, 0u);
    EXPECT_EQ(lines[1][0].line, 5u);
}

TEST(Assembler, NamedReferencesBecomeChains) {
    wad::CodeFields code;
    std::string error;
    ASSERT_TRUE(bc::AssembleCodeSet({{"main", "push.v self.hp\npop.v.v global.score\ncall.i show 1\n", 2, 0}},
                                    &code, &error))
        << error;
    ASSERT_EQ(code.entries.size(), 1u);
    EXPECT_EQ(code.entries[0].locals, 2);
    ASSERT_EQ(code.references.size(), 3u);
    EXPECT_EQ(code.references[0].name, "hp");
    EXPECT_EQ(code.references[0].word, 0u);
    EXPECT_EQ(code.references[1].name, "score");
    EXPECT_EQ(code.references[1].word, 2u);
    EXPECT_EQ(code.references[2].kind, wad::ReferenceKind::Function);
    EXPECT_EQ(code.references[2].word, 4u);
}

} // namespace
