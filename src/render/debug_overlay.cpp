// The debug overlay: the frame timer behind GraphicsPerf's markers, and what
// it draws over every frame (timing bars with an FPS line, the information
// panel and its menu, the audio displays through render/overlay_hooks.h),
// with its own text printer in the overlay font (render/overlay_font_data.*).
//
// What must stay true: at most kMaxMarkers records are taken in a frame and
// at most kMaxOpen are open at once, whatever the callers push; a frame time
// of zero never divides (it counts as one microsecond); a tap outside the
// 10 × 10 grid neither advances nor resets a sequence; the printer never
// reserves more vertices than the batch can hold at once.
//
// [SECTION] state
// [SECTION] frame and markers
// [SECTION] debug drawing set-up
// [SECTION] bars, panel and taps
// [SECTION] text
#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/matrix.h"
#include "core/base/real_to_int.h"
#include "core/os/timing.h"
#include "core/settings/graphics_perf.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_globals.h"
#include "model/datafile/options.h"
#include "render/debug_overlay.h"
#include "render/graphics_device.h"
#include "render/overlay_font_data.h"
#include "render/overlay_hooks.h"
#include "render/render_state.h"
#include "render/rom_disk.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "render/view.h"
#include "room/room.h"
#include "world/input/input_state.h"

// ---------------------------------------------------------------------------
// [SECTION] state

Texture* g_pDebugFont = nullptr;

namespace {

struct TimingState {
    PerfMarker data[GraphicsPerf::kMaxMarkers];
    int used = 0;
    PerfMarker* stack[GraphicsPerf::kMaxOpen] = {};
    int sp = 0;
    // Pushes refused because kMaxOpen were open: their pops close nothing.
    int refusedOpen = 0;
    bool begun = false;
};
TimingState s_timing;

// Taps matched so far (shared by both sequences) and the pointer in room units.
int32_t g_PerfDebugCount = 0;
int32_t g_PerfPosX = 0, g_PerfPosY = 0;

// Each word is tolerance << 16 | row << 8 | column on a 10 × 10 grid of the
// window. The first sequence is kept as it was handed down (two of its words
// were written with leading zeros, 085368 and 00865); its rows and columns
// lie far outside the grid (29964 is row 117, column 12), so it never
// completes and the panel opens only through its flag.
constexpr uint32_t g_PerfDebugSeq[7] = {29964, 201097, 83798, 653499, 78810, 85368, 865};
// Row 2 column 1 twice, row 2 column 8 twice, row 7 column 8 twice, row 7
// column 1, row 5 column 3, each within one cell.
constexpr uint32_t g_PerfDebugSeq2[8] = {66049, 66049, 66056, 66056, 67336, 67336, 67329, 66819};

// What BeginDebugDraw changes, for EndDebugDraw to put back.
uint32_t g_OldZEnable = 0, g_OldCullMode = 0, g_OldLightingEnable = 0, g_OldFogState = 0;
zqMatrix g_old_projection, g_old_view;

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr size_t kFormatBuffer = 2048;

uint64_t Now() {
    return static_cast<uint64_t>(Timing_Time());
}

struct V24 {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(V24) == 24);

void Put(V24& v, float x, float y, float z, uint32_t colour, float u = 0, float t = 0) {
    v = {x, y, z, colour, u, t};
}

const uint8_t* Glyph(unsigned char c) {
    if (c < kOverlayFontFirst || c > kOverlayFontLast) return nullptr;
    return kOverlayFontTable[c - kOverlayFontFirst];
}

int Format(char (&buffer)[kFormatBuffer], const char* format, va_list args) {
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    return n < 0 ? 0 : std::min(n, static_cast<int>(sizeof buffer) - 1);
}

} // namespace

void DebugOverlay_Reset() {
    s_timing.used = s_timing.sp = s_timing.refusedOpen = 0;
    s_timing.begun = false;
    g_PerfDebugCount = g_PerfPosX = g_PerfPosY = 0;
}

// ---------------------------------------------------------------------------
// [SECTION] frame and markers

