// The executable on damaged and missing data files: a clear message and exit
// status 1, never a crash.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

#include "code_chunks.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "headless_game.h"
#include "options_chunk.h"
#include "room_chunk.h"
#include "run_program.h"
#include "temp_path.h"

namespace {

// Holds one run's result: `status` is the exit status, or -1 when the pipe could not be opened or
// the program did not exit normally (for example, a crash by signal), and `output` is whatever
// text reached the pipe.
struct Outcome {
    int status;
    std::string output;
};

// Picks which of the program's streams reaches the pipe; the other is thrown away.
enum class Stream { Both, StdoutOnly, StderrOnly };

// Standard error joins the output unless one stream is asked for.
Outcome RunCorvane(const std::string& arguments, Stream stream = Stream::Both) {
    // Redirection order matters: " 2>&1 >/dev/null" first points standard error at the pipe and
    // only then sends standard output to /dev/null, so only standard error is captured. Written
    // the other way round, both streams would be discarded.
    const char* redirect = stream == Stream::StdoutOnly   ? " 2>/dev/null"
                           : stream == Stream::StderrOnly ? " 2>&1 >/dev/null"
                                                          : " 2>&1";
    // The arguments go to the shell as they stand, so a caller whose path holds blanks must quote
    // it itself, as the blank-path and unreadable-path tests do.
    std::string command = std::string(CORVANE_RUNNER_BINARY) + " " + arguments + redirect;
    Outcome run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    // When popen fails, the status stays -1 and the output stays empty, so every status
    // expectation fails instead of the test crashing.
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    int status = pclose(pipe);
    // pclose gives a wait status; only a normal exit yields a number, so a crash shows up as -1
    // and can never pass for the expected status 1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string TempPath(const char* name) {
    return TestTempPath(name);
}

} // namespace

TEST(CorvaneExecutable, DamagedOrMissingDataFileExitsWithStatusOne) {
    wad::GameDataWriter w;
    wad::WriteHeader(w, wad::HeaderFields{});
    std::vector<uint8_t> image = w.Build();
    // Dropping the last ten bytes of a valid one-header image gives a file that exists but is
    // truncated, which must be reported as damaged, not missing.
    image.resize(image.size() - 10); // cut short

    std::string bad = TempPath("damaged.ios");
    FILE* f = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);

    Outcome damaged = RunCorvane("-game " + bad);
    EXPECT_EQ(damaged.status, 1) << damaged.output;
    EXPECT_NE(damaged.output.find("Game data file is damaged"), std::string::npos) << damaged.output;

    // No file is ever written under this name, so the run takes the game-not-found path.
    Outcome missing = RunCorvane("-game " + TempPath("no-such-game.ios"));
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_NE(missing.output.find("Unable to find game!!"), std::string::npos) << missing.output;

    std::string good = TempPath("good.ios");
    ASSERT_TRUE(HeadlessGame().WriteFile(good));
    // Only standard output is captured here, so diagnostics on standard error cannot spoil the
    // expectation that a headless run prints nothing.
    Outcome run = RunCorvane("-headless -game " + good, Stream::StdoutOnly);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "") << "a headless run prints nothing on standard output";
}

