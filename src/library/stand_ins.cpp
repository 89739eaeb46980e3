// Stand-ins for the general built-in library, the interaction passes and motion
// planning, until the module is built: each accepts its call and does nothing,
// or answers "none" (or succeeds where the caller would otherwise stop). The
// module deletes each stand-in as it defines the real function; the build
// refuses a function defined both here and in the module
// (tools/check_duplicates.sh).
#include "library/device_event_passes.h"

// ---- asked for by the engine (library/device_event_passes.h)

void HandleJoystick() {}
