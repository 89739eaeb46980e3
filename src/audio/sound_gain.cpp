// Gain, fades, pitch, length and track position of sounds and of playing
// instances. A fade is linear in ticks: its step is computed once from the
// gain at the request, and the audio tick adds it that many times.
#include <algorithm>
#include <cmath>

#include "audio/emitters.h"
#include "audio/ogg_audio.h"
#include "audio/sound_assets.h"
#include "audio/voices.h"
#include "core/base/console.h"
#include "core/base/real_to_int.h"
#include "core/os/timing_source.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_settings.h"
#include "mixer/mixer_api.h"
#include "model/datafile/options.h"
#include "room/room.h"

namespace {

// Pitch range applied to every pitch request; values outside are pinned to the nearer end.
constexpr float kMinPitch = 0.0039f;
constexpr float kMaxPitch = 256.0f;
// Bytes in one block a decoder channel hands the mixer.
constexpr int kDecodedBlockBytes = 16384;

// Requests that change sound state are ignored unless audio is on and the new system is in use.
bool Running() {
    return !g_fNoAudio && g_UseNewAudio;
}

CNoise* FindHandle(int handle) {
    return Audio_GetNoiseFromID(handle);
}

float ClampPitch(double pitch) {
    if (!(pitch >= kMinPitch)) return kMinPitch; // also for values that are not numbers
    return static_cast<float>(std::min(pitch, static_cast<double>(kMaxPitch)));
}

} // namespace

// Converts a fade time in milliseconds to audio ticks at the game's frame rate: the timer's on
// new-generation data, the room speed otherwise, 30 with no room. For 500 ms at 60 fps a tick is
// 1000/60 = 16 ms, giving 31 ticks; the result is never below 1, so a short fade still takes one
// tick.
int Audio_FadeTicks(int ms) {
    int fps = 30;
    if (g_isNimbar)
        fps = RealToInt32(g_GameTimer.GetFPS());
    else if (Run_Room != nullptr)
        fps = Run_Room->m_speed;
    fps = std::max(fps, 1);
    const int perTick = std::max(1000 / fps, 1);
    return std::max(ms / perTick, 1);
}

// A nonzero time starts a fade toward the gain, with negatives and non-numbers taken as 0; a zero
// time sets it at once and cancels any fade in progress.
void Audio_SetGainForNoise(CNoise* v, double gain, int timeMs) {
    if (g_fNoAudio || v == nullptr) return;
    const float g = static_cast<float>(std::max(0.0, gain));
    if (timeMs != 0) {
        const int ticks = Audio_FadeTicks(timeMs);
        // The step comes from the gain now, e.g. from 1.0 to 0.0 over 31 ticks is about -0.032 per
        // tick.
        v->gainStep = (g - v->gain) / static_cast<float>(ticks);
        v->gainTicks = ticks;
        return;
    }
    // Nothing changes when the gain already matches and no fade is running.
    if (g == v->gain && v->gainTicks == 0) return;
    v->gain = g;
    v->gainTicks = 0;
    setGainForNoiseImmediate(v);
}

void Audio_SoundGain(int id, double gain, int timeMs) {
    if (!Running()) return;
    // Instance handles take the per-instance path; any lower id is a sound record, whose gain
    // scales every instance of it.
    if (id >= BASE_SOUND_INDEX) return Audio_SetGainForNoise(FindHandle(id), gain, timeMs);
    cAudio_Sound* s = Audio_GetSound(id);
    if (s == nullptr) return;
    const float g = static_cast<float>(std::max(0.0, gain));
    if (timeMs != 0) {
        const int ticks = Audio_FadeTicks(timeMs);
        s->gainStep = (g - s->gain) / static_cast<float>(ticks);
        s->gainTicks = ticks;
        return;
    }
    if (g == s->gain && s->gainTicks == 0) return;
    s->gain = g;
    s->gainTicks = 0;
    setGainForSoundImmediate(id);
}

