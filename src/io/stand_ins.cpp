// Stand-ins for the debugger link, the
// profiler, high scores and saved games, until the module is built: each
// accepts its call and does nothing, or answers "none" (or succeeds where the
// caller would otherwise stop). The module deletes each stand-in as it defines
// the real function; the build refuses a function defined both here and in the
// module (tools/check_duplicates.sh).
#include "io/debugger.h"
#include "io/high_scores.h"
#include "io/profiler.h"
#include "io/saved_games.h"

// ---- asked for by the engine (io/high_scores.h, io/debugger.h,
// io/saved_games.h, io/profiler.h)

void INITIALIZE_Score() {}

void HighScore_InitLoad() {}

void Debug_InitRemoteInterface() {}

bool Debugger_WaitsForConnection() {
    return false;
}

bool SaveGame_Load(const char*) {
    return false;
}

void Profiler_ProfileDump() {}

void Profiler_Clean() {}

void FINALIZE_Score() {}

void Check_LoadGameState() {}

void TickDebugger() {}
