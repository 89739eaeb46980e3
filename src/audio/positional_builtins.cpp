// Handlers of the emitter, listener, falloff, listener-mask, buffer-sound,
// play-queue and recording built-ins (see positional_builtins.h).
#include "audio/positional_builtins.h"

#include <cstdint>

#include "audio/buffer_sounds.h"
#include "audio/emitters.h"
#include "audio/recording.h"
#include "core/settings/run_settings.h"
#include "core/values/arguments.h"

namespace {

// Shorthands for reading argument i as a 32-bit integer or as a real.
int Int(RValue* args, int i) {
    return ZQGetInt32(args, i);
}
double Real(RValue* args, int i) {
    return ZQGetReal(args, i);
}
// Masks are 32 bits wide: a mask with bit 31 set reads as 2^31 or more.
void SetMask(RValue& result, uint32_t mask) {
    // A double holds every 32-bit value exactly, so mask 0xFFFFFFFF comes out as 4294967295, not
    // -1.
    ZQSetResultReal(result, static_cast<double>(mask));
}
// The reals of arguments first .. first + n - 1, read in order.
template <int N>
void Reals(RValue* args, int first, double (&out)[N]) {
    // Example: Reals(args, 1, v) with a three-element v reads arguments 1, 2 and 3 into v[0], v[1]
    // and v[2].
    for (int i = 0; i < N; ++i) out[i] = Real(args, first + i);
}

} // namespace

// [SECTION] listener

BUILTIN(F_AudioListenerPosition) {
    (void)result;
    // The forms without a listener argument fix the listener at index 0 and read three reals from
    // arguments 0 to 2. With audio off they return before reading anything.
    if (g_fNoAudio) return;
    double v[3];
    Reals(args, 0, v);
    Audio_SetListenerPosition(0, v[0], v[1], v[2]);
}
BUILTIN(F_AudioListenerVelocity) {
    (void)result;
    if (g_fNoAudio) return;
    double v[3];
    Reals(args, 0, v);
    Audio_SetListenerVelocity(0, v[0], v[1], v[2]);
}
BUILTIN(F_AudioListenerOrientation) {
    (void)result;
    if (g_fNoAudio) return;
    double v[6];
    Reals(args, 0, v);
    Audio_SetListenerOrientation(0, v[0], v[1], v[2], v[3], v[4], v[5]);
}
BUILTIN(F_AudioListenerSetPosition) {
    (void)result;
    if (g_fNoAudio) return;
    // The set forms take the listener index as argument 0, which shifts the reals to arguments 1
    // onward. F_AudioListenerPosition is the same call with listener 0.
    const int listener = Int(args, 0);
    double v[3];
    Reals(args, 1, v);
    Audio_SetListenerPosition(listener, v[0], v[1], v[2]);
}
BUILTIN(F_AudioListenerSetVelocity) {
    (void)result;
    if (g_fNoAudio) return;
    const int listener = Int(args, 0);
    double v[3];
    Reals(args, 1, v);
    Audio_SetListenerVelocity(listener, v[0], v[1], v[2]);
}
BUILTIN(F_AudioListenerSetOrientation) {
    (void)result;
    if (g_fNoAudio) return;
    const int listener = Int(args, 0);
    double v[6];
    Reals(args, 1, v);
    Audio_SetListenerOrientation(listener, v[0], v[1], v[2], v[3], v[4], v[5]);
}
BUILTIN(F_AudioListenerGetData) {
    // With audio off, the getters leave result as the caller set it instead of writing a value.
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_GetListenerData(Int(args, 0)));
}
BUILTIN(F_AudioMasterGain) {
    (void)result;
    // Without a listener argument, the gain in argument 0 goes to listener 0.
    if (!g_fNoAudio) Audio_SetMasterGain(0, Real(args, 0));
}
BUILTIN(F_AudioSetMasterGain) {
    (void)result;
    if (g_fNoAudio) return;
    const int listener = Int(args, 0);
    Audio_SetMasterGain(listener, Real(args, 1));
}
BUILTIN(F_AudioGetMasterGain) {
    // Argument 0 is the listener index, as in the set form.
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_GetMasterGain(Int(args, 0)));
}
BUILTIN(F_AudioGetListenerInfo) {
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_GetListenerInfo(Int(args, 0)));
}
BUILTIN(F_AudioGetListenerCount) {
    (void)args;
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_GetListenerCount());
}

