// What any layer asks of the debugger link (src/io), which is not built yet:
// a tag written into the debugger's timeline. Nothing fills this yet; unset,
// a tag goes nowhere.
#pragma once

struct DebuggerHooks {
    void (*addTag)(const char* text) = nullptr;
};
extern DebuggerHooks g_debuggerHooks;

inline void Debug_AddTag(const char* text) {
    if (g_debuggerHooks.addTag) g_debuggerHooks.addTag(text);
}
