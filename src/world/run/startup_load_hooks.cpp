// Start-up's part in reading the data file: the files beside it and the
// built-in registration the header triggers.
#include "world/datafile/game_load_hooks.h"
#include "world/run/game_prepare.h"
#include "world/run/startup.h"

void Run_InstallStartupLoadHooks() {
    g_startupLoadHooks.loadGameIni = GameIni_Load;
    g_startupLoadHooks.loadDebugInfo = [](const char* path) { DebugInfo_Load(path); };
    g_startupLoadHooks.initVTLFunctions = InitVTLFunctions;
}
