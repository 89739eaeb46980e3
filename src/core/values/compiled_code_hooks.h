// What the runtime tells a compiled game's code: the global object (code 0,
// once it is made) and a new comparison tolerance (code 1, a double). The
// member keeps the design's name, g_pSetLLVMVar. A compiled game may fill
// it; nothing in the runtime does, and unset nothing is told.
#pragma once

struct CompiledCodeHooks {
    void (*g_pSetLLVMVar)(int code, void* value) = nullptr;
};
extern CompiledCodeHooks g_compiledCodeHooks;

inline void CompiledCode_SetVar(int code, void* value) {
    if (g_compiledCodeHooks.g_pSetLLVMVar != nullptr) g_compiledCodeHooks.g_pSetLLVMVar(code, value);
}
