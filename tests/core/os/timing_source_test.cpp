// The frame clock on a fake core clock.
#include <gtest/gtest.h>

#include <limits>

#include "core/os/timing.h"
#include "core/os/timing_source.h"

namespace {
// g_fakeNow is the fake core clock's reading in microseconds. Only the tests and FakeSleep move
// it, so time passes exactly as much as each test says and never with the machine's speed.
int64_t g_fakeNow = 0;
int64_t FakeNow() {
    return g_fakeNow;
}
// A requested sleep costs no real time: it just moves the fake reading forward by the same number
// of microseconds.
void FakeSleep(int64_t us) {
    g_fakeNow += us;
}

class FakeClock : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts from the same reading, so totals and deltas measured from it do not
        // depend on earlier tests.
        g_fakeNow = 1000000;
        Timing_SetClock(FakeNow, FakeSleep);
    }
    // Timing_SetClock is handed nulls so the fake clock does not stay installed after the fixture.
    void TearDown() override { Timing_SetClock(nullptr, nullptr); }
};
} // namespace

// At a fixed rate each Update adds the period 1000000 / 60, cut to 16666 us, whatever the core
// clock did. Ten updates give 10 * 16666 = 166660, and the FPS reads the set rate even though each
// frame came 50000 us late.
TEST_F(FakeClock, FixedRateIgnoresTheWallClock) {
    CTimingSource clock;
    clock.SetFrameRate(60);
    for (int i = 0; i < 10; ++i) {
        g_fakeNow += 50000; // late frames make no difference
        clock.Update();
    }
    EXPECT_EQ(clock.GetTotalTime(), 166660);
    EXPECT_EQ(clock.GetLastDelta(), 16666);
    EXPECT_DOUBLE_EQ(clock.GetFPS(), 60.0);
}

TEST_F(FakeClock, RatesAreKeptWhereThePeriodFitsTheClock) {
    struct Case {
        double rate;
        double kept;
        // A rate outside [0.001, 1000000] is clamped so the period stays between 1 and 1000000000
        // us. NaN is kept as 0 and a negative rate as it is; both run in real time, so their delta
        // is not checked.
        int64_t period; // microseconds a frame; 0: real time
    } cases[] = {
        {1.2e-38, 0.001, 1000000000},  // tiny: one frame in 1000 s, not an overflow
        {4.9e-324, 0.001, 1000000000}, // the smallest denormal
        {1e300, 1000000.0, 1},         // huge: still a clock that advances
        {std::numeric_limits<double>::infinity(), 1000000.0, 1},
        {std::numeric_limits<double>::quiet_NaN(), 0.0, 0},
        {-5.0, -5.0, 0},
        {60.0, 60.0, 16666},
    };
    for (const Case& c : cases) {
        CTimingSource clock;
        clock.SetFrameRate(c.rate);
        EXPECT_EQ(clock.GetFrameRate(), c.kept) << c.rate;
        // A thousand periods of 1000000000 us total 1e12, far inside int64_t, so the total must
        // stay non-negative.
        for (int i = 0; i < 1000; ++i) clock.Update();
        if (c.period != 0) {
            EXPECT_EQ(clock.GetLastDelta(), c.period) << c.rate;
        }
        EXPECT_GE(clock.GetTotalTime(), 0) << c.rate;
    }
}

// Before any frame the FPS reads 30. At rate 0, two updates 25000 us apart give 1000000 / 25000 =
// 40 FPS and a total of 50000. Reset returns both to the unmeasured state.
TEST_F(FakeClock, RealTimeMeasuresTheDelta) {
    CTimingSource clock;
    EXPECT_DOUBLE_EQ(clock.GetFPS(), 30.0) << "no frame measured yet";
    clock.SetFrameRate(0);
    g_fakeNow += 25000;
    clock.Update();
    g_fakeNow += 25000;
    clock.Update();
    EXPECT_DOUBLE_EQ(clock.GetFPS(), 40.0);
    EXPECT_EQ(clock.GetTotalTime(), 50000);
    clock.Reset();
    EXPECT_DOUBLE_EQ(clock.GetFPS(), 30.0);
    EXPECT_EQ(clock.GetTotalTime(), 0);
}
