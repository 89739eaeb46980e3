// corvane-runner, the runtime without any compiled game: it runs a data file
// without code, and one whose code entries hold no bytecode (they run as
// nothing). Bytecode games have tests of their own
// (bytecode_runner_test.cpp).
#include <gtest/gtest.h>

#include <string>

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

TEST(RunnerProgram, HelpNamesTheRunner) {
    const ProgramOutcome run = RunProgram(Runner("-help"), ProgramStream::StdoutOnly);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("corvane-runner - ", 0), 0u) << run.output;
}

} // namespace
