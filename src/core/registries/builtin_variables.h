// The table of built-in variables: the instance variables and the global
// ones in their fixed order (their ids are that order), and the named
// constants scripts resolve after the resource names.
#pragma once

#include <cstdint>
#include <span>

#include "core/values/variable_names.h"

// Empties the named-constant table and registers the built-in vocabulary and
// the platform's constants (core/registries/code_constants.h holds the table itself).
void INITIALIZE_Code_Constant();
// Frees every name and value of the constant table; it is empty afterwards.
void FINALIZE_Code_Constant();

// The global built-ins and the platform's, in registration order after the
// instance ones.
inline constexpr int GLOBAL_BUILTIN_COUNT = 118;
inline constexpr int PLATFORM_BUILTIN_COUNT = 6;

// The id of the first global built-in: ids below it are instance built-ins,
// which the variable built-ins that work on globals by name treat as not global.
extern int32_t g_nStartGlobalVariables;

// Core's own global built-ins, in the runs the registration sequence
// (world/run/builtin_variable_order.cpp, INITIALIZE_Variable_BuiltIn) puts
// among the runs of the modules that own the other ones.
// argument_relative, argument, argument0 to argument15, argument_count.
std::span<const SBuiltInVariableRow> CoreVariables_Arguments();
// pointer_invalid, pointer_null, undefined.
std::span<const SBuiltInVariableRow> CoreVariables_Pointers();
// transition_kind, transition_steps.
std::span<const SBuiltInVariableRow> CoreVariables_Transition();
// game_id to program_directory.
std::span<const SBuiltInVariableRow> CoreVariables_Game();
// cursor_sprite, show_* and caption_* of score, lives and health.
std::span<const SBuiltInVariableRow> CoreVariables_Captions();
// fps_real and the current_* clock.
std::span<const SBuiltInVariableRow> CoreVariables_Clock();
// secure_mode, error_occurred, error_last, application_surface,
// font_texture_page_size.
std::span<const SBuiltInVariableRow> CoreVariables_ErrorsAndSurfaces();
// The platform's six, registered last: os_type, os_device, os_version,
// os_browser, browser_width, browser_height (the window size through
// core/registries/display_hooks.h).
std::span<const SBuiltInVariableRow> CoreVariables_Platform();

// Registers the rows in their order (Variable_BuiltIn_Add each).
void Variable_BuiltIn_AddRows(std::span<const SBuiltInVariableRow> rows);

// What os_type and Tarvo_GetPlatform read on this runtime: the value of the
// platform the runtime was made for (os_macosx), which games' window code
// knows and branches on; it stays the same on Linux so that a game behaves
// as it was written to.
inline constexpr int OS_TYPE_RUNTIME = 1;

// Sets g_pWorkingDirectory to the folder of g_pGameFileName, separator
// included (empty when the name has no folder). Only the first call acts: an
// already set working directory is kept. Defined beside the game file
// (model/datafile/working_directory.cpp).
void SetWorkingDirectory();
