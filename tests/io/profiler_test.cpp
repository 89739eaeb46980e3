// The profiler on a fake clock: the call tree and its sibling order, the
// overhead taken off every measurement, an unmatched Pop, the binary block
// for the debugger, the frame log's refusal past 16-bit indices, and the
// text report (merged by region, sorted by time) with its dump schedule.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.h"
#include "core/base/profile.h"
#include "core/os/load_save.h"
#include "core/os/timing.h"
#include "core/values/buffer.h"
#include "io/profiler.h"
#include "temp_path.h"

namespace {

int64_t g_now = 0;
int64_t g_tick = 0; // added by every read of the clock
int64_t FakeNow() {
    const int64_t t = g_now;
    g_now += g_tick;
    return t;
}
void FakeSleep(int64_t us) {
    g_now += us;
}

class ProfilerTest : public QuietTest {
protected:
    void SetUp() override {
        g_now = 1000;
        g_tick = 0;
        Timing_SetClock(&FakeNow, &FakeSleep);
    }
    void TearDown() override { Timing_SetClock(nullptr, nullptr); }

    // A frame in which `body` runs, `us` microseconds long.
    static void Frame(CProfiler& p, int64_t us, void (*body)(CProfiler&) = nullptr) {
        p.BeginFrame();
        if (body != nullptr) body(p);
        g_now += us;
        p.EndFrame();
    }

