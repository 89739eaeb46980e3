// The application on SDL2 and its engine-state machine.
#include "platform/runner_app.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/base/real_to_int.h"
#include "core/os/file_paths.h"
#include "core/os/load_save.h"
#include "core/os/timing.h"
#include "core/os/unzip.h"
#include "core/settings/run_globals.h"
#include "core/settings/run_settings.h"
#include "core/values/ref_string.h"
#include "engine/startup.h"
#include "frame/gui_view.h"
#include "frame/room_views.h"
#include "io/http_client.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "platform/download_mode.h"
#include "platform/gamepads.h"
#include "platform/gl_view.h"
#include "platform/input_capture.h"
#include "platform/resources.h"
#include "platform/sdl_audio_devices.h"
#include "platform/shell_windows.h"
#include "platform/vblank.h"
#include "platform/window.h"
#include "render/graphics_device.h"
#include "render/rom_disk.h"
#include "render/shell_hooks.h"
#include "world/run/command_line.h"

bool g_OSPauseEventRaised = false;
bool g_FirstRun = true;
int g_argc = 0;
const char* const* g_argv = nullptr;
Mac_RunnerAppDelegate* macRunnerDelegate = nullptr;

namespace {

constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
constexpr const char* kDefaultName = "corvane";
constexpr double kUnknownRefreshRate = 60.0;
// The download mode: the pause before a failed download starts again, and
// the longest a tick waits for the network.
constexpr float kDownloadRetrySeconds = 3.0f;
constexpr int kDownloadWaitMs = 5;

TickObserver g_tickObserver = nullptr;
std::string g_displayedGameName = kDefaultName;
std::string g_displayedCopyright;
bool g_hasCopyright = false;
// The displayed name came from the game, not the runtime's default.
bool g_gameNamed = false;

// The process arguments as one command line, each quoted so that paths with
// blanks survive.
std::string QuotedArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (!line.empty()) line += ' ';
        line += '"';
        line += argv[i] != nullptr ? argv[i] : "";
        line += "\" ";
    }
    return line;
}

bool EndsWithExactly(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Only a text that both begins and ends with a double quote loses them: a
// quote is one byte, so no character around it is ever cut.
std::string Stripped(const char* text) {
    if (text == nullptr) return {};
    const std::string s(text);
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return s;
    return s.substr(1, s.size() - 2);
}

} // namespace

void Platform_SetTickObserver(TickObserver observer) {
    g_tickObserver = observer;
}

void RemoveBeginingAndEndQuotes(const char* text, char* out, size_t outSize) {
    if (out == nullptr || outSize == 0) return;
    const std::string s = Stripped(text);
    size_t n = s.size() < outSize - 1 ? s.size() : outSize - 1;
    // A text cut to fit ends before the character that does not fit whole.
    if (n < s.size())
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
}

// Texts of any length are taken whole: the name and copyright are kept as
// strings, never in a fixed buffer.
const std::string& Platform_DisplayedGameName() {
    return g_displayedGameName;
}

void Platform_PropagateGameName(const char* name) {
    const std::string s = Stripped(name);
    if (macRunnerDelegate != nullptr)
        macRunnerDelegate->propagateGameName(s.c_str());
    else
        g_displayedGameName = s, g_gameNamed = true;
}

void Platform_PropagateCopyright(const char* text) {
    const std::string s = Stripped(text);
    if (macRunnerDelegate != nullptr)
        macRunnerDelegate->propagateCopyright(s.c_str());
    else
        g_displayedCopyright = s, g_hasCopyright = true;
}

const char* Platform_GivenGameName() {
    if (g_gameNamed) return g_displayedGameName.c_str();
    return g_pGameDisplayName != nullptr && g_pGameDisplayName[0] != '\0' ? g_pGameDisplayName : nullptr;
}

const char* Platform_DisplayedCopyright() {
    return g_hasCopyright ? g_displayedCopyright.c_str() : nullptr;
}

void Platform_ResetDisplayedNames() {
    g_displayedGameName = kDefaultName;
    g_gameNamed = false;
    g_displayedCopyright.clear();
    g_hasCopyright = false;
}

// ---------------------------------------------------------------------------
// The delegate

void Mac_RunnerAppDelegate::enterState(int state) {
    m_engineState = state;
    m_dateStateEntered = Timing_Time();
}