// [SECTION] emitters and falloff

BUILTIN(F_AudioEmitterCreate) {
    (void)args;
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_CreateEmitter());
}
BUILTIN(F_AudioEmitterFree) {
    (void)result;
    // Only the emitter id is read, and no result is set.
    if (!g_fNoAudio) Audio_ReleaseEmitter(Int(args, 0));
}
BUILTIN(F_AudioEmitterExists) {
    // The boolean becomes 1.0 or 0.0 because results are reals.
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_EmitterExists(Int(args, 0)) ? 1.0 : 0.0);
}
BUILTIN(F_AudioEmitterPosition) {
    (void)result;
    if (g_fNoAudio) return;
    const int emitter = Int(args, 0);
    double v[3];
    Reals(args, 1, v);
    Audio_SetEmitterPosition(emitter, v[0], v[1], v[2]);
}
BUILTIN(F_AudioEmitterVelocity) {
    (void)result;
    if (g_fNoAudio) return;
    const int emitter = Int(args, 0);
    double v[3];
    Reals(args, 1, v);
    Audio_SetEmitterVelocity(emitter, v[0], v[1], v[2]);
}
BUILTIN(F_AudioEmitterGain) {
    (void)result;
    if (g_fNoAudio) return;
    const int emitter = Int(args, 0);
    // The gain and pitch setters read one real, argument 1, after the emitter id.
    Audio_SetEmitterGain(emitter, Real(args, 1));
}
BUILTIN(F_AudioEmitterPitch) {
    (void)result;
    if (g_fNoAudio) return;
    const int emitter = Int(args, 0);
    Audio_SetEmitterPitch(emitter, Real(args, 1));
}
BUILTIN(F_AudioEmitterFalloff) {
    (void)result;
    if (g_fNoAudio) return;
    const int emitter = Int(args, 0);
    double v[3];
    Reals(args, 1, v);
    // Argument 0 is the emitter, and arguments 1 to 3 go to the falloff call in order.
    Audio_SetEmitterFalloff(emitter, v[0], v[1], v[2]);
}
BUILTIN(F_AudioEmitterGetGain) {
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_GetEmitterGain(Int(args, 0)));
}
BUILTIN(F_AudioEmitterGetPitch) {
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_GetEmitterPitch(Int(args, 0)));
}
BUILTIN(F_AudioEmitterGetX) {
    // Each coordinate getter fetches the whole position and keeps one component, so reading x, y
    // and z takes three calls.
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_GetEmitterPosition(Int(args, 0)).x);
}
BUILTIN(F_AudioEmitterGetY) {
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_GetEmitterPosition(Int(args, 0)).y);
}
BUILTIN(F_AudioEmitterGetZ) {
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_GetEmitterPosition(Int(args, 0)).z);
}
BUILTIN(F_AudioEmitterGetVX) {
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_GetEmitterVelocity(Int(args, 0)).x);
}
BUILTIN(F_AudioEmitterGetVY) {
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_GetEmitterVelocity(Int(args, 0)).y);
}
BUILTIN(F_AudioEmitterGetVZ) {
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_GetEmitterVelocity(Int(args, 0)).z);
}
// The emitter, sound and loop values are read first, in argument order. The fourth argument is
// read as a real inside the call's argument list.
BUILTIN(F_AudioPlaySoundOn) {
    if (g_fNoAudio) return;
    const int emitter = Int(args, 0);
    const int sound = Int(args, 1);
    const int loop = Int(args, 2);
    ZQSetResultReal(result, Audio_PlaySoundOn(emitter, sound, loop, Real(args, 3)));
}
BUILTIN(F_AudioFalloffSetModel) {
    (void)result;
    // One integer picks the falloff model, and no result is set.
    if (!g_fNoAudio) Audio_FalloffSet(Int(args, 0));
}

