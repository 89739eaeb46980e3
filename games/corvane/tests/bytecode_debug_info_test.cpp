// The debug-information file the build writes beside the game's bytecode
// (assets/game-bytecode.zqdebug, the data file's name with ".zqdebug", where
// the runner looks for it), read by the runtime's own reader: every code
// entry of the manifest carries its script's text and a line table that
// begins at the entry's first instruction, rises with the code, stays inside
// it and names only lines that hold code.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/memory_manager.h"
#include "game_fixture.h"
#include "game_manifest.h"
#include "runtime_fixture.h"
#include "script_game.h"
#include "world/run/debug_info.h"

namespace {

const std::string kGame = std::string(ZQ_SOURCE_DIR) + "/games/corvane";

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The source line that starts at `offset`, or "" when none does.
std::string LineAt(const std::string& text, uint32_t offset) {
    if (offset >= text.size() || (offset > 0 && text[offset - 1] != '\n')) return "";
    return text.substr(offset, text.find('\n', offset) - offset);
}

using GameBytecodeDebugInfo = RuntimeTest;

TEST_F(GameBytecodeDebugInfo, EveryCodeEntryHasItsLineTableAndText) {
    const std::string data = GameBytecodePath();
    const std::string file = Bytes(data.substr(0, data.rfind('.')) + ".zqdebug");
    ASSERT_FALSE(file.empty()) << "no debug-information file beside " << data;
    auto* block = static_cast<uint8_t*>(ZQ_AllocNoClear(file.size()));
    std::memcpy(block, file.data(), file.size());
    ASSERT_TRUE(LoadDebugInfo(block, static_cast<unsigned>(file.size())));

    // The entries' code lengths, from the writer's own compile of the scripts.
    const wad::GameManifest manifest = wad::ReadGameManifest(kGame + "/assets/game.manifest");
    wad::GameBytecode code;
    std::string error;
    ASSERT_TRUE(wad::CompileGameScripts(manifest, kGame + "/bytecode", &code, &error)) << error;
    EXPECT_EQ(g_DebugInfoCount, static_cast<int>(manifest.code.size()));
    EXPECT_EQ(g_DebugScriptCount, static_cast<int>(manifest.code.size()));

    for (size_t i = 0; i < manifest.code.size(); ++i) {
        const std::string& name = manifest.code[i];
        SCOPED_TRACE(name);
        const std::string text = Bytes(kGame + "/bytecode/" + name + ".script");
        const char* stored = DebugInfo_ScriptText(static_cast<int>(i));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored, text);

        int count = -1;
        const uint32_t* words = DebugInfo_Words(static_cast<int>(i), &count);
        ASSERT_NE(words, nullptr);
        const size_t codeBytes = code.code.entries[i].bytecode.size() * 4;
        if (codeBytes == 0) {
            EXPECT_EQ(count, 0);
            continue;
        }
        ASSERT_GE(count, 2);
        ASSERT_EQ(count % 2, 0);
        EXPECT_EQ(words[0], 0u);
        for (int p = 0; p < count; p += 2) {
            if (p > 0) {
                EXPECT_GT(words[p], words[p - 2]) << "pair " << p / 2;
            }
            EXPECT_LT(words[p], codeBytes) << "pair " << p / 2;
            const std::string line = LineAt(text, words[p + 1]);
            const size_t first = line.find_first_not_of(" \t");
            ASSERT_NE(first, std::string::npos) << "pair " << p / 2 << " names no line with code";
            EXPECT_NE(line.compare(first, 2, "//"), 0) << "pair " << p / 2 << " names a comment: " << line;
        }
    }
}

} // namespace
