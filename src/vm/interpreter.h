// The bytecode interpreter's start and end, and the hooks it fills: the
// code runner's bytecode execution and the error path's bytecode location
// and frame stop (VM_InstallInterpreterHooks). VM_Reset puts the machine's
// state back (vm/machine.h).
//
// VM_InstallBuiltinFamilyHooks gives the library's registration the handler
// of debug_get_callstack (library/builtin_family_hooks.h).
#pragma once

void VM_Init();
void VM_Quit();
void VM_InstallInterpreterHooks();
// Releases the string handles no frame holds and puts the machine state back.
void VM_Reset();
void VM_InstallBuiltinFamilyHooks();
