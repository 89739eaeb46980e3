// Between reading the data file and starting the game: the platform settings
// of "options.ini" (section "Mac"), the graphics start, the preparation pass
// over every resource kind, and the module's shut-down. The debug-information
// file is world/run/debug_info.h, the splash stubs world/run/platform_specific.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/game_image.h"

class IniFile;

// ---- "options.ini", section "Mac"
extern int g_MajorVersion; // 1
extern int g_MinorVersion; // 0
extern int g_BuildVersion; // 0
extern bool g_DefaultOrient_landscape;
extern bool g_DefaultOrient_landscapeFlipped;
extern bool g_DefaultOrient_portrait;
extern bool g_DefaultOrient_portraitFlipped;

// Reads the "Mac" keys: DisplayName, Copyright, Major/Minor/BuildVersion, the
// four orientations (exactly "True" or "False", else the integer's truth),
// then Debug (debug mode, overlay flags 2, physics debug) and Trace. An absent
// key leaves its setting as it was.
void Platform_Setup(IniFile* ini);
// One truth value of the "Mac" section: exactly "True" is true, exactly
// "False" false, anything else the truth of its integer reading.
bool Platform_ReadBool(const char* value);

// Reads "options.ini" at `path` and hands it to the platform's input
// settings, the file service, sound and this platform's settings; the
// document stays for the run.
void GameIni_Load(const char* path);

// Copies one key from source to target when the source has it; false when not.
bool OverwriteGameINIKey(IniFile* target, IniFile* source, const char* section, const char* key);
// Nothing on this platform.
bool OverwriteGameINI(IniFile* target, IniFile* source);

// ---- starting graphics and preparing the game
bool InitGraphics();
// The seven preparation steps in order; the first failure shows its message
// and makes the result false.
bool PrepareGame();

// One step of the two-state multiply-with-carry generator.
unsigned LocalRandom(unsigned& a, unsigned& b);

// Quits paths and timelines, releases the game data image, the compiled-code
// record, "options.ini" and the debug-information file. The image is freed
// here rather than forgotten, so a restart that reads the file again leaks
// nothing.
void FINALIZE_Runner_Form();
