// What the asynchronous pass asks of the platform: its pending push
// notifications and its queued script callbacks, filled by the platform
// (Platform_InstallEventHooks); unset, each dispatches nothing.
#pragma once

struct PlatformEventHooks {
    void (*pushDispatchEvents)() = nullptr;
    void (*processCallbacks)() = nullptr;
};
extern PlatformEventHooks g_platformEventHooks;

inline void Push_DispatchEvents() {
    if (g_platformEventHooks.pushDispatchEvents) g_platformEventHooks.pushDispatchEvents();
}
inline void ProcessVTLCallbacks() {
    if (g_platformEventHooks.processCallbacks) g_platformEventHooks.processCallbacks();
}
