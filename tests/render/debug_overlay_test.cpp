// The debug overlay on a fake clock: the frame rate it reports, its marker
// limits, its text printer's measures, the tap sequences and, on the
// headless context, the bars and FPS line against a committed frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../sprites/golden_frame.h"
#include "console_capture.h"
#include "core/os/timing.h"
#include "core/settings/graphics_perf.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_globals.h"
#include "headless_gl.h"
#include "model/datafile/options.h"
#include "render/graphics_device.h"
#include "render/overlay_font_data.h"
#include "render/overlay_hooks.h"
#include "render/render_context.h"
#include "render/render_state.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "render/view.h"
#include "room/room.h"
#include "world/input/input_state.h"

namespace {

// The fake clock's time in microseconds: FakeNow reads it, while FakeSleep and the tests move it,
// so every frame time is exactly what a test adds.
int64_t g_now = 0;
int64_t FakeNow() {
    return g_now;
}
// A sleep costs no real time; it only advances the clock by its length, so any waiting the code
// under test does shows up as elapsed time.
void FakeSleep(int64_t us) {
    g_now += us;
}

// A clock that moves only when the test says.
class OverlayTest : public QuietTest {
protected:
    // Each test starts from the same clock value and with the fake hooks installed, so the timings
    // it checks come out the same on every run.
    void SetUp() override {
        g_now = 1000000;
        Timing_SetClock(&FakeNow, &FakeSleep);
    }
    // Emptying the batch keeps quads printed by one test out of the vertices QuadLefts reads in
    // the next.
    void TearDown() override {
        Timing_SetClock(nullptr, nullptr);
        Batch_Empty();
    }

