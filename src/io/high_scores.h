// The highscore table: ten places, best first, read from "hiscore.dat" in the
// save area at start-up and written back at shut-down only when it changed.
// Scripts reach it through the library's highscore hooks
// (library/high_score_hooks.h), which Io_InstallHighScoreHooks fills.
#pragma once

// Every place "<nobody>" with score 0.
void INITIALIZE_Score();
// Reads "hiscore.dat"; a missing or damaged file leaves the table as it is.
void HighScore_InitLoad();
// The file's contents read into the table, as far as they hold (the reader
// of HighScore_InitLoad, which fuzzing drives directly).
void HighScore_ReadBytes(const char* bytes, int length);
// Writes "hiscore.dat" (atomically) when the table changed since it was read.
void FINALIZE_Score();
// The table empty and every display setting at its start value (tests, and a
// fresh load).
void HighScore_Reset();
void Io_InstallHighScoreHooks();

// The text form of one entry, keyed by the game id: a new memory-manager
// text in `out`. Names beyond 240 bytes are cut (at a UTF-8 boundary) so that
// the text always decodes to the same entry.
void EncodeScore(const char*& out, const char* name, int score);
// Reads a text EncodeScore wrote: frees the previous `name` and gives a new
// memory-manager copy. False, changing nothing, for a text that is not of
// that form (odd length, letters outside A to P, too short or too long).
bool DecodeScore(const char* text, const char*& name, int& score);

// Places are numbered 1 to 10; others answer null and 0 and change nothing.
namespace HighScore {
void GetAll(int place, const char*& name, int& score);
const char* GetName(int place);
int GetScore(int place);
// The place's entry becomes a copy of the name (an empty text for null;
// bounded as above) and the score.
void SetAll(int place, const char* name, int score);
// Adds as the highscore built-ins do.
void Add(const char* name, int score);
// The 0-based place of the entry last added; whether the table differs from
// the file.
int NewIndex();
bool Changed();
} // namespace HighScore