bool Mac_RunnerAppDelegate::beenInStateForSecs(float seconds) const {
    return static_cast<double>(Timing_Time() - m_dateStateEntered) / 1e6 >= static_cast<double>(seconds);
}

void Mac_RunnerAppDelegate::propagateGameName(const char* name) {
    g_gameNamed = name != nullptr || g_pGameDisplayName != nullptr;
    g_displayedGameName = name != nullptr                 ? name
                          : g_pGameDisplayName != nullptr ? g_pGameDisplayName
                                                          : kDefaultName;
    if (ZQGLView::Main() != nullptr) ZQGLView::Main()->SetTitle(g_displayedGameName.c_str());
}

void Mac_RunnerAppDelegate::propagateCopyright(const char* text) {
    g_hasCopyright = text != nullptr;
    g_displayedCopyright = text != nullptr ? text : "";
}

Mac_RunnerAppDelegate::~Mac_RunnerAppDelegate() {
    if (m_download != 0) HttpClient_Cancel(m_download);
}

// With no game file at all (no "-game", none beside the program) the window
// fetches one in the download mode.
void Mac_RunnerAppDelegate::startGame() {
    ZQ_Free(g_requestedExecutableFile);
    g_requestedExecutableFile = nullptr;
    const std::string candidate = g_pGameName != nullptr && g_pGameName[0] != '\0'
                                      ? std::string(g_pGameName)
                                      : Platform_ResourcePath("game.ios");
    if (RegularFileExists(candidate.c_str())) {
        init_csol->Output("requested file - %s\n", candidate.c_str());
        LoadSave_SetGameName(candidate.c_str());
        if (EndsWithExactly(candidate, ".zip")) {
            enterState(kStateExpandArchive);
            return;
        }
        g_requestedExecutableFile = ZQStrDup(candidate.c_str());
        enterState(kStateFirstPass);
        return;
    }
    // A game file named with "-game" that is missing is reported as such
    // (the start pass ends the run) rather than sending the window into an
    // endless download; so is a missing game without a window to show one.
    const bool named = g_pGameName != nullptr && g_pGameName[0] != '\0';
    if (named || g_fHeadless || ZQGLView::Main() == nullptr) {
        enterState(kStateFirstPass);
        return;
    }
    init_csol->Output("No game file: downloading the game from the development host\n");
    ZQGLView::Main()->SetHidden(false);
    enterState(kStateDownloadStart);
}

// ---------------------------------------------------------------------------
// The download mode

void Mac_RunnerAppDelegate::ShowPanel() {
    ZQGLView* view = ZQGLView::Main();
    if (view == nullptr) return;
    if (m_panelDirty) {
        const std::vector<uint8_t> png = Download_PanelImage(m_panelLabel, m_panelMessage, m_panelProgress);
        view->setSplashData(png.data(), png.size());
        m_panelDirty = false;
    }
    SplashFrame(true);
}

void Mac_RunnerAppDelegate::DownloadFailed(const std::string& reason) {
    init_csol->Output("Download Error : %s\n", reason.c_str());
    m_panelMessage = reason;
    m_panelProgress = -1.0;
    m_panelDirty = true;
    enterState(kStateDownloadFailed);
}

void Mac_RunnerAppDelegate::StartDownload() {
    std::string host, port;
    if (!Download_ReadSettings(&host, &port)) {
        // The defaults are stored now; the next tick tries them.
        m_panelLabel = "Download settings";
        m_panelMessage = Download_SettingsPath();
        m_panelDirty = true;
        ShowPanel();
        return;
    }
    const std::string gameDir = std::string(GetSavePrePend()) + "game";
    const std::string destination = gameDir + "/GameAssetsMac.zip";
    HttpClientRequest request;
    request.url = "http://" + host + ":" + port + "/GameAssetsMac.zip";
    m_panelLabel = host + " port " + port;
    m_panelMessage = "Connecting...";
    m_panelProgress = -1.0;
    m_panelDirty = true;
    auto progress = [this](int64_t received, int64_t length) {
        m_panelMessage = "Downloading: " + std::to_string(received / 1024) + " KB" +
                         (length > 0 ? " of " + std::to_string(length / 1024) + " KB" : std::string());
        m_panelProgress = length > 0 ? static_cast<double>(received) / static_cast<double>(length) : -1.0;
        m_panelDirty = true;
    };
    auto done = [this, gameDir, destination](HttpClientResponse& r) {
        m_download = 0;
        if (r.failed) return DownloadFailed(r.error);
        if (r.status != 200) return DownloadFailed("The host answered " + std::to_string(r.status));
        ForceDirectories(gameDir.c_str());
        if (!LoadSave::_WriteFile(destination.c_str(), r.body.data(), static_cast<int>(r.body.size())))
            return DownloadFailed("Cannot write " + destination);
        enterState(kStateDownloaded);
    };
    m_fromDownload = true;
    enterState(kStateDownloading);
    m_download = HttpClient_Start(request, progress, done);
    ShowPanel();
}

