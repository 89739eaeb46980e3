// A compiled expression from the debugger (a watch or a breakpoint
// condition): its text, its bytecode, the places to patch with the runtime's
// variable and function ids, and its own strings with the places that push
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/values/rvalue.h"

class ImageReader;

struct DebugNamePatch {
    std::string name;
    std::vector<uint32_t> offsets;
};

struct DebugExpression {
    std::string text; // read and not used, but kept as the code's text
    std::vector<uint8_t> code;
    std::vector<DebugNamePatch> variables;
    std::vector<DebugNamePatch> functions;
    std::vector<std::string> strings;
    std::vector<uint32_t> stringPlaces;
};

// Reads one expression; throws GameDataError when the bytes end early or a
// count promises more than they hold.
DebugExpression Debug_ReadExpression(ImageReader& r);
// Applies the patches: at a variable place the word 4 bytes on keeps its top
// 4 bits and takes the variable id's low 28 (a name that names nothing gives
// 0x0FFFFFFF); at a function place it becomes the function id (-1 for none);
// the word before a string place becomes the debug-string push. False, with
// nothing patched, when any place lies outside the code.
bool Debug_PatchExpression(DebugExpression& e);
// Runs the expression (patching it first) into *out: the value it leaves,
// or the string "Unable to evaluate" when it cannot be patched or fails.
void ExecuteDebugScript(DebugExpression& e, RValue* out);
// The machine's hook for a breakpoint's condition: false when the condition
// cannot be read or evaluated to a number (the break is then taken).
bool Debug_ExecuteBreakCondition(const uint8_t* condition, int length, double* value);
// Frees the instance expressions run as outside any frame.
void Debug_FreeWatchState();
