// Steam: start-up, the per-step servicing, shut-down and the steam_*
// built-ins. The Steamworks library does not exist for this platform, so
// Steam never comes up: with an application id the start-up takes its
// failed-library path, and every built-in answers its value for Steam
// being off.
#pragma once

#include <span>

#include "platform/platform_builtins.h"

void Steam_Init();
bool Steam_IsInitialised();
// Loads the Steamworks library; false with g_pSteamErrorMsg set when it
// cannot, which here is always.
bool LoadSteamLib();
void UnloadSteamLib();
// The engine's hooks: start-up (Steam_Init, then the built-ins, each
// registered with the flag clear), once per step, and the end of the game.
void Platform_InitSteamFunctions();
void Platform_SteamProcess();
void Platform_SteamShutdown();
std::span<const BuiltinRow> SteamBuiltinRows();

// The modules' start and end, run by a Steam that came up (never here).
void Steam_UserStats_Init();
void Steam_UserStats_Process();
void Steam_UserStats_Shutdown();
void Steam_RemoteStorage_Init();
void Steam_RemoteStorage_Shutdown();
void Steam_Screenshots_Init();
void Steam_Screenshots_Shutdown();
void Steam_Friends_Init();
void Steam_Friends_Shutdown();
void Steam_UGC_Init();
void Steam_UGC_Shutdown();

// Tests: the program path that steam_appid.txt is written beside (null: the
// running executable's).
void Steam_SetProgramPath(const char* path);
// Steam off, no attempt made (Runtime_ResetAll).
void Steam_Reset();
