#include "xvfb_rerun.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wait_event.h"

bool InXvfbRun() {
    return std::getenv("ZQ_XVFB_INNER") != nullptr;
}

bool XvfbInstalled() {
    return std::system("command -v xvfb-run >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1") == 0;
}

std::string XvfbRun(const char* screen, int attempt) {
    // xvfb-run's search for a free display is not atomic: runs started
    // together from the same number can pick the same display, and the
    // loser's SDL finds no X server. Starting each search at a number of its
    // own keeps parallel test programs apart (the number must come before
    // -a, which searches from it).
    const std::string first = std::to_string(100 + (getpid() + 97 * attempt) % 800);
    return "xvfb-run -n " + first + " -a -s '-screen 0 " + std::string(screen) + "'";
}

namespace {

// One run of RunOnXvfb; a later attempt starts its search for a free
// display elsewhere.
int RunOnXvfbOnce(const char* self, const char* screen, const char* filter, const std::string& environment,
                  int attempt, std::string* output) {
    // SDL picks X itself (no driver forced). The software driver's own
    // allocations live to the end of the process, so the leak check is off
    // for the inner run.
    const std::string command = "env -u SDL_VIDEODRIVER -u EGL_PLATFORM ZQ_XVFB_INNER=1 " + environment +
                                " ASAN_OPTIONS=detect_leaks=0 " + XvfbRun(screen, attempt) + " '" + self +
                                "' --gtest_filter='" + filter + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    output->clear();
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, got);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The exit status of an inner run that found no X server.
constexpr int kNoXDisplay = 75;

} // namespace

void RequireXDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) return;
    std::printf("no X server reached (SDL chose %s): the run starts again\n",
                driver != nullptr ? driver : "none");
    std::fflush(nullptr);
    std::_Exit(kNoXDisplay);
}

int RunOnXvfb(const char* screen, const char* filter, const std::string& environment, std::string* output) {
    char self[PATH_MAX] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return -1;
    int status = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        status = RunOnXvfbOnce(self, screen, filter, environment, attempt, output);
        if (status != kNoXDisplay) break;
    }
    return status;
}

void ExpectPassesOnXvfb(const char* screen, const char* filter) {
    if (InXvfbRun()) GTEST_SKIP();
    if (!XvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, listed in debian-packages.txt)";
    std::string output;
    EXPECT_EQ(RunOnXvfb(screen, filter, "", &output), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}

bool WindowSizeBecomes(SDL_Window* window, int width, int height) {
    return WaitForEvent(
        "window of the size asked for",
        [&] {
            int w = 0, h = 0;
            SDL_GetWindowSize(window, &w, &h);
            return w == width && h == height;
        },
        [&] {
            CatchUpWithX(window);
            SDL_PumpEvents();
        });
}

void CatchUpWithX(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // A round trip: the server's reply comes after every event its earlier
    // requests made, so they all wait in the client's queue once it is here.
    XSync(info.info.x11.display, False);
}
