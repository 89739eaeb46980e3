// Start, tick and end of the audio system (see sound_system.h).
#include "audio/sound_system.h"

#include <memory>
#include <string>

#include "audio/audio_groups.h"
#include "audio/buffer_sounds.h"
#include "audio/emitters.h"
#include "audio/legacy_playback.h"
#include "audio/music_player.h"
#include "audio/recording.h"
#include "audio/sound_assets.h"
#include "audio/sound_images.h"
#include "audio/voices.h"
#include "core/base/console.h"
#include "core/base/profile.h"
#include "core/settings/run_settings.h"
#include "model/datafile/options.h"

namespace {

// The one hardware object: SND_Init replaces it, and Sound_Hardware hands it out, null until the
// first SND_Init.
std::unique_ptr<SoundHardware> g_pSoundHW;

} // namespace

void SoundHardware::Init() {
    if (g_fNoAudio) return;
    // The music player is shut and the music name and fade are cleared before the mixer opens, so
    // a second Init starts with no music.
    LegacyMusic_Reset();
    // Set before the mixer opens and kept even when opening fails (only logged), so Quit still
    // runs its teardown and closes the mixer.
    m_initialised = true;
    std::string error;
    if (!SoundImage_OpenMixer(&error)) dbg_csol->Output("ALUT Error : %s\n", error.c_str());
}

void SoundHardware::Quit() {
    if (g_fNoAudio || !m_initialised) return;
    // The sound system goes first, then the music player and the legacy sounds' sources and
    // buffers; the mixer is closed only after all of these.
    Audio_Quit();
    Mac_QuitAudio();
    SND_ReleaseSounds();
    SoundImage_CloseMixer();
    m_initialised = false;
}

SoundHardware* Sound_Hardware() {
    return g_pSoundHW.get();
}

void SND_Init() {
    // A second start ends the first one's sound system and mixer.
    if (g_pSoundHW) g_pSoundHW->Quit();
    g_pSoundHW = std::make_unique<SoundHardware>();
    g_pSoundHW->Init();
    // The slots are cleared after Init and before Audio_Init, which is handed the new hardware.
    SND_ClearSlots();
    Audio_Init(g_pSoundHW.get());
}

void SND_End() {
    if (g_pSoundHW) g_pSoundHW->Quit();
}

void Sound_Reset() {
    // The voices go while the mixer still knows their sources, the sounds
    // after the voices that play them.
    SND_End();
    playingsounds.clear();
    Emitters_Reset();
    Recording_Reset();
    Audio_ClearBufferSounds();
    Audio_ClearSounds();
    g_AudioGroups.Finalise();
    g_NoiseHandleIndex = BASE_SOUND_INDEX + 1;
    g_Audio_Max_Distance = 100000.0f;
    g_GlobalListenerMask = 1;
    g_bAudioInterupt = false;
}

void Sound_Tick() {
    if (g_fNoAudio || !g_pSoundHW) return;
    ProfileRegion region(eProfile_Engine, eProfileRegion_SoundTick);
    // An interrupt halts only the legacy fades and music tick; Audio_Tick still runs every frame.
    if (!g_bAudioInterupt) g_pSoundHW->Tick();
    Audio_Tick();
}

void Sound_Setup(IniFile*) {}

void INITIALIZE_Sound_DirectX() {}

void Sound_SystemInit() {
    SND_Init();
}

bool Audio_NewSystem() {
    return g_UseNewAudio;
}

void Audio_StopAll() {
    // The one-argument form with false.
    Audio_StopAll(false);
}