    // One frame with only the "Total" marker, `micros` long.
    static void Frame(int64_t micros) {
        // With no Push between them, only the "Total" marker is recorded, and the frame lasts
        // exactly `micros`.
        GraphicsPerf::BeginFrame();
        g_now += micros;
        GraphicsPerf::EndFrame();
    }
};

// With 16,000 µs frames, g_curRoomFPS is 1e6 / 16000 = 62.5 from the last frame alone, with no
// overflow added. The gathered figures stay at their starting values through 101 frames and take
// the overflow on the 102nd.
TEST_F(OverlayTest, FrameRateCountsThePreviousFlipAndGathersFromTheHundredAndSecondFrame) {
    GraphicsPerf::ms_TimingOverflow = 667;
    for (int i = 0; i < 101; ++i) Frame(16000);
    EXPECT_FLOAT_EQ(g_curRoomFPS, 62.5f);
    EXPECT_EQ(GraphicsPerf::ms_avgFPS, 30) << "unchanged over the first 101 frames";
    EXPECT_EQ(GraphicsPerf::ms_minFPS, INT32_MAX);
    Frame(16000);
    EXPECT_EQ(GraphicsPerf::ms_minFPS, 59) << "1e6 / (16000 + 667), truncated";
    EXPECT_EQ(GraphicsPerf::ms_maxFPS, 59);
    // Integer halving: (30 + 59) / 2 is 44.
    EXPECT_EQ(GraphicsPerf::ms_avgFPS, (30 + 59) / 2);
    EXPECT_EQ(GraphicsPerf::ms_frameCount, 102);
}

// A zero-length frame is taken as 1 µs, so the rate is 1e6 / 1 rather than a division by zero.
TEST_F(OverlayTest, AFrameOfNoTimeCountsAsOneMicrosecond) {
    GraphicsPerf::ms_TimingOverflow = 0;
    Frame(0);
    EXPECT_FLOAT_EQ(g_curRoomFPS, 1000000.0f);
}

// The clock is set before the Push, so the implied "Total" marker and ms_Time both take 5000. The
// first Pop at 7000 closes "Step", and the second closes "Total" with the same end.
TEST_F(OverlayTest, PushWithoutAFrameBeginsOneAndPopsCloseTheInnermost) {
    g_now = 5000;
    GraphicsPerf::Push(0xFF00FF00, "Step");
    ASSERT_EQ(GraphicsPerf::MarkerCount(), 2);
    EXPECT_STREQ(GraphicsPerf::Marker(0)->name, "Total");
    EXPECT_EQ(GraphicsPerf::Marker(0)->colour, 0xFF000080u);
    EXPECT_EQ(GraphicsPerf::ms_Time, 5000u);
    g_now = 7000;
    GraphicsPerf::Pop();
    EXPECT_EQ(GraphicsPerf::Marker(1)->end, 7000u);
    EXPECT_EQ(GraphicsPerf::OpenDepth(), 1);
    GraphicsPerf::Pop();
    GraphicsPerf::Pop(); // nothing open: nothing happens
    EXPECT_EQ(GraphicsPerf::OpenDepth(), 0);
    EXPECT_EQ(GraphicsPerf::Marker(0)->end, 7000u);
}

// BeginFrame opens "Total", so the 24 pushes make 25 asks against twenty open slots. Five are
// refused, so exactly five pops must pass before one closes a marker.
TEST_F(OverlayTest, MarkersStopAtTheirLimits) {
    GraphicsPerf::BeginFrame();
    // Twenty open at once: deeper pushes take nothing, and their pops close nothing.
    for (int i = 1; i < 25; ++i) GraphicsPerf::Push(0xFFFFFFFF, "deep");
    EXPECT_EQ(GraphicsPerf::OpenDepth(), GraphicsPerf::kMaxOpen);
    EXPECT_EQ(GraphicsPerf::MarkerCount(), GraphicsPerf::kMaxOpen);
    // The clock moves before popping, so the closed marker's end is the current time and can be
    // checked against g_now.
    g_now += 10;
    for (int i = 0; i < 5; ++i) GraphicsPerf::Pop();
    EXPECT_EQ(GraphicsPerf::OpenDepth(), GraphicsPerf::kMaxOpen);
    GraphicsPerf::Pop();
    EXPECT_EQ(GraphicsPerf::OpenDepth(), GraphicsPerf::kMaxOpen - 1);
    EXPECT_EQ(GraphicsPerf::Marker(GraphicsPerf::kMaxOpen - 1)->end, static_cast<uint64_t>(g_now));

    // 1,024 records a frame: a push past them is ignored, its pop still
    // closes the innermost open marker.
    GraphicsPerf::BeginFrame();
    // "Total" plus 1,023 push and pop pairs fill the 1,024 records. The later pushes are ignored,
    // but their pops still close the innermost open marker, so "Total" ends up closed. Marker()
    // answers null one past the last record.
    for (int i = 1; i < 1100; ++i) {
        GraphicsPerf::Push(0xFFFFFFFF, "many");
        GraphicsPerf::Pop();
    }
    EXPECT_EQ(GraphicsPerf::MarkerCount(), GraphicsPerf::kMaxMarkers);
    EXPECT_EQ(GraphicsPerf::OpenDepth(), 0) << "the last pops closed Total";
    EXPECT_EQ(GraphicsPerf::Marker(GraphicsPerf::kMaxMarkers), nullptr);
}

// ---------------------------------------------------------------------------
// The font and the printer.

TEST(OverlayFont, TheListedCellsAreOurs) {
    // A character code and its cell in the font image: x, y, width and height, in the order g[0]
    // to g[3] of a table entry.
    struct Row {
        int code, x, y, w, h;
    };
    const Row rows[] = {{' ', 255, 2, 7, 13},   {'0', 0, 17, 11, 13},  {'@', 0, 32, 13, 13},
                        {'A', 14, 32, 11, 13},  {'I', 106, 32, 5, 13}, {'W', 81, 48, 15, 15},
                        {'m', 129, 65, 15, 14}, {'|', 129, 81, 4, 15}, {135, 0, 104, 0, 13},
                        {136, 0, 103, 0, 13}};
    for (const Row& r : rows) {
        const uint8_t* g = kOverlayFontTable[r.code - kOverlayFontFirst];
        // The zero-width rows (135 and 136) have only their y and height checked.
        if (r.w != 0) {
            EXPECT_EQ(g[0], r.x) << r.code;
            EXPECT_EQ(g[2], r.w) << r.code;
        }
        EXPECT_EQ(g[1], r.y) << r.code;
        EXPECT_EQ(g[3], r.h) << r.code;
    }
    // Every drawn cell lies inside the 256 × 128 image.
    for (int c = kOverlayFontFirst + 1; c <= kOverlayFontLast; ++c) {
        const uint8_t* g = kOverlayFontTable[c - kOverlayFontFirst];
        EXPECT_LE(g[0] + g[2], 256) << c;
        EXPECT_LE(g[1] + g[3], 128) << c;
        EXPECT_GT(g[2], 0) << c;
    }
}

// strwidth measures at most the first n characters: "A" is 11 wide and "I" is 5, so one character
// gives 11, two give 16, and zero gives 0.
TEST_F(OverlayTest, PrinterMeasures) {
    EXPECT_EQ(GraphicsPerf::strwidth("AI", 1), 11);
    EXPECT_EQ(GraphicsPerf::strwidth("AI", 2), 16);
    EXPECT_EQ(GraphicsPerf::strwidth("AI", 0), 0);
    EXPECT_EQ(GraphicsPerf::strwidth("AI", 9), 16) << "stops at the end of the text";
}

// The quads of the text just printed, as the x of each top-left corner.
std::vector<float> QuadLefts(int count) {
    const auto* v = reinterpret_cast<const float*>(Batch_Vertices());
    std::vector<float> lefts;
    for (int i = 0; i < count; ++i) lefts.push_back(v[i * 6 * 6]);
    return lefts;
}

// Print packs its result: the characters consumed in the high 32 bits and the pen's advance in the
// low 32. The tab moves the pen from the end of "a" to 64, and the space advances 7 without
// drawing. 0x01 is consumed but adds nothing.
TEST_F(OverlayTest, PrintTabsToSixtyFourAndSkipsSpacesAndUnknownCharacters) {
    Batch_Empty();
    const uint64_t r = GraphicsPerf::Print(0, 0, 1, 1, 0xFFFFFFFF, "a\tb c\x01", 100);
    const int a = kOverlayFontTable['a' - kOverlayFontFirst][2];
    const int b = kOverlayFontTable['b' - kOverlayFontFirst][2];
    EXPECT_EQ(r >> 32, 6u) << "characters consumed";
    EXPECT_EQ(r & 0xFFFFFFFFu, static_cast<uint64_t>(64 + b + 7 + kOverlayFontTable['c' - 32][2]));
    EXPECT_EQ(g_CurrentVertexCount, 3 * 6) << "a, b and c draw; tab, space and 0x01 hand back their vertices";
    EXPECT_EQ(QuadLefts(3), (std::vector<float>{0.0f, 64.0f, static_cast<float>(64 + b + 7)}));
    // This guards the tab arithmetic: with "a" under 64 wide, the tab's next stop is 64 and not
    // 128.
    EXPECT_LT(a, 64);
}

TEST_F(OverlayTest, CentredTextStartsAtTheTruncatedMiddle) {
    Batch_Empty();
    // By the table, the width is 7 × 13 for the at signs, plus 5 for "I" and 4 for "|", which
    // makes 100.
    ASSERT_EQ(GraphicsPerf::strwidth("@@@@@@@I|", 100), 100);
    GraphicsPerf::cprintf(40, 640, 0xFFFFFFFF, "%s", "@@@@@@@I|");
    EXPECT_EQ(QuadLefts(1)[0], 270.0f) << "x = 270.5, the pen starts at 270";
    Batch_Empty();
    // The outlined "AI" reports 18, two more than its plain width of 16. A null format prints
    // nothing and returns 0.
    EXPECT_EQ(GraphicsPerf::oprintf(5, 5, 0xFF000000, 0xFFFFFFFF, "%s", "AI"), 18);
    EXPECT_EQ(GraphicsPerf::oprintf(5, 5, 0, 0, nullptr), 0);
}

// ---------------------------------------------------------------------------
// Taps on a 640 × 480 window without a room: one grid cell is 64 × 48.

class OverlayTaps : public OverlayTest {
protected:
    // Without a room, taps map straight onto a 10 × 10 grid of the window.
    void SetUp() override {
        OverlayTest::SetUp();
        g_DeviceWidth = region_width = 640;
        g_DeviceHeight = region_height = 480;
    }
    // A release of the left button at (x, y), then the overlay's input pass.
    static void Tap(int x, int y) {
        g_MousePosX[0] = x;
        g_MousePosY[0] = y;
        _IO_ButtonReleased[0] = 1;
        GraphicsPerf::HandleInput();
        _IO_ButtonReleased[0] = 0;
    }
    // The centre of a cell: column × 64 + 32 across, row × 48 + 24 down.
    static void TapCell(int row, int column) { Tap(column * 64 + 32, row * 48 + 24); }
    // The second sequence, cell by cell.
    static constexpr int kMenu[8][2] = {{2, 1}, {2, 1}, {2, 8}, {2, 8}, {7, 8}, {7, 8}, {7, 1}, {5, 3}};
};

// Seven rounds over all hundred cells never advance the tap count, so no grid tap starts the first
// sequence, and display bit 1 stays clear.
TEST_F(OverlayTaps, TheFirstSequenceNamesNoCellOfTheGrid) {
    for (int round = 0; round < 7; ++round)
        for (int cell = 0; cell < 100; ++cell) {
            TapCell(cell / 10, cell % 10);
            ASSERT_EQ(GraphicsPerf::TapCount(), 0);
        }
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags & 1, 0);
}

