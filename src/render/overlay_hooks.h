// What the debug overlay asks of the audio system: its two displays, drawn
// inside the overlay's pixel-space set-up when display bits 0x10 (the audio
// debug display) and 0x20 (the sync-group display) are on. The audio system
// fills these at start-up (Audio_InstallOverlayHooks); unset, nothing is drawn.
#pragma once

struct OverlayHooks {
    void (*drawAudioDebug)() = nullptr;
    void (*drawSyncDebug)() = nullptr;
};
extern OverlayHooks g_overlayHooks;

inline void Overlay_DrawAudioDebug() {
    if (g_overlayHooks.drawAudioDebug) g_overlayHooks.drawAudioDebug();
}
inline void Overlay_DrawSyncDebug() {
    if (g_overlayHooks.drawSyncDebug) g_overlayHooks.drawSyncDebug();
}
