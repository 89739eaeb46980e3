// The main of both programs: corvane (the runtime with the game, which
// registers its compiled code before main runs) and corvane-runner (the
// runtime alone, for data files without code). "-headless" runs the start-up
// sequence, the main loop and the shut-down in a plain loop with no window
// and no output; otherwise the platform shell opens the window and drives
// the engine states from its tick.
#include <cstdio>
#include <cstring>

#include "engine/startup.h"
#include "platform/hook_install.h"
#include "platform/runner_app.h"
#include "platform/shell_windows.h"
#include "world/run/command_line.h"

int main(int argc, char** argv) {
    // Before anything can call through them: the runtime's hooks and the
    // platform's.
    Platform_InstallHooks();
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-help") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::printf("%s\n", ZQ_PROGRAM_TITLE);
            CommandLine_PrintUsage(stdout);
            ShellWindows_PrintKeys(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "-headless") == 0) headless = true;
    }
    CommandLine_ReportUnknown(argc, argv, stderr);
    Platform_EndOnSignals();
    // A headless run has no audio: the mixer keeps its silent device and no
    // sound device is opened.
    if (headless) return Startup_RunGame(argc, argv);
    return Platform_RunApplication(argc, argv);
}
