// Binding on writer-made files: variable and function chunks in both
// layouts, reference chains (empty, backwards, hostile), the older opcode
// rewrite and the local-name table.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "code_chunks.h"
#include "core/registries/function_table.h"
#include "core/values/code.h"
#include "core/values/object_base.h"
#include "core/values/script.h"
#include "core/values/variables.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "model/datafile/code_binding.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "runtime_fixture.h"

namespace {

using wad::CodeLayout;
using wad::ReferenceKind;

// Reads a 32-bit word in host byte order through memcpy, so the byte pointer needs no alignment.
uint32_t WordAt(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// An empty builtin body. The fixture registers it under two names so that function references have
// ids to bind to.
BUILTIN(Builtin) {}

class Binding : public RuntimeTest {
protected:
    void SetUp() override {
        // Each test starts from reset header globals and a null compiled record. It then registers
        // fn_known and fn_other, the names the function chunks below refer to.
        Header_Reset();
        Code_LoadCompiledRecord(nullptr);
        Function_Add("fn_known", Builtin, 0, false);
        Function_Add("fn_other", Builtin, 0, false);
    }
    // A file of the layout's header version with the code, variables and functions given.
    bool Load(CodeLayout layout, const wad::CodeFields& code, const wad::VariablesFields* variables,
              const wad::FunctionsFields* functions, const std::vector<int32_t>* global = nullptr) {
        wad::GameDataWriter w;
        wad::HeaderFields header;
        // The header version picks the code layout: 15 for the newer one, 14 for the older.
        header.version = layout == CodeLayout::Newer ? 15 : 14;
        wad::WriteHeader(w, header);
        if (global != nullptr) wad::WriteGlobalScripts(w, *global);
        wad::WriteCode(w, code);
        // These writers take the code fields because the references they chain point at words
        // inside that code.
        if (variables != nullptr) wad::WriteVariables(w, *variables, &code);
        if (functions != nullptr) wad::WriteFunctions(w, *functions, &code);
        m_image = w.Build();
        // A copy is kept before loading because loading rewrites m_image in place; Before reads
        // from this copy to show what a word was.
        m_before = m_image;
        // GetResolution runs first, and a refusal there skips LoadGameData, so a refusal in either
        // pass fails the load.
        return GetResolution(m_image.data(), m_image.size()) && LoadGameData(m_image.data(), m_image.size());
    }

    // Word `word` of entry `entry`'s bytecode, after loading and before it.
    uint32_t After(CodeLayout layout, int entry, size_t word) const {
        return WordAt(At(layout, entry, word));
    }
    uint32_t Before(CodeLayout layout, int entry, size_t word) const {
        // The word's offset inside m_image is worked out first, then read at the same offset in
        // the untouched copy.
        return WordAt(m_before.data() + (At(layout, entry, word) - m_image.data()));
    }
    std::string Error() const { return GameData_LastError(); }

    std::vector<uint8_t> m_image;
    std::vector<uint8_t> m_before;

private:
    const uint8_t* At(CodeLayout layout, int entry, size_t word) const {
        // Read from the image itself: a refused load forgets its tables.
        const size_t table = wad::ChunkPayload(m_image, "CODE") + 4;
        // Entry offsets count from the start of the image, not from the start of the chunk.
        const uint8_t* record = m_image.data() + wad::WordAt(m_image, table + 4 * static_cast<size_t>(entry));
        // In the newer layout, the word at record+12 is a signed distance to the bytecode, counted
        // from that word itself. In the older layout, the bytecode starts right at record+8.
        const uint8_t* bytecode = layout == CodeLayout::Newer
                                      ? record + 12 + static_cast<int32_t>(WordAt(record + 12))
                                      : record + 8;
        return bytecode + 4 * word;
    }
};

// Two entries of eight instruction/operand words each (operands with tag bits).
wad::CodeFields TwoEntries(CodeLayout layout) {
    wad::CodeFields code;
    code.layout = layout;
    for (int e = 0; e < 2; ++e) {
        wad::CodeEntryFields entry;
        entry.name = "entry" + std::to_string(e);
        for (int i = 0; i < 4; ++i) {
            // Each pair is an instruction word followed by an operand word carrying tag bits
            // 0xA0000000. References point at instruction words 0, 2, 4 and 6. Binding writes into
            // the operand after each one, so results are read at words 1, 3, 5 and 7.
            entry.bytecode.push_back(0x45050000);
            entry.bytecode.push_back(0xA0000000);
        }
        code.entries.push_back(entry);
    }
    return code;
}

// The distance is left empty for ordinary chains; the hostile cases set it to aim a link somewhere
// else.
wad::CodeReference Ref(ReferenceKind kind, const std::string& name, size_t entry, size_t word,
                       std::optional<int32_t> distance = std::nullopt) {
    return {kind, name, entry, word, distance};
}

TEST_F(Binding, NewerVariableChunkBindsSlotsBuiltinsAndArguments) {
    Variable_BuiltIn_Add("speed", nullptr, nullptr);
    wad::CodeFields code = TwoEntries(CodeLayout::Newer);
    // "hp" walks backwards: its first reference is the later one.
    code.references = {Ref(ReferenceKind::Variable, "hp", 1, 2), Ref(ReferenceKind::Variable, "hp", 0, 0),
                       Ref(ReferenceKind::Variable, "score", 0, 2),
                       Ref(ReferenceKind::Variable, "speed", 0, 4),
                       Ref(ReferenceKind::Variable, "arguments", 0, 6)};
    wad::VariablesFields variables;
    variables.globals = 3;
    variables.instances = 0; // still two instance slots
    // Each variable gives a name, a scope code, a slot and an optional count. In these tests -1
    // marks instance variables, -5 globals and -6 builtins, matching the local, global and builtin
    // lookups checked below.
    variables.variables = {{"hp", -1, 1, std::nullopt},
                           {"score", -5, 2, std::nullopt},
                           {"speed", -6, -6, std::nullopt},
                           {"arguments", -6, -6, std::nullopt},
                           {"unused", -1, 0, std::nullopt}};
    ASSERT_TRUE(Load(CodeLayout::Newer, code, &variables, nullptr)) << Error();
    EXPECT_EQ(g_nInstanceVariables, 2);
    EXPECT_EQ(g_nGlobalVariables, 3);
    // hp's slot 1 is written as 100000 + 1 = 100001 under the kept tag. It lands at both of its
    // references even though its chain runs from the later one back.
    EXPECT_EQ(After(CodeLayout::Newer, 1, 3), 0xA0000000u | 100001u);
    EXPECT_EQ(After(CodeLayout::Newer, 0, 1), 0xA0000000u | 100001u);
    EXPECT_EQ(After(CodeLayout::Newer, 0, 3), 0xA0000000u | 100002u);
    EXPECT_EQ(After(CodeLayout::Newer, 0, 5),
              0xA0000000u | static_cast<uint32_t>(Variable_BuiltIn_Find("speed")));
    // arguments, though given the builtin code -6, binds to 10000000 rather than to a builtin id.
    EXPECT_EQ(After(CodeLayout::Newer, 0, 7), 0xA0000000u | 10000000u);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("hp"), 1);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Global_Name("score"), 2);
    // The global object has the larger count of slots.
    ASSERT_NE(g_pGlobal, nullptr);
    // The global object gets max(3 globals, 2 instance slots) = 3 slots.
    EXPECT_EQ(g_pGlobal->m_slotCount, 3);
}

