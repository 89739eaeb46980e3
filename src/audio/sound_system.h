// Start, per-frame tick and end of the whole audio system. The legacy sound
// layer's hardware opens the mixer (through freealut) and closes it; the
// sound system's voices are set up after it and torn down before it.
#pragma once

#include <memory>

class IniFile;

// One sound loaded by the legacy layer: its mixer buffer, four sources that
// share it (each play takes the next, so four plays overlap and a fifth
// restarts the first), and a linear fade run by the tick.
struct LegacySoundRecord {
    unsigned buffer = 0;
    unsigned sources[4] = {};
    int nextSource = 0;
    float volume = 1.0f;
    float fadeStep = 0.0f;
    int fadeStepsLeft = 0;
};

class SoundHardware {
public:
    // Opens the mixer unless audio is off.
    void Init();
    // Ends the sound system, releases the legacy sounds' mixer objects and
    // closes the mixer when Init opened it.
    void Quit();
    // The legacy fades, one step per frame, then the music's.
    void Tick();
    bool Initialised() const { return m_initialised; }

    // A WAV or AU image parsed into a new sound; null (logged) when it cannot
    // be parsed or audio is off.
    std::unique_ptr<LegacySoundRecord> Load(const void* image, int size);
    // Deletes the sound's sources and buffer from the mixer.
    void Release(LegacySoundRecord& sound);
    void Play(LegacySoundRecord* sound, bool loop);
    void Stop(LegacySoundRecord* sound);
    bool Playing(LegacySoundRecord* sound);
    // Fades `sound` (null: the music) to `volume` over `ms` milliseconds of
    // frames at the game's speed; at least one step.
    void SetVolume(LegacySoundRecord* sound, float volume, int ms);
    void SetMasterVolume(float volume) { m_masterVolume = volume; }
    float MasterVolume() const { return m_masterVolume; }

    // Music by file name; a MIDI name plays the MP3 of the same name.
    void PlayMP3(const char* name, bool loop);
    void PlayMIDI(const char* name, bool loop);
    void StopMusic();
    void PauseMusic();
    void ResumeMusic();
    bool PlayingMP3();

private:
    bool m_initialised = false;
    float m_masterVolume = 1.0f;
};

// The hardware SND_Init made, or null.
SoundHardware* Sound_Hardware();

void SND_Init();
void SND_End();
// The sound system ended (mixer closed), every sound, group and voice gone
// and the voice settings back to their start values (tests, and a fresh
// load). The audio choice of the options (g_UseNewAudio) stays.
void Sound_Reset();
void Sound_Tick();
// What "options.ini" holds for sound: nothing the runtime reads.
void Sound_Setup(IniFile* ini);
void INITIALIZE_Sound_DirectX();
// The preparation pass's sound start: SND_Init.
void Sound_SystemInit();
// Whether the data file selects the sound system (its chunk loaders then
// read "SOND", "AGRP" and "AUDO").
bool Audio_NewSystem();
// Registers those loaders and the sound tables' reset with the data file's
// walk (model/datafile/chunk_loaders.h).
void Audio_RegisterChunkLoaders();
// Game end: every voice soft-stopped.
void Audio_StopAll();
// The end of a run: every legacy sound asset destroyed, the table emptied.
void FINALIZE_Sound();
