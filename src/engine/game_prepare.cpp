// Game preparation: "options.ini" read as this platform's settings, the
// debug-information file walked with every table checked against its image,
// the graphics start, the seven preparation steps, and the shut-down of the
// start-up's own state.
#include "engine/game_prepare.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/sound_assets.h"
#include "audio/sound_system.h"
#include "core/base/console.h"
#include "core/base/game_image.h"
#include "core/base/memory_manager.h"
#include "core/os/ini_file.h"
#include "core/os/load_save.h"
#include "core/registries/code_constants.h"
#include "core/settings/graphics_perf.h"
#include "core/settings/run_settings.h"
#include "core/values/code.h"
#include "core/values/ref_string.h"
#include "core/values/script.h"
#include "engine/platform_hooks.h"
#include "io/extensions.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "model/datafile/options.h"
#include "model/objects/object_type.h"
#include "model/objects/timeline.h"
#include "render/graphics_device.h"
#include "room/room_table.h"
#include "sprites/background_table.h"
#include "sprites/font_table.h"
#include "sprites/sprite_table.h"
#include "world/motion/path_resources.h"
#include "world/run/debug_info.h"

// Version defaults, 1.0.0, stand when "options.ini" has no such key in its Mac section;
// Platform_Setup overwrites each one only when its key is present.
int g_MajorVersion = 1;
int g_MinorVersion = 0;
int g_BuildVersion = 0;
// Every orientation starts allowed; a key that Platform_ReadBool reads as false takes one away
// before Platform_RestrictOrientation sees all four.
bool g_DefaultOrient_landscape = true;
bool g_DefaultOrient_landscapeFlipped = true;
bool g_DefaultOrient_portrait = true;
bool g_DefaultOrient_portraitFlipped = true;

namespace {

// Every setting this file reads from the document lives under this one section name.
constexpr char kMac[] = "Mac";

// A missing key leaves the setting at its default; a present but non-numeric value becomes 0
// through atoi, so "abc" sets a version to 0.
void ReadInt(IniFile* ini, const char* key, int& setting) {
    if (const char* value = ini->ReadString(kMac, key, nullptr)) setting = std::atoi(value);
}

void ReadBool(IniFile* ini, const char* key, bool& setting) {
    if (const char* value = ini->ReadString(kMac, key, nullptr)) setting = Platform_ReadBool(value);
}

} // namespace

// ---------------------------------------------------------------------------
// "options.ini"

bool Platform_ReadBool(const char* value) {
    // Exact, case-sensitive words come first, then a number: "True" and "2" are true, while "0",
    // "true" and "yes" are false, as atoi gives 0 for the last two.
    if (value == nullptr) return false;
    if (std::strcmp(value, "True") == 0) return true;
    if (std::strcmp(value, "False") == 0) return false;
    return std::atoi(value) != 0;
}

// The four orientation flags reach Platform_RestrictOrientation only after all of them are read,
// passed as landscape, portrait, landscape-flipped, portrait-flipped.
void Platform_Setup(IniFile* ini) {
    if (ini == nullptr) return;
    if (const char* name = ini->ReadString(kMac, "DisplayName", nullptr)) PropagateGameName(name);
    if (const char* text = ini->ReadString(kMac, "Copyright", nullptr)) PropagateCopyright(text);
    ReadInt(ini, "MajorVersion", g_MajorVersion);
    ReadInt(ini, "MinorVersion", g_MinorVersion);
    ReadInt(ini, "BuildVersion", g_BuildVersion);
    ReadBool(ini, "OrientLandscape", g_DefaultOrient_landscape);
    ReadBool(ini, "OrientLandscapeFlipped", g_DefaultOrient_landscapeFlipped);
    ReadBool(ini, "OrientPortrait", g_DefaultOrient_portrait);
    ReadBool(ini, "OrientPortraitFlipped", g_DefaultOrient_portraitFlipped);
    Platform_RestrictOrientation(g_DefaultOrient_landscape, g_DefaultOrient_portrait,
                                 g_DefaultOrient_landscapeFlipped, g_DefaultOrient_portraitFlipped);
    // One Debug key turns on three debug settings together; nothing here turns them off again.
    if (ini->ReadInt(kMac, "Debug", 0) != 0) {
        DebugMode = true;
        GraphicsPerf::ms_DisplayFlags = 2;
        g_PhysicsDebugMode = true;
    }
    if (ini->ReadInt(kMac, "Trace", 0) != 0) g_fVMTrace = true;
}

// Only a key present in both documents is copied, and no key is created in target. The copy is
// made before the old value is freed, so a failed allocation leaves target unchanged; a null
// source value becomes an empty string.
bool OverwriteGameINIKey(IniFile* target, IniFile* source, const char* section, const char* key) {
    if (target == nullptr || source == nullptr) return false;
    const IniFile::Key* from = source->GetKey(section, key);
    if (from == nullptr) return false;
    IniFile::Key* to = target->GetKey(section, key);
    if (to == nullptr) return false;
    char* copy = ZQStrDup(from->value != nullptr ? from->value : "");
    if (copy == nullptr) return false;
    ZQ_Free(to->value);
    to->value = copy;
    return true;
}

