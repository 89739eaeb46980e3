// The application: process entry on SDL2, finding the game data file, and the
// engine-state machine that a repeating tick advances: the first start pass
// (5), the splash (6 to 8), the second start pass (9), the running game (11,
// one main-loop frame per tick) and the end (12, 13). Window events drive
// it: a minimised window runs no step, closing the window or quitting ends
// the game, focus raises and clears the OS pause flag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Engine states. With a window and no game file, states 0 to 4 fetch the
// game's assets from the development host (the download mode): 0 starts the
// download, 1 waits for it, 2 has it, 3 expands it, 4 pauses after a
// failure before 0 tries again.
enum EEngineState : int {
    kStateDownloadStart = 0,
    kStateDownloading = 1,
    kStateDownloaded = 2,
    kStateExpandArchive = 3,
    kStateDownloadFailed = 4,
    kStateFirstPass = 5,
    kStateSplashWait = 6,
    kStateSplashShow = 7,
    kStateSplashHold = 8,
    kStateSecondPass = 9,
    kStateIdle = 10,
    kStateRunning = 11,
    kStateEnding = 12,
    kStateQuit = 13,
};

// The tick's interval: 1/6000 s rounded to single precision, widened.
inline constexpr double kTimerInterval = static_cast<double>(1.0f / 6000.0f);

// Set while the main window does not have the keyboard focus.
extern bool g_OSPauseEventRaised;
// True until the first restart.
extern bool g_FirstRun;
// The process's arguments, kept for the start sequence.
extern int g_argc;
extern const char* const* g_argv;

class Mac_RunnerAppDelegate {
public:
    Mac_RunnerAppDelegate() = default;
    // Drops a download still in flight.
    ~Mac_RunnerAppDelegate();
    Mac_RunnerAppDelegate(const Mac_RunnerAppDelegate&) = delete;
    Mac_RunnerAppDelegate& operator=(const Mac_RunnerAppDelegate&) = delete;

    int engineState() const { return m_engineState; }
    void enterState(int state);
    bool beenInStateForSecs(float seconds) const;
    // Chooses the game file and the first state.
    void startGame();
    // One tick: unless minimised, one step of the machine.
    void timerFunc();
    void performGameStep();
    // Window and application events.
    void applicationShouldTerminate();
    void windowShouldClose();
    void windowDidResignKey() { g_OSPauseEventRaised = true; }
    void windowDidBecomeKey() { g_OSPauseEventRaised = false; }
    void propagateGameName(const char* name);
    // After the first start pass: the built-in splash (header bit 16) and
    // full screen at start (bit 0).
    void ApplyHeaderScreenFlags();
    void propagateCopyright(const char* text);
    bool singleStep = false;

    // True once a start pass ran and the end sequence has not run since.
    bool needsEnd = false;
    // The start sequence failed or ended on a fatal error.
    bool failed = false;

private:
    // State 3: expands the "-game" archive (or the downloaded one) into the
    // save area's "game" folder and takes its "assets/game.ios" (and
    // "assets/splash.png").
    void ExpandArchive();
    // The download mode: state 0 starts the download of the archive from the
    // host and port of the settings file; the client's answer moves to 2 or 4.
    void StartDownload();
    void DownloadFailed(const std::string& reason);
    // The panel, drawn again when its text or progress changed.
    void ShowPanel();

    void StateWork();
    void SplashFrame(bool drawSplash);
    void End();

    int m_engineState = 0;
    // The download mode: the transfer in flight (0 none), whether the archive
    // to expand is the downloaded one, and what the panel shows.
    int64_t m_download = 0;
    bool m_fromDownload = false;
    std::string m_panelLabel, m_panelMessage;
    double m_panelProgress = -1.0;
    bool m_panelDirty = false;
    int64_t m_dateStateEntered = 0; // Timing_Time() microseconds
    // When the last frame before the game ran was presented, if one was.
    bool m_splashFramed = false;
    int64_t m_lastSplashFrame = 0;
};

// The one delegate while the application runs, or null.
extern Mac_RunnerAppDelegate* macRunnerDelegate;

// Test seam: called after every tick with the state the tick ended in.
using TickObserver = void (*)(int engineState);
void Platform_SetTickObserver(TickObserver observer);

// The whole application: SDL and the window, the tick loop until state 13,
// and the shut-down. Returns the process status: 0 for a game that ended
// itself or was closed, 1 when it could not start or ended on a fatal error
// or when there is no display to open the window on (neither DISPLAY nor
// WAYLAND_DISPLAY set, and no SDL_VIDEODRIVER chosen explicitly, as the
// tests choose SDL's offscreen driver), which it says on standard error.
int Platform_RunApplication(int argc, const char* const* argv);

// SIGINT and SIGTERM end the process at once with status 1, whatever it is
// doing: a modal message box runs a loop of its own that takes no quit
// request, so a signal turned into one (as SDL does) would wait for the box.
void Platform_EndOnSignals();
// The name the window shows as its caption.
const std::string& Platform_DisplayedGameName();
// The application's display name and copyright as "options.ini" gives them
// (a pair of double quotes around one taken off; blanks are kept).
void Platform_PropagateGameName(const char* name);
void Platform_PropagateCopyright(const char* text);
// The name a game gave: the options' display name or a caption, else the
// data file's display name; null when there is none.
const char* Platform_GivenGameName();
// The copyright the options gave, or null.
const char* Platform_DisplayedCopyright();
// Back to the runtime's own name and no copyright.
void Platform_ResetDisplayedNames();

// The quote stripping of names given to the window: a text that begins and
// ends with a double quote loses both; others are copied. A text longer than
// the buffer is cut at a whole UTF-8 character.
void RemoveBeginingAndEndQuotes(const char* text, char* out, size_t outSize);
