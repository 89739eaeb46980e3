// The miscellaneous built-ins' registration: the library's events, debug,
// alarms, variables and dates, with the built-ins of the modules above the
// library whose ids sit among them (native extension calls from io, the
// window, priority, title and clipboard from the platform, the call stack
// from the vm). Only the engine sees every one of those modules, so their
// interleaving is stated here, once.
#pragma once

#include <vector>

#include "core/registries/function_table.h"

// The registration order, every row included; the external-call rows are
// added only `withExternal`.
std::vector<BuiltinRun> MiscFunctions_Runs(bool withExternal);
// Registers them, leaving the external calls out when g_SteamWorkshop is set.
void InitMiscFunctions();
