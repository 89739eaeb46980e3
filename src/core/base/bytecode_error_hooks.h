// What the error path (core/base/error.h) asks of the bytecode machine above
// it. Filled by the machine (VM_InstallInterpreterHooks); unset, no bytecode
// is running and none is stopped.
#pragma once

struct VMExec;

// Where bytecode is running when an error is reported.
struct ErrorBytecodeLocation {
    const char* execName;     // the execution's name
    bool hasDebugLines;       // the code carries debug lines; the fields below are valid
    const char* functionName; // the function at the position (may be null)
    int line;
    const char* lineText;
};

struct BytecodeErrorHooks {
    // False when no bytecode is running.
    bool (*location)(ErrorBytecodeLocation* out);
    // Moves a bytecode execution to the end of its code so that it stops.
    void (*stopExecution)(VMExec* exec);
};
extern BytecodeErrorHooks g_bytecodeErrorHooks;
