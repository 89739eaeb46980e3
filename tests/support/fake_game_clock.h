// A game clock that moves only when a test moves it: while one is alive the
// runtime's monotonic time is the run's start plus what the test added, so a
// deadline (a greeting unanswered, a datagram resent) passes at the step the
// test chooses, however loaded the machine.
#pragma once

#include <cstdint>

#include "core/os/timing.h"

class FakeGameClock {
public:
    FakeGameClock() {
        s_micros = 0;
        Timing_SetClock(&Now, nullptr);
    }
    ~FakeGameClock() { Timing_SetClock(nullptr, nullptr); }
    FakeGameClock(const FakeGameClock&) = delete;
    FakeGameClock& operator=(const FakeGameClock&) = delete;

    void AdvanceMicros(int64_t micros) { s_micros += micros; }
    void AdvanceSeconds(double seconds) { s_micros += static_cast<int64_t>(seconds * 1e6); }

private:
    static int64_t Now() { return timing_start + s_micros; }
    static inline int64_t s_micros = 0;
};
