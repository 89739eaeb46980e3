// The particle built-ins' registration table (library/particle_builtins.cpp),
// in the fixed order of their ids.
#pragma once

#include <span>

#include "core/registries/function_table.h"

std::span<const BuiltinRow> ParticleFunctions_Order();
// Registers the 64 rows.
void InitParticlesFunctions();