void GraphicsPerf::Init() {
    ms_Resolution = 66666.664f;
    s_timing.sp = s_timing.refusedOpen = 0;
    if (g_pDebugFont == nullptr) {
        ImageInfo info;
        g_pDebugFont = Graphics::CreateTextureFromFile(
            RomDisk::Load(kRomDiskOverlayFont), static_cast<uint32_t>(RomDisk::Size(kRomDiskOverlayFont)),
            &info, eTextureFormat_A8R8G8B8, false);
    }
    s_timing.begun = false;
    ms_heightFont = static_cast<float>(Glyph('@')[3] + 2);
}

void GraphicsPerf::BeginFrame() {
    s_timing.sp = s_timing.refusedOpen = 0;
    s_timing.begun = true;
    ms_Time = Now();
    s_timing.used = 0;
    g_numTextureSwaps = 0;
    g_numVertexBatches = 0;
    Push(0xFF000080, "Total");
}

void GraphicsPerf::Push(uint32_t colour, const char* name) {
    if (!s_timing.begun) BeginFrame();
    if (s_timing.sp >= kMaxOpen) {
        ++s_timing.refusedOpen;
        return;
    }
    if (s_timing.used >= kMaxMarkers) return;
    PerfMarker& m = s_timing.data[s_timing.used++];
    m.start = m.end = Now();
    m.colour = colour;
    m.name = name;
    s_timing.stack[s_timing.sp++] = &m;
}

void GraphicsPerf::Pop() {
    if (s_timing.refusedOpen > 0) {
        --s_timing.refusedOpen;
        return;
    }
    if (s_timing.sp <= 0) return;
    s_timing.stack[--s_timing.sp]->end = Now();
}

void GraphicsPerf::EndFrame() {
    if (!s_timing.begun) BeginFrame();
    s_timing.refusedOpen = 0;
    Pop();
    s_timing.sp = 0;
    const PerfMarker& total = s_timing.data[0];
    // A frame shorter than the clock's step counts as one microsecond.
    const uint64_t d = std::max<uint64_t>(total.end - total.start, 1);
    const int32_t fps = RealToInt32(1000000.0f / static_cast<float>(d + ms_TimingOverflow));
    const float realFps = 1000000.0f / static_cast<float>(d);
    if (ms_frameCount >= 101) {
        ms_minFPS = std::min(ms_minFPS, fps);
        ms_maxFPS = std::max(ms_maxFPS, fps);
        ms_avgFPS = static_cast<int32_t>((static_cast<int64_t>(ms_avgFPS) + fps) / 2);
    }
    ++ms_frameCount;
    HandleInput();
    BeginDebugDraw();
    g_curRoomFPS = realFps;
    if ((ms_DisplayFlags & 2) != 0) {
        BuildPerfDisplay();
        oprintf(0, 0, 0xFF000000, kWhite, "%dfps\t\t(%d)(%d)", fps, g_numTextureSwaps, g_numVertexBatches);
    }
    if ((ms_DisplayFlags & 1) != 0) DisplayVersionInfo();
    if ((ms_DisplayFlags & 0x10) != 0) Overlay_DrawAudioDebug();
    if ((ms_DisplayFlags & 0x20) != 0) Overlay_DrawSyncDebug();
    EndDebugDraw();
    s_timing.begun = false;
}

int GraphicsPerf::MarkerCount() {
    return s_timing.used;
}
int GraphicsPerf::OpenDepth() {
    return s_timing.sp;
}
const PerfMarker* GraphicsPerf::Marker(int i) {
    return i >= 0 && i < s_timing.used ? &s_timing.data[i] : nullptr;
}
int32_t GraphicsPerf::TapCount() {
    return g_PerfDebugCount;
}

// ---------------------------------------------------------------------------
// [SECTION] debug drawing set-up

