// The general library's built-ins as their families offer them: each family
// keeps its rows, named as scripts call them, in the order of their ids, and
// the registration (library/library_registration.cpp) interleaves them.
#pragma once

#include <span>
#include <vector>

#include "core/registries/function_table.h"

// Fills the game built-ins' motion-planning hook
// (world/builtins/game_builtin_hooks.h) with the library's mp_* rows.
void Library_InstallMotionPlanningHooks();
// The families' rows, each in the order of their ids.
std::span<const BuiltinRow> MathBuiltins();
std::span<const BuiltinRow> StringBuiltins();
std::span<const BuiltinRow> ArrayBuiltins(); // type tests and arrays
std::span<const BuiltinRow> RandomBuiltins();
std::span<const BuiltinRow> EventBuiltins(); // events, debug, alarms, variables
std::span<const BuiltinRow> DateBuiltins();  // dates and game speed
// The events and dates families interleave with the built-ins of modules
// above the library; their order is stated in engine/misc_builtins.cpp.

// How the maths families interleave: the registration order.
std::vector<BuiltinRun> MathFunctions_Runs();

// The routine of a script name (first family that has it), or null: how
// tests and benchmarks call a built-in without registering.
TRoutine LibraryBuiltin_Find(const char* name);

// Registrars the start sequence calls right after the header.
void InitMathFunctions();
void InitGraphicFunctions();
// The 37 buffer built-ins (library/buffer_builtins.h).
void InitBufferFunctions();
// The 136 action built-ins (library/action_builtins.h).
void InitActionFunctions();
