// Stand-ins for file built-ins, extensions, networking, the debugger link and
// the profiler, until the module is built: each
// accepts its call and does nothing, or answers "none" (or succeeds where the
// caller would otherwise stop). The module deletes each stand-in as it defines
// the real function; the build refuses a function defined both here and in the
// module (tools/check_duplicates.sh).
#include "core/base/support_output.h"
#include "core/registries/function_table.h"
#include "io/debugger.h"
#include "io/extensions.h"
#include "io/file_builtins.h"
#include "io/networking.h"
#include "io/profiler.h"
#include "library/builtin_family_hooks.h"

// ---- asked for by the engine (io/file_builtins.h, io/networking.h,
// io/debugger.h, io/extensions.h, io/profiler.h)

void InitFileFunctions() {}

void InitNetworkingFunctions() {}

void Debug_InitRemoteInterface() {}

bool Extension_Prepare() {
    return true;
}

bool Extension_Initialise() {
    return true;
}

bool Extension_Finalise() {
    return true;
}

bool Debugger_WaitsForConnection() {
    return false;
}

void Profiler_ProfileDump() {}

void Profiler_Clean() {}

void QuitNetworkingFunctions() {}

void FINALIZE_Function_File() {}

void ProcessNetworking() {}

void TickDebugger() {}

// ---- built-in rows the library registers (library/builtin_family_hooks.h)

// Placeholders until native extensions land: the external-call built-ins are
// registered under their names (so every later built-in keeps its id), say on
// the debug console that they are not available yet, and answer undefined.
namespace {

BUILTIN(F_ExternalMissing) {
    Support_DebugOutput("%s: native extensions are not available yet\n",
                        g_pFunction != nullptr ? g_pFunction->f_name : "external call");
}

const LibraryBuiltinRow kExternal[] = {
    {"external_define", F_ExternalMissing}, {"external_call", F_ExternalMissing},
    {"external_free", F_ExternalMissing},   {"external_define0", F_ExternalMissing},
    {"external_call0", F_ExternalMissing},  {"external_define1", F_ExternalMissing},
    {"external_call1", F_ExternalMissing},  {"external_define2", F_ExternalMissing},
    {"external_call2", F_ExternalMissing},  {"external_define3", F_ExternalMissing},
    {"external_call3", F_ExternalMissing},  {"external_define4", F_ExternalMissing},
    {"external_call4", F_ExternalMissing},  {"external_define5", F_ExternalMissing},
    {"external_call5", F_ExternalMissing},  {"external_define6", F_ExternalMissing},
    {"external_call6", F_ExternalMissing},  {"external_define7", F_ExternalMissing},
    {"external_call7", F_ExternalMissing},  {"external_define8", F_ExternalMissing},
    {"external_call8", F_ExternalMissing},
};

} // namespace

void Extension_InstallBuiltinFamilyHooks() {
    g_builtinFamilyHooks.external = [] { return std::span<const LibraryBuiltinRow>(kExternal); };
}