// The mixer gain is the product of the sound's gain, the instance's gain and its emitter's gain,
// e.g. 0.5 × 0.8 × 1.0 = 0.4; instances without a source or stopping softly are skipped.
void setGainForNoiseImmediate(CNoise* v) {
    if (v == nullptr || !v->active || Audio_IsSoftStopped(*v) || v->source < 0) return;
    const cAudio_Sound* s = g_fNoAudio ? nullptr : Audio_GetSound(v->sound);
    alSourcef(Audio_SourceOf(*v), AL_GAIN,
              (s != nullptr ? s->gain : 1.0f) * v->gain * Audio_EmitterGainOf(v));
}

// Reapplies that product to every audible instance of sound id; a missing record counts as gain 1.
void setGainForSoundImmediate(int id) {
    const cAudio_Sound* s = g_fNoAudio ? nullptr : Audio_GetSound(id);
    const float soundGain = s != nullptr ? s->gain : 1.0f;
    for (auto& v : playingsounds)
        if (v->active && !Audio_IsSoftStopped(*v) && v->sound == id && v->source >= 0)
            alSourcef(Audio_SourceOf(*v), AL_GAIN, v->gain * soundGain * Audio_EmitterGainOf(v.get()));
}

// 0 for an unknown sound or handle, or when the new system is off.
float Audio_GetSoundGain(int id) {
    if (!g_UseNewAudio) return 0.0f;
    if (id >= BASE_SOUND_INDEX) {
        const CNoise* v = FindHandle(id);
        return v != nullptr ? v->gain : 0.0f;
    }
    const cAudio_Sound* s = Audio_GetSound(id);
    return s != nullptr ? s->gain : 0.0f;
}

void Audio_SoundPitch(int id, double pitch) {
    if (!Running()) return;
    const float p = ClampPitch(pitch);
    // A handle's pitch goes straight to its source; otherwise the record stores the pitch and each
    // audible instance of the sound gets it times its emitter's pitch.
    if (id >= BASE_SOUND_INDEX) {
        CNoise* v = FindHandle(id);
        if (v == nullptr) return;
        v->pitch = p;
        if (v->source >= 0) alSourcef(Audio_SourceOf(*v), AL_PITCH, p);
        return;
    }
    cAudio_Sound* s = Audio_GetSound(id);
    if (s != nullptr) s->pitch = p;
    for (auto& v : playingsounds)
        if (v->active && !Audio_IsSoftStopped(*v) && v->sound == id)
            alSourcef(Audio_SourceOf(*v), AL_PITCH, p * Audio_EmitterPitchOf(v.get()));
}

// 1 when nothing is found or the new system is off.
float Audio_GetSoundPitch(int id) {
    if (!g_UseNewAudio) return 1.0f;
    if (id >= BASE_SOUND_INDEX) {
        const CNoise* v = FindHandle(id);
        return v != nullptr ? v->pitch : 1.0f;
    }
    const cAudio_Sound* s = Audio_GetSound(id);
    return s != nullptr ? s->pitch : 1.0f;
}

// Lengths are cached in lengthSeconds, where a negative value means not yet known; decoded sounds
// ask the decoder, others measure their mixer buffer.
float Audio_SoundLength(int id) {
    if (!Running()) return -1.0f;
    if (id >= BASE_SOUND_INDEX) {
        const CNoise* v = FindHandle(id);
        if (v == nullptr) return -1.0f;
        id = v->sound;
    }
    cAudio_Sound* s = Audio_GetSound(id);
    if (s == nullptr) return -1.0f;
    if (s->lengthSeconds >= 0.0f) return s->lengthSeconds;
    if (s->Decoded()) {
        COggAudio::CalcSoundInfo(s);
        return s->lengthSeconds;
    }
    // Without a buffer the cached negative length is returned unchanged.
    if (s->alBuffer == -1) return s->lengthSeconds;
    int size = 0, bits = 0, channels = 0, frequency = 0;
    const unsigned buffer = static_cast<unsigned>(s->alBuffer);
    alGetBufferi(buffer, AL_SIZE, &size);
    alGetBufferi(buffer, AL_BITS, &bits);
    alGetBufferi(buffer, AL_CHANNELS, &channels);
    alGetBufferi(buffer, AL_FREQUENCY, &frequency);
    // A buffer the mixer does not know leaves every value 0; a rate of 0
    // would make the length infinite.
    if (alGetError() != AL_NO_ERROR || channels == 0 || bits / 8 == 0 || frequency <= 0) return -1.0f;
    // For example 88200 bytes of 16-bit mono at 44100 Hz is 44100 frames, one second.
    const int frames = size / channels / (bits / 8);
    s->lengthSeconds = static_cast<float>(frames) / static_cast<float>(frequency);
    return s->lengthSeconds;
}

