// The profiler's switch as every layer sees it: a region is bracketed only
// while `g_bProfile` is set, through hooks the profiler (src/io) fills. Unset,
// the hooks make the brackets do nothing.
#pragma once

#include "core/base/profile_hooks.h"
#include <cstdint>

// Set by the profiler at each frame start while it profiles that frame.
extern bool g_bProfile;
// The profiler's own cost in the previous frame, in microseconds.
extern int64_t g_ProfileCodeTime;

// Node kinds of the profiler's call tree.
enum eProfileKind : int {
    eProfile_Builtin = 0, // a built-in function, by its function-table index
    eProfile_Code = 1,    // a code block, by its index
    eProfile_Engine = 6,  // an engine region, below
};

// The engine's regions, by the numbers the report and the debugger name them.
enum eProfileRegion : int {
    eProfileRegion_HandleCollision = 0,
    eProfileRegion_HandleStep = 4,
    eProfileRegion_HandleInstanceMovement = 5,
    eProfileRegion_UpdateActiveLists = 7,
    eProfileRegion_HandleAlarm = 8,
    eProfileRegion_HandleMouse = 9,
    eProfileRegion_HandleOther = 10,
    eProfileRegion_ParticleSystemUpdateAll = 11,
    eProfileRegion_DrawRoom = 12,
    eProfileRegion_DrawTheRoom = 13,
    eProfileRegion_SpriteDraw = 15,
    eProfileRegion_SpriteDrawSimple = 16,
    eProfileRegion_SoundTick = 17,
    eProfileRegion_ProcessMessages = 18,
    eProfileRegion_MainloopProcess = 19,
    eProfileRegion_RoomSpeedSync = 20,
    eProfileRegion_DoAStep = 21,
    eProfileRegion_TickDebugger = 24,
    eProfileRegion_StartFrame = 25,
    eProfileRegion_EndFrame = 26,
    eProfileRegion_Count = 27,
};

// Opens a region for the lifetime of the object when profiling is on at its
// start; it closes what it opened even if the switch flips meanwhile.
class ProfileRegion {
public:
    ProfileRegion(int kind, int id) : m_open(g_bProfile && g_ProfileHooks.push != nullptr) {
        if (m_open) g_ProfileHooks.push(kind, id);
    }
    ~ProfileRegion() {
        if (m_open && g_ProfileHooks.pop != nullptr) g_ProfileHooks.pop();
    }
    ProfileRegion(const ProfileRegion&) = delete;
    ProfileRegion& operator=(const ProfileRegion&) = delete;

private:
    bool m_open;
};

// Profiling off, no overhead recorded, no hooks.
void Profile_Reset();
