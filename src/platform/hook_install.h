// The hooks the platform fills in the layers below it: what the engine asks
// of the shell (engine/platform_hooks.h), what the input latch asks of the
// input devices (world/input/device_hooks.h) and the built-ins the library
// registers for the platform.
#pragma once

void Platform_InstallEngineHooks();
void Platform_InstallInputHooks();
// What the asynchronous pass asks of the platform
// (world/step/platform_event_hooks.h).
void Platform_InstallEventHooks();
// The window, priority, title and clipboard built-ins that the library
// registers (library/builtin_family_hooks.h).
void Platform_InstallBuiltinFamilyHooks();
// Every hook of the runtime: the runtime's own (Runtime_InstallHooks), then
// the platform's. The program calls it before the game starts, the tests'
// listener before each test.
void Platform_InstallHooks();
