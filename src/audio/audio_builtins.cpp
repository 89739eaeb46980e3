// The audio_* script built-ins of the sound system: thin handlers that return
// at once with "-noaudio", read their arguments, call one function and turn
// its answer into the result. Rows are in registration order (a built-in's id
// is its place in the function table); the built-ins of the legacy sound
// system, emitters and listeners, buffer sounds, queues, recording and sync
// groups join this table in their places as those features are built.
//
// [SECTION] handlers
// [SECTION] registration order
#include <cstdint>

#include "audio/audio_builtins.h"
#include "audio/audio_groups.h"
#include "audio/legacy_builtins.h"
#include "audio/positional_builtins.h"
#include "audio/sound_assets.h"
#include "audio/sound_system.h"
#include "audio/sync_builtins.h"
#include "audio/voices.h"
#include "core/base/console.h"
#include "core/registries/function_table.h"
#include "core/settings/graphics_perf.h"
#include "core/settings/run_settings.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"

// Assigns the whole of GraphicsPerf::ms_DisplayFlags rather than setting or clearing one bit.
// Turning it on leaves only that value set. Turning it off clears every display flag, including
// any that other code had set.
void Audio_Debug(bool on) {
    GraphicsPerf::ms_DisplayFlags = on ? 0x10 : 0;
}

namespace {

// [SECTION] handlers

int Int(RValue* args, int i) {
    // Reads argument i as a 32-bit integer through ZQGetInt32. The handlers index args by fixed
    // places that follow their table row's argument count; audio_play_sound's three arguments, for
    // example, are read at 0, 1 and 2.
    return ZQGetInt32(args, i);
}
// The real counterpart of Int, used where a value such as a priority, a position or a falloff
// figure keeps its fraction.
double Real(RValue* args, int i) {
    return ZQGetReal(args, i);
}
// The result's kind becomes real; its value stays what the call gate left.
void KindOnly(RValue& result) {
    // Only the kind field is written, so the number the result carries is whatever it held on
    // entry. audio_debug uses this to hand back a real without choosing a value of its own.
    result.kind = VALUE_REAL;
}

// With -noaudio the result is left as the call gate set it, as in every handler of this file that
// checks g_fNoAudio. Otherwise the result is 1 when Audio_Model() is true and 0 when it is false.
BUILTIN(F_AudioSystem) {
    (void)args;
    // Booleans become 1.0 or 0.0 because the result is set as a real; the is_playing, is_paused,
    // exists and group handlers below map their answers the same way.
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_Model() ? 1.0 : 0.0);
}
BUILTIN(F_AudioPlaySound) {
    // The early return comes before any argument is read, so under -noaudio no argument is
    // converted and the result stays untouched.
    if (g_fNoAudio) return;
    const int sound = Int(args, 0);
    const double priority = Real(args, 1);
    // The arguments are read in order: sound id, priority as a real, then the third argument as an
    // integer passed straight through. Whatever Audio_PlaySound returns is stored as a real.
    ZQSetResultReal(result, Audio_PlaySound(sound, priority, Int(args, 2)));
}
BUILTIN(F_AudioPlaySoundAt) {
    if (g_fNoAudio) return;
    const int sound = Int(args, 0);
    // v[0] to v[5] collect arguments 1 to 6 as reals, so v[0] is args[1] and v[5] is args[6]. With
    // the sound at 0, the integer at 7 and the real at 8, that makes nine arguments, matching the
    // row's count of 9.
    double v[6];
    for (int i = 0; i < 6; ++i) v[i] = Real(args, 1 + i);
    const int loop = Int(args, 7);
    ZQSetResultReal(result,
                    Audio_PlaySoundAt(sound, v[0], v[1], v[2], v[3], v[4], v[5], loop, Real(args, 8)));
}
BUILTIN(F_AudioStopSound) {
    (void)result;
    // Stop, pause and resume take the handle at place 0 and set no result.
    if (!g_fNoAudio) Audio_StopSound(Int(args, 0));
}
BUILTIN(F_AudioPauseSound) {
    (void)result;
    if (!g_fNoAudio) Audio_PauseSound(Int(args, 0));
}
BUILTIN(F_AudioResumeSound) {
    (void)result;
    if (!g_fNoAudio) Audio_ResumeSound(Int(args, 0));
}
BUILTIN(F_AudioPauseAll) {
    (void)result, (void)args;
    if (!g_fNoAudio) Audio_PauseAll();
}
BUILTIN(F_AudioResumeAll) {
    (void)result, (void)args;
    if (!g_fNoAudio) Audio_ResumeAll();
}
BUILTIN(F_AudioIsPlaying) {
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_SoundIsPlaying(Int(args, 0)) ? 1.0 : 0.0);
}
BUILTIN(F_AudioIsPaused) {
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_SoundIsPaused(Int(args, 0)) ? 1.0 : 0.0);
}
BUILTIN(F_AudioExists) {
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_Exists(Int(args, 0)) ? 1.0 : 0.0);
}
BUILTIN(F_AudioGetType) {
    // The sound type comes back from Audio_GetSoundType and is stored as a real unchanged.
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_GetSoundType(Int(args, 0)));
}
BUILTIN(F_AudioChannelNum) {
    (void)result;
    // The channel count comes from args[0] as an integer; nothing is returned to the script.
    if (!g_fNoAudio) Audio_SetNumChannels(Int(args, 0));
}

