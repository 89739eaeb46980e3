// The program on a real X display (Xvfb): it opens its window through SDL's
// X11 driver with a GL context on the software renderer, starts its game and
// ends at once with status 1 on SIGTERM.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game_data_writer.h"
#include "header_chunk.h"
#include "room_chunk.h"
#include "temp_path.h"
#include "xvfb_rerun.h"

TEST(DesktopWindow, OpensOnAnXDisplayAndQuitsCleanly) {
    if (!XvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, listed in debian-packages.txt)";
    wad::GameDataWriter w;
    wad::HeaderFields header;
    header.roomOrder = {0};
    wad::WriteHeader(w, header);
    wad::WriteRooms(w, {wad::RoomFields{}});
    const std::string game = TestTempPath("desktop.ios");
    ASSERT_TRUE(w.WriteFile(game));

    // SIGTERM goes out once the program has its window and is entering the
    // game: its start-up notes (kept by "-debugoutput", which also names the
    // driver and the size) say "requested file". It waits for that line, not for a time; the
    // limit of 1800 tenths of a second only ends a run that hangs. The
    // software driver's own allocations live to the end of the process, so
    // the leak check is off for this run.
    const std::string notes = TestTempPath("desktop_debug.txt");
    std::remove(notes.c_str()); // the notes are appended to the file
    const std::string inner = std::string("ASAN_OPTIONS=detect_leaks=0 ") + CORVANE_RUNNER_BINARY +
                              " -noaudio -debugoutput '" + notes + "' -game '" + game +
                              "' & pid=\\$!; n=0; until grep -q 'requested file' '" + notes +
                              "' 2>/dev/null || [ \\$n -ge 1800 ]; do sleep 0.1; n=\\$((n+1)); done; "
                              "[ \\$n -lt 1800 ] || echo 'hung: no start-up notes after 180 s'; "
                              "kill -TERM \\$pid; wait \\$pid; echo status=\\$?";
    const std::string command = "env -u SDL_VIDEODRIVER -u EGL_PLATFORM " + XvfbRun("1280x1024x24", 0) +
                                " sh -c \"" + inner + "\" 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
    EXPECT_NE(output.find("Video driver = x11"), std::string::npos) << output;
    EXPECT_NE(output.find("rendersize=("), std::string::npos) << output;
    EXPECT_NE(output.find("status=1"), std::string::npos) << output;
    std::remove(notes.c_str());
    std::remove(game.c_str());
}
