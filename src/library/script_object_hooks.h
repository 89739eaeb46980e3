// What the resource built-ins ask of the script object runtime, above the
// library: calling a callable object value. The runtime fills this at
// start-up; it is not built yet, so the hook stays unset and a call does
// nothing, leaving the result as it was (undefined).
#pragma once

class CInstance;
struct RValue;

struct ScriptObjectHooks {
    void (*callRValue)(CInstance* self, RValue& result, RValue& callable, int argc, RValue* args) = nullptr;
};
extern ScriptObjectHooks g_scriptObjectHooks; // library/resource_sound_builtins.cpp

// Calls the callable object value `callable` with self, `argc` arguments
// from `args`, writing its value into `result` (which holds nothing).
inline void Call_RValue(CInstance* self, RValue& result, RValue& callable, int argc, RValue* args) {
    if (g_scriptObjectHooks.callRValue) g_scriptObjectHooks.callRValue(self, result, callable, argc, args);
}
