// What running a code block (core/values/code.h) asks of the bytecode
// machine and the debugger link above it.
#pragma once

class CCode;
class CInstance;
struct RValue;

// Services of the bytecode interpreter and debugger (null until they exist:
// bytecode then does nothing and there is no debugger to wait for).
struct CodeHooks {
    void (*vmExec)(CCode* code, CInstance* self, CInstance* other, RValue* result, int arg);
    void (*tickDebugger)();
};
extern CodeHooks g_CodeHooks;