// On a sound record this sets where later plays start, accepted only below a known length, so an
// unknown length of -1 rejects every offset; on a handle it moves the playing instance.
void Audio_SetTrackPos(int id, double seconds) {
    if (!Running()) return;
    const float t = static_cast<float>(std::max(0.0, seconds));
    if (id < BASE_SOUND_INDEX) {
        if (Audio_IsQueueIndex(id)) {
            dbg_csol->Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
            return;
        }
        cAudio_Sound* s = Audio_GetSound(id);
        if (s != nullptr && t < Audio_SoundLength(id)) s->startOffset = t;
        return;
    }
    CNoise* v = FindHandle(id);
    if (v == nullptr) return;
    const cAudio_Sound* s = Audio_GetSound(v->sound);
    // Decoded sounds seek through their decoder channel; a buffer sound moves its source only
    // while it plays.
    if (s != nullptr && s->Decoded()) {
        COggAudio::Seek_Sound(v->source, t);
    } else if (Audio_NoiseIsPlaying(v)) {
        alSourcef(Audio_SourceOf(*v), AL_SEC_OFFSET, t);
        checkAL("Set track position failed");
    }
}

// Sound records answer their start offset; a queue index answers for the instance playing the
// queue, a handle for its instance.
float Audio_GetTrackPos(int id) {
    CNoise* v = nullptr;
    if (id < BASE_SOUND_INDEX && !Audio_IsQueueIndex(id)) {
        const cAudio_Sound* s = Audio_GetSound(id);
        return s != nullptr ? s->startOffset : 0.0f;
    }
    v = Audio_IsQueueIndex(id) ? Audio_GetNoiseFromQueuedSoundID(id) : FindHandle(id);
    if (v == nullptr) return 0.0f;
    cAudio_Sound* s = Audio_GetSound(v->sound);
    if (s == nullptr) return 0.0f;
    const unsigned source = Audio_SourceOf(*v);
    if (!s->Decoded()) {
        float offset = 0.0f;
        alGetSourcef(source, AL_SEC_OFFSET, &offset);
        return offset;
    }
    // An instance asked to stop answers 0.
    if (v->stopRequested) return 0.0f;
    if (s->sampleRate <= 0) COggAudio::CalcSoundInfo(s);
    const SOggChannel* channel = COggAudio::GetOggChannel(v->source, v->syncGroup);
    if (channel == nullptr || s->sampleRate <= 0 || s->channels <= 0) return 0.0f;
    // Until the decoder has carried out a seek, the voice is where it was
    // asked to go; the blocks and the offset still describe the old place.
    // The offset and the block count change together (the decoder unqueues
    // and counts in one step), so they are read in one step too.
    float position = channel->startSeconds;
    if (!channel->seekPending) {
        int sampleOffset = 0;
        int64_t blocks = 0;
        {
            MixerBatch batch;
            alGetSourcei(source, AL_SAMPLE_OFFSET, &sampleOffset);
            blocks = channel->blocksPlayed.load();
        }
        checkAL("Audio_GetTrackPos");
        // Blocks hold 16-bit frames, so a stereo block is 16384 / 4 = 4096 frames. At 44100 Hz
        // with startSeconds 2, ten blocks and a sample offset of 1000 give 2 + 41960 / 44100,
        // about 2.95 seconds.
        const int64_t blockFrames = kDecodedBlockBytes / (2 * s->channels);
        position +=
            static_cast<float>(blockFrames * blocks + sampleOffset) / static_cast<float>(s->sampleRate);
    }
    // A looping instance wraps past the end, e.g. 3.5 s into a 3 s sound reads 0.5; a non-looping
    // one answers the length.
    if (position > s->lengthSeconds) {
        // A length of 0 has no remainder to take; the position is its end.
        if (v->loop && s->lengthSeconds > 0.0f) return std::fmod(position, s->lengthSeconds);
        return s->lengthSeconds;
    }
    return position;
}
