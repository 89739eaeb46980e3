// The audio system's displays on the debug overlay: the overlay's printer as
// the mixer's debug canvas, and the overlay's hooks for display bits 0x10
// (the sources) and 0x20 (the sync group).
#pragma once

class AudioDebugCanvas;

// The canvas that draws in the overlay's font and batch.
AudioDebugCanvas& Audio_OverlayCanvas();
// Installs that canvas in the mixer and fills the overlay's hooks.
void Audio_InstallOverlayHooks();
