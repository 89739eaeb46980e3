// The debug overlay: its display flags, which the command line, the options
// and the audio system set, and its frame timer and drawing, which the
// renderer defines (render/debug_overlay.cpp). The step, the main loop, the
// clear and text drawing wrap their work in timing markers (Push / Pop).
#pragma once

#include <cstdint>

// One timing marker of the current frame: clock readings in microseconds and
// a vertex colour (0xAABBGGRR).
struct PerfMarker {
    uint64_t start = 0, end = 0;
    uint32_t colour = 0;
    const char* name = nullptr;
};

class GraphicsPerf {
public:
    // Display bits: 1 the information panel, 2 the frame-time bars and FPS
    // line ("-debug"), 8 the panel's menu, 0x10 audio ("-audiodebug"), 0x20
    // the audio sync group.
    static int32_t ms_DisplayFlags;

    // Hard limits: markers taken in one frame, and markers open at once.
    static constexpr int kMaxMarkers = 1024;
    static constexpr int kMaxOpen = 20;

    static uint64_t ms_Time;           // start of the current frame
    static uint64_t ms_TimingOverflow; // how long the previous frame's flip took
    static float ms_Resolution;        // microseconds the window width stands for
    static int32_t ms_frameCount, ms_minFPS, ms_maxFPS, ms_avgFPS;
    static float ms_heightFont; // line height of the overlay font

    static void Init();
    static void BeginFrame();
    static void Push(uint32_t colour, const char* name);
    static void Pop();
    static void EndFrame();
    static void BeginDebugDraw();
    static void EndDebugDraw();
    static void HandleInput();
    // One tap against words[*counter] of a tap sequence; true when it
    // completes the sequence.
    static bool CheckSequence(int32_t* counter, const uint32_t* words, int length);
    static void BuildPerfDisplay();
    static void DisplayVersionInfo();

    // Draws text in the overlay font; the width drawn in pixels in the low 32
    // bits, the characters consumed in the high 32.
    static uint64_t Print(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                          int maxChars);
    __attribute__((format(printf, 4, 5))) static void printf(float x, float y, uint32_t colour,
                                                             const char* format, ...);
    // Outlined text; the width + 2.
    __attribute__((format(printf, 5, 6))) static int oprintf(float x, float y, uint32_t outline,
                                                             uint32_t colour, const char* format, ...);
    // Text centred in [0, width].
    __attribute__((format(printf, 4, 5))) static void cprintf(float y, float width, uint32_t colour,
                                                              const char* format, ...);
    static void RenderRectangle(float x, float y, float w, float h, uint32_t colour);
    static int strwidth(const char* text, int maxChars);

    // The current frame's markers, for tests and tools.
    static int MarkerCount();
    static int OpenDepth();
    static const PerfMarker* Marker(int i);
    // Taps matched so far of the sequence being entered.
    static int32_t TapCount();
};

// A marker open for the life of a scope (the renderer or a layer above it).
class PerfMarkerScope {
public:
    PerfMarkerScope(uint32_t colour, const char* name) { GraphicsPerf::Push(colour, name); }
    ~PerfMarkerScope() { GraphicsPerf::Pop(); }
    PerfMarkerScope(const PerfMarkerScope&) = delete;
    PerfMarkerScope& operator=(const PerfMarkerScope&) = delete;
};

// No display shown.
void GraphicsPerf_Reset();
