// What any layer asks of the debugger link (src/io): a tag written into the
// debugger's timeline, of a kind (1 messages and user events, 2 game flow,
// 4 graphics), the consoles' lines and the error path's reports. Filled by
// the link; unset, a tag and a line go nowhere and no debugger is connected.
#pragma once

#include <cstdint>

struct DebuggerHooks {
    void (*addTag)(uint32_t kind, const char* text) = nullptr;
    // Every line the consoles write, while the link wants them (console
    // reset empties it; the link's installation fills it again).
    void (*consoleLine)(const char* line) = nullptr;
    // What the error path asks: whether a debugger is connected, and handing
    // it the error text, serving it until it lets the game go on.
    bool (*connected)() = nullptr;
    void (*showError)(const char* text) = nullptr;
};
extern DebuggerHooks g_debuggerHooks;

inline void Debug_AddTag(const char* text, uint32_t kind = 1) {
    if (g_debuggerHooks.addTag) g_debuggerHooks.addTag(kind, text);
}
