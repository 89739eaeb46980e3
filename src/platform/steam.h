// Steam: start-up, the per-step servicing, shut-down and the steam_*
// built-ins. The Steamworks interfaces need the vendor's SDK, which this
// platform does not carry, so Steam never comes up: with an application id
// the start-up looks for the library and, found or not, fails, and every
// built-in answers its value for Steam being off.
#pragma once

#include <span>

#include "platform/platform_builtins.h"

void Steam_Init();
bool Steam_IsInitialised();
// The Steamworks library's file name on this platform, and the start-up's
// reason when it cannot be opened.
inline constexpr const char* kSteamLibraryName = "libsteam_api.so";
inline constexpr const char* kSteamLoadError = "Error loading libsteam_api.so";

// Opens the Steamworks library (lazy binding) beside the program, else
// beside the game file, printing each failure on the debug console, and
// looks its entry points up (InitFunctions). False with g_pSteamErrorMsg
// set when neither place has it, or when the game file is not known yet.
bool LoadSteamLib();
void UnloadSteamLib();
// Looks each entry point up in the opened library: a missing one is printed
// and left null. Always true.
bool InitFunctions();
// An entry point of the opened library by name, or null.
void* GetFunc(const char* name);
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
// Tests: the library's file name (null: kSteamLibraryName).
void Steam_SetLibraryName(const char* name);
// Steam off, no attempt made (Runtime_ResetAll).
void Steam_Reset();
