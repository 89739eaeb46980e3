// The sync-group and file-stream built-ins: each returns at once with
// "-noaudio" (result untouched), reads its arguments, calls one function and
// sets the result ("kind only" rows mark the result real and keep its value).
#include "audio/sync_builtins.h"

#include "audio/file_streams.h"
#include "audio/sync_groups.h"
#include "core/settings/run_settings.h"
#include "core/values/arguments.h"

namespace {

// Used by the built-ins whose call returns nothing, so the script still gets a real result.
void KindOnly(RValue& result) {
    result.kind = VALUE_REAL;
}

} // namespace

BUILTIN(F_AudioCreateSyncGroup) {
    // An argument above 0 makes the group loop; the result is the group's id, or -1 when no track
    // count can be given.
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_CreateSyncGroup(ZQGetInt32(args, 0) > 0));
}
BUILTIN(F_AudioDestroySyncGroup) {
    if (g_fNoAudio) return;
    Audio_DestroySyncGroup(ZQGetInt32(args, 0));
    KindOnly(result);
}
BUILTIN(F_AudioPlayInSyncGroup) {
    if (g_fNoAudio) return;
    const int group = ZQGetInt32(args, 0);
    // The result is -1 when the newer sound system is off, or when the sound is missing, undecoded
    // or its audio group is not loaded.
    ZQSetResultReal(result, Audio_PlayInSyncGroup(group, ZQGetInt32(args, 1)));
}
BUILTIN(F_AudioStartSyncGroup) {
    if (g_fNoAudio) return;
    Audio_StartSyncGroup(ZQGetInt32(args, 0));
    KindOnly(result);
}
BUILTIN(F_AudioPauseSyncGroup) {
    if (g_fNoAudio) return;
    Audio_PauseSyncGroup(ZQGetInt32(args, 0));
    KindOnly(result);
}
BUILTIN(F_AudioResumeSyncGroup) {
    if (g_fNoAudio) return;
    Audio_ResumeSyncGroup(ZQGetInt32(args, 0));
    KindOnly(result);
}
BUILTIN(F_AudioStopSyncGroup) {
    if (g_fNoAudio) return;
    Audio_StopSyncGroup(ZQGetInt32(args, 0));
    KindOnly(result);
}
BUILTIN(F_AudioSyncGroupGetTrackPos) {
    // The result is the group clock heard now, in seconds at track 0's rate, or -1 for no such
    // group.
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_SyncGroupGetTrackPos(ZQGetInt32(args, 0)));
}
BUILTIN(F_AudioSyncGroupDebug) {
    if (g_fNoAudio) return;
    // An id of -1 turns the debug view off.
    Audio_SyncGroupDebug(ZQGetInt32(args, 0));
    KindOnly(result);
}
BUILTIN(F_AudioSyncGroupIsPlaying) {
    // False also when the newer sound system is not in use.
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_SyncGroupIsPlaying(ZQGetInt32(args, 0)) ? 1.0 : 0.0);
}
BUILTIN(F_AudioCreateStream) {
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_CreateStream(ZQGetString(args, 0)));
}
BUILTIN(F_AudioDestroyStream) {
    if (!g_fNoAudio) ZQSetResultReal(result, Audio_DestroyStream(ZQGetInt32(args, 0)));
}
