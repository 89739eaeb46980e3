// What the input latch asks of the platform's input devices: the gamepads,
// the on-screen virtual keys and the pointer-event records. The platform
// fills these before the game starts (Platform_InstallInputHooks); unset,
// each answers as a platform without that device: nothing polled, no keys.
#pragma once

struct InputDeviceHooks {
    // Polls the gamepads (live latch, after the platform input is copied).
    void (*gamepadUpdate)() = nullptr;
    // Shuts the gamepads down (end of the game).
    void (*gamepadQuit)() = nullptr;
    // Merges the virtual keys hit by the pointer into the input state.
    void (*processVirtualKeys)() = nullptr;
    // Creates the virtual-key table when there is none yet; an existing table
    // keeps its keys.
    void (*virtualKeysEnsureTable)() = nullptr;
    // Frees the virtual-key table.
    void (*virtualKeysFreeTable)() = nullptr;
    // Zeroes the pointer-event records that the virtual keys are hit-tested with.
    void (*inputEventsClear)() = nullptr;
};
extern InputDeviceHooks g_inputDeviceHooks;

inline void GamepadUpdateM() {
    if (g_inputDeviceHooks.gamepadUpdate) g_inputDeviceHooks.gamepadUpdate();
}
inline void GamepadQuitM() {
    if (g_inputDeviceHooks.gamepadQuit) g_inputDeviceHooks.gamepadQuit();
}
inline void ProcessVirtualKeys() {
    if (g_inputDeviceHooks.processVirtualKeys) g_inputDeviceHooks.processVirtualKeys();
}
inline void VirtualKeys_EnsureTable() {
    if (g_inputDeviceHooks.virtualKeysEnsureTable) g_inputDeviceHooks.virtualKeysEnsureTable();
}
inline void VirtualKeys_FreeTable() {
    if (g_inputDeviceHooks.virtualKeysFreeTable) g_inputDeviceHooks.virtualKeysFreeTable();
}
inline void InputEvents_Clear() {
    if (g_inputDeviceHooks.inputEventsClear) g_inputDeviceHooks.inputEventsClear();
}
