// The debug-information file: its tables read, damaged tables refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/base/memory_manager.h"
#include "world/run/debug_info.h"

namespace {

void Put(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    std::memcpy(b.data() + at, &v, 4);
}

// FORM, then DBGI {1 entry -> {2 words 7 8}}, INST {1 -> name "inst"},
// SCPT {1 -> text "x = 1"}; every offset is from the file start.
std::vector<uint8_t> DebugFile() {
    std::vector<uint8_t> b;
    b.resize(8);
    std::memcpy(b.data(), "FORM", 4);
    auto chunk = [&](const char* tag, const std::vector<uint32_t>& words) {
        const size_t at = b.size();
        b.resize(at + 8);
        std::memcpy(b.data() + at, tag, 4);
        Put(b, at + 4, static_cast<uint32_t>(words.size() * 4));
        for (uint32_t w : words) Put(b, b.size(), w);
        return at + 8;
    };
    // Records and texts go after the chunks; offsets patched below.
    const size_t dbgi = chunk("DBGI", {1, 0});
    const size_t inst = chunk("INST", {1, 0});
    const size_t scpt = chunk("SCPT", {1, 0});
    const size_t tail = b.size();
    // The tail sits in a chunk of its own, so the walk passes over it.
    b.resize(tail + 8);
    std::memcpy(b.data() + tail, "DATA", 4);
    const size_t data = tail + 8;
    const size_t words = data, nameRecord = data + 12, textRecord = data + 16, name = data + 20,
                 text = data + 25;
    Put(b, words, 2);
    Put(b, words + 4, 7);
    Put(b, words + 8, 8);
    Put(b, nameRecord, static_cast<uint32_t>(name));
    Put(b, textRecord, static_cast<uint32_t>(text));
    b.resize(text + 6);
    std::memcpy(b.data() + name, "inst", 5);
    std::memcpy(b.data() + text, "x = 1", 6);
    Put(b, tail + 4, static_cast<uint32_t>(b.size() - data));
    Put(b, dbgi + 4, static_cast<uint32_t>(words));
    Put(b, inst + 4, static_cast<uint32_t>(nameRecord));
    Put(b, scpt + 4, static_cast<uint32_t>(textRecord));
    Put(b, 4, static_cast<uint32_t>(b.size() - 8));
    return b;
}

uint8_t* Block(const std::vector<uint8_t>& bytes) {
    auto* block = static_cast<uint8_t*>(ZQ_AllocNoClear(bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

TEST(DebugInformation, TablesOfAValidFile) {
    const std::vector<uint8_t> file = DebugFile();
    ASSERT_TRUE(LoadDebugInfo(Block(file), static_cast<unsigned>(file.size())));
    int count = 0;
    const uint32_t* words = DebugInfo_Words(0, &count);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(words[1], 8u);
    EXPECT_STREQ(DebugInfo_InstanceName(0), "inst");
    EXPECT_STREQ(DebugInfo_ScriptText(0), "x = 1");
    EXPECT_EQ(DebugInfo_ScriptText(1), nullptr);
    EXPECT_EQ(DebugInfo_InstanceName(-1), nullptr);
    DebugInfo_Free();
    EXPECT_TRUE(g_DebugInfo.Empty());
}

TEST(DebugInformation, DamagedFilesLeaveTheirTablesEmpty) {
    std::vector<uint8_t> file = DebugFile();
    // Size field that disagrees with the length: kept, not walked.
    std::vector<uint8_t> wrongSize = file;
    Put(wrongSize, 4, 3);
    EXPECT_FALSE(LoadDebugInfo(Block(wrongSize), static_cast<unsigned>(wrongSize.size())));
    EXPECT_NE(g_pDebugFile, nullptr);
    EXPECT_TRUE(g_DebugInfo.Empty());

    // A DBGI record offset past the end, and a count larger than the chunk.
    std::vector<uint8_t> badOffset = file;
    Put(badOffset, 8 + 8 + 4, 0xFFFFFF00u);
    ASSERT_TRUE(LoadDebugInfo(Block(badOffset), static_cast<unsigned>(badOffset.size())));
    EXPECT_TRUE(g_DebugInfo.Empty());
    EXPECT_STREQ(DebugInfo_InstanceName(0), "inst") << "the other chunks still load";

    std::vector<uint8_t> badCount = file;
    Put(badCount, 8 + 8, 1000);
    ASSERT_TRUE(LoadDebugInfo(Block(badCount), static_cast<unsigned>(badCount.size())));
    EXPECT_EQ(DebugInfo_Words(0, nullptr), nullptr);
    DebugInfo_Free();
}

} // namespace
