// The legacy playback slots and the SND_* calls the assets and built-ins make
// (see legacy_sound.h). A slot belongs to the asset that made it until the
// asset is discarded; the slot itself is never given back, so an index once
// handed out stays valid (its sound is released only when the mixer closes).
#include <cstring>
#include <string>
#include <vector>

#include "audio/legacy_playback.h"
#include "audio/legacy_sound.h"
#include "audio/sound_system.h"
#include "core/settings/run_settings.h"
#include "core/values/stream.h"

const char* g_pSoundLoadName = "";

namespace {

// Music slots store kind 1 (kind 3 is music too).
constexpr int kMusicKind = 1;

struct Slot {
    int kind = 0;
    std::unique_ptr<LegacySoundRecord> sound; // none for music
};

// The slots, and the caller's text of the music SND_Play started last (a
// copy, bounded as the music name is: the caller's buffer may be gone).
struct LegacyPlayback {
    std::vector<Slot> slots;
    std::optional<std::string> musicPlaying;
};

LegacyPlayback s_playback;

bool SlotValid(int slot) {
    return slot >= 0 && static_cast<size_t>(slot) < s_playback.slots.size();
}

LegacySoundRecord* SoundOf(int slot) {
    return SlotValid(slot) ? s_playback.slots[static_cast<size_t>(slot)].sound.get() : nullptr;
}

bool EndsWith(const char* name, const char* ending) {
    const size_t n = std::strlen(name), e = std::strlen(ending);
    return n >= e && std::strcmp(name + n - e, ending) == 0;
}

// Whether `name` is the music SND_Play started last (compared as bounded as
// the copy was).
bool SameMusic(const char* name) {
    return name != nullptr && s_playback.musicPlaying &&
           *s_playback.musicPlaying == LegacyMusic_BoundedName(name);
}

std::unique_ptr<LegacySoundRecord> LoadImage(const void* image, int64_t size) {
    SoundHardware* hw = Sound_Hardware();
    if (hw == nullptr || image == nullptr || size <= 0 || size > INT32_MAX) return nullptr;
    return hw->Load(image, static_cast<int>(size));
}

} // namespace

// [SECTION] slots

int SND_AddEmpty(int kind) {
    // Slots are never released, so a free one never turns up: always a new one.
    s_playback.slots.push_back(Slot{kind == 3 ? kMusicKind : kind, nullptr});
    return static_cast<int>(s_playback.slots.size()) - 1;
}

int SND_AddFromMemory(const LegacyAudioEntry& entry, int kind) {
    const int slot = SND_AddEmpty(kind);
    Slot& s = s_playback.slots[static_cast<size_t>(slot)];
    if (s.kind != kMusicKind) s.sound = LoadImage(entry.bytes, entry.length);
    return slot;
}

int SND_AddFromMemory(const CStream* stream, int kind) {
    const int slot = SND_AddEmpty(kind);
    if (stream != nullptr)
        s_playback.slots[static_cast<size_t>(slot)].sound = LoadImage(stream->GetMemory(), stream->GetSize());
    return slot;
}

int SND_Count() {
    return static_cast<int>(s_playback.slots.size());
}

LegacySoundRecord* SND_Sound(int slot) {
    return SoundOf(slot);
}

void SND_Delete(int) {}

void SND_Set_Effect(int, int) {}

void SND_Set_Panning(int, double) {}

void SND_ReleaseSounds() {
    SoundHardware* hw = Sound_Hardware();
    for (Slot& s : s_playback.slots) {
        if (s.sound && hw != nullptr) hw->Release(*s.sound);
        s.sound.reset();
    }
}

void SND_ClearSlots() {
    s_playback.slots.clear();
}

// [SECTION] playback

void SND_Play(const char* name, int slot, bool loop) {
    SoundHardware* hw = Sound_Hardware();
    if (g_fNoAudio || hw == nullptr) return;
    if (name != nullptr && EndsWith(name, ".mp3")) {
        s_playback.musicPlaying = LegacyMusic_BoundedName(name);
        hw->PlayMP3(name, loop);
    } else if (name != nullptr && (EndsWith(name, ".mid") || EndsWith(name, ".midi"))) {
        s_playback.musicPlaying = LegacyMusic_BoundedName(name);
        hw->PlayMIDI(name, loop);
    } else if (SlotValid(slot)) {
        hw->Play(SoundOf(slot), loop);
    }
}

void SND_Stop(const char* name, int slot) {
    SoundHardware* hw = Sound_Hardware();
    if (g_fNoAudio || hw == nullptr) return;
    if (SameMusic(name)) {
        hw->StopMusic();
        s_playback.musicPlaying.reset();
    } else if (SlotValid(slot)) {
        hw->Stop(SoundOf(slot));
    }
}

bool SND_IsPlaying(const char* name, int slot) {
    SoundHardware* hw = Sound_Hardware();
    if (g_fNoAudio || hw == nullptr) return false;
    if (SameMusic(name)) return hw->PlayingMP3();
    return SlotValid(slot) && hw->Playing(SoundOf(slot));
}

void SND_StopAll() {
    SoundHardware* hw = Sound_Hardware();
    if (g_fNoAudio || hw == nullptr) return;
    for (Slot& s : s_playback.slots) hw->Stop(s.sound.get());
    hw->StopMusic();
}

void SND_Set_Volume(int slot, double volume, int ms) {
    SoundHardware* hw = Sound_Hardware();
    if (g_fNoAudio || hw == nullptr || !SlotValid(slot)) return;
    const Slot& s = s_playback.slots[static_cast<size_t>(slot)];
    if (s.kind == kMusicKind)
        hw->SetVolume(nullptr, static_cast<float>(volume), ms);
    else if (s.sound)
        hw->SetVolume(s.sound.get(), static_cast<float>(volume), ms);
}

void SND_Set_Global_Volume(float volume) {
    if (SoundHardware* hw = Sound_Hardware()) hw->SetMasterVolume(volume);
}

float SND_Global_Volume() {
    const SoundHardware* hw = Sound_Hardware();
    return hw != nullptr ? hw->MasterVolume() : 1.0f;
}

void SND_ResetLegacy() {
    s_playback.musicPlaying.reset();
    SND_ReleaseSounds();
    SND_ClearSlots();
    LegacyMusic_Reset();
    if (SoundHardware* hw = Sound_Hardware()) hw->SetMasterVolume(1.0f);
    Sound_Init();
}

// [SECTION] CD audio

bool CD_Present() {
    return true;
}
int CD_NumberOfTracks() {
    return 0;
}
bool CD_Playing() {
    return false;
}
bool CD_Paused() {
    return false;
}
int CD_Track() {
    return 0;
}
int CD_Length() {
    return 0;
}
int CD_TrackLength(int) {
    return 0;
}
int CD_Position() {
    return 0;
}
int CD_TrackPosition() {
    return 0;
}
