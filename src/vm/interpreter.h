// The bytecode interpreter's start and end, and the hooks it fills: the
// code runner's bytecode execution and the error path's bytecode location
// and frame stop (VM_InstallInterpreterHooks). VM_Reset puts the machine's
// state back (vm/machine.h).
#pragma once

#include <span>

#include "core/registries/function_table.h"

void VM_Init();
void VM_Quit();
void VM_InstallInterpreterHooks();
// Releases the string handles no frame holds and puts the machine state back.
void VM_Reset();
// debug_get_callstack's row (vm/debug/debug_structures.cpp).
std::span<const BuiltinRow> VM_CallStackBuiltins();
