// What the input latch asks of the platform's input devices: the gamepads,
// the on-screen virtual keys and the pointer-event records; and what saved
// games ask of the virtual keys. The platform fills these before the game
// starts (Platform_InstallInputHooks); unset, each answers as a platform
// without that device: nothing polled, no keys, no saved-game piece.
#pragma once

class IBuffer;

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
    // The virtual keys' piece of a saved game (its last piece): written at the
    // buffer's position; read back, false for a refused piece, which changes
    // nothing.
    void (*virtualKeysSerialise)(IBuffer* buffer) = nullptr;
    bool (*virtualKeysDeSerialise)(IBuffer* buffer) = nullptr;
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
// Without virtual keys there is no piece: nothing is written or read.
inline void VirtualKeys_Serialise(IBuffer* buffer) {
    if (g_inputDeviceHooks.virtualKeysSerialise) g_inputDeviceHooks.virtualKeysSerialise(buffer);
}
inline bool VirtualKeys_DeSerialise(IBuffer* buffer) {
    return g_inputDeviceHooks.virtualKeysDeSerialise ? g_inputDeviceHooks.virtualKeysDeSerialise(buffer)
                                                     : true;
}
