// Saved games: saving the run into a script's buffer or a save-area file, and
// loads queued by scripts, applied at the start of the next step.
#pragma once

// Applies a queued saved-game load; false when none was queued or the save
// could not be applied (the running game is then unchanged).
bool Check_LoadGameState();
// Reads a save-area (else bundle) file and applies it at once; false when it
// cannot.
bool SaveGame_Load(const char* name);
// The version the last load read.
int Get_SaveGameVersion();
// Nothing queued (a file load's buffer freed); the version forgotten.
void SavedGames_Reset();
// Fills the game built-ins' saved-game hooks (world/builtins/saved_game_hooks.h).
void Io_InstallSavedGameHooks();
