// The platform's hooks: each table is filled whole, so a slot a test faked
// is unset again when the next test installs them.
#include "platform/hook_install.h"

#include "engine/platform_hooks.h"
#include "engine/runtime.h"
#include "platform/achievements.h"
#include "platform/dialogs.h"
#include "platform/display_builtins.h"
#include "platform/file_panels.h"
#include "platform/gamepads.h"
#include "platform/input_capture.h"
#include "platform/platform_builtins.h"
#include "platform/platform_services.h"
#include "platform/push_queue.h"
#include "platform/runner_app.h"
#include "platform/shell_windows.h"
#include "platform/steam.h"
#include "platform/vblank.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "render/rom_disk.h"
#include "world/input/device_hooks.h"
#include "world/step/platform_event_hooks.h"

namespace {

// Installed below as the engine's reset hook and not called from anywhere else in this file; it
// puts back the state of the listed modules in this order, from input capture first to the
// displayed names last.
void ResetPlatform() {
    InputCapture_Reset();
    VirtualKeys_Reset();
    Window_Reset();
    AchievementCache_Reset();
    Push_Reset();
    Steam_Reset();
    PlatformServices_Reset();
    FilePanels_Reset();
    Gamepads_Reset();
    Dialogs_Reset();
    ShellWindows_Reset();
    Platform_ResetDisplayedNames();
}

} // namespace

void Platform_InstallEngineHooks() {
    // The table is built in a local and copied to g_platformHooks in one assignment at the end, so
    // the global never holds a table only partly filled by this call.
    PlatformHooks hooks;
    // The lambda reads g_RomDisk and g_RomDiskLength when the hook runs, not when it is installed,
    // so it sees whatever the ROM disk globals hold at that time.
    hooks.romDiskInit = [] { RomDisk::Init(g_RomDisk, g_RomDiskLength); };
    hooks.initGamepadFunctions = Platform_InitGamepadFunctions;
    hooks.gamePadRestart = GamePadRestartM;
    hooks.initSteamFunctions = Platform_InitSteamFunctions;
    hooks.steamProcess = Platform_SteamProcess;
    hooks.steamShutdown = Platform_SteamShutdown;
    hooks.restrictOrientation = RestrictOrientation;
    hooks.initPushFunctions = Platform_InitPushFunctions;
    hooks.initTarvoFunctions = Platform_InitTarvoFunctions;
    hooks.initMetroFunctions = Platform_InitMetroFunctions;
    hooks.windowBuiltins = Window_Builtins;
    hooks.propagateGameName = Platform_PropagateGameName;
    hooks.propagateCopyright = Platform_PropagateCopyright;
    hooks.setup = VirtualKeys_Setup;
    hooks.setCursor = Window_SetCursor;
    hooks.deleteAllVirtualKeys = VirtualKeys_DeleteAll;
    hooks.renderVirtualKeys = VirtualKeys_Render;
    hooks.canWaitVBlanks = VBlank_CanWaitBlanks;
    hooks.updateTarvoFunctions = Platform_UpdateTarvoFunctions;
    hooks.quitTarvoFunctions = Platform_QuitTarvoFunctions;
    hooks.reset = ResetPlatform;
    g_platformHooks = hooks;
}

// The gamepad update and quit, the event clearing and the virtual-key table's create, destroy,
// write and read reach the input layer through these slots; the write and read slots take the
// virtual keys' piece writer and reader as a pair.
void Platform_InstallInputHooks() {
    InputDeviceHooks hooks;
    hooks.gamepadUpdate = GamepadUpdateDevicesM;
    hooks.gamepadQuit = GamepadQuitDevicesM;
    hooks.inputEventsClear = InputCapture_ClearEvents;
    hooks.processVirtualKeys = VirtualKeys_Process;
    hooks.virtualKeysEnsureTable = VirtualKeys_CreateTable;
    hooks.virtualKeysFreeTable = VirtualKeys_DestroyTable;
    hooks.virtualKeysSerialise = VirtualKeys_WritePiece;
    hooks.virtualKeysDeSerialise = VirtualKeys_ReadPiece;
    g_inputDeviceHooks = hooks;
}

// Only two slots are filled here: dispatching queued push events and running the pending VTL
// callbacks.
void Platform_InstallEventHooks() {
    PlatformEventHooks hooks;
    hooks.pushDispatchEvents = Platform_PushDispatchEvents;
    hooks.processCallbacks = Platform_ProcessVTLCallbacks;
    g_platformEventHooks = hooks;
}

void Platform_InstallHooks() {
    Runtime_InstallHooks();
    Platform_InstallEngineHooks();
    Platform_InstallInputHooks();
    Platform_InstallEventHooks();
    Platform_InstallWindowHooks();
    Platform_InstallDisplayHooks();
    Platform_InstallDialogHooks();
    Platform_InstallMessageHooks();
    Platform_InstallDisplayBuiltinHooks();
    Platform_InstallScreenshotHooks();
}