TEST_F(OverlayTaps, CheckSequenceAdvancesRestartsAndIgnoresTapsOutsideTheGrid) {
    // As the steps show, each word holds a row in bits 8 to 15 and a column in bits 0 to 7. Bit 16
    // lets a tap one cell off still match, so 0x0305 is row 3, column 5.
    const uint32_t words[3] = {0x0305, 0x10000 | 0x0707, 0x0000};
    int32_t counter = 0;
    struct Step {
        int x, y;
        bool done;
        int counter;
        const char* why;
    };
    // A miss resets the counter to 0, and the same position is then compared with the first word.
    // A position outside the grid leaves the counter as it was, and completing the last word
    // returns true and resets the counter.
    const Step steps[] = {
        {5 * 64 + 1, 3 * 48 + 1, false, 1, "row 3 column 5"},
        {640, 10, false, 1, "column 10: outside, unchanged"},
        {10, -49, false, 1, "row -1: outside, unchanged"},
        {0, 0, false, 0, "wrong: starts over"},
        {0, 0, false, 0, "compared with the first word again"},
        {5 * 64, 3 * 48, false, 1, "first word"},
        {8 * 64, 6 * 48, false, 2, "row 6 column 8 is within one of 7, 7"},
        {0, 0, true, 0, "complete: back to 0"},
    };
    for (const Step& s : steps) {
        g_MousePosX[0] = s.x;
        g_MousePosY[0] = s.y;
        GraphicsPerf::HandleInput(); // no release: only the position
        EXPECT_EQ(GraphicsPerf::CheckSequence(&counter, words, 3), s.done) << s.why;
        EXPECT_EQ(counter, s.counter) << s.why;
    }
}

