// The platform's hooks: each table is filled whole, so a slot a test faked
// is unset again when the next test installs them.
#include "platform/platform_hooks.h"

#include "engine/platform_hooks.h"
#include "engine/runtime.h"
#include "platform/dialogs.h"
#include "platform/display_builtins.h"
#include "platform/input_capture.h"
#include "platform/platform_builtins.h"
#include "platform/runner_app.h"
#include "platform/vblank.h"
#include "platform/window.h"
#include "render/rom_disk.h"
#include "world/input/device_hooks.h"

namespace {

void ResetPlatform() {
    InputCapture_Reset();
    Window_Reset();
}

} // namespace

// Gamepads, virtual keys and Steam are not built on this platform: their
// hooks stay unset.
void Platform_InstallEngineHooks() {
    PlatformHooks hooks;
    hooks.romDiskInit = [] { RomDisk::Init(g_RomDisk, g_RomDiskLength); };
    hooks.initPushFunctions = Platform_InitPushFunctions;
    hooks.initTarvoFunctions = Platform_InitTarvoFunctions;
    hooks.initMetroFunctions = Platform_InitMetroFunctions;
    hooks.propagateGameName = Platform_PropagateGameName;
    hooks.propagateCopyright = Platform_PropagateCopyright;
    hooks.setCursor = Window_SetCursor;
    hooks.canWaitVBlanks = VBlank_CanWaitBlanks;
    hooks.updateTarvoFunctions = Platform_UpdateTarvoFunctions;
    hooks.quitTarvoFunctions = Platform_QuitTarvoFunctions;
    hooks.reset = ResetPlatform;
    g_platformHooks = hooks;
}

void Platform_InstallInputHooks() {
    InputDeviceHooks hooks;
    hooks.inputEventsClear = InputCapture_ClearEvents;
    g_inputDeviceHooks = hooks;
}

void Platform_InstallHooks() {
    Runtime_InstallHooks();
    Platform_InstallEngineHooks();
    Platform_InstallInputHooks();
    Platform_InstallBuiltinFamilyHooks();
    Platform_InstallWindowHooks();
    Platform_InstallDisplayHooks();
    Platform_InstallDialogHooks();
    Platform_InstallDisplayBuiltinHooks();
    Platform_InstallScreenshotHooks();
}