TEST(CorvaneExecutable, EveryRefusedFileSaysWhyOnStandardErrorInEveryMode) {
    struct Case {
        const char* name;
        // Adds exactly one flaw to an otherwise runnable headless game; `reason` is the text that
        // the refusal on standard error must contain.
        void (*spoil)(wad::GameDataWriter&);
        const char* reason;
    } cases[] = {
        {"a chunk tag in lower case", [](wad::GameDataWriter& w) { w.AddChunk("room").U32(0); },
         "(chunk room): unknown chunk at offset"},
        {"an option constant with an empty name",
         [](wad::GameDataWriter& w) {
             wad::OptionFields options;
             options.constants = {{"", "1"}};
             wad::WriteOptions(w, options);
         },
         "(chunk OPTN): constant 0 at offset"},
        {"an option constant whose name cannot be a constant",
         [](wad::GameDataWriter& w) {
             wad::OptionFields options;
             options.constants = {{"1abc", "1"}};
             wad::WriteOptions(w, options);
         },
         "Failed to define the constants."},
        {"global code naming an entry the file does not have",
         [](wad::GameDataWriter& w) {
             wad::CodeFields code;
             code.layout = wad::CodeLayout::Older;
             for (int i = 0; i < 4; ++i)
                 code.entries.push_back({"vtl_Global_" + std::to_string(i), {}, 0, 0, 0});
             wad::WriteCode(w, code);
             // The code chunk holds only four entries (0 to 3), so global code naming entry 999
             // points past its end.
             wad::WriteGlobalScripts(w, {999});
         },
         "names code entry 999, but the game has"},
    };
    // Every case overwrites the same file, which is safe because each case's runs finish before
    // the next file is written.
    const std::string path = TempPath("refused.ios");
    for (const Case& c : cases) {
        wad::GameDataWriter w = HeadlessGame();
        c.spoil(w);
        ASSERT_TRUE(w.WriteFile(path));
        // "-headless " carries its own trailing space and "" is the windowed run; both must refuse
        // with the same reason and status.
        for (const char* mode : {"-headless ", ""}) {
            Outcome run = RunCorvane(std::string(mode) + "-noaudio -game " + path, Stream::StderrOnly);
            EXPECT_EQ(run.status, 1) << c.name << " " << mode;
            EXPECT_NE(run.output.find(c.reason), std::string::npos) << c.name << " " << mode << run.output;
        }
    }
}

TEST(CorvaneExecutable, FirstRoomThatDoesNotExistExitsWithStatusOne) {
    std::string path = TempPath("bad-first-room.ios");
    // The game is built with 5 passed to HeadlessGame, and the error must name "room 5", the room
    // that cannot be found.
    ASSERT_TRUE(HeadlessGame(5).WriteFile(path));
    Outcome run = RunCorvane("-headless -game " + path);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("room 5"), std::string::npos) << run.output;

    // A data file without any room cannot start either.
    wad::GameDataWriter empty;
    // Default header fields and no room chunk at all, so there is no first room to start.
    wad::WriteHeader(empty, wad::HeaderFields{});
    ASSERT_TRUE(empty.WriteFile(path));
    EXPECT_EQ(RunCorvane("-headless -game " + path).status, 1);
}

TEST(CorvaneExecutable, HelpListsEveryOption) {
    Outcome help = RunCorvane("-help");
    EXPECT_EQ(help.status, 0);
    // Each option is searched for as two spaces, the option and one more space, which is the help
    // text's column layout, so an option's argument word such as FILE must be listed with it.
    for (const char* option : {"-debug",
                               "-trace",
                               "-vmtrace",
                               "-ext",
                               "-noerrors",
                               "-oldexec",
                               "-noaudio",
                               "-inawindow",
                               "-game FILE",
                               "-exit FILE",
                               "-dir FOLDER",
                               "-record FILE",
                               "-steam",
                               "-software",
                               "-intel",
                               "-audiodebug",
                               "-networkdebug",
                               "-vanillaGFX",
                               "-playback FILE",
                               "-output FILE",
                               "-debugoutput FILE",
                               "-headless",
                               "-profiledump FILE SECONDS",
                               "-debugserver",
                               "vtplayer:",
                               "-sleepmargin MS",
                               "-multivb",
                               "-novb",
                               "-compresstextures",
                               "-manualvsync",
                               "-nodirectinput"})
        EXPECT_NE(help.output.find(std::string("  ") + option + " "), std::string::npos) << option;
    // The keys that stand in for the menu bar's about and debug items.
    for (const char* key : {"Ctrl+Shift+F11", "Ctrl+Shift+F12"})
        EXPECT_NE(help.output.find(std::string("  ") + key + " "), std::string::npos) << key;
}

