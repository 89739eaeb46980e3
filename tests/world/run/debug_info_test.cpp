// The debug-information file: its tables read, damaged tables refused, and
// a file that is no debug information refused before it is read.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "console_capture.h"
#include "core/base/memory_manager.h"
#include "core/base/script_allocation.h"
#include "temp_path.h"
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
    // Size field that disagrees with the length: refused whole.
    std::vector<uint8_t> wrongSize = file;
    Put(wrongSize, 4, 3);
    EXPECT_FALSE(LoadDebugInfo(Block(wrongSize), static_cast<unsigned>(wrongSize.size())));
    EXPECT_EQ(g_pDebugFile, nullptr);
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

// The release console (where a refused file is named) goes to the captured
// debug console while the fixture lives.
class DebugInformationFile : public ::testing::Test {
protected:
    DebugInformationFile() : m_release(rel_csol) { rel_csol = dbg_csol; }
    ~DebugInformationFile() override {
        rel_csol = m_release;
        DebugInfo_Free();
    }
    ConsoleCapture console;

private:
    tagIConsole* m_release;
};

void WriteSparse(const std::string& path, const std::vector<uint8_t>& bytes, uint64_t length) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::filesystem::resize_file(path, length); // zeros past the bytes, sparse
}

// A file is judged by its size and its first eight bytes before more is
// read: one past the allocation bound, or without a debug file's header, is
// refused with a console line naming it and why, and the tables of the file
// loaded before it are gone.
TEST_F(DebugInformationFile, ItsSizeAndHeaderAreCheckedBeforeItIsRead) {
    const std::string path = TestTempPath("refused.zqdebug");
    const std::vector<uint8_t> good = DebugFile();
    std::vector<uint8_t> wrongSize = good;
    Put(wrongSize, 4, 1u << 20);
    struct Case {
        const char* what;
        std::vector<uint8_t> head;
        uint64_t length;
        const char* why;
    };
    const Case kCases[] = {
        {"past the bound", good, static_cast<uint64_t>(kScriptAllocationBytes) + 1,
         "it holds 268435457 bytes, more than the 268435456 it may"},
        {"zeros", {}, 4u << 20, "it does not begin with a \"FORM\" header"},
        {"cut in its header", {'F', 'O', 'R'}, 3, "it does not begin with a \"FORM\" header"},
        {"size field", wrongSize, 4u << 20, "its header counts 1048576 bytes after it, but 4194296 follow"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        WriteSparse(path, good, good.size());
        DebugInfo_Load(path.c_str());
        ASSERT_STREQ(DebugInfo_ScriptText(0), "x = 1");
        WriteSparse(path, c.head, c.length);
        const size_t before = std::strlen(console.Text());
        {
            const AllocationWatch watch;
            DebugInfo_Load(path.c_str());
            if (AllocationWatch::Available()) {
                EXPECT_LT(watch.Largest(), size_t{1} << 20);
            }
        }
        EXPECT_EQ(g_pDebugFile, nullptr);
        EXPECT_TRUE(g_DebugInfo.Empty() && g_DebugInstNames.Empty() && g_DebugScript.Empty());
        EXPECT_EQ(DebugInfo_ScriptText(0), nullptr);
        const std::string line = "Debug information " + path + " ignored: " + c.why + "\n";
        EXPECT_EQ(std::string(console.Text() + before), line);
    }
    std::filesystem::remove(path);
}

} // namespace
