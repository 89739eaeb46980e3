// What running a code block (core/values/code.h) asks of the bytecode
// machine above it.
#pragma once

class CCode;
class CInstance;
struct RValue;

// The bytecode interpreter (null until it exists: bytecode then does
// nothing). vmVerify pre-decodes an entry's bytecode as the interpreter
// would before running it and says whether it may run (its words and
// operands inside the code, its branches and its start on instruction
// words); unset, no entry passes, as nothing could run it.
struct CodeHooks {
    void (*vmExec)(CCode* code, CInstance* self, CInstance* other, RValue* result, int arg);
    bool (*vmVerify)(CCode* code);
};
extern CodeHooks g_CodeHooks;
