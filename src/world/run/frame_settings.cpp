// The main loop's settings, kept below the loop so that the built-ins and the
// renderer that set them need nothing of the engine.
#include "world/run/frame_settings.h"

int32_t Fps = 0;
int32_t g_RoomSpeed = 60;
int32_t g_DoReset = 0;
bool g_bRoomSpeedSync = true;
bool g_ForceSleepTiming = false;
int32_t g_Sync = 0;
int32_t g_SyncInterval = 0;
double g_DisplayRefresh = 60.0;

void FrameSettings_Reset() {
    Fps = 0;
    g_RoomSpeed = 60;
    g_DoReset = 0;
    g_bRoomSpeedSync = true;
    g_ForceSleepTiming = false;
    g_Sync = 0;
    g_SyncInterval = 0;
    g_DisplayRefresh = 60.0;
}
