// What the script built-ins ask of the script object runtime, above the
// core: calling a callable object value (script_execute on a method or
// function object). The runtime fills this at start-up
// (VM_InstallScriptObjectHooks); unset, as in a program without it, a call
// does nothing and leaves the result as it was (undefined).
#pragma once

class CInstance;
struct RValue;

struct ScriptObjectHooks {
    void (*callRValue)(CInstance* self, RValue& result, RValue& callable, int argc, RValue* args) = nullptr;
};
extern ScriptObjectHooks g_scriptObjectHooks;

// Calls the callable object value `callable` with self, `argc` arguments
// from `args`, writing its value into `result` (which holds nothing).
inline void Call_RValue(CInstance* self, RValue& result, RValue& callable, int argc, RValue* args) {
    if (g_scriptObjectHooks.callRValue) g_scriptObjectHooks.callRValue(self, result, callable, argc, args);
}