TEST_F(Binding, FunctionChunkBindsIdsAndReadsTheLocalNames) {
    wad::CodeFields code = TwoEntries(CodeLayout::Newer);
    code.references = {Ref(ReferenceKind::Function, "fn_other", 0, 0),
                       Ref(ReferenceKind::Function, "fn_other", 1, 6),
                       Ref(ReferenceKind::Function, "fn_known", 1, 0)};
    wad::FunctionsFields functions;
    functions.functions = {{"fn_known", std::nullopt}, {"fn_other", std::nullopt}};
    functions.locals = {{"f", {"a", "b"}}, {"g", {}}};
    ASSERT_TRUE(Load(CodeLayout::Newer, code, nullptr, &functions)) << Error();
    const uint32_t other = static_cast<uint32_t>(Function_Find("fn_other"));
    // Function references overwrite the whole operand with the id and keep no tag bits.
    EXPECT_EQ(After(CodeLayout::Newer, 0, 1), other);
    EXPECT_EQ(After(CodeLayout::Newer, 1, 7), other);
    EXPECT_EQ(After(CodeLayout::Newer, 1, 1), static_cast<uint32_t>(Function_Find("fn_known")));
    ASSERT_EQ(g_numFunctionsForLocalVars, 2);
    // Local slot 100001 of f is its second name, b. g declares no names, so any slot of it reads
    // back as the unknown marker.
    EXPECT_STREQ(Variable_GetName_Scope("f", VARIABLE_SCOPE_LOCAL, 100001), "b");
    EXPECT_STREQ(Variable_GetName_Scope("g", VARIABLE_SCOPE_LOCAL, 100000), "<unknown variable>");
}

