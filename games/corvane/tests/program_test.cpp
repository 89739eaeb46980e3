// The corvane program (the runtime with this game) refuses a data file that
// is not this game's, on standard error with status 1 in every mode, naming
// the first code entry that differs from the compiled record: its compiled
// functions would otherwise run on entries they were never made for. The
// runtime alone (corvane-runner) runs the game's bytecode form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_chunks.h"
#include "game/game_code.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "room_chunk.h"
#include "run_program.h"
#include "temp_path.h"

namespace {

std::string WriteOtherGame(const char* name, const std::vector<std::string>& codeNames) {
    wad::GameDataWriter w;
    wad::HeaderFields header;
    header.version = 15;
    header.roomOrder = {0};
    wad::WriteHeader(w, header);
    wad::WriteRooms(w, {wad::RoomFields{}});
    if (!codeNames.empty()) {
        wad::CodeFields code;
        for (const std::string& n : codeNames) code.entries.push_back({n, {}, 0, 0, 0});
        wad::WriteCode(w, code);
    }
    const std::string path = TestTempPath(name);
    EXPECT_TRUE(w.WriteFile(path));
    return path;
}

TEST(CorvaneProgram, RefusesAnotherGamesDataFileNamingTheFirstDifferingEntry) {
    const struct {
        const char* file;
        std::vector<std::string> names;
        std::string reason;
    } cases[] = {
        {"no-code.ios", {}, "code entry 0 is no entry in the data file but \"vtl_Script_init_enums\""},
        {"other-code.ios",
         {"vtl_Script_init_enums", "vtl_Script_soft_max"},
         "code entry 1 is \"vtl_Script_soft_max\" in the data file but \"vtl_Script_soft_clamp\""},
    };
    for (const auto& c : cases) {
        const std::string path = WriteOtherGame(c.file, c.names);
        for (const char* mode : {"-headless ", ""}) {
            const ProgramOutcome run =
                RunProgram(std::string(CORVANE_BINARY) + " " + mode + "-noaudio -game " + path,
                           ProgramStream::StderrOnly);
            EXPECT_EQ(run.status, 1) << c.file << " " << mode << run.output;
            EXPECT_NE(run.output.find("The data file is not this game's: " + c.reason), std::string::npos)
                << c.file << " " << mode << run.output;
        }
    }
}

// The runtime alone runs the game from its bytecode: headless, it loads the
// file, checks every entry and ends once the title's creation code has run.
TEST(CorvaneProgram, TheRunnerRunsTheGamesBytecodeHeadless) {
    const std::string dir = std::string(CORVANE_BINARY).substr(0, std::string(CORVANE_BINARY).rfind('/'));
    const ProgramOutcome run =
        RunProgram(dir + "/corvane-runner -headless -noaudio -game " + dir + "/assets/game-bytecode.ios",
                   ProgramStream::StderrOnly);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("rror"), std::string::npos) << run.output;
}

TEST(CorvaneProgram, HelpNamesTheGame) {
    const ProgramOutcome run = RunProgram(std::string(CORVANE_BINARY) + " -help", ProgramStream::StdoutOnly);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("corvane - a 2D action game\n", 0), 0u) << run.output;
}

} // namespace