// The development download mode that would fetch the archive again is not
// built, so an archive that cannot be used ends the run with its reason
// instead of retrying for ever.
void Mac_RunnerAppDelegate::ExpandArchive() {
    const std::string gameDir = std::string(GetSavePrePend()) + "game";
    const std::string assetsDir = gameDir + "/assets";
    const std::string archive = !m_fromDownload && g_pGameName != nullptr && g_pGameName[0] != '\0'
                                    ? std::string(g_pGameName)
                                    : gameDir + "/GameAssetsMac.zip";
    init_csol->Output("game name - %s\n", archive.c_str());
    init_csol->Output("game dir name - %s\n", gameDir.c_str());
    init_csol->Output("assets dir name - %s\n", assetsDir.c_str());
    // A "-game" archive that cannot be used ends the run with its reason; a
    // downloaded one is fetched again after a pause.
    const auto stop = [this](const char* reason, const std::string& path) {
        if (m_fromDownload) return DownloadFailed("Error on Expand, will retry... " + path);
        std::fprintf(stderr, "%s %s\n", reason, path.c_str());
        failed = true;
        enterState(kStateQuit);
    };
    // The bundle replaces what an earlier one left only when it expanded
    // whole with its game in it: a failed bundle runs nothing, least of all
    // the earlier bundle's game.
    std::string why, game;
    if (!Command_ExpandGameBundle(archive.c_str(), &game, &why)) {
        stop("Error on Expand:", archive + ": " + why);
        return;
    }
    g_requestedExecutableFile = ZQStrDup(game.c_str());
    LoadSave_SetGameName(game.c_str());
    const std::string splash = assetsDir + "/splash.png";
    if (RegularFileExists(splash.c_str()) && ZQGLView::Main() != nullptr)
        ZQGLView::Main()->setSplashFile(splash.c_str());
    else if (m_fromDownload && ZQGLView::Main() != nullptr)
        ZQGLView::Main()->setSplashFile("splash.png"); // the panel stood in the splash's place
    enterState(kStateFirstPass);
}

void Mac_RunnerAppDelegate::timerFunc() {
    ZQGLView* view = ZQGLView::Main();
    if (view == nullptr || !view->Minimised()) performGameStep();
}

// The frames shown before the game runs are paced at the display's rate (60
// a second where the display does not say): the tick comes every 1/6000 s,
// and a frame on each would present the same picture hundreds of times a
// second while the game loads. The main loop paces the game's own frames.
void Mac_RunnerAppDelegate::SplashFrame(bool drawSplash) {
    ZQGLView* view = ZQGLView::Main();
    if (view == nullptr) return;
    const double hz = VBlank_RefreshRate() > 0.0 ? VBlank_RefreshRate() : kUnknownRefreshRate;
    const int64_t period = RealToInt64(1000000.0 / hz);
    const int64_t now = Timing_Time();
    if (m_splashFramed && now >= m_lastSplashFrame && now - m_lastSplashFrame < period)
        Timing_Doze(m_lastSplashFrame + period - now);
    m_splashFramed = true;
    m_lastSplashFrame = Timing_Time();
    view->beginRender(drawSplash);
    view->endRender(false);
}

void Mac_RunnerAppDelegate::End() {
    Mac_End();
    needsEnd = false;
}

