// The derived vertical-blank count and the wait before a swap, and the pacing
// of the frames shown before the game runs, on a fake clock.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "core/os/timing.h"
#include "engine/main_loop.h"
#include "engine/platform_hooks.h"
#include "platform/gl_view.h"
#include "platform/runner_app.h"
#include "platform/vblank.h"

namespace {

int64_t g_now = 0;
std::vector<int64_t> g_sleeps;
int64_t FakeNow() {
    return g_now;
}
void FakeSleep(int64_t us) {
    g_sleeps.push_back(us);
    g_now += us;
}

class VBlankTest : public testing::Test {
protected:
    void SetUp() override {
        // Each test starts at blank 0: a count left running by another
        // test would put the blanks at another phase of the clock.
        VBlank_Reset();
        g_now = 1000000;
        Timing_SetClock(&FakeNow, &FakeSleep);
        Timing_Init();
        m_margin = g_SleepMargin;
        g_SleepMargin = 0;
        g_sleeps.clear();
    }
    void TearDown() override {
        VBlank_SetRefreshRate(0);
        g_DisplayRefresh = 60.0;
        g_SleepMargin = m_margin;
        Timing_SetClock(nullptr, nullptr);
        Timing_Init();
    }
    int32_t m_margin = 0;
};

TEST_F(VBlankTest, WaitsSleepToTheBlankAndCountOnWhileNobodyWaits) {
    VBlank_SetRefreshRate(60);
    EXPECT_EQ(g_DisplayRefresh, 60.0) << "the main loop paces by the same rate";
    WaitForVBlank(0);
    EXPECT_TRUE(g_sleeps.empty()) << "a count of 0 returns at once";
    EXPECT_EQ(g_LastVSync, VBlank_Count());

    // Right after a wait, two blanks at 60 Hz are 33,334 µs away (rounded up
    // to the blank's microsecond), slept in one go, never spun.
    const int64_t before = g_now;
    const int32_t last = g_LastVSync;
    WaitForVBlank(2);
    EXPECT_EQ(g_LastVSync, last + 2);
    EXPECT_EQ(g_now - before, 33334);
    EXPECT_EQ(g_sleeps.size(), 1u);
    EXPECT_EQ(g_LastVSync, VBlank_Count());

    // A minimised second: the count runs on, so the next wait returns at once.
    g_now += 1000000;
    g_sleeps.clear();
    const int32_t beforeRestore = g_LastVSync;
    WaitForVBlank(1);
    EXPECT_EQ(g_LastVSync, beforeRestore + 60);
    EXPECT_TRUE(g_sleeps.empty());
    EXPECT_EQ(g_LastVSync, VBlank_Count());
}

TEST_F(VBlankTest, AnUnknownRateNeverWaitsAndIsNotOfferedForPacing) {
    VBlank_SetRefreshRate(0); // the offscreen driver and Xvfb report 0 Hz
    WaitForVBlank(3);
    EXPECT_TRUE(g_sleeps.empty());
    EXPECT_FALSE(Platform_CanWaitVBlanks(1));
    VBlank_SetRefreshRate(60);
    EXPECT_FALSE(Platform_CanWaitVBlanks(1)) << "no window: nothing is presented";
}

TEST_F(VBlankTest, AClockThatGoesBackKeepsTheCount) {
    VBlank_SetRefreshRate(50);
    const int32_t start = VBlank_Count();
    g_now += 100000; // 5 blanks
    EXPECT_EQ(VBlank_Count(), start + 5);
    Timing_Init(); // start-up restarts the runtime's clock
    EXPECT_EQ(VBlank_Count(), start + 5);
    g_now += 20000;
    EXPECT_EQ(VBlank_Count(), start + 6);
}

// The splash (or, without one, black) frames while the game loads: one per
// display period, at 60 a second where the display does not say, however
// often the tick comes; a tick slower than that never waits.
TEST_F(VBlankTest, FramesBeforeTheGameRunsArePacedAtTheDisplayRate) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ZQGLView view;
    const char* error = "";
    ASSERT_TRUE(view.Create(64, 48, "splash", &error)) << error;
    struct Case {
        double hz;
        int64_t betweenTicks; // what the rest of each tick takes
        std::vector<int64_t> sleeps;
    };
    const Case cases[] = {
        {0, 0, {16666, 16666, 16666}}, // unknown: 60 a second
        {75, 0, {13333, 13333, 13333}},
        {60, 5000, {11666, 11666, 11666}},
        {60, 20000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz, " << c.betweenTicks << " us between ticks");
        VBlank_SetRefreshRate(c.hz);
        Mac_RunnerAppDelegate app;
        app.enterState(kStateSplashHold);
        g_sleeps.clear();
        for (int tick = 0; tick < 4; ++tick) {
            app.timerFunc();
            g_now += c.betweenTicks;
        }
        EXPECT_EQ(app.engineState(), kStateSplashHold);
        EXPECT_EQ(g_sleeps, c.sleeps);
    }
    view.Destroy();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
