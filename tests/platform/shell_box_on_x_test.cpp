// SDL's own box on a virtual X display (Xvfb) whose server has the core
// fonts SDL's X11 boxes draw with (xfonts-base): the about panel and the
// debug window open, are found on the server by their titles and close with
// Return. Without those fonts SDL shows no box, and the fallback on standard
// error (shell_windows_test.cpp) is all a player gets.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "core/settings/run_globals.h"
#include "platform/runner_app.h"
#include "platform/shell_windows.h"
#include "wait_event.h"
#include "xvfb_rerun.h"

// Last: Xlib's macros (None, Success, KeyPress) would rename the names of
// the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0; // a window gone between the listing and the read: skipped
}

// A window's property as its bytes ("" when it has none), whatever its type:
// SDL may title its box as a UTF-8 or a Latin-1 text.
std::string TextProperty(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr) XFree(data);
    return text;
}

// The top-level window on screen titled `title`, or None.
Window ViewableWindowTitled(Display* display, const std::string& title) {
    Window root = DefaultRootWindow(display), parent = None, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) return None;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Window found = None;
    for (unsigned i = 0; i < count && found == None; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable)
            continue;
        if (TextProperty(display, children[i], netName) == title ||
            TextProperty(display, children[i], XA_WM_NAME) == title)
            found = children[i];
    }
    if (children != nullptr) XFree(children);
    return found;
}

// Return's press and release, sent to the box (Return presses its first
// button).
void PressReturn(Display* display, Window window) {
    XKeyEvent key{};
    key.display = display;
    key.window = window;
    key.root = DefaultRootWindow(display);
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(display, XK_Return);
    for (const int type : {KeyPress, KeyRelease}) {
        key.type = type;
        XEvent event{};
        event.xkey = key;
        XSendEvent(display, window, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush(display);
}

// A box that stays up holds its thread, which cannot be joined: the run
// ends here, saying why.
[[noreturn]] void Abandon(const std::string& why) {
    std::printf("%s\n", why.c_str());
    std::fflush(nullptr);
    std::_Exit(1);
}

// Shows a box on its own thread (it is modal), finds its window on the X
// server by its title and closes it with Return.
void ShowFindAndClose(Display* display, const std::string& title, const std::function<void()>& show) {
    std::atomic<bool> closed{false};
    std::thread shower([&] {
        show();
        closed = true;
    });
    Window window = None;
    if (!WaitForEvent("the box's window", [&] {
            window = ViewableWindowTitled(display, title);
            return window != None || closed;
        }))
        Abandon("no window titled \"" + title + "\" found");
    EXPECT_NE(window, None) << "the box closed without a window titled " << title;
    if (window != None) {
        PressReturn(display, window);
        if (!WaitForEvent("the box closed", [&] { return closed.load(); }))
            Abandon("Return did not close the box \"" + title + "\"");
    }
    shower.join();
}

// With the X server's core fonts (xfonts-base) SDL's box opens: the about
// panel and the debug window are found on the server by their titles, and
// Return presses the debug window's Run.
TEST(RealBoxOnX, Inner) {
    if (!InXvfbRun()) GTEST_SKIP() << "run by RealBoxOnX.OpensWithTheCoreFontsAndIsFoundByItsTitle";
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    RequireXDisplay();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const auto previous = XSetErrorHandler(IgnoreXErrors);
    Platform_PropagateGameName("\"Tern Run\"");
    ShowFindAndClose(display, "About Tern Run", [] { Platform_ShowAboutWindow(); });
    Mac_RunnerAppDelegate app;
    app.enterState(kStateRunning);
    Run_Paused = true;
    ShowFindAndClose(display, "Debug", [&] { Platform_ShowDebugWindow(app); });
    EXPECT_FALSE(Run_Paused) << "Return pressed Run";
    Run_Paused = false;
    Platform_ResetDisplayedNames();
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    SDL_Quit();
}

TEST(RealBoxOnX, OpensWithTheCoreFontsAndIsFoundByItsTitle) {
    ExpectPassesOnXvfb("640x480x24", "RealBoxOnX.Inner");
}

} // namespace
