// The about panel and the debug window on SDL2's message boxes, opened by
// two keys the game never receives, and the one box that they and the
// dialogs (dialogs.cpp) are shown in.
//
// SDL offers no window that stays up beside the game without drawing its own
// text, so the debug window is modal: the game waits while it is up, and the
// button pressed acts and closes it (the key and Step, again and again, step
// a paused game frame by frame). A modal box blocks the main thread, so the
// debugger link is served from its background loop while one is up, as for
// the dialogs; and since the keyboard belonged to the box, no key the game
// saw held before it opened is held after it.
#include "platform/shell_windows.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/base/console.h"
#include "core/settings/run_globals.h"
#include "engine/game_prepare.h"
#include "engine/main_loop.h"
#include "io/debugger.h"
#include "platform/gl_view.h"
#include "platform/input_capture.h"
#include "platform/message_window.h"
#include "platform/runner_app.h"

namespace {

constexpr SDL_Scancode kAboutKey = SDL_SCANCODE_F11;
constexpr SDL_Scancode kDebugKey = SDL_SCANCODE_F12;

constexpr const char* kButtonTexts[kDebugActionCount] = {"Run", "Pause", "Step", "Stop", "OK"};

ShellBox g_box = nullptr;
// The press of each key was taken, so its release is taken too, whatever
// modifiers are up by then.
bool g_aboutKeyTaken = false;
bool g_debugKeyTaken = false;

// SDL's box, on the game's window. Without SDL's video nothing is shown: a
// run that could not start it has ended saying so, and tests start none.
int SdlBox(const ShellBoxRequest& box, std::string* reason) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || box.buttons == nullptr || box.count <= 0) return -1;
    std::vector<SDL_MessageBoxButtonData> data(static_cast<size_t>(box.count));
    for (int i = 0; i < box.count; ++i) data[i] = {0, i, box.buttons[i]};
    const int escape =
        box.escapeButton >= 0 && box.escapeButton < box.count ? box.escapeButton : box.count - 1;
    if (box.returnButton >= 0 && box.returnButton < box.count)
        data[box.returnButton].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    data[escape].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    SDL_Window* parent = ZQGLView::Main() != nullptr ? ZQGLView::Main()->Window() : nullptr;
    const SDL_MessageBoxData message = {box.error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION,
                                        parent,
                                        box.title,
                                        box.text,
                                        box.count,
                                        data.data(),
                                        nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&message, &pressed) == 0) return pressed;
    *reason = SDL_GetError();
    return kShellBoxFailed;
}

// The box, with the debugger link served while it is up, and the keys held
// when it opened let go. Return presses the first button, Escape the last:
// Run and OK for the debug window, OK for the about panel.
int Ask(const char* title, const char* text, const char* const* buttons, int count) {
    if (g_fHeadless) return -1;
    const bool connected = DebuggerIsConnected();
    if (connected) DebuggerRunBackgroundMessageLoop();
    ShellBoxRequest box;
    box.title = title;
    box.text = text;
    box.buttons = buttons;
    box.count = count;
    const int pressed = ShellWindows_ShowBox(box);
    if (connected) DebuggerStopBackgroundMessageLoop();
    Input_ClearKeys();
    return pressed;
}

bool ModifiersHeld(const SDL_Keysym& key) {
    return (key.mod & KMOD_CTRL) != 0 && (key.mod & KMOD_SHIFT) != 0;
}

} // namespace

AboutTexts About_Texts(const char* gameName, int major, int minor, int build, const char* copyright) {
    AboutTexts texts;
    if (gameName == nullptr || gameName[0] == '\0') {
        texts.title = std::string("About ") + kRuntimeName;
        texts.body = std::string(kRuntimeName) + "\nVersion " + kRuntimeVersion;
        return texts;
    }
    char version[48];
    std::snprintf(version, sizeof version, "%d.%d.%d", major, minor, build);
    texts.title = std::string("About ") + gameName;
    texts.body = std::string(gameName) + "\nVersion " + version + "\n" +
                 (copyright != nullptr ? copyright : kRuntimeCopyright);
    return texts;
}

AboutTexts About_CurrentTexts() {
    return About_Texts(Platform_GivenGameName(), g_MajorVersion, g_MinorVersion, g_BuildVersion,
                       Platform_DisplayedCopyright());
}

