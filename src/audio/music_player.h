// The legacy sound layer's music player: one MP3 file at a time, read whole
// into memory when the player is made and streamed through a mixer source of
// its own by a decoder thread (the one worker skeleton of decoder_worker.h),
// as the Ogg voices are. The main thread only posts plays and stops, sets the
// gain and pauses or resumes the source; decoding happens on the thread,
// outside the mixer's lock and the thread's command mutex.
//
// The player is made when music starts from a file other than the one it
// holds (compared ignoring case); a file that cannot be read or holds no MP3
// audio makes none: "MP3 error - <path>" is logged and nothing plays. The
// same file again restarts from the start without reading it anew.
#pragma once

#include <cstdint>

// No player (the sound hardware's start).
void Mac_InitAudio();
// The player and its thread ended, its mixer objects deleted: runs before the
// mixer closes. Harmless when there is no player.
void Mac_QuitAudio();
// Main thread, once a frame: prints what the thread logged.
void Mac_Tick();
// Plays `name` (a file name, looked for in lower case in the bundle, then
// beside the data file), looping when `loop`.
void Mac_PlayMP3(const char* name, bool loop);
// The music volume; the source's gain is it times the master factor (never
// below 0: a fade that overshoots 0 is silent, not left at its last step).
void Mac_MP3_SetVolume(float volume);
void Mac_StopMP3();
void Mac_PauseMP3();
void Mac_ResumeMP3();
// A player exists, its stream has not ended and it is not paused.
bool Mac_PlayingMP3();

// For tests: the mixer source the player plays on (0 when none), the path of
// its file ("" when none), and the passes its thread has ended (0 without a
// thread).
unsigned MusicPlayer_Source();
const char* MusicPlayer_File();
int64_t MusicPlayer_Passes();
