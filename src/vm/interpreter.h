// The bytecode interpreter's start and end. Answered by the vm's stand-ins
// (src/vm/stand_ins.cpp) until the interpreter lands.
//
// VM_InstallBuiltinFamilyHooks gives the library's registration the handler
// of debug_get_callstack (library/builtin_family_hooks.h).
#pragma once

void VM_Init();
void VM_Quit();
void VM_InstallBuiltinFamilyHooks();