// Device pixels with (0, 0) at the top left, in front of everything.
void GraphicsPerf::BeginDebugDraw() {
    g_States.SaveStates();
    g_OldZEnable = g_States.GetRenderState(eRS_DepthTest);
    g_OldCullMode = g_States.GetRenderState(eRS_CullMode);
    g_OldLightingEnable = g_States.GetRenderState(eRS_Lighting);
    g_OldFogState = g_States.GetRenderState(eRS_FogEnable);
    Graphics::GetMatrix(eMatrix_Projection, g_old_projection.m);
    Graphics::GetMatrix(eMatrix_View, g_old_view.m);
    const int w = g_DeviceWidth, h = g_DeviceHeight;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    zqMatrix view = zqMatrix::Identity();
    view.m[12] = -static_cast<float>(w / 2) - (w != 0 ? 1.0f / fw : 0.0f);
    view.m[13] = -static_cast<float>(h / 2) + (h != 0 ? 1.0f / fh : 0.0f);
    view.m[14] = 16000.0f;
    zqMatrix projection;
    zqMatrix::OrthoLH(&projection, fw, -fh, 1.0f, 32000.0f);
    Graphics::SetMatrix(eMatrix_View, view.m);
    Graphics::SetMatrix(eMatrix_Projection, projection.m);
    g_States.SetRenderState(eRS_CullMode, 0);
    g_States.SetRenderState(eRS_DepthTest, 0);
    g_States.SetRenderState(eRS_Lighting, 0);
    g_States.SetRenderState(eRS_FogEnable, 0);
    g_States.SetRenderState(eRS_BlendEnable, 1);
    const zqMatrix identity = zqMatrix::Identity();
    Graphics::SetMatrix(eMatrix_World, identity.m);
    Graphics::SetTexture(g_DefaultTextureStage, g_pDebugFont);
}

void GraphicsPerf::EndDebugDraw() {
    Graphics::SetTexture(g_DefaultTextureStage, nullptr);
    g_States.SetRenderState(eRS_CullMode, g_OldCullMode);
    g_States.SetRenderState(eRS_DepthTest, g_OldZEnable);
    g_States.SetRenderState(eRS_Lighting, g_OldLightingEnable);
    g_States.SetRenderState(eRS_FogEnable, g_OldFogState);
    g_States.SetRenderState(eRS_BlendEnable, 1);
    Graphics::SetMatrix(eMatrix_Projection, g_old_projection.m);
    Graphics::SetMatrix(eMatrix_View, g_old_view.m);
    g_States.RestoreStates();
}

// ---------------------------------------------------------------------------
// [SECTION] bars, panel and taps

// One bar per marker on the quarter-window scale of ms_Resolution, and a tick
// at each 16.67 ms.
void GraphicsPerf::BuildPerfDisplay() {
    if (Run_Paused) return;
    const float W = static_cast<float>(region_width);
    for (int i = 0; i < s_timing.used; ++i) {
        const PerfMarker& m = s_timing.data[i];
        const float x0 = static_cast<float>(static_cast<int64_t>(m.start - ms_Time)) / ms_Resolution * W;
        const float x1 = static_cast<float>(static_cast<int64_t>(m.end - ms_Time)) / ms_Resolution * W;
        auto* v = static_cast<V24*>(Graphics::AllocVerts(4, nullptr, eVF_PosColourTex, 6));
        if (v == nullptr) return;
        Put(v[0], x0, 10, 0.5f, m.colour);
        Put(v[1], x1, 10, 0.5f, m.colour);
        Put(v[2], x1, 20, 0.5f, m.colour);
        Put(v[3], x1, 20, 0.5f, m.colour);
        Put(v[4], x0, 20, 0.5f, m.colour);
        Put(v[5], x0, 10, 0.5f, m.colour);
    }
    auto* v = static_cast<V24*>(Graphics::AllocVerts(2, nullptr, eVF_PosColourTex, 10));
    if (v == nullptr) return;
    const int q = region_width / 4;
    for (int i = 0; i < 5; ++i) {
        const float x = static_cast<float>(q * i);
        Put(v[2 * i], x, 8, 0.4f, kWhite);
        Put(v[2 * i + 1], x, 20, 0.4f, kWhite);
    }
}