TEST_F(Binding, OlderLayoutChunksUse29BitDistancesAndTheFlatNameList) {
    wad::CodeFields code = TwoEntries(CodeLayout::Older);
    code.references = {Ref(ReferenceKind::Variable, "a", 0, 0), Ref(ReferenceKind::Variable, "a", 1, 0),
                       Ref(ReferenceKind::Variable, "b", 0, 2),
                       Ref(ReferenceKind::Function, "fn_known", 1, 2)};
    wad::VariablesFields variables;
    variables.layout = CodeLayout::Older;
    variables.variables = {{"a", 0, 0, std::nullopt}, {"b", 0, 0, std::nullopt}};
    wad::FunctionsFields functions;
    functions.layout = CodeLayout::Older;
    functions.functions = {{"fn_known", std::nullopt}};
    ASSERT_TRUE(Load(CodeLayout::Older, code, &variables, &functions)) << Error();
    // The older layout's operand keeps only its top three bits.
    EXPECT_EQ(After(CodeLayout::Older, 0, 1), 0xA0000000u | 100000u);
    EXPECT_EQ(After(CodeLayout::Older, 1, 1), 0xA0000000u | 100000u);
    // In this layout the id follows the variable's place in the flat list, not its slot. b, listed
    // second with slot 0, binds to 100001 and names back as b.
    EXPECT_EQ(After(CodeLayout::Older, 0, 3), 0xA0000000u | 100001u);
    EXPECT_EQ(After(CodeLayout::Older, 1, 3), static_cast<uint32_t>(Function_Find("fn_known")));
    EXPECT_STREQ(Variable_GetName(100001), "b");
}

TEST_F(Binding, AChainOfNoReferencesWritesNothingWhateverItsStart) {
    wad::CodeFields code = TwoEntries(CodeLayout::Newer);
    code.references = {Ref(ReferenceKind::Variable, "hp", 0, 0)};
    wad::VariablesFields variables;
    variables.instances = 1;
    variables.variables = {{"hp", -1, 0, 0u}}; // count 0, first reference still written
    ASSERT_TRUE(Load(CodeLayout::Newer, code, &variables, nullptr)) << Error();
    // With a count of 0 the chain is never walked, so the operand keeps the value it was written
    // with.
    EXPECT_EQ(After(CodeLayout::Newer, 0, 1), Before(CodeLayout::Newer, 0, 1));
}

