// A tiny compiled game for the runtime's tests, written as a game's code
// generator writes one: two scripts and an object event, the one variable
// and built-in function they reach by name, and the binding record that
// hands them over. Tests that need a compiled record take this one rather
// than the real game's, so they depend on nothing the game may change.
#pragma once

#include <iterator>

struct SLLVMVars;

namespace test_game {

// The compiled functions' names in code-entry order: a data file meant for
// this game lists exactly these code entries.
inline constexpr const char* kCodeNames[] = {
    "vtl_Script_add_one",             // 0: argument 0 + 1
    "vtl_Script_count_creates",       // 1: the number of Create events run
    "vtl_Object_obj_counter_Create_0" // 2: counts itself, calls "test_game_note"
};
inline constexpr int kCodeEntries = static_cast<int>(std::size(kCodeNames));

// Fills the record (the filler a program registers); the variable and
// function records bind by name at load, so the runtime must have the
// built-in function "test_game_note" (registered here, on first fill).
void Fill(SLLVMVars* vars);

// Create events run since the last Reset, and "test_game_note" calls.
int Creates();
int Notes();
void Reset();

} // namespace test_game
