// Native extensions as the engine uses them: prepared with the game, started
// at its start and finished at its end; each false when it fails. Answered by
// io's stand-ins (src/io/stand_ins.cpp) until extensions land.
#pragma once

bool Extension_Prepare();
bool Extension_Initialise();
bool Extension_Finalise();
