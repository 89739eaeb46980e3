// The debug overlay's own state beyond the flags and statistics of
// core/settings/graphics_perf.h: the frame's markers and the tap sequences.
#pragma once

struct Texture;

// The overlay's font texture, made at graphics start (render/debug_overlay.cpp);
// it goes with every texture when the renderer's context closes.
extern Texture* g_pDebugFont;

// No frame begun, no marker, no tap matched.
void DebugOverlay_Reset();