// The music built-ins of an older sound system: a message and nothing else.
#define DEPRECATED_MUSIC(handler, name)                                                                      \
    BUILTIN(handler) {                                                                                       \
        (void)result, (void)args;                                                                            \
        dbg_csol->Output(name " :: deprecated function\n");                                                  \
    }
// Each use of the macro defines a whole handler that prints "<name> :: deprecated function"
// through dbg_csol. There is no g_fNoAudio check, so the message appears with -noaudio too, and
// the result is not touched.
DEPRECATED_MUSIC(F_AudioPlayMusic, "audio_play_music")
DEPRECATED_MUSIC(F_AudioStopMusic, "audio_stop_music")
DEPRECATED_MUSIC(F_AudioPauseMusic, "audio_pause_music")
DEPRECATED_MUSIC(F_AudioResumeMusic, "audio_resume_music")
DEPRECATED_MUSIC(F_AudioMusicGain, "audio_music_gain")
BUILTIN(F_AudioMusicIsPlaying) {
    (void)args;
    // This handler is written out rather than built with the macro because it must also set a
    // result. That result is always 0, so a script that polls it sees the music as not playing.
    dbg_csol->Output("audio_music_is_playing :: deprecated function\n");
    ZQSetResultReal(result, 0.0);
}

BUILTIN(F_AudioSoundGain) {
    (void)result;
    if (g_fNoAudio) return;
    const int handle = Int(args, 0);
    // The gain is read as a float through ZQGetFloat, and the third argument, read as an integer,
    // goes to Audio_SoundGain as its third parameter. The table row gives this built-in three
    // arguments.
    const float gain = ZQGetFloat(args, 1);
    Audio_SoundGain(handle, gain, Int(args, 2));
}
BUILTIN(F_AudioSoundPitch) {
    (void)result;
    if (g_fNoAudio) return;
    const int handle = Int(args, 0);
    // The pitch is read as a float, like the gain above; no result is set.
    Audio_SoundPitch(handle, ZQGetFloat(args, 1));
}
BUILTIN(F_AudioStopAll) {
    (void)result, (void)args;
    // audio_stop_all takes no arguments and always passes false to Audio_StopAll.
    if (!g_fNoAudio) Audio_StopAll(false);
}
BUILTIN(F_AudioSoundLength) {
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_SoundLength(Int(args, 0)));
}
BUILTIN(F_AudioSoundGetGain) {
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_GetSoundGain(Int(args, 0)));
}
BUILTIN(F_AudioSoundGetPitch) {
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_GetSoundPitch(Int(args, 0)));
}
BUILTIN(F_AudioGetName) {
    if (g_fNoAudio) return;
    // A null name from Audio_GetName is stored as an empty string. As a result, whenever audio is
    // on, the result of audio_get_name is a string.
    const char* name = Audio_GetName(Int(args, 0));
    ZQCreateString(&result, name != nullptr ? name : "");
}
BUILTIN(F_AudioSoundSetTrackPosition) {
    (void)result;
    if (g_fNoAudio) return;
    const int handle = Int(args, 0);
    // The track position is read as a float and handed on together with the sound handle.
    Audio_SetTrackPos(handle, ZQGetFloat(args, 1));
}
BUILTIN(F_AudioSoundGetTrackPosition) {
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_GetTrackPos(Int(args, 0)));
}
BUILTIN(F_AudioGroupLoad) {
    // Load, unload and is-loaded report their bool answers as 1 or 0. The load progress below is
    // returned as the real that g_AudioGroups gives.
    if (!g_fNoAudio) ZQSetResultReal(result, g_AudioGroups.LoadGroup(Int(args, 0)) ? 1.0 : 0.0);
}
BUILTIN(F_AudioGroupUnload) {
    if (!g_fNoAudio) ZQSetResultReal(result, g_AudioGroups.UnloadGroup(Int(args, 0)) ? 1.0 : 0.0);
}
BUILTIN(F_AudioGroupIsLoaded) {
    if (!g_fNoAudio) ZQSetResultReal(result, g_AudioGroups.IsGroupLoaded(Int(args, 0)) ? 1.0 : 0.0);
}
BUILTIN(F_AudioGroupLoadProgress) {
    if (!g_fNoAudio) ZQSetResultReal(result, g_AudioGroups.GetLoadProgress(Int(args, 0)));
}
BUILTIN(F_AudioGroupName) {
    // The group name from g_AudioGroups is turned into a string result through ZQCreateString.
    if (!g_fNoAudio) ZQCreateString(&result, g_AudioGroups.GetGroupName(Int(args, 0)));
}
BUILTIN(F_AudioGroupStopAll) {
    (void)result;
    // Stops the sounds of the group given at place 0 through Audio_StopAllGroup.
    if (!g_fNoAudio) Audio_StopAllGroup(Int(args, 0));
}
BUILTIN(F_AudioGroupSetGain) {
    (void)result;
    if (g_fNoAudio) return;
    const int group = Int(args, 0);
    const float gain = ZQGetFloat(args, 1);
    // Has the same shape as audio_sound_gain: a group id, a float gain, then an integer third
    // argument passed through.
    Audio_SetGainGroup(group, gain, Int(args, 2));
}
BUILTIN(F_AudioDebug) {
    if (g_fNoAudio) return;
    // Any argument above zero turns debug display on; zero or a negative value turns it off. For
    // example, audio_debug(1) sets the flags, while audio_debug(0) or audio_debug(-1) clears them.
    // The result then becomes a real through KindOnly.
    Audio_Debug(Int(args, 0) > 0);
    KindOnly(result);
}

