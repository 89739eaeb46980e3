// The audio displays on the debug overlay: with "-audiodebug" (display bit
// 0x10) or a sync group under debug (0x20), each frame's overlay draws the
// audio system's lines through the overlay's printer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/overlay_canvas.h"
#include "audio/sync_groups.h"
#include "audio/voices.h"
#include "core/settings/graphics_perf.h"
#include "mixer/mixer_debug.h"
#include "render/overlay_hooks.h"
#include "render/vertex_batch.h"
#include "sound_fixture.h"
#include "world/run/command_line.h"

namespace {

// Writes down each line and passes it on to the overlay's printer.
class LinesThroughOverlay final : public AudioDebugCanvas {
public:
    void Text(float x, float y, uint32_t outline, uint32_t fill, const char* text) override {
        lines.emplace_back(text);
        Audio_OverlayCanvas().Text(x, y, outline, fill, text);
    }
    void Rectangle(float x, float y, float w, float h, uint32_t colour) override {
        Audio_OverlayCanvas().Rectangle(x, y, w, h, colour);
    }
    float TextWidth(const char* text) override { return Audio_OverlayCanvas().TextWidth(text); }
    float FontHeight() override { return Audio_OverlayCanvas().FontHeight(); }
    std::vector<std::string> lines;
};

class OverlayAudio : public SoundSystemTest {
protected:
    void TearDown() override {
        GraphicsPerf::ms_DisplayFlags = 0;
        Batch_Empty();
        SoundSystemTest::TearDown();
    }
    // The vertices one overlay frame leaves in the batch.
    static int FrameVertices() {
        Batch_Empty();
        GraphicsPerf::BeginFrame();
        GraphicsPerf::EndFrame();
        return g_CurrentVertexCount;
    }
};

TEST_F(OverlayAudio, AudioDebugDrawsThePlayingSourcesInTheOverlayFont) {
    LoadStandard();
    ASSERT_GT(Audio_PlaySound(0, 1, 0), 0);
    ASSERT_NE(g_overlayHooks.drawAudioDebug, nullptr) << "installed with the runtime's hooks";
    EXPECT_EQ(FrameVertices(), 0) << "no display bit, nothing drawn";

    ProcessCommandLine("-audiodebug");
    ASSERT_EQ(GraphicsPerf::ms_DisplayFlags, 0x10);
    EXPECT_GT(FrameVertices(), 0);

    LinesThroughOverlay lines;
    Mixer_SetDebugCanvas(&lines);
    FrameVertices();
    Mixer_SetDebugCanvas(&Audio_OverlayCanvas());
    ASSERT_GE(lines.lines.size(), 3u);
    EXPECT_EQ(lines.lines[0], "Audio Debug!");
    EXPECT_EQ(lines.lines[1], "Active Sources");
    EXPECT_EQ(Audio_OverlayCanvas().FontHeight(), GraphicsPerf::ms_heightFont);
    EXPECT_EQ(Audio_OverlayCanvas().TextWidth("AI"), 16.0f);
}

TEST_F(OverlayAudio, SyncGroupDebugDrawsItsDisplay) {
    LoadStandard();
    const int id = Audio_CreateSyncGroup(false);
    ASSERT_GE(id, 0);
    Audio_SyncGroupDebug(id);
    ASSERT_EQ(GraphicsPerf::ms_DisplayFlags, 0x20);
    EXPECT_GT(FrameVertices(), 0);
    Audio_SyncGroupDebug(-1);
    EXPECT_EQ(FrameVertices(), 0);
    Audio_DestroySyncGroup(id);
}

} // namespace
