// The about panel and the debug window. This platform has no menu bar to
// hang them from: Ctrl+Shift+F11 opens the about panel and Ctrl+Shift+F12
// the debug window, and the game never receives those two keys (their
// presses, repeats and releases stop here). Both are modal message boxes:
// the debug window's buttons each act on the run and close it, and the key
// opens it again. What each shows and does is kept apart from the box, so
// that it holds without a display.
#pragma once

#include <cstdio>
#include <string>

union SDL_Event;
class Mac_RunnerAppDelegate;

// The runtime's own name and version, shown when no game gave a name, and
// its copyright, shown for a game that gave none.
inline constexpr const char* kRuntimeName = "corvane";
inline constexpr const char* kRuntimeVersion = "1.0.0";
inline constexpr const char* kRuntimeCopyright = "Copyright (C) the corvane developers";

struct AboutTexts {
    std::string title; // "About NAME"
    std::string body;  // the name, "Version X.Y.Z" and the copyright, a line each
};
// With a game name (not null, not empty): that name, the version "%d.%d.%d"
// of `major`, `minor` and `build`, and `copyright`, or kRuntimeCopyright when
// it is null. Without one: the runtime's own name and version alone.
AboutTexts About_Texts(const char* gameName, int major, int minor, int build, const char* copyright);
// The texts for the running program: the game's displayed name (the options'
// or the caption's, else the data file's display name), the options' version
// keys and the copyright the options gave.
AboutTexts About_CurrentTexts();

// The debug window's buttons, in the order the box shows them.
enum class EDebugAction { kRun, kPause, kStep, kStop, kOk };
inline constexpr int kDebugActionCount = 5;
const char* DebugWindow_ButtonText(EDebugAction action);

enum class EDebugOutcome {
    kActed,   // the run changed as the button says
    kRefused, // pausing and stepping while the message window is up
    kClosed,  // OK: nothing changes
};
// One button's action on the run: Run clears Run_Paused; Pause sets it;
// Step sets it and the delegate's singleStep, so that the next running tick
// runs one frame and leaves the game paused; Stop enters state 13 (the
// application quits, the game's end sequence running on the way out).
EDebugOutcome DebugWindow_Act(EDebugAction action, Mac_RunnerAppDelegate& app);

// The box every window and dialog of this platform is shown in: the about
// panel, the debug window, the dialogs' messages and questions and the error
// window.
struct ShellBoxRequest {
    const char* title = "";
    const char* text = "";
    const char* const* buttons = nullptr; // in the order shown
    int count = 0;
    // The buttons Return and Escape press (Escape's -1: the last).
    int returnButton = 0;
    int escapeButton = -1;
    bool error = false; // an error's box rather than an information's
    // The caller writes the text on standard error itself (messages and
    // errors always are), so a box that fails adds only its title and why.
    bool textOnConsole = false;
};
inline constexpr int kShellBoxFailed = -2;
// The pressed button's index; -1 when nothing was shown (a headless run, no
// video) or the box was closed without a button; kShellBoxFailed when it
// could not be shown, with the reason (SDL's) in *reason.
using ShellBox = int (*)(const ShellBoxRequest& box, std::string* reason);
// Null puts SDL's message box back.
void ShellWindows_SetBox(ShellBox box);
// Shows a box: the pressed button's index, or -1 when none was pressed. A box
// that cannot be shown (SDL draws its boxes with the X server's core fonts,
// which a server without any lacks) answers -1 too, as if closed, and its
// title, its text and the reason go to standard error: a failure is never
// silent. A headless run shows none and says nothing.
int ShellWindows_ShowBox(const ShellBoxRequest& box);

// Each shows its window and returns when it is closed; neither shows
// anything in a headless run or without video.
void Platform_ShowAboutWindow();
// The button pressed acts on the run (a box closed without one is OK).
void Platform_ShowDebugWindow(Mac_RunnerAppDelegate& app);

// True for an event of the two keys, which this takes: the press opens its
// window, and its repeats and release are dropped so that the game sees
// none of them. False for every other event.
bool ShellWindows_HandleEvent(const SDL_Event& event);

// The keys' lines of the usage text.
void ShellWindows_PrintKeys(FILE* out);

void ShellWindows_Reset();
