// The about panel's texts and the debug window's buttons acting on a game
// that the shell's running state steps, with the box faked (the actions are
// what matters): pause, one step and paused again, run, stop, the refusals
// under the message window, the two keys the game never sees, nothing shown
// in a headless run, and a box that cannot be shown written on standard
// error. SDL's own box: shell_box_on_x_test.cpp.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/os/timing.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_globals.h"
#include "core/settings/run_settings.h"
#include "engine/game_prepare.h"
#include "engine/main_loop.h"
#include "fake_shell_box.h"
#include "platform/input_capture.h"
#include "platform/message_window.h"
#include "platform/runner_app.h"
#include "platform/shell_windows.h"
#include "step_fixture.h"
#include "world/input/input_state.h"
#include "world/step/event_passes.h"

namespace {

// ---------------------------------------------------------------------------
// The about panel

struct AboutCase {
    const char* name;
    int major, minor, build;
    const char* copyright;
    const char* title;
    const char* body;
};

TEST(AboutPanel, TextsForAGameAndWithoutOne) {
    const std::string runtime = std::string(kRuntimeName) + "\nVersion " + kRuntimeVersion;
    const std::string fixed = std::string("Tern Run\nVersion 1.0.0\n") + kRuntimeCopyright;
    const AboutCase cases[] = {
        {"Tern Run", 2, 5, 17, "(c) Zzz Games", "About Tern Run", "Tern Run\nVersion 2.5.17\n(c) Zzz Games"},
        // No copyright given: the runtime's own.
        {"Tern Run", 1, 0, 0, nullptr, "About Tern Run", fixed.c_str()},
        // An empty copyright was given, and is shown as given.
        {"Tern Run", 3, 0, 1, "", "About Tern Run", "Tern Run\nVersion 3.0.1\n"},
        // The keys are whatever integers the options held.
        {"Tern Run", INT_MIN, -1, INT_MAX, "c", "About Tern Run",
         "Tern Run\nVersion -2147483648.-1.2147483647\nc"},
        // No game name: the runtime's plain about, whatever else is set.
        {nullptr, 2, 5, 17, "(c) Zzz Games", "About corvane", runtime.c_str()},
        {"", 2, 5, 17, nullptr, "About corvane", runtime.c_str()},
    };
    for (const AboutCase& c : cases) {
        SCOPED_TRACE(c.body);
        const AboutTexts texts = About_Texts(c.name, c.major, c.minor, c.build, c.copyright);
        EXPECT_EQ(texts.title, c.title);
        EXPECT_EQ(texts.body, c.body);
    }
}

// The panel shows what the options gave (quotes stripped), else the data
// file's display name; a headless run shows nothing.
TEST(AboutPanel, ShowsTheOptionsNameVersionAndCopyrightInOneBox) {
    FakeShellBox box;
    Platform_ShowAboutWindow();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "About corvane") << "no game name yet";
    EXPECT_EQ(box.shown[0].buttons, std::vector<std::string>{"OK"});

    g_pGameDisplayName = ZQStrDup("Zzz Header Name");
    Platform_ShowAboutWindow();
    EXPECT_EQ(box.shown[1].text, std::string("Zzz Header Name\nVersion 1.0.0\n") + kRuntimeCopyright);

    Platform_PropagateGameName("\"Tern Run\"");
    Platform_PropagateCopyright("\"(c) Zzz Games\"");
    g_MajorVersion = 4, g_MinorVersion = 2, g_BuildVersion = 9;
    Platform_ShowAboutWindow();
    EXPECT_EQ(box.shown[2].title, "About Tern Run");
    EXPECT_EQ(box.shown[2].text, "Tern Run\nVersion 4.2.9\n(c) Zzz Games");

    g_fHeadless = true;
    Platform_ShowAboutWindow();
    EXPECT_EQ(box.shown.size(), 3u) << "headless: no window";
    g_fHeadless = false;
    g_MajorVersion = 1, g_MinorVersion = 0, g_BuildVersion = 0;
    ZQ_Free(g_pGameDisplayName);
    g_pGameDisplayName = nullptr;
}

// Only a name that both starts and ends with a double quote loses them; a
// lone opening quote stays, and no character is ever cut.
TEST(AboutPanel, OnlyAPairOfQuotesIsTakenOffTheGivenName) {
    const struct {
        const char* given;
        const char* title;
    } cases[] = {
        {"\"€", "About \"€"},
        {"\"€\"", "About €"},
        {"\"Tern Run", "About \"Tern Run"},
        {"Tern Run\"", "About Tern Run\""},
        {"\"", "About \""},
        {"\"\"", "About corvane"},
    };
    FakeShellBox box;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        Platform_PropagateGameName(c.given);
        Platform_ShowAboutWindow();
        ASSERT_FALSE(box.shown.empty());
        EXPECT_EQ(box.shown.back().title, c.title);
    }
    Platform_ResetDisplayedNames();
}

