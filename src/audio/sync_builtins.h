// The script built-ins of sync groups and file streams, registered from the
// audio built-in table (audio_builtins.cpp) in their places.
#pragma once

#include "core/registries/function_table.h"

BUILTIN(F_AudioCreateSyncGroup);
BUILTIN(F_AudioDestroySyncGroup);
BUILTIN(F_AudioPlayInSyncGroup);
BUILTIN(F_AudioStartSyncGroup);
BUILTIN(F_AudioPauseSyncGroup);
BUILTIN(F_AudioResumeSyncGroup);
BUILTIN(F_AudioStopSyncGroup);
BUILTIN(F_AudioSyncGroupGetTrackPos);
BUILTIN(F_AudioSyncGroupDebug);
BUILTIN(F_AudioSyncGroupIsPlaying);
BUILTIN(F_AudioCreateStream);
BUILTIN(F_AudioDestroyStream);