// After the first start pass: the built-in splash when the header asks for
// it, and full screen at start (whatever bit 6 says: it is the game's choice).
void Mac_RunnerAppDelegate::ApplyHeaderScreenFlags() {
    ZQGLView* view = ZQGLView::Main();
    if (view == nullptr) return;
    if ((g_InitialScreenFlags & kScreenBuiltInSplash) != 0) {
        const uint8_t* data = RomDisk::Load(kRomDiskSplash);
        view->setSplashData(data, static_cast<size_t>(RomDisk::Size(kRomDiskSplash)));
    }
    if ((g_InitialScreenFlags & kScreenStartFullScreen) != 0) {
        toggleFullScreen();
        wind_fullscreen = true;
    }
}

void Mac_RunnerAppDelegate::performGameStep() {
    if (m_engineState == kStateQuit) return;
    ZQGLView* view = ZQGLView::Main();
    if (m_engineState >= kStateIdle && view != nullptr) {
        g_fFlip = true;
        view->beginRender(false);
    }
    StateWork();
    if (m_engineState >= kStateIdle && view != nullptr && view->ContextCreated()) view->endRender(g_fFlip);
}

void Mac_RunnerAppDelegate::StateWork() {
    ZQGLView* view = ZQGLView::Main();
    switch (m_engineState) {
        case kStateDownloadStart: StartDownload(); break;
        case kStateDownloading:
            // The tick waits a little for the network rather than spin.
            HttpClient_Pump();
            if (m_engineState == kStateDownloading) HttpClient_Wait(kDownloadWaitMs);
            ShowPanel();
            break;
        case kStateDownloaded:
            m_panelMessage = "Downloaded: Expanding...";
            m_panelDirty = true;
            ShowPanel();
            enterState(kStateExpandArchive);
            break;
        case kStateDownloadFailed:
            ShowPanel();
            if (beenInStateForSecs(kDownloadRetrySeconds)) enterState(kStateDownloadStart);
            break;
        case kStateExpandArchive: ExpandArchive(); break;
        case kStateFirstPass:
            needsEnd = true;
            if (!Mac_Startup(g_argc, g_argv)) {
                // A game that cannot start shows no splash: the reason is
                // reported and the application ends at once.
                failed = true;
                Startup_ReportFailure();
                End();
                enterState(kStateQuit);
                return;
            }
            if (view != nullptr && g_InitialScreenSizeX > 0 && g_InitialScreenSizeY > 0)
                CreateDesktopWindow(g_InitialScreenSizeX, g_InitialScreenSizeY);
            ApplyHeaderScreenFlags();
            enterState(kStateSplashWait);
            break;
        case kStateSplashWait:
            if (beenInStateForSecs(0.2f)) {
                SplashFrame(true);
                if (view != nullptr) view->SetHidden(false);
                enterState(kStateSplashShow);
            }
            break;
        case kStateSplashShow:
            SplashFrame(true);
            if (beenInStateForSecs(0.2f)) enterState(kStateSplashHold);
            break;
        case kStateSplashHold:
            if (beenInStateForSecs(3.0f)) {
                SplashFrame(false);
                enterState(kStateSecondPass);
            } else {
                SplashFrame(true);
            }
            break;
        case kStateSecondPass:
            g_ReStart = false;
            enterState(kStateRunning);
            if (view != nullptr) {
                view->beginRender(false);
                glClearColor(0, 0, 0, 1);
                glClearDepth(1.0);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                view->endRender(false);
            }
            needsEnd = true;
            if (!BeginToEnd() || !Run_Running) {
                failed = true;
                Startup_ReportFailure();
                End();
                enterState(kStateQuit);
            }
            break;
        case kStateRunning: {
            g_fFlip = false;
            const bool paused = Run_Paused;
            const bool stepping = singleStep;
            if (stepping) Run_Paused = false;
            Input_UpdateEvents();
            Mac_Process();
            if (aborterror) {
                // A fatal error ends the run; its report already went out.
                failed = true;
                Run_Running = false;
            }
            if (!Run_Running) {
                if (failed) Startup_ReportFailure();
                End();
                if (g_ReStart) {
                    enterState(kStateSecondPass);
                    g_FirstRun = false;
                } else {
                    enterState(kStateQuit);
                }
            }
            if (stepping) {
                singleStep = false;
                Run_Paused = paused;
            }
            break;
        }
        case kStateEnding:
            End();
            if (g_bLaunchedFromPlayer || g_ReStart) {
                enterState(kStateSecondPass);
                g_FirstRun = false;
            }
            break;
        default: break;
    }
}

