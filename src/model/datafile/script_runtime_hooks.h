// What reading the data file asks of the script runtime (src/vm) above it,
// for games that collect their own garbage. Filled by the runtime
// (VM_InstallScriptRuntimeHooks); unset, there is nothing to prepare.
#pragma once

struct ScriptRuntimeHooks {
    void (*initRuntime)() = nullptr;
    void (*setupResources)() = nullptr;
};
extern ScriptRuntimeHooks g_scriptRuntimeHooks;

inline void GameLoad_InitScriptRuntime() {
    if (g_scriptRuntimeHooks.initRuntime != nullptr) g_scriptRuntimeHooks.initRuntime();
}
inline void GameLoad_SetupScriptResources() {
    if (g_scriptRuntimeHooks.setupResources != nullptr) g_scriptRuntimeHooks.setupResources();
}