    static std::vector<uint32_t> Words(IBuffer& b) {
        std::vector<uint32_t> out(static_cast<size_t>(b.Tell()) / 4);
        std::memcpy(out.data(), b.Data(), out.size() * 4);
        return out;
    }
};

TEST_F(ProfilerTest, CallTreeKeepsSiblingOrderAndSeparatesParents) {
    CProfiler p;
    p.Init(nullptr, 0);
    p.Enable(true);
    p.BeginFrame();
    p.Push(6, 12); // DrawRoom
    p.Push(6, 15); //   SpriteDraw
    g_now += 30;
    p.Pop();
    p.Push(6, 17); //   SoundTick
    g_now += 5;
    p.Pop();
    p.Push(6, 15); //   SpriteDraw again: same node
    g_now += 10;
    p.Pop();
    p.Pop();
    p.Push(6, 15); // SpriteDraw under the root: a node of its own
    g_now += 7;
    p.Pop();
    p.EndFrame();

    ASSERT_EQ(p.NodeCount(), 5);
    const auto& draw = p.NodeAt(1);
    EXPECT_EQ(draw.key, 6u << 28 | 12);
    EXPECT_EQ(draw.total, 45);
    EXPECT_EQ(draw.firstChild, 2);
    EXPECT_EQ(draw.nextSibling, 4);
    EXPECT_EQ(p.NodeAt(2).nextSibling, 3);
    EXPECT_EQ(p.NodeAt(2).calls, 2);
    EXPECT_EQ(p.NodeAt(2).total, 40);
    EXPECT_EQ(p.NodeAt(3).nextSibling, -1);
    EXPECT_EQ(p.NodeAt(4).calls, 1);
    EXPECT_EQ(p.NodeAt(0).firstChild, 1);
    EXPECT_EQ(CProfiler::KeyCode(draw.key), 600012u);

    // One report line per region: SpriteDraw's two nodes add up.
    const std::string text = p.ReportText();
    EXPECT_NE(
        text.find("[SpriteDraw]                                       0.047        0.016        3.000\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("[SpriteDraw]", text.find("[SpriteDraw]") + 1), std::string::npos);
}

TEST_F(ProfilerTest, UnmatchedPopIsIgnoredAndAnEmptyStackMakesTheRootCurrent) {
    CProfiler p;
    p.Init(nullptr, 0);
    p.Enable(true);
    p.BeginFrame();
    p.Pop(); // nothing open
    EXPECT_EQ(p.Depth(), 0);
    p.Push(6, 4);
    p.Pop();
    p.Pop();
    p.Push(6, 5); // under the root again, not under HandleStep
    p.Pop();
    p.EndFrame();
    ASSERT_EQ(p.NodeCount(), 3);
    EXPECT_EQ(p.NodeAt(1).firstChild, -1);
    EXPECT_EQ(p.NodeAt(1).nextSibling, 2);
    EXPECT_EQ(p.NodeAt(1).calls, 1);
}

TEST_F(ProfilerTest, OwnCostIsTakenOffEveryMeasurement) {
    CProfiler p;
    p.Init(nullptr, 0);
    p.Enable(true);
    p.BeginFrame();
    g_tick = 5;    // every clock read costs 5 us
    p.Push(6, 12); // reads at 0 and +5: 5 us of overhead
    p.Pop();       // read at +10: 10 - 5 overhead - start(+0) = 5
    g_tick = 0;
    EXPECT_EQ(p.NodeAt(1).total, 5);
}

TEST_F(ProfilerTest, RegionsRunOnlyWhileProfilingAndPausedFramesCountNothing) {
    Profiler_InstallHooks();
    g_Profiler.Init(nullptr, 0);
    { ProfileRegion off(6, 17); } // disabled: no node
    EXPECT_EQ(g_Profiler.NodeCount(), 1);
    g_Profiler.Enable(true);
    g_Profiler.Pause(true);
    g_Profiler.BeginFrame();
    EXPECT_FALSE(g_bProfile);
    g_Profiler.EndFrame();
    EXPECT_EQ(g_Profiler.FramesCounted(), 0);
    g_Profiler.Pause(false);
    g_Profiler.BeginFrame();
    EXPECT_TRUE(g_bProfile);
    { ProfileRegion on(6, 17); }
    g_Profiler.EndFrame();
    EXPECT_EQ(g_Profiler.NodeCount(), 2);
    EXPECT_EQ(g_Profiler.FramesCounted(), 1);
    g_Profiler.Enable(false);
    EXPECT_FALSE(g_bProfile);
}

TEST_F(ProfilerTest, BinaryBlockOnlyOutsideAFrameAfterOneWasCounted) {
    CProfiler p;
    p.Init(nullptr, 0); // frame log on: no report file, old-generation data
    p.Enable(true);
    Buffer_Standard reply(64, eBuffer_Format_Grow, 1);
    p.WriteProfileData(&reply);
    EXPECT_EQ(Words(reply), std::vector<uint32_t>{0});

    auto body = [](CProfiler& q) {
        q.BeginStep();
        q.Push(6, 4);
        g_now += 20;
        q.Pop();
        q.EndStep();
    };
    Frame(p, 100, body);
    p.BeginFrame();
    reply.Seek(eBuffer_Start, 0);
    p.WriteProfileData(&reply); // inside a frame: nothing, nothing reset
    EXPECT_EQ(Words(reply), std::vector<uint32_t>{0});
    g_now += 50;
    p.EndFrame();

    reply.Seek(eBuffer_Start, 0);
    p.WriteProfileData(&reply);
    const std::vector<uint32_t> w = Words(reply);
    auto f = [](uint32_t bits) {
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    };
    ASSERT_GE(w.size(), 5u + 3 * 5 + 1);
    EXPECT_EQ(w[0], 2u);             // frames
    EXPECT_FLOAT_EQ(f(w[1]), 0.17f); // frame total ms (120 + 50 us)
    EXPECT_FLOAT_EQ(f(w[2]), 0.02f); // step total ms
    EXPECT_FLOAT_EQ(f(w[3]), 0.12f); // from one frame start to the next
    EXPECT_EQ(w[4], 3u);             // root, DoAStep, HandleStep
    EXPECT_EQ(w[5 + 5], 600021u);    // DoAStep's key code
    EXPECT_EQ(w[5 + 5 + 3], 2u);     // its first child
    EXPECT_EQ(w[5 + 10 + 2], 20u);   // HandleStep's total
    EXPECT_EQ(w[5 + 15], 1u);        // the frame log follows
    // Frame 1: time, step, node count, then three words per node.
    EXPECT_EQ(w[21], 120u);
    EXPECT_EQ(w[22], 20u);
    EXPECT_EQ(w[23], 3u);
    EXPECT_EQ(w[24 + 3 + 2], (0xFFFFu << 16) | 2u); // DoAStep: no sibling, child 2
    EXPECT_EQ(p.NodeCount(), 1);                    // reset
    EXPECT_EQ(p.FramesCounted(), 0);
    EXPECT_TRUE(p.FrameLog().empty());
}

TEST_F(ProfilerTest, FrameLogRefusesTreesPastSixteenBitIndices) {
    CProfiler p;
    p.Init(nullptr, 0);
    p.Enable(true);
    p.BeginFrame();
    for (int i = 0; i < CProfiler::kMaxLoggedNodes; ++i) p.Push(1, i); // a chain: every node one deeper
    p.EndFrame();
    EXPECT_EQ(p.NodeCount(), CProfiler::kMaxLoggedNodes + 1);
    EXPECT_TRUE(p.FrameLog().empty());
    EXPECT_NE(std::string(console.Text()).find("frames are no longer logged"), std::string::npos);
    EXPECT_EQ(p.FramesCounted(), 1);
}

TEST_F(ProfilerTest, ReportTextAndItsSchedule) {
    const std::string path = TestTempPath("profile.txt");
    std::remove(path.c_str());
    char* oldName = g_pGameName;
    g_pGameName = const_cast<char*>("game.ios");
    for (int interval : {0, 2}) {
        SCOPED_TRACE(interval);
        CProfiler p;
        p.Init(path.c_str(), interval);
        EXPECT_TRUE(p.Enabled());
        auto body = [](CProfiler& q) {
            q.BeginStep();
            q.Push(6, 17);
            g_now += 1500;
            q.Pop();
            q.EndStep();
        };
        for (int i = 0; i < 4; ++i) Frame(p, 1'000'000, body);
        std::ifstream early(path);
        EXPECT_EQ(early.good(), interval > 0); // past the interval once
        early.close();
        std::remove(path.c_str());
        p.ProfileDump(); // the end of the game
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(),
                  "game.ios (Linux)\n"
                  "\n"
                  "Frame Count:                   4\n"
                  "Frame total ms:                4006\n"
                  "Average frame time(ms):        1001.50\n"
                  "Average step time(ms):         1.50\n"
                  "\n"
                  "CALL                                               MS/FRAME     MS/CALL      CALLS/FRAME\n"
                  "[DoAStep]                                          1.500        1.500        1.000\n"
                  "[SoundTick]                                        1.500        1.500        1.000\n");
        std::remove(path.c_str());
    }
    g_pGameName = oldName;
}

TEST_F(ProfilerTest, UnopenableReportIsSaid) {
    CProfiler p;
    p.Init("/nonexistent-folder/x/profile.txt", 0);
    Frame(p, 10);
    p.ProfileDump();
    EXPECT_NE(std::string(console.Text()).find("...FAILED to open file\n"), std::string::npos);
}

} // namespace
