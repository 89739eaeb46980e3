// What the function table (core/registries/function_table.h) asks of the
// script table and the extension packages.
#pragma once

#include "core/registries/function_table.h"

// Seams to the script table and the extension packages; the engine, which
// names both, fills them at start-up (Engine_InstallFunctionTableHooks).
// Each may be null: no scripts, no extension functions.
struct FunctionTableHooks {
    // The index of the script called `name` (the last of equal names), or -1.
    int (*scriptFind)(const char* name);
    // The compiled function of script `index`, or null when the index names no
    // script or the script has no compiled function.
    TZQScript (*scriptFunction)(int index);
    // The id n of the extension function called `name`, or -1.
    int (*extensionFind)(const char* name);
    // The argument count of extension function n, or -100.
    int (*extensionArguments)(int n);
    // How extension function n is called: 0 a native library function (its
    // library index in *libraryIndex), 2 through the extension call; -1 when
    // n names no extension function.
    int (*extensionCallKind)(int n, int* libraryIndex);
    // The native library call (result set to the real 0, then the call when
    // the index is valid and argc matches its count).
    void (*dllCall)(int libraryIndex, int argc, RValue* args, RValue* result);
    // The extension call with the function id 500000 + n.
    void (*extCall)(int id, int argc, RValue* args, RValue* result);
};
extern FunctionTableHooks g_FunctionTableHooks;