// The menu bit stays clear until the eighth tap of kMenu. After that, taps on the menu's lines
// toggle their own bits (2 for FPS, 0x10 for audio), and a tap beside the menu changes nothing.
TEST_F(OverlayTaps, TheSecondSequenceOpensTheMenuWhoseTapsSwitchDisplays) {
    GraphicsPerf::ms_DisplayFlags = 1; // the panel, opened by its flag
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(GraphicsPerf::ms_DisplayFlags & 8, 0) << i;
        TapCell(kMenu[i][0], kMenu[i][1]);
    }
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 1 | 8);
    Tap(40, 20); // "FPS : ..."
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 1 | 2 | 8);
    Tap(40, 40); // "AUDIO : ..."
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 1 | 2 | 8 | 0x10);
    Tap(40, 20);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 1 | 8 | 0x10);
    Tap(74, 40); // beside the menu
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 1 | 8 | 0x10);
}

// A single tap does two things: CLOSE clears both the panel bit (1) and the menu bit (8), and the
// sequence sees a cell other than kMenu[1], so it starts over.
TEST_F(OverlayTaps, CloseShutsPanelAndMenuAndFeedsTheSecondSequence) {
    GraphicsPerf::ms_DisplayFlags = 1;
    TapCell(kMenu[0][0], kMenu[0][1]);
    ASSERT_EQ(GraphicsPerf::TapCount(), 1);
    GraphicsPerf::ms_DisplayFlags |= 8;
    Tap(600, 88); // CLOSE: row 1, column 9, not the sequence's second cell
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0);
    EXPECT_EQ(GraphicsPerf::TapCount(), 0) << "the same tap was compared and started the sequence over";
}

// With the window twice the room, each pointer position is halved into room space, so taps at
// double the cell centres land on the menu cells.
TEST_F(OverlayTaps, ThePointerIsScaledToTheRoomsSpace) {
    g_DeviceWidth = 1280; // a window twice the room
    g_DeviceHeight = 960;
    CRoom room;
    room.m_width = 640;
    room.m_height = 480;
    Run_Room = &room;
    GraphicsPerf::ms_DisplayFlags = 1;
    for (const auto& cell : kMenu) Tap(2 * (cell[1] * 64 + 32), 2 * (cell[0] * 48 + 24));
    // The room lives on this test's stack, so Run_Room is cleared before anything can fail and
    // leave it dangling.
    Run_Room = nullptr;
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags & 8, 8);
}

// ---------------------------------------------------------------------------
// The audio displays: bits 0x10 and 0x20 call the audio system's hooks.

TEST_F(OverlayTest, AudioBitsCallTheAudioDisplays) {
    // The hooks are captureless lambdas, which can reach statics but not locals. The counts are
    // reset because statics keep their values between runs.
    static int audio = 0, sync = 0;
    audio = sync = 0;
    g_overlayHooks.drawAudioDebug = [] { ++audio; };
    g_overlayHooks.drawSyncDebug = [] { ++sync; };
    // Both 0x10 and 0x30 call the audio display, and both 0x20 and 0x30 call the sync display, so
    // each hook runs twice.
    const int bits[] = {0, 0x10, 0x20, 0x30};
    for (int b : bits) {
        GraphicsPerf::ms_DisplayFlags = b;
        Frame(1000);
    }
    EXPECT_EQ(audio, 2);
    EXPECT_EQ(sync, 2);
}

