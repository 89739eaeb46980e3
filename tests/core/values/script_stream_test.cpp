// Scripts in the older stream form: both versions through the stream's own
// writers, the legacy stream a version-400 script keeps, and streams that are
// refused (leaving the table as it was) or whose counts claim more than they
// hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/values/script.h"
#include "old_stream_forms.h"
#include "stream_bytes.h"

namespace {

class ScriptStream : public ::testing::Test {
protected:
    void SetUp() override { Script_Free(); }
    void TearDown() override { Script_Free(); }

    static bool Load(const std::vector<uint8_t>& bytes, int64_t inflateLimit = CStream::kInflateLimit) {
        StreamPtr s = StreamOver(bytes);
        return Script_Load(s.get(), inflateLimit);
    }
};

} // namespace

TEST_F(ScriptStream, Version800KeepsTheTextsAndLeavesAbsentScriptsEmpty) {
    ASSERT_TRUE(Load(wad::OldScriptsStream(800, {"return 1;", std::nullopt, ""})));
    ASSERT_EQ(Script_Number(), 3);
    ASSERT_TRUE(Script_Exists(0));
    EXPECT_STREQ(Script_Data(0)->GetText(), "return 1;");
    EXPECT_FALSE(Script_Exists(1));
    ASSERT_TRUE(Script_Exists(2));
    EXPECT_STREQ(Script_Data(2)->GetText(), "");
    // The form carries no names.
    EXPECT_STREQ(Script_Name(0), "<undefined>");
    EXPECT_EQ(Script_Find("<undefined>"), -1);
}

TEST_F(ScriptStream, Version400KeepsTheLegacyStreamAndReportsNoText) {
    ASSERT_TRUE(Load(wad::OldScriptsStream(400, {std::nullopt, "x = 2;"})));
    ASSERT_EQ(Script_Number(), 2);
    EXPECT_FALSE(Script_Exists(0));
    CScript* script = Script_Data(1);
    ASSERT_NE(script, nullptr);
    EXPECT_STREQ(script->GetText(), "") << "the scrambling of the legacy text is not known";
    ASSERT_NE(script->m_pLegacyStream, nullptr);
    // The inflated record, whole and at its start.
    EXPECT_EQ(script->m_pLegacyStream->GetSize(), 4 + 6);
    EXPECT_EQ(script->m_pLegacyStream->GetPosition(), 0);
    char* text = script->m_pLegacyStream->ReadString();
    EXPECT_STREQ(text, "x = 2;");
    ZQ_Free(text);

    script->Clear();
    EXPECT_EQ(script->m_pLegacyStream, nullptr);
    EXPECT_STREQ(script->GetText(), "");
    // A 400 script read again over an 800 one drops the old text.
    ASSERT_TRUE(Load(wad::OldScriptsStream(800, {"old"})));
    StreamPtr part = StreamOver(wad::OldScriptsStream(400, {"new"}));
    part->SetPosition(12); // past the table's version, count and "present"
    ASSERT_TRUE(Script_Data(0)->LoadFromStream(part.get()));
    EXPECT_STREQ(Script_Data(0)->GetText(), "");
    EXPECT_NE(Script_Data(0)->m_pLegacyStream, nullptr);
}

// Whatever fails, the table loaded before stays whole.
TEST_F(ScriptStream, RefusedStreamsLeaveTheTableAsItWas) {
    std::vector<uint8_t> badScript800 = wad::OldScriptsStream(800, {"a", "b"});
    badScript800[12] ^= 0xFF; // the first record's zlib header
    std::vector<uint8_t> badLegacy = wad::OldScriptsStream(400, {"a"});
    badLegacy[20] ^= 0xFF; // the legacy record's zlib header
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"table version 500", wad::OldScriptsStream(500, {"a"})},
        {"no version at all", {}},
        {"script version 401 inside an 800 table", wad::OldScriptsStream(800, {"a"}, 401)},
        {"a record that does not inflate", badScript800},
        {"a legacy stream that does not inflate", badLegacy},
        {"an 800 count beyond its records", IntegerRecords({800, 0x7FFFFFFF, 0})},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Load(wad::OldScriptsStream(800, {"kept"})));
        EXPECT_FALSE(Load(c.bytes)) << c.name;
        ASSERT_EQ(Script_Number(), 1) << c.name;
        EXPECT_STREQ(Script_Data(0)->GetText(), "kept") << c.name;
    }
    EXPECT_FALSE(Script_Load(static_cast<CStream*>(nullptr)));
}

TEST_F(ScriptStream, CountsAreCutToWhatTheStreamHolds) {
    // Three "absent" words behind a count of 2^31 - 1: three indexes.
    ASSERT_TRUE(Load(IntegerRecords({400, 0x7FFFFFFF, 0, 0, 0})));
    EXPECT_EQ(Script_Number(), 3);
    ASSERT_TRUE(Load(IntegerRecords({400, 0x7FFFFFFF})));
    EXPECT_EQ(Script_Number(), 0);
    ASSERT_TRUE(Load(IntegerRecords({400, -5, 1, 800})));
    EXPECT_EQ(Script_Number(), 0) << "a negative count is no scripts";
}

// Each legacy stream is within the limit, but together they are not: many
// records must not add up to many times the limit.
TEST_F(ScriptStream, TheWholeLoadInflatesAtMostTheLimit) {
    constexpr int kThird = 64 << 10;
    const std::string third(kThird - 4, 'a'); // a string record of a third
    ASSERT_TRUE(Load(wad::OldScriptsStream(400, {third, third, third}), 3 * kThird)) << "exactly the limit";
    EXPECT_EQ(Script_Data(2)->m_pLegacyStream->GetSize(), kThird);
    EXPECT_FALSE(Load(wad::OldScriptsStream(400, {third, third, third, third}), 3 * kThird));
    EXPECT_EQ(Script_Number(), 3);
    EXPECT_FALSE(Load(wad::OldScriptsStream(800, {third, third, third}), 3 * kThird))
        << "the 800 records count too";
}
