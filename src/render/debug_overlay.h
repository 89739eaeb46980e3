// The debug overlay's own state beyond the flags and statistics of
// core/settings/graphics_perf.h: the frame's markers and the tap sequences.
#pragma once

// No frame begun, no marker, no tap matched.
void DebugOverlay_Reset();
