// Waiting in tests for an event (see wait_event.h).
#include "wait_event.h"

#include <chrono>
#include <cstdio>
#include <thread>

bool WaitForEvent(const char* what, const std::function<bool()>& happened,
                  const std::function<void()>& between) {
    // The real clock, not the runtime's: a test may have put a fake clock in
    // the runtime's place, and the limit must still run out.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(kHangSeconds);
    for (;;) {
        if (happened()) return true;
        if (between) between();
        if (happened()) return true;
        if (std::chrono::steady_clock::now() > limit) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::fprintf(stderr, "hung: no %s after %d s of waiting\n", what, kHangSeconds);
    return false;
}
