// The audio_* built-ins of emitters, the listener, falloff and listener
// masks, and of buffer sounds, play queues and recording. Each returns at once
// with "-noaudio" (audio_stop_recording excepted), reads its arguments, calls
// one function and sets the result. Registered by InitSoundFunctions in their
// places of the registration order.
#pragma once

#include "core/registries/function_table.h"
#include "core/values/rvalue.h"

class CInstance;

BUILTIN(F_AudioListenerPosition);
BUILTIN(F_AudioListenerVelocity);
BUILTIN(F_AudioListenerOrientation);
BUILTIN(F_AudioEmitterPosition);
BUILTIN(F_AudioEmitterVelocity);
BUILTIN(F_AudioEmitterCreate);
BUILTIN(F_AudioEmitterFree);
BUILTIN(F_AudioPlaySoundOn);
BUILTIN(F_AudioFalloffSetModel);
BUILTIN(F_AudioMasterGain);
BUILTIN(F_AudioEmitterExists);
BUILTIN(F_AudioEmitterGain);
BUILTIN(F_AudioEmitterPitch);
BUILTIN(F_AudioEmitterFalloff);
BUILTIN(F_AudioEmitterGetGain);
BUILTIN(F_AudioEmitterGetPitch);
BUILTIN(F_AudioEmitterGetX);
BUILTIN(F_AudioEmitterGetY);
BUILTIN(F_AudioEmitterGetZ);
BUILTIN(F_AudioEmitterGetVX);
BUILTIN(F_AudioEmitterGetVY);
BUILTIN(F_AudioEmitterGetVZ);
BUILTIN(F_AudioListenerSetPosition);
BUILTIN(F_AudioListenerSetVelocity);
BUILTIN(F_AudioListenerSetOrientation);
BUILTIN(F_AudioListenerGetData);
BUILTIN(F_AudioSetMasterGain);
BUILTIN(F_AudioGetMasterGain);
BUILTIN(F_AudioCreateBufferSound);
BUILTIN(F_AudioFreeBufferSound);
BUILTIN(F_AudioCreatePlayQueue);
BUILTIN(F_AudioFreePlayQueue);
BUILTIN(F_AudioQueueSound);
BUILTIN(F_AudioStartRecording);
BUILTIN(F_AudioStopRecording);
BUILTIN(F_AudioGetRecorderCount);
BUILTIN(F_AudioGetRecorderInfo);
BUILTIN(F_AudioSoundGetListenerMask);
BUILTIN(F_AudioSoundSetListenerMask);
BUILTIN(F_AudioEmitterGetListenerMask);
BUILTIN(F_AudioEmitterSetListenerMask);
BUILTIN(F_AudioGetListenerMask);
BUILTIN(F_AudioSetListenerMask);
BUILTIN(F_AudioGetListenerInfo);
BUILTIN(F_AudioGetListenerCount);