bool OverwriteGameINI(IniFile*, IniFile*) {
    return false;
}

// Start-up hands "options.ini" to input, the file service, sound and this
// platform's settings; the document stays for the run (virtual keys read it
// when rooms start). As every INI file, a save-area copy stands first; else
// the path is the runtime's own (beside the data file), read as it stands.
// The document is never written back.
void GameIni_Load(const char* path) {
    // Deleting null does nothing, so a load after FINALIZE_Runner_Form, which nulls the pointer,
    // works; a second load replaces the first document.
    delete g_pGameINI;
    g_pGameINI = new IniFile();
    int length = 0;
    char* text = LoadSave::SaveFileExists(path) ? LoadSave::ReadSaveFile(path, &length)
                                                : LoadSave::ReadOwnFile(path, &length);
    // A file that cannot be read gives an empty document, so each setup below still receives one,
    // finds no keys and keeps its defaults.
    g_pGameINI->SetText(text != nullptr ? text : "");
    ZQ_Free(text);
    IO_Setup(g_pGameINI);
    LoadSave::SetUp(g_pGameINI);
    Sound_Setup(g_pGameINI);
    Platform_Setup(g_pGameINI);
}

// ---------------------------------------------------------------------------
// Graphics and preparation

bool InitGraphics() {
    // The display mode changes before the device starts; if GR_D3D_Init fails, no texture is set
    // up and the call returns false.
    if (option_changeresolution) DisplaySet();
    init_csol->Output("GR_D3D_Init()\n");
    if (!GR_D3D_Init()) return false;
    init_csol->Output("Background_InitTextures()\n");
    Background_InitTextures();
    init_csol->Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    init_csol->Output("Font_InitTextures()\n");
    Font_InitTextures();
    Graphics_EndInit();
    return true;
}

namespace {

// Logs the line, runs the step, and on failure shows the message through GameData_ShowLastError;
// the || chain in PrepareGame stops at the first false, so later steps never run.
bool PrepareStep(const char* line, bool (*step)(), const char* failure) {
    init_csol->Output("%s", line);
    if (step()) return true;
    GameData_ShowLastError(failure);
    return false;
}

// The sound system is started before the sounds are prepared; only Sound_Prepare's answer counts.
bool PrepareSounds() {
    Sound_SystemInit();
    return Sound_Prepare();
}

} // namespace

bool PrepareGame() {
    // A room that fails shows the objects' message, as the data's tools expect.
    if (!PrepareStep("Extension_Prepare() \n", Extension_Prepare, "Failed to prepare extension packages.") ||
        !PrepareStep("Code_Constant_Prepare() \n", Code_Constant_Prepare,
                     "Failed to define the constants.") ||
        !PrepareStep("Script_Prepare() \n", Script_Prepare, "Failed to compile the scripts.") ||
        !PrepareStep("TimeLine_Prepare() \n", TimeLine_Prepare,
                     "Failed to compile the actions in the time lines.") ||
        !PrepareStep("Object_Prepare() \n", Object_Prepare,
                     "Failed to compile the actions in the objects.") ||
        !PrepareStep("Room_Prepare() \n", Room_Prepare, "Failed to compile the actions in the objects.") ||
        !PrepareStep("Sound_Prepare() \n", PrepareSounds, "Failed to prepare the sounds."))
        return false;
    // Reached only when all seven steps succeeded.
    Audio_Prepare();
    init_csol->Output("InitGraphics() \n");
    init_csol->Output("Finished PrepareGame() \n");
    return true;
}

// Two multiply-with-carry states: each takes its low 16 bits times a multiplier plus its high 16
// bits as carry, and the result puts a's low half above b's. With a = b = 1, a becomes 36969, b
// becomes 18000, and the result is 36969 * 65536 + 18000 = 2422818384.
unsigned LocalRandom(unsigned& a, unsigned& b) {
    a = 36969u * (a & 0xFFFFu) + (a >> 16);
    b = 18000u * (b & 0xFFFFu) + (b >> 16);
    return (a << 16) | (b & 0xFFFFu);
}

// ---------------------------------------------------------------------------
// Shut-down

void FINALIZE_Runner_Form() {
    // Paths and time lines are shut down first, before the image readers are forgotten and the
    // image buffer is freed.
    Path_Quit();
    TimeLine_Quit();
    // The readers over the image go with it: a read after this fails
    // cleanly instead of touching freed memory.
    GameData_ForgetImage();
    // The pointer and both sizes are cleared together, leaving no length that describes a freed
    // buffer.
    ZQ_Free(g_pGameFileBuffer);
    g_pGameFileBuffer = nullptr;
    g_GameFileLength = 0;
    g_GameFileSize = 0;
    g_LLVMVars = SLLVMVars{};
    // Nulled after deleting, so a later GameIni_Load deletes nothing twice.
    delete g_pGameINI;
    g_pGameINI = nullptr;
    DebugInfo_Free();
}
