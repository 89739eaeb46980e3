// The debug-information file: the image read from beside the data file and
// its three tables (code entries' debug words, instance names, script texts).
#pragma once

#include <cstdint>

#include "core/base/game_image.h"

// The image (memory-manager block) and its length; a reader over all of it,
// against which the tables' offsets resolve; and the three tables, each the
// payload of its chunk (a count, then 32-bit offsets into the image), empty
// until a valid chunk set them.
extern uint8_t* g_pDebugFile;
extern int g_DebugFileSize;
extern ImageReader g_DebugImage;
extern ImageReader g_DebugInfo;
extern int g_DebugInfoCount;
extern ImageReader g_DebugInstNames;
extern int g_DebugInstNameCount;
extern ImageReader g_DebugScript;
extern int g_DebugScriptCount;

// Takes the image (a memory-manager block, owned from now on) and walks its
// chunks. An image past the allocation bound of scripts' requests, or whose
// header is not "FORM" and a size field that counts the rest, is refused
// with a message and freed. A chunk whose table or records do not lie inside
// the image is refused with a message and leaves its table null. True when
// the image was walked.
bool LoadDebugInfo(uint8_t* image, unsigned length);
// One chunk's payload each (a reader over the debug image).
void DebugInfo_Load(ImageReader& chunk);
void DebugInstNames_Load(ImageReader& chunk);
void DebugScript_Load(ImageReader& chunk);
// Forgets the tables and frees the image.
void DebugInfo_Free();

// Checked reads of the tables: the debug words of a code entry (with their
// count), an instance name, a code entry's source text; null when absent.
const uint32_t* DebugInfo_Words(int codeIndex, int* count);
const char* DebugInfo_InstanceName(int index);
const char* DebugInfo_ScriptText(int codeIndex);

// Reads the file at `path` (else the bundle's file of that name) and loads
// it as LoadDebugInfo does, after forgetting any earlier tables. A file that
// LoadDebugInfo would refuse is refused from its size and first eight bytes
// alone, with a console line naming the path and why.
void DebugInfo_Load(const char* path);

// Fills the code entries' hook (core/values/code_debug_hooks.h) with the two
// reads above, so that bytecode loaded from the data file carries its line
// table and source text.
void DebugInfo_InstallCodeDebugHooks();
