// The runtime as a whole: the one order in which every module's state is
// taken down, and the one place where the hooks the lower layers declare are
// filled by the modules that own them.
#pragma once

#include <cstdint>

enum class RuntimeReset : uint8_t {
    // The end of a run (shut-down, and before a chained or restarted game
    // starts over): every module's finaliser, then the profiler, the
    // graphics device, the platform-specific part and the interpreter.
    EndOfRun,
    // The state a fresh program has, for a test starting over: every
    // module's reset, the platform's (through its hook) among them.
    Fresh,
};

// Takes every module's state down in the order `kind` names (the start-up
// trace hook sees the end of a run's finalisers by name).
void Runtime_ResetAll(RuntimeReset kind);

// Fills every hook table the engine and the layers below it declare whose
// owner sits at or below the engine. The platform fills its own tables
// (Platform_InstallHooks, which calls this first): the engine cannot name
// a module above it.
void Runtime_InstallHooks();
// The engine's own: what reading the data file asks of the start-up
// (model/datafile/startup_load_hooks.h).
void Engine_InstallGameFileHooks();
// Fills the error path's hooks (core/base/error_hooks.h).
void Engine_InstallErrorHooks();
// Fills the named constants' resource lookups (core/registries/resource_name_hooks.h).
void Engine_InstallResourceNameHooks();
// Fills the function table's script and extension calls
// (core/registries/function_table_hooks.h).
void Engine_InstallFunctionTableHooks();
