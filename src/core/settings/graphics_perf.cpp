// The debug overlay's settings and frame statistics (its timer and drawing
// are the renderer's: render/debug_overlay.cpp).
#include "core/settings/graphics_perf.h"

#include <cstdint>

int32_t GraphicsPerf::ms_DisplayFlags = 0;
uint64_t GraphicsPerf::ms_Time = 0;
uint64_t GraphicsPerf::ms_TimingOverflow = 0;
float GraphicsPerf::ms_Resolution = 66666.664f;
int32_t GraphicsPerf::ms_frameCount = 0;
int32_t GraphicsPerf::ms_minFPS = INT32_MAX;
int32_t GraphicsPerf::ms_maxFPS = INT32_MIN;
int32_t GraphicsPerf::ms_avgFPS = 30;
float GraphicsPerf::ms_heightFont = 14.0f;

// Returns every one of the nine statics to the value of its definition above, so the two lists
// must change together; with the flags at 0 no display is shown.
void GraphicsPerf_Reset() {
    GraphicsPerf::ms_DisplayFlags = 0;
    GraphicsPerf::ms_Time = 0;
    GraphicsPerf::ms_TimingOverflow = 0;
    GraphicsPerf::ms_Resolution = 66666.664f;
    GraphicsPerf::ms_frameCount = 0;
    // The extremes start at the opposite ends of the int32 range, so any real frame rate compares
    // below the minimum and above the maximum.
    GraphicsPerf::ms_minFPS = INT32_MAX;
    GraphicsPerf::ms_maxFPS = INT32_MIN;
    GraphicsPerf::ms_avgFPS = 30;
    GraphicsPerf::ms_heightFont = 14.0f;
}
