// What running a code block (core/values/code.h) asks of the bytecode
// machine above it.
#pragma once

#include <string>

class CCode;
class CInstance;
struct RValue;

// The bytecode interpreter (null until it exists: bytecode then does
// nothing). vmVerify pre-decodes an entry's bytecode as the interpreter
// would before running it and says whether it may run (its words and
// operands inside the code, each instruction in a form its handler runs,
// its branches and its start on instruction words), else sets `why` to
// what is wrong and where; unset, no entry passes, as nothing could run it.
struct CodeHooks {
    void (*vmExec)(CCode* code, CInstance* self, CInstance* other, RValue* result, int arg);
    bool (*vmVerify)(CCode* code, std::string* why);
};
extern CodeHooks g_CodeHooks;
