// The built-in function table: registration by name, lookup of names as
// function ids (built-ins, scripts, extension functions), the entry of the
// built-in that is running, and the seams to the script table and the
// extension packages. The call gates that compiled code uses are in
// core/values/call_gates.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class CInstance;
struct RValue;
struct ZQRValue;

// A built-in: F_<Name>(result, self, other, argc, args).
using TRoutine = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Declares or defines a built-in with that signature; a handler may leave any
// of the five unused.
#define BUILTIN(name)                                                                                        \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                             \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// A compiled script: releases the result, sets it to the real 0, runs, and
// returns the result. Arguments come as argc pointers.
using TZQScript = ZQRValue& (*)(CInstance* self, CInstance* other, ZQRValue& result, int argc,
                                ZQRValue** args);

// One table entry: the registered name (at most 63 characters and a zero),
// the handler, the argument count (-1 any number), the registration flag and
// a reserved word (-1). The last two are stored and never read here. With
// 8-byte handlers an entry takes 88 bytes (80 where handlers take 4).
struct RFunction {
    char f_name[64];
    TRoutine f_routine;
    int32_t f_argnumb;
    uint32_t f_flag;
    int32_t f_reserved;
};
static_assert(offsetof(RFunction, f_routine) == 64, "entries begin with the 64-byte name");

// Function ids.
inline constexpr int32_t FUNCTION_ID_SCRIPT_BASE = 100000;
inline constexpr int32_t FUNCTION_ID_SCRIPT_EXECUTE = 499999; // "script_execute" in a bytecode game
inline constexpr int32_t FUNCTION_ID_EXTENSION_BASE = 500000;
// Entries are added in blocks of this many.
inline constexpr int32_t FUNCTION_TABLE_GROWTH = 500;

// The table: a memory-manager block of g_CurrentMaxLength entries, the_numb in use.
extern RFunction* the_functions;
extern int32_t the_numb;
extern int32_t g_CurrentMaxLength;

// The entry of the running built-in, set by the call gate around each call
// (or whatever the caller of the running gate had set); null outside calls.
extern RFunction* g_pFunction;

// Set when the game's code is compiled into the program (a bytecode game
// clears it). This runtime carries compiled code, so it starts set.
extern bool g_fZQC;

// Appends an entry; the table grows by FUNCTION_TABLE_GROWTH entries when
// full. A name longer than 63 bytes is cut to 63; a null name registers "".
// Duplicates are kept: lookups find the first. False when out of memory.
bool Function_Add(const char* name, TRoutine routine, int argc, bool flag);
// Replaces the handler of the first entry named exactly `name`; an unknown
// name changes nothing (false).
bool Function_Replace(const char* name, TRoutine routine);
// Resolves a name to a function id. *id is -1 first; a null or empty name
// gives false. In order: a script of that name (100000 + index), an extension
// function (500000 + id), "script_execute" in a bytecode game (499999), the
// first built-in of that name (its index).
bool Code_Function_Find(const char* name, int* id);
// The index of the first built-in named exactly `name`, or -1.
int Function_Find(const char* name);
// The argument count behind a function id: an extension's count, -1 for a
// script, -100 for an id that names no built-in, else the entry's count.
int Function_GetArguments(int id);
// The four fields of entry `index` (the name points at the entry); an index
// outside the table leaves the outputs unchanged.
void Code_Function_GET_the_function(int index, const char** name, TRoutine* routine, int* argc, int* flag);
// Frees the table (shut-down).
void FINALIZE_Code_Function();
// Puts the module's state back as the program started: an empty table, no
// running built-in, compiled code. The hooks stay: their owners install them.
void Function_Reset();

// One built-in as a module registers it: the name scripts call it by, its
// argument count (-1 any number), its routine and the registration flag. A
// module keeps its rows beside their routines, in the order of their ids,
// so that one search for a script name finds the routine.
struct BuiltinRow {
    const char* name;
    int argc;
    TRoutine routine;
    bool flag = false;
};

// Appends every row in order. False when out of memory.
bool Function_AddRows(std::span<const BuiltinRow> rows);

// Where the ids of several modules' built-ins interleave, a registration
// states its order once as runs: the next `count` rows of a module's table
// (its rows in id order), added when `added` is true and passed over when not
// (a row of the other data generation). Every run of one table follows the
// last; a registration that leaves rows of a table unused or asks for more
// rows than it has is a fault of its list, which the tests check with
// Function_RunsCoverTables.
struct BuiltinRun {
    std::span<const BuiltinRow> rows;
    int count;
    bool added = true;
};
// Registers the runs in order. False when a run overruns its table (nothing
// past it is added) or when out of memory.
bool Function_AddRuns(std::span<const BuiltinRun> runs);
// Whether the runs take every row of each table they name exactly once, in order.
bool Function_RunsCoverTables(std::span<const BuiltinRun> runs);
