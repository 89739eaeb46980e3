// The game built-ins: instance queries and life, movement, motion planning,
// room and game control, saved games and the geometry tests.
#pragma once

#include <vector>

#include "core/registries/function_table.h"

// How the modules' rows interleave: the 95 game built-ins in the order of
// their ids, instance_create passed over unless `withInstanceCreate`.
std::vector<BuiltinRun> GameBuiltins_Runs(bool withInstanceCreate);
// Registers the game built-ins (instance_create is left out for
// new-generation data), so their ids follow that order.
void InitGameFunctions();