// ---------------------------------------------------------------------------
// The debug window on a running game

int64_t g_now = 0;
int64_t FakeNow() {
    return g_now;
}
void FakeSleep(int64_t us) {
    if (us > 0) g_now += us;
}

int g_steps = 0;
void CountSteps(EStepPass pass) {
    if (pass == EStepPass::DeltaTime) ++g_steps;
}

// The shell's running state over a running room: each tick is the tick the
// application's loop makes, one main-loop frame unless paused.
class DebugWindowOnAGame : public StepScene {
protected:
    void SetUp() override {
        StepScene::SetUp();
        g_now = 1000000000;
        Timing_SetClock(&FakeNow, &FakeSleep);
        Timing_Init();
        g_SleepMargin = 0;
        Run_Running = true;
        Run_Paused = false;
        g_steps = 0;
        Step_SetObserver(&CountSteps);
        MainLoop_Init();
        app_.enterState(kStateRunning);
        macRunnerDelegate = &app_;
    }
    void TearDown() override {
        macRunnerDelegate = nullptr;
        windowMessage.bIsInMessageMode = false;
        Timing_SetClock(nullptr, nullptr);
        Timing_Init();
        Run_Running = false;
        Run_Paused = false;
        StepScene::TearDown();
    }

    // Runs `n` ticks and answers the steps the game made in them.
    int Ticks(int n) {
        const int before = g_steps;
        for (int i = 0; i < n; ++i) app_.timerFunc();
        return g_steps - before;
    }

    Mac_RunnerAppDelegate app_;
};

TEST_F(DebugWindowOnAGame, EachButtonActsOnTheRunningGame) {
    FakeShellBox box;
    EXPECT_EQ(Ticks(2), 2) << "running";

    box.Press(EDebugAction::kPause);
    Platform_ShowDebugWindow(app_);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Debug");
    EXPECT_EQ(box.shown[0].buttons, (std::vector<std::string>{"Run", "Pause", "Step", "Stop", "OK"}));
    EXPECT_TRUE(Run_Paused);
    EXPECT_EQ(Ticks(3), 0) << "paused";

    box.Press(EDebugAction::kStep);
    Platform_ShowDebugWindow(app_);
    EXPECT_NE(box.shown[1].text.find("paused"), std::string::npos) << box.shown[1].text;
    EXPECT_EQ(Ticks(1), 1) << "one frame";
    EXPECT_TRUE(Run_Paused) << "and paused again";
    EXPECT_FALSE(app_.singleStep);
    EXPECT_EQ(Ticks(3), 0);

    // OK, and a box closed without a button, change nothing.
    box.Press(EDebugAction::kOk);
    Platform_ShowDebugWindow(app_);
    Platform_ShowDebugWindow(app_);
    EXPECT_TRUE(Run_Paused);
    EXPECT_EQ(Ticks(2), 0);

    box.Press(EDebugAction::kRun);
    Platform_ShowDebugWindow(app_);
    EXPECT_FALSE(Run_Paused);
    EXPECT_EQ(Ticks(2), 2) << "running again";

    // Stepping a running game pauses it after its one frame.
    box.Press(EDebugAction::kStep);
    Platform_ShowDebugWindow(app_);
    EXPECT_EQ(Ticks(3), 1);
    EXPECT_TRUE(Run_Paused);

    box.Press(EDebugAction::kStop);
    Platform_ShowDebugWindow(app_);
    EXPECT_EQ(app_.engineState(), kStateQuit) << "the application quits";
    EXPECT_EQ(Ticks(2), 0);
    EXPECT_EQ(box.shown.size(), 7u);
}

