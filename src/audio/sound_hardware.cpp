// The legacy layer's sound hardware: sounds loaded into the mixer, played on
// four sources in turn, faded one step per frame; and the music player.
//
// A fade is linear in frames: SetVolume computes its step once, from the
// volume at the request, and each tick adds it, keeping the volume in 0..1
// and applying it (times the master volume) to the sources still playing.
// Nothing changes until the next tick, even for a change over 0 ms.
//
// Music is the music player's (audio/music_player.h): the music name, the
// MIDI-to-MP3 mapping and the music fade are kept here.
#include <algorithm>
#include <cstring>
#include <string>

#include "audio/legacy_playback.h"
#include "audio/legacy_sound.h"
#include "audio/music_player.h"
#include "audio/sound_assets.h"
#include "audio/sound_images.h"
#include "audio/sound_system.h"
#include "audio/voices.h"
#include "core/base/console.h"
#include "core/settings/run_settings.h"
#include "mixer/mixer_api.h"

namespace {

// The music started last and its fade.
struct LegacyMusic {
    std::string name;          // empty when none
    float updateVolume = 1.0f; // the faded music volume
    float volumeStep = 0.0f;
    int volumeNumSteps = 0;
};

LegacyMusic s_music;

void CheckAL() {
    if (const int code = alGetError(); code != AL_NO_ERROR)
        dbg_csol->Output("AL Error : %08x(%d)\n", code, code);
}

} // namespace

std::string LegacyMusic_BoundedName(const char* name) {
    std::string s = name != nullptr ? name : "";
    if (s.size() <= kMusicNameMax) return s;
    size_t cut = kMusicNameMax;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    s.resize(cut);
    return s;
}

void LegacyMusic_Reset() {
    Mac_QuitAudio();
    s_music = LegacyMusic{};
}

const char* LegacyMusic_Name() {
    return s_music.name.c_str();
}

float LegacyMusic_Volume() {
    return s_music.updateVolume;
}

// [SECTION] sounds

std::unique_ptr<LegacySoundRecord> SoundHardware::Load(const void* image, int size) {
    if (g_fNoAudio || !m_initialised) return nullptr;
    std::string error;
    const unsigned buffer = SoundImage_CreateBuffer(image, size, &error);
    if (buffer == 0) {
        dbg_csol->Output("ALUT error on load : %s\n", error.c_str());
        return nullptr;
    }
    auto sound = std::make_unique<LegacySoundRecord>();
    sound->buffer = buffer;
    alGenSources(4, sound->sources);
    CheckAL();
    if (std::count(std::begin(sound->sources), std::end(sound->sources), 0u) != 0) {
        dbg_csol->Output("AL error on load: no sources for %s\n", g_pSoundLoadName);
        Release(*sound);
        return nullptr;
    }
    for (unsigned source : sound->sources) {
        alSourcei(source, AL_BUFFER, static_cast<int>(buffer));
        CheckAL();
        alBufferDebugName(buffer, g_pSoundLoadName);
        CheckAL();
    }
    return sound;
}

void SoundHardware::Release(LegacySoundRecord& sound) {
    alDeleteSources(4, sound.sources);
    alDeleteBuffers(1, &sound.buffer);
    CheckAL();
    sound = LegacySoundRecord{};
}

void SoundHardware::Play(LegacySoundRecord* sound, bool loop) {
    if (g_fNoAudio || sound == nullptr) return;
    const unsigned source = sound->sources[sound->nextSource];
    sound->nextSource = (sound->nextSource + 1) % 4;
    alSourcef(source, AL_GAIN, m_masterVolume * sound->volume);
    CheckAL();
    alSourcei(source, AL_LOOPING, loop ? 1 : 0);
    CheckAL();
    alSourcePlay(source);
    CheckAL();
}

void SoundHardware::Stop(LegacySoundRecord* sound) {
    if (g_fNoAudio || sound == nullptr) return;
    for (unsigned source : sound->sources) {
        alSourceStop(source);
        CheckAL();
    }
}

bool SoundHardware::Playing(LegacySoundRecord* sound) {
    if (g_fNoAudio || sound == nullptr) return false;
    for (unsigned source : sound->sources) {
        int state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        CheckAL();
        if (state == AL_PLAYING) return true;
    }
    return false;
}

// Audio_FadeTicks counts a speed of 0 as 1 frame per second.
void SoundHardware::SetVolume(LegacySoundRecord* sound, float volume, int ms) {
    if (g_fNoAudio) return;
    const int steps = Audio_FadeTicks(ms);
    if (sound == nullptr) {
        s_music.volumeStep = (volume - s_music.updateVolume) / static_cast<float>(steps);
        s_music.volumeNumSteps = steps;
    } else {
        sound->fadeStep = (volume - sound->volume) / static_cast<float>(steps);
        sound->fadeStepsLeft = steps;
    }
}

void SoundHardware::Tick() {
    if (g_bAudioInterupt || g_fNoAudio) return;
    checkAL("SoundHardware::Tick");
    for (int slot = 0; slot < SND_Count(); ++slot) {
        LegacySoundRecord* sound = SND_Sound(slot);
        if (sound == nullptr || sound->fadeStepsLeft < 1) continue;
        // Written so that a volume that is not a number ends at 0.
        const float v = sound->volume + sound->fadeStep;
        sound->volume = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
        --sound->fadeStepsLeft;
        for (unsigned source : sound->sources) {
            int state = 0;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            CheckAL();
            if (state != AL_PLAYING) continue;
            alSourcef(source, AL_GAIN, m_masterVolume * sound->volume);
            CheckAL();
        }
    }
    if (s_music.volumeNumSteps >= 1) {
        s_music.updateVolume += s_music.volumeStep;
        --s_music.volumeNumSteps;
        Mac_MP3_SetVolume(s_music.updateVolume);
    }
    Mac_Tick();
}

// [SECTION] music

void SoundHardware::PlayMP3(const char* name, bool loop) {
    if (g_fNoAudio) return;
    if (!s_music.name.empty()) {
        s_music.name.clear();
        Mac_StopMP3();
    }
    s_music.name = LegacyMusic_BoundedName(name);
    Mac_PlayMP3(s_music.name.c_str(), loop);
}

void SoundHardware::PlayMIDI(const char* name, bool loop) {
    if (g_fNoAudio) return;
    std::string file = name != nullptr ? name : "";
    // theme.mid and theme.midi both play theme.mp3.
    const size_t dot = file.rfind('.');
    if (dot != std::string::npos) file.resize(dot);
    file += ".mp3";
    PlayMP3(file.c_str(), loop);
}

void SoundHardware::StopMusic() {
    if (g_fNoAudio) return;
    s_music.name.clear();
    Mac_StopMP3();
}

void SoundHardware::PauseMusic() {
    if (!g_fNoAudio) Mac_PauseMP3();
}

void SoundHardware::ResumeMusic() {
    if (!g_fNoAudio) Mac_ResumeMP3();
}

bool SoundHardware::PlayingMP3() {
    return !g_fNoAudio && Mac_PlayingMP3();
}