void GraphicsPerf::DisplayVersionInfo() {
    const float W = static_cast<float>(region_width);
    auto* v = static_cast<V24*>(Graphics::AllocVerts(5, nullptr, eVF_PosColourTex, 4));
    if (v != nullptr) {
        constexpr uint32_t kPanel = 0xC0000000;
        Put(v[0], 0, 100, 0, kPanel);
        Put(v[1], 0, 0, 0, kPanel);
        Put(v[2], W, 100, 0, kPanel);
        Put(v[3], W, 0, 0, kPanel);
    }
    cprintf(40, W, kWhite, "Tarvo Games Runner v%d.%d(%d)[%s] ", 1, 0, 189, "r32908");
    if (g_pGameProjectName != nullptr)
        cprintf(54, W, kWhite, "Game : %s v%d.%d", g_pGameProjectName, g_GameVersionMajor,
                g_GameVersionMinor);
    printf(W - 80, 80, kWhite, "CLOSE");
    if ((ms_DisplayFlags & 8) != 0) {
        printf(10, 10, kWhite, "%s", (ms_DisplayFlags & 2) != 0 ? "FPS : ON" : "FPS : OFF");
        printf(10, 30, kWhite, "%s", (ms_DisplayFlags & 0x10) != 0 ? "AUDIO : ON" : "AUDIO : OFF");
    }
}

void GraphicsPerf::HandleInput() {
    // The pointer in the units of the space the game draws in.
    int sw = g_DeviceWidth, sh = g_DeviceHeight;
    if (const CRoom* room = Run_Room) {
        sw = room->m_width;
        sh = room->m_height;
        if (room->m_enableViews && room->m_views[0].visible) {
            sw = room->m_views[0].wport;
            sh = room->m_views[0].hport;
        }
    }
    if (g_DeviceWidth > 0 && g_DeviceHeight > 0) {
        g_PerfPosX = static_cast<int32_t>(static_cast<int64_t>(sw) * g_MousePosX[0] / g_DeviceWidth);
        g_PerfPosY = static_cast<int32_t>(static_cast<int64_t>(sh) * g_MousePosY[0] / g_DeviceHeight);
    }
    if (!IO_Button_Released(1, 0)) return;
    if ((ms_DisplayFlags & 1) == 0) {
        if (CheckSequence(&g_PerfDebugCount, g_PerfDebugSeq, 7)) ms_DisplayFlags |= 1;
        return;
    }
    const int W = region_width, x = g_PerfPosX, y = g_PerfPosY;
    if (W - 80 < x && x < W - 16 && 81 <= y && y <= 95) ms_DisplayFlags &= ~(1 | 8);
    if ((ms_DisplayFlags & 8) != 0) {
        if (11 <= x && x <= 73) {
            if (10 < y && y <= 25) ms_DisplayFlags ^= 2;
            if (30 < y && y <= 45) ms_DisplayFlags ^= 0x10;
        }
    } else if (CheckSequence(&g_PerfDebugCount, g_PerfDebugSeq2, 8)) {
        ms_DisplayFlags |= 8;
    }
}

bool GraphicsPerf::CheckSequence(int32_t* counter, const uint32_t* words, int length) {
    if (region_width <= 0 || region_height <= 0 || length <= 0) return false;
    const float fr = static_cast<float>(g_PerfPosY) / static_cast<float>(region_height) * 10.0f;
    const float fc = static_cast<float>(g_PerfPosX) / static_cast<float>(region_width) * 10.0f;
    if (!(fr > -1.0f && fr < 10.0f && fc > -1.0f && fc < 10.0f)) return false;
    const int row = static_cast<int>(fr), column = static_cast<int>(fc);
    if (*counter < 0 || *counter >= length) *counter = 0;
    const uint32_t word = words[*counter];
    const int tolerance = static_cast<int>((word >> 16) & 0xFF);
    const int wantRow = static_cast<int>((word >> 8) & 0xFF), wantColumn = static_cast<int>(word & 0xFF);
    if (std::abs(column - wantColumn) > tolerance || std::abs(row - wantRow) > tolerance) {
        *counter = 0;
        return false;
    }
    if (++*counter < length) return false;
    *counter = 0;
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] text