TEST(CorvaneExecutable, GameFileWithBlanksInItsPath) {
    std::string folder = TempPath("folder with blanks");
    // The folder name holds blanks, so it is single-quoted for the shell.
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    std::string path = folder + "/my game.ios";
    ASSERT_TRUE(HeadlessGame().WriteFile(path));
    // Single quotes keep the blank-holding path a single argument for the runner.
    Outcome run = RunCorvane("-game '" + path + "' -noaudio -headless");
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(CorvaneExecutable, ProfileDumpWritesItsReportAtTheEndWithTheDebuggerServerOpen) {
    const std::string game = TempPath("profiled.ios");
    const std::string report = TempPath("profile.txt");
    // Removing any old report first means that finding it afterwards proves this run wrote it.
    std::remove(report.c_str());
    // A data file not built for debugging: the start-up initialises the profiler.
    wad::GameDataWriter w;
    wad::HeaderFields header;
    header.debug = 0;
    header.roomOrder = {0};
    wad::WriteHeader(w, header);
    wad::RoomFields room;
    room.code = 0;
    wad::WriteRooms(w, {room});
    ASSERT_TRUE(w.WriteFile(game));
    Outcome run =
        RunCorvane("-headless -noaudio -debugserver -game " + game + " -profiledump " + report + " 0");
    EXPECT_EQ(run.status, 0) << run.output;
    FILE* f = std::fopen(report.c_str(), "r");
    ASSERT_NE(f, nullptr) << run.output;
    char line[512] = {};
    EXPECT_NE(std::fgets(line, sizeof line, f), nullptr);
    // The report's first line must be the game path exactly as given, followed by " (Linux)".
    EXPECT_EQ(std::string(line), game + " (Linux)\n");
    std::fclose(f);
    std::remove(report.c_str());
}

TEST(CorvaneExecutable, UnknownOptionsAreNamedOnceEachAndTheRunGoesOn) {
    const std::string game = TempPath("unknown-options.ios");
    ASSERT_TRUE(HeadlessGame().WriteFile(game));
    // "-sleepmargin" takes the next word whatever it begins with.
    Outcome run =
        RunCorvane("-bogus -headless -noaudio -sleepmargin -3 --frobnicate -game " + game + " -bogus",
                   Stream::StderrOnly);
    EXPECT_EQ(run.status, 0) << run.output;
    // Exact equality: nothing else may reach standard error, and the run still exits 0.
    EXPECT_EQ(run.output, "unknown option -bogus; -help lists them\n"
                          "unknown option --frobnicate; -help lists them\n"
                          "unknown option -bogus; -help lists them\n");
}

TEST(CorvaneExecutable, AGamePathThatCannotBeReadIsNamedAsGivenWithWhyOnce) {
    const std::string folder = TempPath("a-folder.ios");
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    const std::string plain = TempPath("plain-file");
    ASSERT_TRUE(HeadlessGame().WriteFile(plain));
    const std::string locked = TempPath("locked.ios");
    ASSERT_TRUE(HeadlessGame().WriteFile(locked));
    // Mode 0 makes the file unreadable for any user but root, which is why that case is skipped
    // when running as root.
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    struct Case {
        std::string given;
        const char* why;
        bool runs; // the case can be made here (root reads any file)
    } cases[] = {
        {TempPath("no-such-game.ios"), "No such file or directory", true},
        {folder, "it is a folder", true},
        {plain + "/game.ios", "Not a directory", true},
        {locked, "Permission denied", geteuid() != 0},
    };
    for (const Case& c : cases) {
        if (!c.runs) continue;
        for (const char* mode : {"-headless ", ""}) {
            Outcome run =
                RunCorvane(std::string(mode) + "-noaudio -game '" + c.given + "'", Stream::StderrOnly);
            EXPECT_EQ(run.status, 1) << c.given << " " << mode;
            // The path must appear exactly as given, followed by the operating system's reason;
            // the folder case has its own wording.
            const std::string line = "Unable to find game!!: " + c.given + ": " + c.why + "\n";
            EXPECT_NE(run.output.find(line), std::string::npos) << mode << run.output;
            // Once, and no other path in its place.
            EXPECT_EQ(run.output.find("Unable to find game!!"), run.output.rfind("Unable to find game!!"))
                << mode << run.output;
            // No internal reader's name may leak into the message.
            EXPECT_EQ(run.output.find("_ReadFile"), std::string::npos) << mode << run.output;
        }
    }
    // Restores read and write permission before removal, so later runs can overwrite the file.
    chmod(locked.c_str(), 0600);
    std::remove(locked.c_str());
    std::remove(plain.c_str());
    // std::remove also removes the empty folder made above.
    std::remove(folder.c_str());
}

TEST(CorvaneExecutable, WithoutADisplayAWindowedRunEndsSayingSo) {
    const std::string game = TempPath("no-display.ios");
    ASSERT_TRUE(HeadlessGame().WriteFile(game));
    // env -u unsets every variable that could point at a display, so only the windowed run lacks
    // one; the same command with -headless must still exit 0.
    const std::string bare = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ") +
                             CORVANE_RUNNER_BINARY + " -noaudio -game " + game;
    const ProgramOutcome windowed = RunProgram(bare, ProgramStream::StderrOnly);
    EXPECT_EQ(windowed.status, 1);
    // Exact match: the only text on standard error is this one line.
    EXPECT_EQ(windowed.output, "no display: set DISPLAY, or run with -headless\n");
    EXPECT_EQ(RunProgram(bare + " -headless").status, 0);
}

// A ".zip" game given with -headless is expanded and its game run, as in a
// window; a bundle without its game runs nothing and says why.
TEST(CorvaneExecutable, AZipGameIsExpandedHeadlessToo) {
    const std::vector<uint8_t> image = HeadlessGame().Build();
    // XDG_DATA_HOME is pointed at a temporary home, so the zip's expansion lands there and the
    // user's own data folder is left alone.
    const std::string home = TempPath("zip-home");
    struct Case {
        const char* entry;
        int status;
        const char* says;
    } cases[] = {
        {"assets/game.ios", 0, ""},
        {"game.ios", 1, "Error on Expand: "},
    };
    for (const Case& c : cases) {
        const std::string bundle = TempPath("bundle.zip");
        int error = 0;
        zip_t* archive = zip_open(bundle.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(archive, nullptr);
        // With a freep of 0, libzip does not own the image's bytes, and it reads them when
        // zip_close writes the archive, so `image` must outlive zip_close.
        zip_file_add(archive, c.entry, zip_source_buffer(archive, image.data(), image.size(), 0), 0);
        ASSERT_EQ(zip_close(archive), 0);
        const ProgramOutcome run = RunProgram("env XDG_DATA_HOME='" + home + "' " + CORVANE_RUNNER_BINARY +
                                                  " -headless -noaudio -game '" + bundle + "'",
                                              ProgramStream::StderrOnly);
        EXPECT_EQ(run.status, c.status) << c.entry << "\n" << run.output;
        // rfind with position 0 checks that the output begins with the message, so nothing may
        // come before it.
        if (c.says[0] != '\0') {
            EXPECT_EQ(
                run.output.rfind(std::string(c.says) + bundle + ": the archive holds no assets/game.ios", 0),
                0u)
                << run.output;
        } else {
            // A bundle that expands and runs prints nothing at all on standard error.
            EXPECT_EQ(run.output, "") << c.entry;
        }
        std::remove(bundle.c_str());
    }
    // Removes the temporary home together with everything the expansions left in it.
    ASSERT_EQ(std::system(("rm -rf '" + home + "'").c_str()), 0);
}
