// The bytecode interpreter's start and end. Answered by the vm's stand-ins
// (src/vm/stand_ins.cpp) until the interpreter lands.
#pragma once

void VM_Init();
void VM_Quit();
