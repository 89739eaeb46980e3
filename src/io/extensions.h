// Native extensions as the rest of the runtime uses them: the packages of the
// data file's "EXTN" chunk, prepared with the game (constants registered,
// every function bound to its native library), started at the game's start
// and finished at its end (each false when it fails), and called by id.
//
// Extension ids are the data file's; scripts reach extension function n
// through the function id 500000 + n (core/registries/function_table.h).
#pragma once

#include <span>

#include "core/registries/function_table.h"

struct RValue;
class CExtensionPackage;

// The preparation pass: drops the maker's own packages, registers the
// constants, binds every function (DLL_Define). Always true.
bool Extension_Prepare();
// Each included file's init (final) function: a script of that name, else the
// package's own function of that name called without arguments. A name found
// nowhere is a fatal error; false then, or when the script fails.
bool Extension_Initialise();
bool Extension_Finalise();

// Calls extension function `id` (0 up); false (result untouched) when the id
// is outside the table or bound to nothing.
bool Extension_Call_DLL_Function(int id, int argc, RValue* args, RValue* result);
// The id of the first package's function of that name (not negative), or -1.
int Extension_Function_GetId(const char* name);
// The argument count of id (-1 any number), -100 when no package has it.
int Extension_Function_GetArguments(int id);
// The name of id, or null when no package has it.
const char* Extension_Function_GetName(int id);
// The table entries of an id within 0..Extension_MaxFunction().
int Extension_Function_GetKind(int id);
int Extension_Function_GetCode(int id);
// How function n (0 up) is called: 0 a native library function (its library
// index in *libraryIndex), 2 through the extension call; -1 when n names no
// function.
int Extension_CallKind(int n, int* libraryIndex);
int Extension_MaxFunction();
// Empties the package table.
void Extension_Init();
// The package table: its length (empty slots count) and a slot, or null.
int Extension_Main_Number();
CExtensionPackage* Extension_Package(int index);

// Registers the "EXTN" loader with the data file's walk.
void Extension_RegisterChunkLoaders();
// The 21 external_* built-ins in the order of their ids.
std::span<const BuiltinRow> External_Builtins();
// A fresh start: no packages, no tables, every native library closed.
void Extension_Reset();
