// Stand-ins for the platform shell's built-ins and services, until they are
// built: each accepts its call and does nothing, or answers "none" (or
// succeeds where the caller would otherwise stop). What the layers below ask
// of the platform's missing services (gamepads) is a hook left unset
// instead (engine/platform_hooks.h,
// world/input/device_hooks.h, world/step/platform_event_hooks.h). The
// module deletes each stand-in as it defines the real function; the build
// refuses a function defined both here and in the module
// (tools/check_duplicates.sh).
#include "core/base/console.h"
#include "core/registries/function_table.h"
#include "core/values/rvalue.h"
#include "platform/platform_builtins.h"
#include "platform/platform_hooks.h"

// ---- platform built-ins built with their services (platform/platform_builtins.h)

// Each leaves its result as the call gate prepared it.
#define ZQ_PLATFORM_STAND_IN(name)                                                                           \
    BUILTIN(name) {}
ZQ_PLATFORM_SERVICE_ROUTINES(ZQ_PLATFORM_STAND_IN)
#undef ZQ_PLATFORM_STAND_IN

// The OS pause latch.
void UpdateOSEvents() {}