// Characters without a cell (control characters other than tab, codes past
// 136) draw nothing and leave the pen where it is.
uint64_t GraphicsPerf::Print(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                             int maxChars) {
    if (text == nullptr || maxChars <= 0) return 0;
    const int length = static_cast<int>(strnlen(text, static_cast<size_t>(maxChars)));
    // Reserved a slice at a time, so that any length fits the batch.
    constexpr int kSlice = 512;
    const float startX = static_cast<float>(RealToInt32(x));
    const float top = static_cast<float>(RealToInt32(y));
    float pen = startX;
    int done = 0;
    while (done < length) {
        const int n = std::min(kSlice, length - done);
        auto* v = static_cast<V24*>(Graphics::AllocVerts(4, g_pDebugFont, eVF_PosColourTex, n * 6));
        if (v == nullptr) break;
        int drawn = 0;
        for (int i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(text[done + i]);
            if (c == '\t') {
                pen = static_cast<float>(RealToInt32((pen + 63.0f) / 64.0f) * 64);
                continue;
            }
            const uint8_t* g = Glyph(c);
            if (g == nullptr) continue;
            const float next = pen + static_cast<float>(g[2]) * xscale;
            if (c != ' ') {
                const float bottom = top + static_cast<float>(g[3]) * yscale;
                const float u0 = g[0] / 256.0f, u1 = (g[0] + g[2]) / 256.0f;
                const float v0 = g[1] / 128.0f, v1 = (g[1] + g[3]) / 128.0f;
                V24* q = v + 6 * drawn++;
                Put(q[0], pen, top, 0.7f, colour, u0, v0);
                Put(q[1], next, top, 0.7f, colour, u1, v0);
                Put(q[2], next, bottom, 0.7f, colour, u1, v1);
                Put(q[3], next, bottom, 0.7f, colour, u1, v1);
                Put(q[4], pen, bottom, 0.7f, colour, u0, v1);
                Put(q[5], pen, top, 0.7f, colour, u0, v0);
            }
            pen = next;
        }
        Graphics::FreeVerts((n - drawn) * 6);
        done += n;
    }
    const auto width = static_cast<uint32_t>(RealToInt32(pen - startX));
    return static_cast<uint64_t>(done) << 32 | width;
}

void GraphicsPerf::printf(float x, float y, uint32_t colour, const char* format, ...) {
    if (format == nullptr) return;
    char text[kFormatBuffer];
    va_list args;
    va_start(args, format);
    const int n = Format(text, format, args);
    va_end(args);
    Print(x, y, 1, 1, colour, text, n);
}

int GraphicsPerf::oprintf(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...) {
    if (format == nullptr) return 0;
    char text[kFormatBuffer];
    va_list args;
    va_start(args, format);
    const int n = Format(text, format, args);
    va_end(args);
    Print(x - 1, y - 1, 1, 1, outline, text, n);
    Print(x + 1, y - 1, 1, 1, outline, text, n);
    Print(x - 1, y + 1, 1, 1, outline, text, n);
    Print(x + 1, y + 1, 1, 1, outline, text, n);
    const uint64_t drawn = Print(x, y, 1, 1, colour, text, n);
    return static_cast<int32_t>(drawn & 0xFFFFFFFFu) + 2;
}

void GraphicsPerf::cprintf(float y, float width, uint32_t colour, const char* format, ...) {
    if (format == nullptr) return;
    char text[kFormatBuffer];
    va_list args;
    va_start(args, format);
    const int n = Format(text, format, args);
    va_end(args);
    const float x = (width + 1.0f - static_cast<float>(strwidth(text, n))) * 0.5f;
    Print(x, y, 1, 1, colour, text, n);
}

void GraphicsPerf::RenderRectangle(float x, float y, float w, float h, uint32_t colour) {
    auto* v = static_cast<V24*>(Graphics::AllocVerts(5, nullptr, eVF_PosColourTex, 4));
    if (v == nullptr) return;
    Put(v[0], x, y + h, 0, colour);
    Put(v[1], x, y, 0, colour);
    Put(v[2], x + w, y + h, 0, colour);
    Put(v[3], x + w, y, 0, colour);
}

int GraphicsPerf::strwidth(const char* text, int maxChars) {
    if (text == nullptr) return 0;
    int width = 0;
    for (int i = 0; i < maxChars && text[i] != '\0'; ++i)
        if (const uint8_t* g = Glyph(static_cast<unsigned char>(text[i]))) width += g[2];
    return width;
}
