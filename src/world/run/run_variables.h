// The global built-in variables of the run (run_variables.cpp): their
// registration rows, in the runs of the fixed order they take.
#pragma once

#include <span>

#include "core/values/variable_names.h"

// debug_mode.
std::span<const SBuiltInVariableRow> RunVariables_DebugMode();
// room.
std::span<const SBuiltInVariableRow> RunVariables_Room();
// score, lives, health.
std::span<const SBuiltInVariableRow> RunVariables_Score();
// fps.
std::span<const SBuiltInVariableRow> RunVariables_Fps();
// event_type, event_number, event_object, event_action.
std::span<const SBuiltInVariableRow> RunVariables_Event();
