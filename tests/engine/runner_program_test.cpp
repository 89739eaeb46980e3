// corvane-runner, the runtime without any compiled game: it runs a data file
// without code, and one whose code entries hold no bytecode (they run as
// nothing), and makes no save-area folder but its game's. Bytecode games
// have tests of their own (bytecode_runner_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code_chunks.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "headless_game.h"
#include "room_chunk.h"
#include "run_program.h"
#include "temp_path.h"

namespace {

// One room and nothing to run; `codeEntries` entries of bytecode-less code.
// The room names creation code 0, as the headless run ends once the first
// room's creation code has run (it is no code entry of a file without code).
std::string WriteRunnerGame(const char* name, int codeEntries) {
    wad::GameDataWriter w = HeadlessGame();
    if (codeEntries > 0) {
        wad::CodeFields code;
        code.layout = wad::CodeLayout::Older;
        for (int i = 0; i < codeEntries; ++i)
            code.entries.push_back({"entry_" + std::to_string(i), {}, 0, 0, 0});
        wad::WriteCode(w, code);
    }
    const std::string path = TestTempPath(name);
    EXPECT_TRUE(w.WriteFile(path));
    return path;
}

std::string Runner(const std::string& arguments) {
    return std::string(CORVANE_RUNNER_BINARY) + " " + arguments;
}

TEST(RunnerProgram, RunsAFileWithoutCode) {
    const std::string path = WriteRunnerGame("no-code.ios", 0);
    const ProgramOutcome run = RunProgram(Runner("-headless -game " + path));
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(RunnerProgram, RunsCodeEntriesWithoutBytecodeAsNothing) {
    const std::string path = WriteRunnerGame("with-code.ios", 3);
    const ProgramOutcome run = RunProgram(Runner("-headless -noaudio -game " + path));
    EXPECT_EQ(run.status, 0) << run.output;
}

// A game built for a program with compiled code: its scripts name code by
// index and the file has no code chunk. The runner refuses it saying so.
TEST(RunnerProgram, AFileForCompiledCodeIsRefusedSayingSo) {
    wad::GameDataWriter w;
    wad::HeaderFields header;
    header.roomOrder = {0};
    wad::WriteHeader(w, header);
    wad::ScriptFields script;
    script.name = "scr_first";
    script.codeIndex = 1;
    wad::WriteScripts(w, {script});
    wad::RoomFields room;
    room.code = 0;
    wad::WriteRooms(w, {room});
    const std::string path = TestTempPath("for-compiled-code.ios");
    ASSERT_TRUE(w.WriteFile(path));
    for (const char* mode : {"-headless ", ""}) {
        const ProgramOutcome run =
            RunProgram(Runner(std::string(mode) + "-noaudio -game " + path), ProgramStream::StderrOnly);
        EXPECT_EQ(run.status, 1) << mode;
        EXPECT_NE(
            run.output.find("Game data file needs compiled code (chunk SCPT): script 0 (\"scr_first\") "
                            "names compiled code 1, the file has no code chunk, and this program has no "
                            "compiled code\n"),
            std::string::npos)
            << mode << run.output;
        EXPECT_EQ(run.output.find("damaged"), std::string::npos) << mode << run.output;
    }
}

// A game with a name of its own gets its own save-area folder and no other:
// corvane's is made only for a ".zip" game's expansion. The game ends
// itself, so that the window's run ends too.
TEST(RunnerProgram, MakesOnlyItsGamesSaveAreaFolder) {
    const std::string dir = TestTempPath("own-name");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/scripts");
    std::ofstream(dir + "/game.manifest") << "game zzz_own 320 240\n"
                                             "object obj_end visible=0\n"
                                             "room rm_only 320 240\n"
                                             "layer Instances instances 0\n"
                                             "instance obj_end 0 0\n"
                                             "code vtl_Object_obj_end_Create_0\n";
    std::ofstream(dir + "/scripts/vtl_Object_obj_end_Create_0.script") << "game_end();\n";
    const std::string game = dir + "/game.ios";
    const ProgramOutcome written = RunProgram(std::string(CORVANE_WAD_BINARY) + " game-bytecode " + dir +
                                              "/game.manifest " + dir + "/scripts " + game);
    ASSERT_EQ(written.status, 0) << written.output;
    for (const char* mode : {"-headless ", ""}) {
        const std::string data = dir + "/data";
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        const ProgramOutcome run =
            RunProgram("XDG_DATA_HOME=" + data + " " + Runner(std::string(mode) + "-noaudio -game " + game));
        EXPECT_EQ(run.status, 0) << mode << run.output;
        std::vector<std::string> folders;
        for (const auto& entry : std::filesystem::directory_iterator(data))
            folders.push_back(entry.path().filename().string());
        EXPECT_EQ(folders, std::vector<std::string>{"zzz_own"}) << mode;
    }
}

TEST(RunnerProgram, HelpNamesTheRunner) {
    const ProgramOutcome run = RunProgram(Runner("-help"), ProgramStream::StdoutOnly);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("corvane-runner - ", 0), 0u) << run.output;
}

} // namespace
