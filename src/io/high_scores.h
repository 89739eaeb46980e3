// The high-score table: set up, loaded before the built-ins register, and
// taken down at the end. Answered by io's stand-ins (src/io/stand_ins.cpp)
// until it lands.
#pragma once

void INITIALIZE_Score();
void HighScore_InitLoad();
void FINALIZE_Score();
