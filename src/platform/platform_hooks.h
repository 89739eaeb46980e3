// The hooks the platform fills in the layers below it: what the engine asks
// of the shell (engine/platform_hooks.h) and what the input latch asks of the
// input devices (world/input/device_hooks.h).
#pragma once

void Platform_InstallEngineHooks();
void Platform_InstallInputHooks();
// Every hook of the runtime: the runtime's own (Runtime_InstallHooks), then
// the platform's. The program calls it before the game starts, the tests'
// listener before each test.
void Platform_InstallHooks();
