// The file built-ins: their registrar and their shut-down (open files
// closed). Answered by io's stand-ins (src/io/stand_ins.cpp) until they land.
#pragma once

void InitFileFunctions();
void FINALIZE_Function_File();