// Chains the data file can use to make the loader write where it should
// not, or walk forever: each is refused before it writes anything.
TEST_F(Binding, HostileChainsAreRefusedBeforeTheyWrite) {
    // Each case gives hp's references, an optional count that replaces the real one, and text the
    // error must contain. In the loop case, word 0 links to word 2 and word 2 links 8 bytes back
    // to word 0, so a count of 5 revisits word 0 and is refused as already bound.
    struct Case {
        const char* what;
        std::vector<wad::CodeReference> references;
        std::optional<uint32_t> count;
        const char* error;
    } cases[] = {
        {"a distance past the end of the code",
         {Ref(ReferenceKind::Variable, "hp", 0, 0, 1 << 20), Ref(ReferenceKind::Variable, "hp", 1, 0)},
         std::nullopt,
         "lies outside the code"},
        {"a distance back before the code",
         {Ref(ReferenceKind::Variable, "hp", 0, 0, -(1 << 20)), Ref(ReferenceKind::Variable, "hp", 1, 0)},
         std::nullopt,
         "lies outside the code"},
        {"a reference onto itself", {Ref(ReferenceKind::Variable, "hp", 0, 0, 0)}, 3u, "already bound"},
        {"a loop of two references",
         {Ref(ReferenceKind::Variable, "hp", 0, 0), Ref(ReferenceKind::Variable, "hp", 0, 2, -8)},
         5u,
         "already bound"},
        {"a distance into the middle of an instruction",
         {Ref(ReferenceKind::Variable, "hp", 0, 0, 6), Ref(ReferenceKind::Variable, "hp", 1, 0)},
         std::nullopt,
         "lies outside the code"},
        {"a count beyond what the code can hold",
         {Ref(ReferenceKind::Variable, "hp", 0, 0)},
         1000000u,
         "more than the code can hold"},
        {"chains that cross",
         {Ref(ReferenceKind::Variable, "score", 0, 4), Ref(ReferenceKind::Variable, "hp", 0, 0, 16)},
         2u,
         "already bound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wad::CodeFields code = TwoEntries(CodeLayout::Newer);
        code.references = c.references;
        wad::VariablesFields variables;
        variables.globals = 1;
        variables.instances = 1;
        // score comes first, so its chain is bound before hp's. In the crossing case, hp's first
        // reference jumps 16 bytes to word 4, score's reference, whose operand is already bound.
        variables.variables = {{"score", -5, 0, std::nullopt}, {"hp", -1, 0, c.count}};
        EXPECT_FALSE(Load(CodeLayout::Newer, code, &variables, nullptr));
        EXPECT_NE(Error().find(c.error), std::string::npos) << Error();
        EXPECT_NE(Error().find("hp"), std::string::npos) << Error();
        // Every operand of both entries must match the copy taken before loading, which shows the
        // refusal came before any write.
        for (int entry = 0; entry < 2; ++entry) {
            for (size_t word : {1, 3, 5, 7}) {
                if (entry == 0 && word == 5) continue; // the crossing chain's own reference
                EXPECT_EQ(After(CodeLayout::Newer, entry, word), Before(CodeLayout::Newer, entry, word))
                    << entry << ":" << word;
            }
        }
        // Binding state is cleared between cases, so each load starts unbound.
        Code_UnbindGameData();
    }
}

TEST_F(Binding, ReferencesOutsideTheCodeChunkAndBadSlotsAreRefused) {
    // A chain whose first reference is the header chunk: nothing there may change.
    wad::GameDataWriter w;
    wad::HeaderFields header;
    header.version = 15;
    wad::WriteHeader(w, header).Label("header");
    wad::WriteCode(w, TwoEntries(CodeLayout::Newer));
    wad::Chunk& vari = w.AddChunk("VARI");
    // A hand-built VARI chunk with one variable hp, whose only reference is the header's label.
    // That offset lies outside the CODE chunk, and the refusal already comes from GetResolution.
    vari.U32(0).U32(1).U32(0).String("hp").S32(-1).S32(0).U32(1).Offset("header");
    m_image = w.Build();
    EXPECT_FALSE(GetResolution(m_image.data(), m_image.size()));
    EXPECT_NE(Error().find("lies outside the code"), std::string::npos) << Error();
    Code_UnbindGameData();

    struct Case {
        wad::VariableFields variable;
        const char* error;
    } cases[] = {
        {{"hp", -1, 2, std::nullopt}, "slot 2 outside its 2 slots"},
        {{"hp", -5, -1, std::nullopt}, "slot -1 outside its 1 slots"},
        {{"hp", -7, -4, std::nullopt}, "outside any scope"},
        {{"not_a_builtin", -6, -6, std::nullopt}, "Unable to find variable not_a_builtin"},
    };
    // With 2 instance slots only 0 and 1 are valid, so slot 2 fails. With 1 global slot, -1 fails.
    // Scope -7 matches no scope, and -6 names a builtin that was never registered.
    for (const Case& c : cases) {
        wad::VariablesFields variables;
        variables.globals = 1;
        variables.instances = 2;
        variables.variables = {c.variable};
        EXPECT_FALSE(Load(CodeLayout::Newer, TwoEntries(CodeLayout::Newer), &variables, nullptr));
        EXPECT_NE(Error().find(c.error), std::string::npos) << Error();
        Code_UnbindGameData();
    }
}

TEST_F(Binding, DamagedChunkShapesAreRefused) {
    struct Case {
        const char* tag;
        int version;
        std::vector<uint32_t> payload;
        const char* error;
    } cases[] = {
        {"VARI", 15, {0, 1, 0, 0, 0}, "do not fill the chunk"},
        {"VARI", 15, {2000000, 1, 0}, "more than the 1048576 the runtime accepts"},
        {"VARI", 14, {0, 0, 0, 0}, "do not fill the chunk"},
        {"FUNC", 14, {0, 0}, "do not fill the chunk"},
        {"FUNC", 15, {5, 0, 0, 0}, "does not fit"},
        {"FUNC", 15, {0, 3, 1, 0}, "does not fit"}, // local names: 3 functions promised
    };
    // Each case writes a header and one bare chunk. The counts it promises either need more words
    // than follow, or, like 2000000, exceed the runtime's 1048576 limit.
    for (const Case& c : cases) {
        wad::GameDataWriter w;
        wad::HeaderFields header;
        header.version = static_cast<uint8_t>(c.version);
        wad::WriteHeader(w, header);
        wad::Chunk& chunk = w.AddChunk(c.tag);
        for (uint32_t word : c.payload) chunk.U32(word);
        m_image = w.Build();
        bool loaded =
            GetResolution(m_image.data(), m_image.size()) && LoadGameData(m_image.data(), m_image.size());
        EXPECT_FALSE(loaded) << c.tag;
        EXPECT_NE(Error().find(c.error), std::string::npos) << c.tag << ": " << Error();
        Code_UnbindGameData();
    }
}

// The older opcode numbering, its comparison kinds and the operand sizes.
TEST_F(Binding, OlderBytecodeIsRenumbered) {
    wad::CodeFields code;
    code.layout = CodeLayout::Older;
    std::vector<uint32_t> words;
    // Every old opcode from 0 to 31 gets operand bits 0x1234, so both the renumbered opcode and
    // what becomes of the low 16 bits can be checked per opcode.
    for (uint32_t old = 0; old < 32; ++old) words.push_back(old << 24 | 0x00001234);
    words.push_back(0x53000000); // old 19 with a double operand: two words skipped
    words.push_back(0x1F000000); // (looks like a break word, but is operand)
    words.push_back(0x1F000000);
    words.push_back(0x41030000); // old 1 with an int64 operand
    words.push_back(0x13000000);
    words.push_back(0x13000000);
    words.push_back(0xC7F90000); // old 7, bit 31 set, an operand of a type without bytes
    words.push_back(0x13000000); // old 19, comparison kind 3
    code.entries.push_back({"old", words, 0, 0, 0});
    // An entry with empty bytecode loads without complaint.
    code.entries.push_back({"empty", {}, 0, 0, 0});
    ASSERT_TRUE(Load(CodeLayout::Older, code, nullptr, nullptr)) << Error();
    const uint32_t expected[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                   20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};
    for (uint32_t old = 0; old < 32; ++old) {
        uint32_t word = After(CodeLayout::Older, 0, old);
        EXPECT_EQ(word >> 24, expected[old]) << old;
        // Old 16 to 22 all become 21, with old − 16 written as a comparison kind in bits 8–15
        // above the kept low byte. For example, old 18 gives (2 << 8) | 0x34 = 0x0234.
        if (expected[old] == 21)
            EXPECT_EQ(word & 0xFFFF, ((old - 16) << 8) | 0x34) << old;
        else
            EXPECT_EQ(word & 0xFFFF, 0x1234u) << old;
    }
    EXPECT_EQ(After(CodeLayout::Older, 0, 32), 0x55000300u) << "old 19 keeps bit 30, kind 3";
    // Operand words are stepped over by the operand's size, so both words of the double stay
    // exactly as written.
    EXPECT_EQ(After(CodeLayout::Older, 0, 33), 0x1F000000u);
    EXPECT_EQ(After(CodeLayout::Older, 0, 34), 0x1F000000u);
    // Old 1 becomes 5 with bit 30 kept, and the two int64 operand words after it stay untouched.
    EXPECT_EQ(After(CodeLayout::Older, 0, 35), 0x45030000u);
    EXPECT_EQ(After(CodeLayout::Older, 0, 36), 0x13000000u);
    EXPECT_EQ(After(CodeLayout::Older, 0, 37), 0x13000000u);
    // Old 7 becomes 11 with bits 31 and 30 kept. Its operand type takes no words, so the next word
    // is read as an instruction and renumbered.
    EXPECT_EQ(After(CodeLayout::Older, 0, 38), 0xCBF90000u);
    EXPECT_EQ(After(CodeLayout::Older, 0, 39), 0x15000300u);
}

TEST_F(Binding, NewerBytecodeAndSharedEntriesAreLeftAlone) {
    wad::CodeFields code;
    code.layout = CodeLayout::Newer;
    code.entries.push_back({"main", {0x13000000, 0x41030000, 1, 2}, 0, 0, 0});
    code.entries.push_back({"shared", {0x13000000}, 0, 0, 4});
    ASSERT_TRUE(Load(CodeLayout::Newer, code, nullptr, nullptr)) << Error();
    // Newer-layout bytecode is loaded as written, word for word.
    for (size_t word = 0; word < 4; ++word)
        EXPECT_EQ(After(CodeLayout::Newer, 0, word), Before(CodeLayout::Newer, 0, word));
    // The shared entry's single word is also left as written, not renumbered.
    EXPECT_EQ(After(CodeLayout::Newer, 1, 0), 0x13000000u);
}

TEST_F(Binding, OlderBytecodeThatLeavesItsChunkIsRefused) {
    // 4096 bytes run past the chunk. 6 bytes fit, but they end halfway through the second 4-byte
    // word.
    for (int32_t length : {4096, 6}) {
        wad::GameDataWriter w;
        wad::HeaderFields header;
        header.version = 14;
        wad::WriteHeader(w, header);
        wad::Chunk& chunk = w.AddChunk("CODE");
        // One entry: a count of 1, the offset of its record, its name, its bytecode length in
        // bytes, then two instruction words.
        chunk.U32(1).Offset("entry").Label("entry").String("e").S32(length).U32(0x13000000).U32(0x13000000);
        m_image = w.Build();
        // A length past the chunk is refused with the code entries, before
        // any chunk is read; a cut instruction when the bytecode is rewritten.
        const bool entryFits = length == 6;
        EXPECT_EQ(GetResolution(m_image.data(), m_image.size()), entryFits) << Error();
        if (entryFits) {
            EXPECT_FALSE(LoadGameData(m_image.data(), m_image.size()));
        }
        EXPECT_NE(Error().find(entryFits ? "ends inside an instruction" : "run past the chunk's end"),
                  std::string::npos)
            << Error();
    }
}

TEST_F(Binding, GlobalCodeOfAnEarlierFileIsForgotten) {
    std::vector<int32_t> global = {0, 1};
    ASSERT_TRUE(Load(CodeLayout::Newer, TwoEntries(CodeLayout::Newer), nullptr, nullptr, &global));
    EXPECT_EQ(g_numGlobalScripts, 2);
    Code_UnbindGameData();
    ASSERT_TRUE(Load(CodeLayout::Newer, TwoEntries(CodeLayout::Newer), nullptr, nullptr));
    // After unbinding, a file with no global-scripts chunk leaves the count at 0 and the list
    // empty, rather than keeping the earlier file's 2.
    EXPECT_EQ(g_numGlobalScripts, 0);
    EXPECT_TRUE(g_GlobalScripts.Empty());
}

} // namespace