// [SECTION] listener masks

BUILTIN(F_AudioSoundGetListenerMask) {
    // Mask getters go through SetMask, so masks with the high bit set stay positive.
    if (!g_fNoAudio) SetMask(result, Audio_SoundGetListenerMask(Int(args, 0)));
}
BUILTIN(F_AudioSoundSetListenerMask) {
    (void)result;
    if (g_fNoAudio) return;
    const int handle = Int(args, 0);
    // The mask is read as a signed 32-bit integer and converted to unsigned, so -1 sets all 32
    // bits (0xFFFFFFFF).
    Audio_SoundSetListenerMask(handle, static_cast<uint32_t>(Int(args, 1)));
}
BUILTIN(F_AudioEmitterGetListenerMask) {
    if (!g_fNoAudio) SetMask(result, Audio_EmitterGetListenerMask(Int(args, 0)));
}
BUILTIN(F_AudioEmitterSetListenerMask) {
    (void)result;
    if (g_fNoAudio) return;
    const int emitter = Int(args, 0);
    Audio_EmitterSetListenerMask(emitter, static_cast<uint32_t>(Int(args, 1)));
}
BUILTIN(F_AudioGetListenerMask) {
    (void)args;
    if (!g_fNoAudio) SetMask(result, Audio_GetListenerMask());
}
BUILTIN(F_AudioSetListenerMask) {
    (void)result;
    // The global mask takes its only argument as the mask, converted the same way as in the
    // per-sound and per-emitter setters.
    if (!g_fNoAudio) Audio_SetListenerMask(static_cast<uint32_t>(Int(args, 0)));
}

// [SECTION] buffer sounds, play queues and recording

BUILTIN(F_AudioCreateBufferSound) {
    // The six integer arguments are read in order into v and passed in that same order.
    if (g_fNoAudio) return;
    int v[6];
    for (int i = 0; i < 6; ++i) v[i] = Int(args, i);
    ZQSetResultReal(result, Audio_CreateBufferSound(v[0], v[1], v[2], v[3], v[4], v[5]));
}
BUILTIN(F_AudioFreeBufferSound) {
    // Success of the free becomes 1.0, failure 0.0.
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_FreeBufferSound(Int(args, 0)) ? 1.0 : 0.0);
}
BUILTIN(F_AudioCreatePlayQueue) {
    if (g_fNoAudio) return;
    int v[3];
    for (int i = 0; i < 3; ++i) v[i] = Int(args, i);
    ZQSetResultReal(result, Audio_CreatePlayQueue(v[0], v[1], v[2]));
}
BUILTIN(F_AudioFreePlayQueue) {
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_FreePlayQueue(Int(args, 0)) ? 1.0 : 0.0);
}
BUILTIN(F_AudioQueueSound) {
    if (g_fNoAudio) return;
    int v[4];
    for (int i = 0; i < 4; ++i) v[i] = Int(args, i);
    // Four integer arguments are passed in order, and the call's return becomes the result.
    ZQSetResultReal(result, Audio_QueueBufferSound(v[0], v[1], v[2], v[3]));
}
BUILTIN(F_AudioStartRecording) {
    // The recorder index is argument 0, and the call's return becomes the result.
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_StartRecording(Int(args, 0)));
}
// A recorder is stopped even with audio off, so a device never stays open.
BUILTIN(F_AudioStopRecording) {
    // Unlike every other handler here, this one sets the result even with audio off.
    ZQSetResultReal(result, Audio_StopRecording(Int(args, 0)));
}
BUILTIN(F_AudioGetRecorderCount) {
    (void)args;
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_GetRecorderCount());
}
BUILTIN(F_AudioGetRecorderInfo) {
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_GetRecorderInfo(Int(args, 0)));
}
