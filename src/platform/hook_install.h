// The hooks the platform fills in the layers below it: what the engine asks
// of the shell (engine/platform_hooks.h), what the input latch asks of the
// input devices (world/input/device_hooks.h).
#pragma once

#include <span>

#include "core/registries/function_table.h"

void Platform_InstallEngineHooks();
void Platform_InstallInputHooks();
// What the asynchronous pass asks of the platform
// (world/step/platform_event_hooks.h).
void Platform_InstallEventHooks();
// The window, priority, title and clipboard built-ins, in the order of their
// ids (window_builtins.cpp), for the engine's hook.
std::span<const BuiltinRow> Window_Builtins();
// Every hook of the runtime: the runtime's own (Runtime_InstallHooks), then
// the platform's. The program calls it before the game starts, the tests'
// listener before each test.
void Platform_InstallHooks();
