// The main loop's speed, synchronisation and frame count, which built-ins,
// the renderer and the platform read and set; the loop itself is
// engine/main_loop.h.
#pragma once

#include <cstdint>

// Frames counted in the last whole second.
extern int32_t Fps;
// The steps per second the current frame was paced for (60 by default).
extern int32_t g_RoomSpeed;
// Pending graphics resets: 2 or more partial ones, 1 a full one.
extern int32_t g_DoReset;
// Pace frames at all (true by default).
extern bool g_bRoomSpeedSync;
// Always sleep, never pace by vertical blanks (the timing-method built-in).
extern bool g_ForceSleepTiming;
// The vertical-blank interval the game asked for, and the one the buffer
// swap uses this frame.
extern int32_t g_Sync;
extern int32_t g_SyncInterval;
// The display's refresh rate in Hz (60 until the platform measures it).
extern double g_DisplayRefresh;

// Every setting back to its start value (tests, and a fresh load).
void FrameSettings_Reset();
