// The audio debug displays drawn through the debug overlay's printer.
#include "audio/overlay_canvas.h"

#include <climits>

#include "audio/ogg_audio.h"
#include "core/settings/graphics_perf.h"
#include "mixer/mixer_debug.h"
#include "render/graphics_device.h"
#include "render/overlay_hooks.h"

namespace {

// Adapts the canvas interface to the overlay's GraphicsPerf printer by forwarding each call
// unchanged. Text passes through a "%s" format, so the string is never read as a format.
class OverlayCanvas final : public AudioDebugCanvas {
public:
    void Text(float x, float y, uint32_t outline, uint32_t fill, const char* text) override {
        GraphicsPerf::oprintf(x, y, outline, fill, "%s", text);
    }
    void Rectangle(float x, float y, float width, float height, uint32_t colour) override {
        GraphicsPerf::RenderRectangle(x, y, width, height, colour);
    }
    float TextWidth(const char* text) override {
        return static_cast<float>(GraphicsPerf::strwidth(text, INT_MAX));
    }
    float FontHeight() override { return GraphicsPerf::ms_heightFont; }
};

// One instance serves both the mixer and the sync hook. Because it is static, the address handed
// to the mixer stays valid for the program's life.
OverlayCanvas s_canvas;

} // namespace

AudioDebugCanvas& Audio_OverlayCanvas() {
    return s_canvas;
}

void Audio_InstallOverlayHooks() {
    Mixer_SetDebugCanvas(&s_canvas);
    g_overlayHooks.drawAudioDebug = ZQAudioDrawDebug;
    // The region size is read each time the hook runs, so every draw uses the current size.
    g_overlayHooks.drawSyncDebug = [] {
        COggAudio::SyncDrawDebug(s_canvas, static_cast<float>(region_width),
                                 static_cast<float>(region_height));
    };
}
