// What running a code block (core/values/code.h) asks of the bytecode
// machine above it.
#pragma once

class CCode;
class CInstance;
struct RValue;

// The bytecode interpreter (null until it exists: bytecode then does
// nothing).
struct CodeHooks {
    void (*vmExec)(CCode* code, CInstance* self, CInstance* other, RValue* result, int arg);
};
extern CodeHooks g_CodeHooks;
