// What the library's registration asks of the modules above it: the rows
// of built-ins whose ids sit among its own (InitMiscFunctions) but whose
// state those modules own, each family filled at start-up by its owner:
//
//  - external: the native extension calls external_* (io:
//    Extension_InstallBuiltinFamilyHooks);
//  - platform: window_handle, window_device, the program priority, the
//    application title and the clipboard (the platform:
//    Platform_InstallBuiltinFamilyHooks);
//  - vm: the interpreter's call stack, debug_get_callstack (the vm:
//    VM_InstallBuiltinFamilyHooks).
//
// The registration's runs take them in their places among the library's own
// families. Unset, a family offers no rows, and the registration stops at
// the gap rather than move every later id.
#pragma once

#include <span>

#include "library/library_builtins.h"

struct BuiltinFamilyHooks {
    std::span<const BuiltinRow> (*external)() = nullptr;
    std::span<const BuiltinRow> (*platform)() = nullptr;
    std::span<const BuiltinRow> (*vm)() = nullptr;
};
extern BuiltinFamilyHooks g_builtinFamilyHooks; // library/library_registration.cpp

inline std::span<const BuiltinRow> ExternalBuiltins() {
    return g_builtinFamilyHooks.external ? g_builtinFamilyHooks.external() : std::span<const BuiltinRow>{};
}
inline std::span<const BuiltinRow> PlatformBuiltins() {
    return g_builtinFamilyHooks.platform ? g_builtinFamilyHooks.platform() : std::span<const BuiltinRow>{};
}
inline std::span<const BuiltinRow> VMBuiltins() {
    return g_builtinFamilyHooks.vm ? g_builtinFamilyHooks.vm() : std::span<const BuiltinRow>{};
}
