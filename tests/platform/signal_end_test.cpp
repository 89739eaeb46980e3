// A signal (SIGINT, SIGTERM) ends the program at once with status 1. The
// handler ends the process whatever the main thread is doing, a message box
// waiting for its button among them (whose own loop takes no quit request);
// the tests' offscreen video shows no box, so a running game stands for it
// here.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game_data_writer.h"
#include "header_chunk.h"
#include "room_chunk.h"
#include "temp_path.h"
#include "wait_event.h"

extern char** environ;

namespace {

// corvane-runner with `arguments`, in the test's environment; its pid, or -1.
pid_t StartRunner(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(CORVANE_RUNNER_BINARY));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, CORVANE_RUNNER_BINARY, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// The exit status after `signal`, or -1 when the program did not exit.
int StatusAfter(pid_t pid, int signal) {
    if (kill(pid, signal) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A game that runs until it is ended.
std::string EndlessGame() {
    wad::GameDataWriter w;
    wad::HeaderFields header;
    header.roomOrder = {0};
    wad::WriteHeader(w, header);
    wad::WriteRooms(w, {wad::RoomFields{}});
    const std::string path = TestTempPath("endless.ios");
    EXPECT_TRUE(w.WriteFile(path));
    return path;
}

} // namespace

TEST(SignalEnd, ARunningGameEndsAtOnceWithStatusOne) {
    const std::string game = EndlessGame();
    for (int signal : {SIGTERM, SIGINT}) {
        const std::string notes = TestTempPath("signal_notes.txt");
        std::remove(notes.c_str()); // the notes are appended to the file
        const pid_t pid = StartRunner({"-noaudio", "-debugoutput", notes, "-game", game});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitForEvent("the game running",
                                 [&] { return FileText(notes).find("Run_Start\n") != std::string::npos; }));
        EXPECT_EQ(StatusAfter(pid, signal), 1) << strsignal(signal);
        std::remove(notes.c_str());
    }
    std::remove(game.c_str());
}
