// The built-ins of the legacy sound system (sounds, their effects and 3D
// settings, CD audio, MCI), registered first in the audio built-in table
// (audio_builtins.cpp), and the two entry points compiled code calls directly.
#pragma once

#include <cstdint>

#include "core/registries/function_table.h"

void ZQVTL_sound_play(int32_t index);
void ZQVTL_sound_stop(int32_t index);

BUILTIN(F_SoundPlay);
BUILTIN(F_SoundLoop);
BUILTIN(F_SoundStop);
BUILTIN(F_SoundStopAll);
BUILTIN(F_SoundIsPlaying);
BUILTIN(F_SoundVolume);
BUILTIN(F_SoundFade);
BUILTIN(F_SoundPan);
BUILTIN(F_SoundBackgroundTempo);
BUILTIN(F_SoundGlobalVolume);
BUILTIN(F_SoundSetSearchDirectory);
BUILTIN(F_SoundEffectSet);
BUILTIN(F_SoundEffectChorus);
BUILTIN(F_SoundEffectCompressor);
BUILTIN(F_SoundEffectEcho);
BUILTIN(F_SoundEffectFlanger);
BUILTIN(F_SoundEffectGargle);
BUILTIN(F_SoundEffectEqualizer);
BUILTIN(F_SoundEffectReverb);
BUILTIN(F_Sound3DSetSoundPosition);
BUILTIN(F_Sound3DSetSoundVelocity);
BUILTIN(F_Sound3DSetSoundDistance);
BUILTIN(F_Sound3DSetSoundCone);
BUILTIN(F_CDInit);
BUILTIN(F_CDPresent);
BUILTIN(F_CDNumber);
BUILTIN(F_CDPlaying);
BUILTIN(F_CDPaused);
BUILTIN(F_CDTrack);
BUILTIN(F_CDLength);
BUILTIN(F_CDTrackLength);
BUILTIN(F_CDPosition);
BUILTIN(F_CDTrackPosition);
BUILTIN(F_CDPlay);
BUILTIN(F_CDStop);
BUILTIN(F_CDPause);
BUILTIN(F_CDResume);
BUILTIN(F_CDSetPosition);
BUILTIN(F_CDSetTrackPosition);
BUILTIN(F_CDOpenDoor);
BUILTIN(F_CDCloseDoor);
BUILTIN(F_MCICommand);