const char* DebugWindow_ButtonText(EDebugAction action) {
    const int i = static_cast<int>(action);
    return i >= 0 && i < kDebugActionCount ? kButtonTexts[i] : "";
}

// Pausing or stepping under the message window is refused: the window's
// loop holds the game paused itself and lets it go when it closes.
EDebugOutcome DebugWindow_Act(EDebugAction action, Mac_RunnerAppDelegate& app) {
    switch (action) {
        case EDebugAction::kRun: Run_Paused = false; return EDebugOutcome::kActed;
        case EDebugAction::kPause:
            if (windowMessage.bIsInMessageMode) return EDebugOutcome::kRefused;
            Run_Pause();
            return EDebugOutcome::kActed;
        case EDebugAction::kStep:
            if (windowMessage.bIsInMessageMode) return EDebugOutcome::kRefused;
            Run_Pause();
            app.singleStep = true;
            return EDebugOutcome::kActed;
        case EDebugAction::kStop: app.enterState(kStateQuit); return EDebugOutcome::kActed;
        case EDebugAction::kOk: break;
    }
    return EDebugOutcome::kClosed;
}

void ShellWindows_SetBox(ShellBox box) {
    g_box = box;
}

int ShellWindows_ShowBox(const ShellBoxRequest& box) {
    if (g_fHeadless) return -1;
    const char* title = box.title != nullptr ? box.title : "";
    const char* text = box.text != nullptr ? box.text : "";
    ShellBoxRequest shown = box;
    shown.title = title;
    shown.text = text;
    std::string reason;
    const int pressed = (g_box != nullptr ? g_box : SdlBox)(shown, &reason);
    if (pressed != kShellBoxFailed) return pressed;
    if (reason.empty()) reason = "no reason given";
    if (box.textOnConsole)
        std::fprintf(stderr, "%s: cannot show the box \"%s\" (%s)\n", kRuntimeName, title, reason.c_str());
    else
        std::fprintf(stderr, "%s: cannot show the box \"%s\" (%s):\n%s\n", kRuntimeName, title,
                     reason.c_str(), text);
    return -1;
}

void Platform_ShowAboutWindow() {
    const AboutTexts texts = About_CurrentTexts();
    const char* const ok[] = {"OK"};
    Ask(texts.title.c_str(), texts.body.c_str(), ok, 1);
}

void Platform_ShowDebugWindow(Mac_RunnerAppDelegate& app) {
    const std::string text = std::string("The game is ") + (Run_Paused ? "paused." : "running.") +
                             "\nRun, Pause, Step one frame or Stop the game.";
    const int pressed = Ask("Debug", text.c_str(), kButtonTexts, kDebugActionCount);
    if (pressed < 0 || pressed >= kDebugActionCount) return;
    DebugWindow_Act(static_cast<EDebugAction>(pressed), app);
}

bool ShellWindows_HandleEvent(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return false;
    const SDL_Keysym& key = event.key.keysym;
    if (key.scancode != kAboutKey && key.scancode != kDebugKey) return false;
    bool& taken = key.scancode == kAboutKey ? g_aboutKeyTaken : g_debugKeyTaken;
    if (event.type == SDL_KEYUP) {
        const bool wasTaken = taken;
        taken = false;
        return wasTaken;
    }
    // A release can go to the box instead: only a repeat counts as the same
    // press.
    if (event.key.repeat != 0) return taken;
    taken = ModifiersHeld(key);
    if (!taken) return false;
    if (key.scancode == kAboutKey)
        Platform_ShowAboutWindow();
    else if (macRunnerDelegate != nullptr)
        Platform_ShowDebugWindow(*macRunnerDelegate);
    return true;
}

void ShellWindows_PrintKeys(FILE* out) {
    std::fprintf(out, "keys:\n");
    std::fprintf(out, "  %-26s %s\n", "Ctrl+Shift+F11",
                 "the about panel: the game's name, version and copyright");
    std::fprintf(out, "  %-26s %s\n", "Ctrl+Shift+F12",
                 "the debug window: run, pause, step one frame or stop the game");
}

void ShellWindows_Reset() {
    g_box = nullptr;
    g_aboutKeyTaken = g_debugKeyTaken = false;
}