// [SECTION] registration order

const BuiltinRow kAudioBuiltins[] = {
    {"sound_play", 1, F_SoundPlay},
    {"sound_loop", 1, F_SoundLoop},
    {"sound_stop", 1, F_SoundStop},
    {"sound_stop_all", 0, F_SoundStopAll},
    {"sound_isplaying", 1, F_SoundIsPlaying},
    {"sound_volume", 2, F_SoundVolume},
    {"sound_fade", 3, F_SoundFade},
    {"sound_pan", 2, F_SoundPan},
    {"sound_background_tempo", 1, F_SoundBackgroundTempo},
    {"sound_global_volume", 1, F_SoundGlobalVolume},
    {"sound_set_search_directory", 1, F_SoundSetSearchDirectory},
    {"sound_effect_set", 2, F_SoundEffectSet, true},
    {"sound_effect_chorus", 8, F_SoundEffectChorus, true},
    {"sound_effect_compressor", 7, F_SoundEffectCompressor, true},
    {"sound_effect_echo", 6, F_SoundEffectEcho, true},
    {"sound_effect_flanger", 8, F_SoundEffectFlanger, true},
    {"sound_effect_gargle", 3, F_SoundEffectGargle, true},
    {"sound_effect_equalizer", 4, F_SoundEffectEqualizer, true},
    {"sound_effect_reverb", 5, F_SoundEffectReverb, true},
    {"sound_3d_set_sound_position", 4, F_Sound3DSetSoundPosition, true},
    {"sound_3d_set_sound_velocity", 4, F_Sound3DSetSoundVelocity, true},
    {"sound_3d_set_sound_distance", 3, F_Sound3DSetSoundDistance, true},
    {"sound_3d_set_sound_cone", 7, F_Sound3DSetSoundCone, true},
    {"cd_init", 0, F_CDInit, true},
    {"cd_present", 0, F_CDPresent, true},
    {"cd_number", 0, F_CDNumber, true},
    {"cd_playing", 0, F_CDPlaying, true},
    {"cd_paused", 0, F_CDPaused, true},
    {"cd_track", 0, F_CDTrack, true},
    {"cd_length", 0, F_CDLength, true},
    {"cd_track_length", 1, F_CDTrackLength, true},
    {"cd_position", 0, F_CDPosition, true},
    {"cd_track_position", 0, F_CDTrackPosition, true},
    {"cd_play", 2, F_CDPlay, true},
    {"cd_stop", 0, F_CDStop, true},
    {"cd_pause", 0, F_CDPause, true},
    {"cd_resume", 0, F_CDResume, true},
    {"cd_set_position", 1, F_CDSetPosition, true},
    {"cd_set_track_position", 1, F_CDSetTrackPosition, true},
    {"cd_open_door", 0, F_CDOpenDoor, true},
    {"cd_close_door", 0, F_CDCloseDoor, true},
    {"MCI_command", 1, F_MCICommand, true},
    {"audio_listener_position", 3, F_AudioListenerPosition, true},
    {"audio_listener_velocity", 3, F_AudioListenerVelocity, true},
    {"audio_listener_orientation", 6, F_AudioListenerOrientation, true},
    {"audio_emitter_position", 4, F_AudioEmitterPosition, true},
    {"audio_emitter_velocity", 4, F_AudioEmitterVelocity, true},
    {"audio_system", 0, F_AudioSystem, true},
    {"audio_emitter_create", 0, F_AudioEmitterCreate, true},
    {"audio_emitter_free", 1, F_AudioEmitterFree, true},
    {"audio_play_sound", 3, F_AudioPlaySound, true},
    {"audio_play_sound_on", 4, F_AudioPlaySoundOn, true},
    {"audio_play_sound_at", 9, F_AudioPlaySoundAt, true},
    {"audio_falloff_set_model", 1, F_AudioFalloffSetModel, true},
    {"audio_stop_sound", 1, F_AudioStopSound, true},
    {"audio_pause_sound", 1, F_AudioPauseSound, true},
    {"audio_resume_sound", 1, F_AudioResumeSound, true},
    {"audio_pause_all", 0, F_AudioPauseAll, true},
    {"audio_resume_all", 0, F_AudioResumeAll, true},
    {"audio_is_playing", 1, F_AudioIsPlaying, true},
    {"audio_is_paused", 1, F_AudioIsPaused, true},
    {"audio_exists", 1, F_AudioExists, true},
    {"audio_master_gain", 1, F_AudioMasterGain, true},
    {"audio_emitter_exists", 1, F_AudioEmitterExists, true},
    {"audio_get_type", 1, F_AudioGetType, true},
    {"audio_emitter_gain", 2, F_AudioEmitterGain, true},
    {"audio_emitter_pitch", 2, F_AudioEmitterPitch, true},
    {"audio_emitter_falloff", 4, F_AudioEmitterFalloff, true},
    {"audio_channel_num", 1, F_AudioChannelNum, true},
    {"audio_play_music", 2, F_AudioPlayMusic},
    {"audio_stop_music", 0, F_AudioStopMusic, true},
    {"audio_pause_music", 0, F_AudioPauseMusic, true},
    {"audio_resume_music", 0, F_AudioResumeMusic, true},
    {"audio_music_is_playing", 0, F_AudioMusicIsPlaying, true},
    {"audio_music_gain", 2, F_AudioMusicGain, true},
    {"audio_sound_gain", 3, F_AudioSoundGain, true},
    {"audio_sound_pitch", 2, F_AudioSoundPitch, true},
    {"audio_stop_all", 0, F_AudioStopAll, true},
    {"audio_sound_length", 1, F_AudioSoundLength, true},
    {"audio_emitter_get_gain", 1, F_AudioEmitterGetGain, true},
    {"audio_emitter_get_pitch", 1, F_AudioEmitterGetPitch, true},
    {"audio_emitter_get_x", 1, F_AudioEmitterGetX, true},
    {"audio_emitter_get_y", 1, F_AudioEmitterGetY, true},
    {"audio_emitter_get_z", 1, F_AudioEmitterGetZ, true},
    {"audio_emitter_get_vx", 1, F_AudioEmitterGetVX, true},
    {"audio_emitter_get_vy", 1, F_AudioEmitterGetVY, true},
    {"audio_emitter_get_vz", 1, F_AudioEmitterGetVZ, true},
    {"audio_listener_set_position", 4, F_AudioListenerSetPosition, true},
    {"audio_listener_set_velocity", 4, F_AudioListenerSetVelocity, true},
    {"audio_listener_set_orientation", 7, F_AudioListenerSetOrientation, true},
    {"audio_listener_get_data", 1, F_AudioListenerGetData, true},
    {"audio_set_master_gain", 2, F_AudioSetMasterGain, true},
    {"audio_get_master_gain", 1, F_AudioGetMasterGain, true},
    {"audio_sound_get_gain", 1, F_AudioSoundGetGain, true},
    {"audio_sound_get_pitch", 1, F_AudioSoundGetPitch, true},
    {"audio_get_name", 1, F_AudioGetName, true},
    {"audio_sound_set_track_position", 2, F_AudioSoundSetTrackPosition, true},
    {"audio_sound_get_track_position", 1, F_AudioSoundGetTrackPosition, true},
    {"audio_group_load", 1, F_AudioGroupLoad},
    {"audio_group_unload", 1, F_AudioGroupUnload},
    {"audio_group_is_loaded", 1, F_AudioGroupIsLoaded},
    {"audio_group_load_progress", 1, F_AudioGroupLoadProgress},
    {"audio_group_name", 1, F_AudioGroupName},
    {"audio_group_stop_all", 1, F_AudioGroupStopAll},
    {"audio_group_set_gain", 3, F_AudioGroupSetGain},
    {"audio_create_buffer_sound", 6, F_AudioCreateBufferSound},
    {"audio_free_buffer_sound", 1, F_AudioFreeBufferSound},
    {"audio_create_play_queue", 3, F_AudioCreatePlayQueue},
    {"audio_free_play_queue", 1, F_AudioFreePlayQueue},
    {"audio_queue_sound", 4, F_AudioQueueSound},
    {"audio_start_recording", 1, F_AudioStartRecording},
    {"audio_stop_recording", 1, F_AudioStopRecording},
    {"audio_get_recorder_count", 0, F_AudioGetRecorderCount},
    {"audio_get_recorder_info", 1, F_AudioGetRecorderInfo},
    {"audio_sound_get_listener_mask", 1, F_AudioSoundGetListenerMask, true},
    {"audio_sound_set_listener_mask", 2, F_AudioSoundSetListenerMask, true},
    {"audio_emitter_get_listener_mask", 1, F_AudioEmitterGetListenerMask, true},
    {"audio_emitter_set_listener_mask", 2, F_AudioEmitterSetListenerMask, true},
    {"audio_get_listener_mask", 0, F_AudioGetListenerMask, true},
    {"audio_set_listener_mask", 1, F_AudioSetListenerMask, true},
    {"audio_get_listener_info", 1, F_AudioGetListenerInfo, true},
    {"audio_get_listener_count", 0, F_AudioGetListenerCount, true},
    {"audio_create_sync_group", 1, F_AudioCreateSyncGroup},
    {"audio_destroy_sync_group", 1, F_AudioDestroySyncGroup},
    {"audio_play_in_sync_group", 2, F_AudioPlayInSyncGroup},
    {"audio_start_sync_group", 1, F_AudioStartSyncGroup},
    {"audio_pause_sync_group", 1, F_AudioPauseSyncGroup},
    {"audio_resume_sync_group", 1, F_AudioResumeSyncGroup},
    {"audio_stop_sync_group", 1, F_AudioStopSyncGroup},
    {"audio_sync_group_get_track_pos", 1, F_AudioSyncGroupGetTrackPos},
    {"audio_sync_group_debug", 1, F_AudioSyncGroupDebug},
    {"audio_sync_group_is_playing", 1, F_AudioSyncGroupIsPlaying},
    {"audio_create_stream", 1, F_AudioCreateStream},
    {"audio_destroy_stream", 1, F_AudioDestroyStream},
    {"audio_debug", 1, F_AudioDebug},
};

} // namespace

void InitSoundFunctions() {
    // Adds every row of kAudioBuiltins in array order. A built-in's id is its place in the
    // function table, so inserting, removing or reordering a row shifts the ids of every row after
    // it. New built-ins therefore go in their own place, not at the end.
    Function_AddRows(kAudioBuiltins);
}
