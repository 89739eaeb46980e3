// Stand-ins for file built-ins, networking, the debugger link, the
// profiler, high scores and saved games, until the module is built: each
// accepts its call and does nothing, or answers "none" (or succeeds where the
// caller would otherwise stop). The module deletes each stand-in as it defines
// the real function; the build refuses a function defined both here and in the
// module (tools/check_duplicates.sh).
#include "io/debugger.h"
#include "io/file_builtins.h"
#include "io/high_scores.h"
#include "io/networking.h"
#include "io/profiler.h"
#include "io/saved_games.h"

// ---- asked for by the engine (io/high_scores.h, io/file_builtins.h,
// io/networking.h, io/debugger.h, io/saved_games.h,
// io/profiler.h)

void INITIALIZE_Score() {}

void HighScore_InitLoad() {}

void InitFileFunctions() {}

void InitNetworkingFunctions() {}

void Debug_InitRemoteInterface() {}

bool Debugger_WaitsForConnection() {
    return false;
}

bool SaveGame_Load(const char*) {
    return false;
}

void Profiler_ProfileDump() {}

void Profiler_Clean() {}

void QuitNetworkingFunctions() {}

void FINALIZE_Score() {}

void FINALIZE_Function_File() {}

void Check_LoadGameState() {}

void ProcessNetworking() {}

void TickDebugger() {}
