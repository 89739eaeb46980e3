// Tests on a real X display: the test program runs itself once more under
// xvfb-run, on a virtual screen of a chosen size, with only the inner tests
// and ZQ_XVFB_INNER set. The inner tests run only there (skipped in every
// other run); the outer test passes when the inner run does.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct SDL_Window;

// True in the run on the virtual display.
bool InXvfbRun();

bool XvfbInstalled();

// The xvfb-run command line (before the command it runs) for a virtual
// screen ("WxHx24"), searching for a free display from a number of this
// process's own; `attempt` moves the search elsewhere for a run tried again.
std::string XvfbRun(const char* screen, int attempt);

// Runs this program on a virtual screen ("WxHx24") with the tests of
// `filter`, ZQ_XVFB_INNER and the variables of `environment` ("NAME=value
// ..." as the shell reads them) set; returns the program's exit status (-1
// when it did not exit) and its output. A run that found no X server is
// started again, up to three times in all.
int RunOnXvfb(const char* screen, const char* filter, const std::string& environment, std::string* output);

// In the run on the virtual display, once SDL's video is up: when SDL did
// not reach the X server (xvfb-run's search for a free display raced with
// another run's, which can leave this run without a server), the run ends
// at once with a status of its own, and RunOnXvfb starts it again.
void RequireXDisplay();

// The outer test's whole body: reruns this program on a virtual screen
// ("WxHx24") with the tests of `filter` and expects exactly one test to run
// and pass there. Skipped inside that run, and with a clear message where
// Xvfb is not installed.
void ExpectPassesOnXvfb(const char* screen, const char* filter);

// Pumps SDL's events until the window has this size: an X server applies a
// resize or a full-screen switch when it gets to it (see wait_event.h).
bool WindowSizeBecomes(SDL_Window* window, int width, int height);

// Returns once the X server has carried out every request made so far (a
// resize, a full-screen switch) and the events they raised wait in SDL's
// queue for the next pump; nothing where `window` is not on X. A step that
// starts from there sees the window as the server has it, however slowly
// the server works.
void CatchUpWithX(SDL_Window* window);
