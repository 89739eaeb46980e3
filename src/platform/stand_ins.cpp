// Stand-ins for the platform shell's built-ins and services, until they are
// built: each accepts its call and does nothing, or answers "none" (or
// succeeds where the caller would otherwise stop). What the layers below ask
// of the platform's missing services (gamepads, virtual keys, Steam, push
// notifications) is a hook left unset instead (engine/platform_hooks.h,
// world/input/device_hooks.h, world/step/platform_event_hooks.h). The
// module deletes each stand-in as it defines the real function; the build
// refuses a function defined both here and in the module
// (tools/check_duplicates.sh).
#include "core/base/console.h"
#include "core/registries/function_table.h"
#include "core/values/rvalue.h"
#include "library/builtin_family_hooks.h"
#include "platform/platform_builtins.h"
#include "platform/platform_hooks.h"

// ---- built-in rows the library registers (library/builtin_family_hooks.h)

// Placeholders until the platform shell lands: there is no window or GL
// context to hand out (window_handle and window_device answer a null
// pointer), and the priority, title and clipboard built-ins do nothing and
// leave their result undefined, as they do on this platform.
namespace {

void NullPointer(RValue& result) {
    result.ptr = nullptr;
    result.flags = 0;
    result.kind = VALUE_PTR;
}

BUILTIN(F_WindowHandle) {
    NullPointer(result);
}
BUILTIN(F_WindowD3DDevice) {
    NullPointer(result);
}
BUILTIN(F_SetProgramPriority) {}
BUILTIN(F_SetApplicationTitle) {}
BUILTIN(F_ClipboardHasText) {}
BUILTIN(F_ClipboardSetText) {}
BUILTIN(F_ClipboardGetText) {}

const LibraryBuiltinRow kPlatform[] = {
    {"window_handle", F_WindowHandle},
    {"window_device", F_WindowD3DDevice},
    {"set_program_priority", F_SetProgramPriority},
    {"set_application_title", F_SetApplicationTitle},
    {"clipboard_has_text", F_ClipboardHasText},
    {"clipboard_set_text", F_ClipboardSetText},
    {"clipboard_get_text", F_ClipboardGetText},
};

} // namespace

void Platform_InstallBuiltinFamilyHooks() {
    g_builtinFamilyHooks.platform = [] { return std::span<const LibraryBuiltinRow>(kPlatform); };
}

// ---- platform built-ins built with their services (platform/platform_builtins.h)

// Each leaves its result as the call gate prepared it.
#define ZQ_PLATFORM_STAND_IN(name)                                                                           \
    BUILTIN(name) {}
ZQ_PLATFORM_SERVICE_ROUTINES(ZQ_PLATFORM_STAND_IN)
#undef ZQ_PLATFORM_STAND_IN

// The achievement cache (nothing cached, nothing to send) and the OS pause
// latch.
void UpdateCache() {}

void UpdateAchievementCache() {}

void FlushAchievementCache() {}

void UpdateOSEvents() {}
