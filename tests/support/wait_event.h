// Waiting in tests for an event another thread or process brings about (a
// block queued, a sample count written, a window sized, a packet come): the
// wait ends when the event has happened, however long a loaded machine
// takes. Its only limit stops a test that hangs; it is minutes long, and a
// wait that reaches it says so, so that a hang never reads as a failed check.
#pragma once

#include <functional>

// How long a wait goes on before it gives up on a hung test.
inline constexpr int kHangSeconds = 180;

// Calls `between` (when given) and checks `happened`, resting about a
// millisecond between tries, until `happened` holds; false (with a message
// naming `what` on standard error) only after kHangSeconds of wall time.
bool WaitForEvent(const char* what, const std::function<bool()>& happened,
                  const std::function<void()>& between = nullptr);
