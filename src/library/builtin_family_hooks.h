// What the library's registration asks of the modules above it: the
// handlers of built-ins whose names sit in its order (InitMiscFunctions)
// but whose state those modules own, each family filled at start-up by its
// owner (until they are built, their stand-ins answer):
//
//  - external: the native extension calls external_* (io:
//    Extension_InstallBuiltinFamilyHooks);
//  - platform: window_handle, window_device, the program priority, the
//    application title and the clipboard (the platform:
//    Platform_InstallBuiltinFamilyHooks);
//  - vm: the interpreter's call stack, debug_get_callstack (the vm:
//    VM_InstallBuiltinFamilyHooks).
//
// LibraryBuiltin_Find walks these in a fixed place among the library's own
// families. Unset, a family offers no rows: its names are still registered,
// so every later built-in keeps its id, but with no handler, and the call
// gate refuses a call to one with an error.
#pragma once

#include <span>

#include "library/library_builtins.h"

struct BuiltinFamilyHooks {
    std::span<const LibraryBuiltinRow> (*external)() = nullptr;
    std::span<const LibraryBuiltinRow> (*platform)() = nullptr;
    std::span<const LibraryBuiltinRow> (*vm)() = nullptr;
};
extern BuiltinFamilyHooks g_builtinFamilyHooks; // library/library_registration.cpp

inline std::span<const LibraryBuiltinRow> ExternalBuiltins() {
    return g_builtinFamilyHooks.external ? g_builtinFamilyHooks.external()
                                         : std::span<const LibraryBuiltinRow>{};
}
inline std::span<const LibraryBuiltinRow> PlatformBuiltins() {
    return g_builtinFamilyHooks.platform ? g_builtinFamilyHooks.platform()
                                         : std::span<const LibraryBuiltinRow>{};
}
inline std::span<const LibraryBuiltinRow> VMBuiltins() {
    return g_builtinFamilyHooks.vm ? g_builtinFamilyHooks.vm() : std::span<const LibraryBuiltinRow>{};
}
