// Stand-ins for the debugger link and the profiler, until the module is
// built: each accepts its call and does nothing, or answers "none" (or
// succeeds where the caller would otherwise stop). The module deletes each stand-in as it defines
// the real function; the build refuses a function defined both here and in the
// module (tools/check_duplicates.sh).
#include "io/debugger.h"
#include "io/profiler.h"

// ---- asked for by the engine (io/debugger.h, io/profiler.h)

void Debug_InitRemoteInterface() {}

bool Debugger_WaitsForConnection() {
    return false;
}

void Profiler_ProfileDump() {}

void Profiler_Clean() {}

void TickDebugger() {}

// ---- asked for by the platform's modal dialogs (io/debugger.h)

bool DebuggerIsConnected() {
    return false;
}

void DebuggerRunBackgroundMessageLoop() {}

void DebuggerStopBackgroundMessageLoop() {}