// Quitting (or closing the main window) ends a running game with its end
// sequence, so nothing it would save on the way out is lost.
void Mac_RunnerAppDelegate::applicationShouldTerminate() {
    if (g_bLaunchedFromPlayer || g_ReStart) {
        Run_Running = false;
        m_engineState = kStateEnding;
        return;
    }
    if (Run_Running) {
        Run_Running = false;
        End();
    }
    m_engineState = kStateQuit;
}

void Mac_RunnerAppDelegate::windowShouldClose() {
    applicationShouldTerminate();
}

// ---------------------------------------------------------------------------
// The application

namespace {

void HandleEvent(Mac_RunnerAppDelegate& app, const SDL_Event& e) {
    if (e.type == SDL_QUIT) {
        app.applicationShouldTerminate();
        return;
    }
    if (ShellWindows_HandleEvent(e)) return;
    if (Input_HandleEvent(e)) return;
    if (Gamepad_HandleEvent(e)) return;
    if (e.type != SDL_WINDOWEVENT) return;
    Window_HandleEvent(e);
    switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: app.windowShouldClose(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: app.windowDidResignKey(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: app.windowDidBecomeKey(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (ZQGLView::Main() != nullptr) ZQGLView::Main()->reshape();
            break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: {
            // The window moved to another display: follow its refresh rate.
            SDL_DisplayMode mode{};
            if (SDL_GetCurrentDisplayMode(static_cast<int>(e.window.data1), &mode) == 0)
                VBlank_SetRefreshRate(mode.refresh_rate);
            break;
        }
        default: break;
    }
}

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Without a display SDL would fall back on its offscreen driver and the game
// would run unseen at full cost; a driver named explicitly is taken as asked.
bool HasDisplay() {
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("SDL_VIDEODRIVER");
}

void EndAtOnce(int) {
    _exit(1);
}

} // namespace

void Platform_EndOnSignals() {
    struct sigaction action {};
    action.sa_handler = EndAtOnce;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int Platform_RunApplication(int argc, const char* const* argv) {
    g_argc = argc;
    g_argv = argv;
    if (!HasDisplay()) {
        std::fprintf(stderr, "no display: set DISPLAY, or run with -headless\n");
        return 1;
    }
    // The signals are the program's own (Platform_EndOnSignals), not quit
    // requests that a message box's loop would leave waiting.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "corvane: cannot start the video system: %s\n", SDL_GetError());
        return 1;
    }
    // The mixer's output and capture devices; nothing opens them until the
    // sound system does.
    Platform_InstallAudioDevices();

    // The command line is handed over once before the game file is chosen.
    const std::string line = QuotedArguments(argc, argv);
    ProcessCommandLine(line.c_str());
    // After the command line, which decides whether start-up notes are kept.
    init_csol->Output("Video driver = %s\n", SDL_GetCurrentVideoDriver());
    init_csol->Output("Command Line = %s\n", line.c_str());

    ZQGLView view;
    const char* error = "";
    if (!view.Create(kDefaultWidth, kDefaultHeight, kDefaultName, &error)) {
        std::fprintf(stderr, "corvane: cannot open a window with OpenGL: %s\n", error);
        SDL_Quit();
        return 1;
    }
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(view.Window());
    VBlank_SetRefreshRate(display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate
                                                                                         : 0);

    g_shellHooks.graphicsReset = GraphicsResetM;
    Mac_RunnerAppDelegate app;
    macRunnerDelegate = &app;
    app.propagateGameName(nullptr);
    app.startGame();

    const int64_t interval = static_cast<int64_t>(kTimerInterval * 1e6);
    while (app.engineState() != kStateQuit) {
        const int64_t start = Timing_Time();
        SDL_Event e;
        while (SDL_PollEvent(&e)) HandleEvent(app, e);
        app.timerFunc();
        if (g_tickObserver != nullptr) g_tickObserver(app.engineState());
        const int64_t spent = Timing_Time() - start;
        if (app.engineState() != kStateQuit && spent >= 0 && spent < interval) Timing_Doze(interval - spent);
    }
    if (app.needsEnd) {
        Run_Running = false;
        Mac_End();
    }
    macRunnerDelegate = nullptr;
    g_shellHooks.graphicsReset = nullptr;
    view.Destroy();
    SDL_Quit();
    CommandLine_Quit();
    return app.failed ? 1 : 0;
}
