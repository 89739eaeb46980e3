// The general library's built-ins as their families offer them: each family
// keeps a table of rows naming its built-ins as scripts call them, and the
// registration (library/library_registration.cpp) puts them into the
// function table in the fixed order of their ids.
#pragma once

#include <span>

#include "core/registries/function_table.h"

// One built-in of a family: the name scripts call it by and its handler.
struct LibraryBuiltinRow {
    const char* name;
    TRoutine routine;
};

// One row of a registration order: name and argument count (-1 any number).
struct LibraryOrderRow {
    const char* name;
    int argc;
};

// The families' tables.
// Fills the game built-ins' motion-planning hook
// (world/builtins/game_builtin_hooks.h) with the library's mp_* rows.
void Library_InstallMotionPlanningHooks();
std::span<const LibraryBuiltinRow> MathBuiltins();
std::span<const LibraryBuiltinRow> StringBuiltins();
std::span<const LibraryBuiltinRow> ArrayBuiltins(); // type tests and arrays
std::span<const LibraryBuiltinRow> RandomBuiltins();
std::span<const LibraryBuiltinRow> EventBuiltins(); // events, debug, alarms, variables
std::span<const LibraryBuiltinRow> DateBuiltins();  // dates and game speed
// Built-ins of modules above the library that it registers for (native
// extensions, the platform window, clipboard and priority, the interpreter's
// call stack) come through library/builtin_family_hooks.h.

// The registration orders, every row included (the external-call rows
// too, which InitMiscFunctions skips when g_SteamWorkshop is set).
std::span<const LibraryOrderRow> MathFunctions_Order();
std::span<const LibraryOrderRow> MiscFunctions_Order();

// The handler registered for a name (first family that has it), or null.
TRoutine LibraryBuiltin_Find(const char* name);

// Registrars the start sequence calls right after the header.
void InitMathFunctions();
void InitMiscFunctions();
void InitGraphicFunctions();
// The 37 buffer built-ins (library/buffer_builtins.h).
void InitBufferFunctions();
// The 136 action built-ins (library/action_builtins.h).
void InitActionFunctions();
// The 151 layer built-ins (library/layer_registration.cpp).
void LayerManager_InitLayerFunctions();
