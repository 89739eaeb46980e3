// The legacy sound system: the sound assets a data file describes when it
// does not select the newer sound system (or that scripts add at run time),
// their playback slots, the music player and CD audio.
//
// An asset (CSound) holds its description and data; playing it needs a slot,
// made when the asset is restored (at preparation for preloaded sounds, else
// on first use). A slot holds the loaded sound: one mixer buffer and four
// sources used in turn, faded by the per-frame tick. Slots are never given
// back: discarding or replacing an asset leaves its old slot unused.
//
// Music (kinds 1 and 3) is played by file name through the music player
// (audio/music_player.h): an MP3 file from the bundle or beside the data
// file, a MIDI name playing the MP3 of the same name; a file that is missing
// or holds no MP3 audio logs "MP3 error - <path>" and nothing plays.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CStream;
class ImageReader;

// An entry of the data file's "AUDO" chunk: a WAV or AU image whose length
// was checked against the chunk when it was read. Empty when none.
struct LegacyAudioEntry {
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
};

// One legacy sound asset.
class CSound {
public:
    CSound();
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Back to a cleared record (kind -1); the audio entry stays.
    void Clear();
    // A "SOND" record at the reader's position (words: name, kind, extension,
    // file name, effects, volume, pan, preload, audio index); texts resolve
    // through the reader, so a bad offset refuses the chunk.
    bool LoadFromChunk(ImageReader& record);
    // A file from the save area or the bundle; false when it does not exist.
    // A preloaded sound gets its slot at once.
    bool LoadFromFile(const char* path, int kind, bool preload);
    // The preparation pass: preloaded sounds get their slot.
    void Prepare();
    // Makes the playback slot from the entry or the file's bytes.
    void Restore();
    // Forgets the slot (which stays made in the playback layer).
    void Discard();
    // The slot, made on first use; -1 when none could be made.
    int GetSoundId();

    // The record's kind: 0 and 2 play from their data, 1 and 3 are music
    // played by file name; -1 when cleared.
    int kind = -1;
    std::optional<std::string> extension; // with its dot: ".wav"
    std::optional<std::string> fileName;
    std::unique_ptr<CStream> stream; // the whole file of a sound added at run time
    bool preload = true;
    int effects = 0;
    double volume = 1.0;
    double pan = 0.0;
    int slot = -1;
    LegacyAudioEntry audio; // the data file's entry, not owned
    int audioIndex = 0;
};

// [SECTION] the asset table

// Empties the table (the data file's walk runs it before loading, and again
// when a file is refused).
void Sound_Init();
// "SOND" and "AUDO" for the legacy system. Every record offset, text and
// audio index is checked against its chunk (GameDataError refuses the file);
// the table changes only when the whole chunk was read.
void Sound_Load(ImageReader& chunk);
void Sound_WAVs(ImageReader& chunk);
int Sound_Number();
bool Sound_Exists(int index);
// The asset at `index`, or null when there is none.
CSound* Sound_Data(int index);
// The name of the asset at `index`, "<undefined>" when there is none.
const char* Sound_Name(int index);
// The lowest index holding an asset of exactly this name, else -1.
int Sound_Find(const char* name);
// Appends an index named `path`; its index, or -1 when the file could not be
// loaded (the entry and its name stay in the table).
int Sound_Add(const char* path, int kind, bool preload);
// A new asset from `path` in place of the one at `index` (the name stays);
// false for an index outside the table or a file that cannot be loaded.
bool Sound_Replace(int index, const char* path, int kind, bool preload);
// Destroys the asset at `index` and its name; false when there is none.
bool Sound_Delete(int index);

// [SECTION] playback slots

// A slot without a sound (music); its index.
int SND_AddEmpty(int kind);
// A slot for the data file's entry; unless the kind is music, its sound is
// the entry's image loaded into the mixer.
int SND_AddFromMemory(const LegacyAudioEntry& entry, int kind);
// A slot whose sound is the stream's bytes loaded into the mixer, any kind.
int SND_AddFromMemory(const CStream* stream, int kind);
// How many slots were made.
int SND_Count();
// Slots are never given back: this does nothing.
void SND_Delete(int slot);
// Effects and panning are accepted and do nothing.
void SND_Set_Effect(int slot, int effects);
void SND_Set_Panning(int slot, double pan);

// The name the mixer buffer of the next loaded sound is given.
extern const char* g_pSoundLoadName;

// Playback and music (each does nothing with audio off). A name ending in
// ".mp3", ".mid" or ".midi" (exactly, in lower case) is music.
void SND_Play(const char* name, int slot, bool loop);
void SND_Stop(const char* name, int slot);
bool SND_IsPlaying(const char* name, int slot);
void SND_StopAll();
// Fades the slot's sound (or, for a music slot, the music) to `volume` over
// `ms` milliseconds of frames; the change starts at the next tick.
void SND_Set_Volume(int slot, double volume, int ms);
void SND_Set_Global_Volume(float volume);
// The master volume legacy sounds are played and faded with.
float SND_Global_Volume();
// Empties the music state, the slots and the asset table (tests, a new load).
void SND_ResetLegacy();

// CD audio: present, without tracks; every action does nothing.
bool CD_Present();
int CD_NumberOfTracks();
bool CD_Playing();
bool CD_Paused();
int CD_Track();
int CD_Length();
int CD_TrackLength(int track);
int CD_Position();
int CD_TrackPosition();
