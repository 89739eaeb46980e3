// The profiler: its report at the end of the game and its clean-up. Answered
// by io's stand-ins (src/io/stand_ins.cpp) until it lands.
#pragma once

void Profiler_ProfileDump();
void Profiler_Clean();
