// Saved games as the engine uses them: a load queued by a script, applied at
// the start of the next step, and a saved game read into the running game.
// Answered by io's stand-ins (src/io/stand_ins.cpp) until saved games land.
#pragma once

// Applies a saved-game load queued by a script.
void Check_LoadGameState();
// Reads a saved game into the running game; false when it cannot.
bool SaveGame_Load(const char* name);