// The message window holds the game paused and lets it go when it closes:
// pausing and stepping under it are refused and leave the run as it was.
TEST_F(DebugWindowOnAGame, UnderTheMessageWindowPauseAndStepAreRefused) {
    struct Case {
        EDebugAction action;
        EDebugOutcome outcome;
        bool pausedAfter;
        int state;
    };
    const Case cases[] = {
        {EDebugAction::kPause, EDebugOutcome::kRefused, false, kStateRunning},
        {EDebugAction::kStep, EDebugOutcome::kRefused, false, kStateRunning},
        {EDebugAction::kOk, EDebugOutcome::kClosed, false, kStateRunning},
        {EDebugAction::kRun, EDebugOutcome::kActed, false, kStateRunning},
        {EDebugAction::kStop, EDebugOutcome::kActed, false, kStateQuit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(DebugWindow_ButtonText(c.action));
        app_.enterState(kStateRunning);
        windowMessage.bIsInMessageMode = true;
        Run_Paused = false;
        EXPECT_EQ(DebugWindow_Act(c.action, app_), c.outcome);
        EXPECT_EQ(Run_Paused, c.pausedAfter);
        EXPECT_FALSE(app_.singleStep);
        EXPECT_EQ(app_.engineState(), c.state);
    }
    // The same buttons with the message window gone act.
    windowMessage.bIsInMessageMode = false;
    app_.enterState(kStateRunning);
    EXPECT_EQ(DebugWindow_Act(EDebugAction::kStep, app_), EDebugOutcome::kActed);
    EXPECT_TRUE(Run_Paused);
    EXPECT_TRUE(app_.singleStep);
}

// ---------------------------------------------------------------------------
// The keys

SDL_Event KeyEvent(Uint32 type, SDL_Scancode scancode, Uint16 mod, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    return e;
}

// What the application's event handler does with a key: the shell's keys
// first, the rest to the game's input.
void Deliver(const SDL_Event& e) {
    if (!ShellWindows_HandleEvent(e)) Input_HandleEvent(e);
}

constexpr int kF11 = 122, kF12 = 123;
constexpr Uint16 kCtrlShift = KMOD_LCTRL | KMOD_RSHIFT;

TEST_F(DebugWindowOnAGame, TheKeysOpenTheWindowsAndTheGameNeverSeesThem) {
    FakeShellBox box;
    // The game's keys seen while the box is up (a box takes the keyboard).
    std::vector<int> heldInBox;
    box.whileShown = [&] { heldInBox.push_back(g_mac_keysDown[kF12] + g_mac_keysDown[kF11]); };
    box.Press(EDebugAction::kPause);
    Deliver(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F12, kCtrlShift));
    Deliver(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F12, kCtrlShift, true)); // held: one window
    Deliver(KeyEvent(SDL_KEYUP, SDL_SCANCODE_F12, 0));                  // modifiers already up
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Debug");
    EXPECT_TRUE(Run_Paused);
    Deliver(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F11, KMOD_RCTRL | KMOD_LSHIFT));
    Deliver(KeyEvent(SDL_KEYUP, SDL_SCANCODE_F11, KMOD_RCTRL | KMOD_LSHIFT));
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(box.shown[1].title, "About corvane");
    EXPECT_EQ(g_mac_keysDown[kF12] + g_mac_keysDownEdge[kF12] + g_mac_keysUpEdge[kF12], 0);
    EXPECT_EQ(g_mac_keysDown[kF11] + g_mac_keysDownEdge[kF11] + g_mac_keysUpEdge[kF11], 0);
    EXPECT_EQ(heldInBox, (std::vector<int>{0, 0}));

    // The same keys with fewer modifiers are the game's, press and release.
    for (const Uint16 mod :
         {Uint16{0}, Uint16{KMOD_CTRL}, Uint16{KMOD_SHIFT}, Uint16{KMOD_ALT | KMOD_SHIFT}}) {
        SCOPED_TRACE(mod);
        Deliver(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F12, mod));
        EXPECT_EQ(g_mac_keysDown[kF12], 1);
        Deliver(KeyEvent(SDL_KEYUP, SDL_SCANCODE_F12, mod));
        EXPECT_EQ(g_mac_keysDown[kF12], 0);
        EXPECT_EQ(g_mac_keysUpEdge[kF12], 1);
        g_mac_keysUpEdge[kF12] = g_mac_keysDownEdge[kF12] = 0;
    }
    EXPECT_EQ(box.shown.size(), 2u);

    // A key the game held when the box opened is let go: its release went to
    // the box.
    Deliver(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, 0));
    EXPECT_EQ(g_mac_keysDown[65], 1);
    Deliver(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F12, kCtrlShift));
    EXPECT_EQ(g_mac_keysDown[65], 0);

    // Headless: the keys are still taken, and no window opens.
    g_fHeadless = true;
    Deliver(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F11, kCtrlShift));
    Deliver(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F12, kCtrlShift));
    g_fHeadless = false;
    EXPECT_EQ(box.shown.size(), 3u);
    EXPECT_EQ(g_mac_keysDown[kF11] + g_mac_keysDown[kF12], 0);
}

// A box SDL cannot show (its X11 boxes need the X server's core fonts) is
// never silent: the about panel's and the debug window's titles and texts go
// to standard error with the reason, and the run is left as it was.
TEST_F(DebugWindowOnAGame, ABoxThatCannotBeShownWritesItsTitleTextAndReason) {
    FakeShellBox box;
    box.FailWith("No message system available");
    box.Press(EDebugAction::kStop);
    Run_Paused = true;
    testing::internal::CaptureStderr();
    Deliver(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F11, kCtrlShift));
    Deliver(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F12, kCtrlShift));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed,
              std::string("corvane: cannot show the box \"About corvane\" (No message system available):\n"
                          "corvane\nVersion 1.0.0\n"
                          "corvane: cannot show the box \"Debug\" (No message system available):\n"
                          "The game is paused.\nRun, Pause, Step one frame or Stop the game.\n"));
    EXPECT_EQ(box.shown.size(), 2u);
    EXPECT_TRUE(Run_Paused);
    EXPECT_EQ(app_.engineState(), kStateRunning);
}

} // namespace
