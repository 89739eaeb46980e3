// Stand-ins for what the physics module has not built yet (its built-ins):
// each accepts its call and does nothing, or answers "none" (or succeeds where
// the caller would otherwise stop). The module deletes each stand-in as it defines the real
// function; the build refuses a function defined both here and in the module
// (tools/check_duplicates.sh).
#include "physics/physics_world.h"

// ---- asked for by the engine (physics/physics_world.h): the physics
// built-ins' registrar

void InitPhysicsFunctions() {}
