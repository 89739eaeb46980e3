// Errors of corvane-runner's games as a user meets them. Fatal errors raised
// outside the bytecode machine (event nesting, a self-creating object, a
// built-in's fatal refusal) end the program with status 1 and the error
// report on standard error, headless and in a window, as the machine's own
// errors end it (with 255, naming the entry); a built-in refusing what a
// script asks it to allocate names the script and the size. Each case is a
// one-object game written from script text in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "runner_log.h"
#include "temp_path.h"

namespace {

struct Entry {
    const char* name; // the code entry
    const char* text; // its script text
};

struct FatalCase {
    const char* what;
    std::vector<Entry> code;
    std::vector<std::string> report; // each must appear on standard error
    int status;
};

// Writes the one-object game of `code` and answers its path ("" after a
// failure of the writer, reported).
std::string WriteGame(const FatalCase& c) {
    const std::string dir = TestTempPath("fatal-game");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/scripts");
    std::ofstream manifest(dir + "/game.manifest");
    manifest << "game fatal 320 240\n"
                "object obj_case visible=0\n"
                "room rm_only 320 240\n"
                "layer Instances instances 0\n"
                "instance obj_case 0 0\n";
    for (const Entry& e : c.code) {
        manifest << "code " << e.name << "\n";
        std::ofstream(dir + "/scripts/" + e.name + ".script") << e.text << "\n";
    }
    manifest.close();
    const std::string out = dir + "/game.ios";
    const ProgramOutcome written = RunProgram(std::string(CORVANE_WAD_BINARY) + " game-bytecode " + dir +
                                                  "/game.manifest " + dir + "/scripts " + out,
                                              ProgramStream::StderrOnly);
    EXPECT_EQ(written.status, 0) << c.what << ": " << written.output;
    return written.status == 0 ? out : "";
}

TEST(FatalErrorRunner, FatalErrorsEndWithTheirStatusAndReportOnStandardError) {
    const FatalCase kCases[] = {
        {"a user event raising itself",
         {{"vtl_Object_obj_case_Create_0", "event_user(0);"},
          {"vtl_Object_obj_case_Other_10", "event_user(0);"}},
         {"FATAL ERROR in", "for object obj_case", "PerformEvent recursion depth failure"},
         1},
        {"an object creating itself in its Create event",
         {{"vtl_Object_obj_case_Create_0", "instance_create_depth(0, 0, 0, obj_case);"}},
         {"FATAL ERROR in", "for object obj_case", "PerformEvent recursion depth failure"},
         1},
        {"instance_copy in the Create event",
         {{"vtl_Object_obj_case_Create_0", "instance_copy(true);"}},
         {"FATAL ERROR in", "for object obj_case", "PerformEvent recursion depth failure"},
         1},
        {"a grid resized to nothing",
         {{"vtl_Object_obj_case_Create_0", "ds_grid_resize(ds_grid_create(2, 2), 0, 2);"}},
         {"FATAL ERROR in", "Can not resize a grid with a dimension of <=0"},
         1},
        {"a grid resized to infinity",
         {{"vtl_Object_obj_case_Create_0", "ds_grid_resize(ds_grid_create(2, 2), power(10, 400), 2);"}},
         {"FATAL ERROR in", "Can not resize a grid with a dimension of <=0"},
         1},
        {"matrix_set with no matrix",
         {{"vtl_Object_obj_case_Create_0", "matrix_set(0, 5);"}},
         {"FATAL ERROR in", "Illegal matrix"},
         1},
        {"matrix_build short of arguments",
         {{"vtl_Object_obj_case_Create_0", "matrix_build(1, 2, 3);"}},
         {"FATAL ERROR in", "Illegal argument count or type"},
         1},
        // The machine's own error, for comparison: 255, naming the entry.
        {"the machine's own error",
         {{"vtl_Object_obj_case_Create_0", "x = \"a\" - 1;"}},
         {"FATAL ERROR in", "vtl_Object_obj_case_Create_0"},
         255},
    };
    for (const FatalCase& c : kCases) {
        const std::string game = WriteGame(c);
        if (game.empty()) continue;
        for (const char* mode : {"-headless", ""}) {
            const RunnerLog run = RunRunner(game, mode);
            EXPECT_EQ(run.outcome.status, c.status) << c.what << " " << mode << "\n" << run.outcome.output;
            for (const std::string& part : c.report)
                EXPECT_NE(run.outcome.output.find(part), std::string::npos)
                    << c.what << " " << mode << ": " << part << "\n"
                    << run.outcome.output;
        }
    }
}

// The game's end runs its Game End and Clean Up events after the main loop's
// last check: a fatal error met there ends the program at once, status 1,
// the event's next line unrun. In a window only: a headless run ends once
// its first room has started, before the game's end (its in-process ending
// is held in tests/engine/room_transitions_test.cpp).
TEST(FatalErrorRunner, AFatalErrorWhileTheGameEndsEndsWithStatusOne) {
    const char* kFailing = "show_debug_message(\"ending\");\nmatrix_transform_vertex(1);\n"
                           "show_debug_message(\"after\");";
    const FatalCase kCases[] = {
        {"Game End",
         {{"vtl_Object_obj_case_Create_0", "game_end();"}, {"vtl_Object_obj_case_Other_3", kFailing}},
         {"FATAL ERROR in", "of Other Event: Game End", "Illegal argument type"},
         1},
        {"Clean Up",
         {{"vtl_Object_obj_case_Create_0", "game_end();"}, {"vtl_Object_obj_case_CleanUp_0", kFailing}},
         {"FATAL ERROR in", "for object obj_case", "Illegal argument type"},
         1},
    };
    for (const FatalCase& c : kCases) {
        const std::string game = WriteGame(c);
        if (game.empty()) continue;
        const RunnerLog run = RunRunner(game, "");
        EXPECT_EQ(run.outcome.status, c.status) << c.what << "\n" << run.outcome.output;
        for (const std::string& part : c.report)
            EXPECT_NE(run.outcome.output.find(part), std::string::npos) << c.what << ": " << part << "\n"
                                                                        << run.outcome.output;
        EXPECT_EQ(MissingInOrder(run.log, {"ending"}), "") << c.what;
        EXPECT_EQ(std::find(run.log.begin(), run.log.end(), "after"), run.log.end()) << c.what;
    }
}

// The refusal is not fatal: the game goes on, and the report in the debug
// output names the entry that asked.
TEST(FatalErrorRunner, ARefusedAllocationNamesTheScriptAndTheSize) {
    const FatalCase c = {"array_create of 2^31 - 1",
                         {{"vtl_Object_obj_case_Create_0",
                           "a = array_create(2147483647, 0);\nshow_debug_message(\"length \" + "
                           "string(array_length_1d(a)));"}},
                         {},
                         0};
    const std::string game = WriteGame(c);
    if (game.empty()) return;
    const RunnerLog run = RunRunner(game, "-headless");
    EXPECT_EQ(run.outcome.status, 0) << run.outcome.output;
    std::string log;
    for (const std::string& line : run.log) log += line + "\n";
    for (const char* part : {"array_create : an array length of 2147483647 is refused (34359738352 bytes",
                             "for object obj_case", "at vtl_Object_obj_case_Create_0", "length 0"})
        EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;
}

} // namespace
