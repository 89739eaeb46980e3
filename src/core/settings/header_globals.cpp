// The header's settings with their defaults (core/settings/header_globals.h). They
// are defined here, beside their declaration, so that the layers below the
// data file that read them reference nothing above themselves; the header
// loader (model/datafile/game_header.cpp) fills them.
#include "core/settings/header_globals.h"

bool g_DebugBuild = false;
bool g_DebugWad = false;
int g_wadVersion = 0;
char* g_pTarvoConfig = nullptr;
char* g_pGameProjectName = nullptr;
char* g_pGameDisplayName = nullptr;
int Game_Id = 0;
uint8_t Game_GUID[16] = {};
int g_InitialScreenSizeX = 800;
int g_InitialScreenSizeY = 480;
int g_ApplicationWidth = 800;
int g_ApplicationHeight = 480;
uint32_t g_InitialScreenFlags = 2;
int g_IDE_Version = 3;
bool g_SteamWorkshop = false;
int64_t g_FunctionClassifications = -1;
uint32_t g_SteamAppId = 0;
int g_DebuggerServerPort = 6502;
bool g_subFunctionsOption = false;
int g_fileVersion = 800;
double g_WadGameSpeed = 0.0;
bool g_fInAWindow = false;