// ---------------------------------------------------------------------------
// On the headless context.

template <int W, int H>
class OverlayOnScreenSized : public OverlayTest {
protected:
    static constexpr int kWidth = W, kHeight = H;
    void SetUp() override {
        OverlayTest::SetUp();
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        g_DeviceWidth = g_DisplayWidth = kWidth;
        g_DeviceHeight = g_DisplayHeight = kHeight;
        // The texture bookkeeping is cleared so that a texture cached by an earlier test cannot
        // make this context skip a bind.
        g_CurrActiveTexture = 0;
        for (Texture*& cached : _pLastTexture) cached = nullptr;
        ASSERT_TRUE(GR_D3D_Init(nullptr, kWidth, kHeight, 0));
        g_States.Flush();
    }
    void TearDown() override {
        RenderContext_Close();
        OverlayTest::TearDown();
    }
    static std::filesystem::path Golden(const char* name) {
        return std::filesystem::path(__FILE__).parent_path() / "golden" / name;
    }
    // As a member, the context is built before SetUp runs, so SetUp can check gl.Ok() before
    // initialising graphics on it.
    HeadlessGL gl{kWidth, kHeight};
};
using OverlayOnScreen = OverlayOnScreenSized<160, 40>;
using OverlayPanelOnScreen = OverlayOnScreenSized<360, 100>;

// The clock advances 2000 + 6000 + 3000 + 1000 + 4000 = 16,000 µs across the frame, which gives
// the 62.5 checked below. The "Clear" marker comes from Graphics::Clear, between "Total" and the
// pushes.
TEST_F(OverlayOnScreen, BarsAndTheFpsLineDrawAsCommitted) {
    EXPECT_EQ(GraphicsPerf::ms_heightFont, 15.0f) << "the at sign's height + 2, set at graphics start";
    GraphicsPerf::ms_DisplayFlags = 2;
    GraphicsPerf::ms_TimingOverflow = 667;
    GR_D3D_Start_Frame();
    Graphics::Clear(0xFF604020, 1.0f, 0, eClear_Colour);
    g_now += 2000;
    GraphicsPerf::Push(0xff0000ff, "Update");
    g_now += 6000;
    GraphicsPerf::Push(0xffffff00, "Text");
    g_now += 3000;
    GraphicsPerf::Pop();
    g_now += 1000;
    GraphicsPerf::Pop();
    g_now += 4000;
    GR_D3D_Finish_Frame(false);
    EXPECT_FLOAT_EQ(g_curRoomFPS, 62.5f);
    std::vector<std::string> names;
    for (int i = 0; i < GraphicsPerf::MarkerCount(); ++i) names.emplace_back(GraphicsPerf::Marker(i)->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Total", "Clear", "Update", "Text"}));
    const std::vector<uint32_t> frame = ReadFrame(kWidth, kHeight);
    EXPECT_TRUE(
        MatchesGoldenAt(frame, kWidth, kHeight,
                        std::filesystem::path(__FILE__).parent_path() / "golden" / "debug_overlay.png"));
    EXPECT_EQ(g_States.StackDepth(), 0) << "the overlay put back what it saved";
}

// The panel with the game's name and the menu open: the version texts
// centred, CLOSE at the right, the menu's two switches at the left.
TEST_F(OverlayPanelOnScreen, PanelAndMenuDrawAsCommitted) {
    // The name is a static array, so the global pointer names storage that outlives the frame. It
    // is cleared before the frame is read or compared.
    static char name[] = "Demo";
    g_pGameProjectName = name;
    g_GameVersionMajor = 1;
    g_GameVersionMinor = 2;
    // Bit 1 is the panel, 8 is the menu, and 0x10 is the audio line that the menu shows as
    // switched on.
    GraphicsPerf::ms_DisplayFlags = 1 | 8 | 0x10;
    GR_D3D_Start_Frame();
    Graphics::Clear(0xFF208040, 1.0f, 0, eClear_Colour);
    g_now += 16000;
    GR_D3D_Finish_Frame(false);
    g_pGameProjectName = nullptr;
    const std::vector<uint32_t> frame = ReadFrame(kWidth, kHeight);
    EXPECT_TRUE(MatchesGoldenAt(frame, kWidth, kHeight, Golden("debug_overlay_panel.png")));
}

} // namespace
