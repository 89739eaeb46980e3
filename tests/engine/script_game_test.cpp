// A manifest game whose code is script text (tests/engine/script_game),
// written by `corvane-wad game-bytecode` with its debug-information file and
// run headless by corvane-runner; a script's error named by its line; and
// the writer's refusal of a missing script or one that does not compile,
// naming the file and writing nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "run_program.h"
#include "runner_log.h"
#include "temp_path.h"

namespace {

const std::string kFixture = std::string(ZQ_SOURCE_DIR) + "/tests/engine/script_game";

ProgramOutcome WriteGame(const std::string& scripts, const std::string& out) {
    std::filesystem::remove(out);
    return RunProgram(std::string(CORVANE_WAD_BINARY) + " game-bytecode " + kFixture + "/game.manifest " +
                          scripts + " " + out,
                      ProgramStream::StderrOnly);
}

// Each dot's create event calls a script; the tally's adds their points up
// over a with-block and prints them.
TEST(ScriptGame, WrittenFromScriptTextAndRun) {
    const std::string out = TestTempPath("script-game.ios");
    const ProgramOutcome written = WriteGame(kFixture + "/scripts", out);
    ASSERT_EQ(written.status, 0) << written.output;
    const RunnerLog run = RunRunner(out, "-headless");
    EXPECT_EQ(run.outcome.status, 0) << run.outcome.output;
    EXPECT_EQ(MissingInOrder(run.log, {"dots=3 tally=18"}), "");
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tally's create event reads a variable never set on its third line:
// the run ends with the machine's status 255, and the report names the
// entry, the line and its text, which the writer's debug-information file
// (the data file's name with ".zqdebug") gives. Written twice, both files
// come out byte for byte the same.
TEST(ScriptGame, AScriptErrorNamesItsLineFromTheWrittenDebugInformation) {
    const std::string dir = TestTempPath("script-game-lines");
    std::filesystem::remove_all(dir);
    std::filesystem::copy(kFixture + "/scripts", dir);
    std::ofstream(dir + "/vtl_Object_obj_tally_Create_0.script")
        << "// The tally, counting\nvar n = instance_number(obj_dot);\n"
           "    show_debug_message(n + zzz_never_set);\nshow_debug_message(\"after\");\n";
    const std::string out = TestTempPath("script-game-lines.ios");
    const std::string debug = TestTempPath("script-game-lines.zqdebug");
    std::filesystem::remove(debug);
    const ProgramOutcome written = WriteGame(dir, out);
    ASSERT_EQ(written.status, 0) << written.output;
    ASSERT_TRUE(std::filesystem::exists(debug));

    const RunnerLog run = RunRunner(out, "-headless");
    EXPECT_EQ(run.outcome.status, 255) << run.outcome.output;
    EXPECT_NE(run.outcome.output.find("Variable obj_tally.zzz_never_set("), std::string::npos)
        << run.outcome.output;
    EXPECT_NE(
        run.outcome.output.find("not set before reading it.\n at vtl_Object_obj_tally_Create_0 (line 3) - "
                                "    show_debug_message(n + zzz_never_set);\n"),
        std::string::npos)
        << run.outcome.output;
    EXPECT_EQ(MissingInOrder(run.log, {"after"}), "after");
    // Named relative to the working directory, the data file finds its
    // debug information beside it all the same.
    const RunnerLog relative = RunRunner(std::filesystem::relative(out).string(), "-headless");
    EXPECT_NE(relative.outcome.output.find(" at vtl_Object_obj_tally_Create_0 (line 3) - "),
              std::string::npos)
        << relative.outcome.output;

    const std::string data = Bytes(out), lines = Bytes(debug);
    ASSERT_EQ(WriteGame(dir, out).status, 0);
    EXPECT_EQ(Bytes(out), data);
    EXPECT_EQ(Bytes(debug), lines);
}

// A "#line" marker whose number leaves no room for the lines below it, in a
// block comment of the game's own script: the marker is a plain line, and
// the error two lines under it is named by its place in the script.
TEST(ScriptGame, ALineMarkerPastTheIntRangeIsAPlainLine) {
    const std::string dir = TestTempPath("script-game-marker");
    std::filesystem::remove_all(dir);
    std::filesystem::copy(kFixture + "/scripts", dir);
    std::ofstream(dir + "/vtl_Object_obj_tally_Create_0.script")
        << "/* The tally\n#line f 2147483647\n*/\nvar n = instance_number(obj_dot);\n"
           "show_debug_message(n + zzz_never_set);\n";
    const std::string out = TestTempPath("script-game-marker.ios");
    ASSERT_EQ(WriteGame(dir, out).status, 0);

    const RunnerLog run = RunRunner(out, "-headless");
    EXPECT_EQ(run.outcome.status, 255) << run.outcome.output;
    EXPECT_EQ(run.outcome.output.find("runtime error"), std::string::npos) << run.outcome.output;
    EXPECT_NE(run.outcome.output.find(" at vtl_Object_obj_tally_Create_0 (line 5) - "
                                      "show_debug_message(n + zzz_never_set);\n"),
              std::string::npos)
        << run.outcome.output;
}

TEST(ScriptGame, MissingOrBrokenScriptFailsNamingTheFile) {
    struct Case {
        const char* name;
        const char* text; // null: the file is removed
        const char* message;
    };
    const Case kCases[] = {
        {"vtl_Object_obj_dot_Create_0", nullptr, "vtl_Object_obj_dot_Create_0.script: no such script file"},
        {"vtl_Object_obj_dot_Create_0", "points = scr_score(x",
         "vtl_Object_obj_dot_Create_0.script:1: expected ')' but found end of text"},
        {"vtl_Script_scr_score", "\nreturn zzz_unknown(argument0);",
         "vtl_Script_scr_score.script:2: unknown function or script zzz_unknown"},
    };
    for (const Case& c : kCases) {
        const std::string dir = TestTempPath("script-game-scripts");
        std::filesystem::remove_all(dir);
        std::filesystem::copy(kFixture + "/scripts", dir);
        const std::string file = dir + "/" + c.name + ".script";
        if (c.text == nullptr)
            std::filesystem::remove(file);
        else
            std::ofstream(file) << c.text;
        const std::string out = TestTempPath("script-game-refused.ios");
        const ProgramOutcome written = WriteGame(dir, out);
        EXPECT_EQ(written.status, 1) << c.message;
        EXPECT_NE(written.output.find(dir + "/" + c.message), std::string::npos) << written.output;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.message;
        EXPECT_FALSE(std::filesystem::exists(TestTempPath("script-game-refused.zqdebug"))) << c.message;
    }
}

} // namespace
