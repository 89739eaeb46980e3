// The sound resource built-ins. They answer for the audio system's sounds or
// for the legacy sound assets, whichever the game uses (g_UseNewAudio, tested
// on every call).
//
// [SECTION] sounds
// [SECTION] table
#include "audio/legacy_sound.h"
#include "audio/resource_builtins.h"
#include "audio/sound_assets.h"
#include "core/base/error.h"
#include "core/registries/resource_args.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "model/datafile/options.h"

namespace {

using namespace resource_args;

// ---------------------------------------------------------------------------
// [SECTION] sounds
//
// Names and existence follow the sound system in use; the kind and preload
// queries read the legacy table only; adding, replacing, deleting,
// discarding and restoring act on the legacy table and do nothing (the
// result left undefined) when the newer sound system is in use.

CSound* LegacySound(const RValue* args) {
    return Sound_Data(Int(args, 0));
}

BUILTIN(F_SoundExists) {
    const int index = Int(args, 0);
    Real(result, (g_UseNewAudio ? Audio_Exists(index) : Sound_Exists(index)) ? 1 : 0);
}

BUILTIN(F_SoundGetName) {
    const int index = Int(args, 0);
    ZQCreateString(&result, g_UseNewAudio ? Audio_GetName(index) : Sound_Name(index));
}

BUILTIN(F_SoundGetKind) {
    const CSound* sound = LegacySound(args);
    Real(result, sound != nullptr ? sound->kind : -1);
}

BUILTIN(F_SoundGetPreload) {
    const CSound* sound = LegacySound(args);
    Real(result, sound != nullptr && sound->preload ? 1 : 0);
}

BUILTIN(F_SoundDiscard) {
    (void)result;
    if (g_UseNewAudio) return;
    if (CSound* sound = LegacySound(args)) sound->Discard();
}

BUILTIN(F_SoundRestore) {
    (void)result;
    if (g_UseNewAudio) return;
    if (CSound* sound = LegacySound(args)) sound->Restore();
}

BUILTIN(F_SoundAdd) {
    if (g_UseNewAudio) return;
    Real(result, Sound_Add(Text(args, 0), Int(args, 1), ZQGetBool(args, 2)));
}

BUILTIN(F_SoundReplace) {
    if (g_UseNewAudio) return;
    const int index = Int(args, 0);
    const bool replaced =
        Sound_Exists(index) && Sound_Replace(index, Text(args, 1), Int(args, 2), ZQGetBool(args, 3));
    Real(result, replaced ? 1 : 0);
}

BUILTIN(F_SoundDelete) {
    if (g_UseNewAudio) return;
    const int index = Int(args, 0);
    if (!Sound_Exists(index)) {
        Error_Show_Action("Trying to delete non-existing sound.", false);
        Real(result, 0);
        return;
    }
    Real(result, Sound_Delete(index) ? 1 : 0);
}

// ---------------------------------------------------------------------------
// [SECTION] table

const BuiltinRow kSoundRows[] = {
    {"sound_name", 1, F_SoundGetName, true},           {"sound_exists", 1, F_SoundExists, true},
    {"sound_get_name", 1, F_SoundGetName, true},       {"sound_get_kind", 1, F_SoundGetKind, true},
    {"sound_get_preload", 1, F_SoundGetPreload, true}, {"sound_discard", 1, F_SoundDiscard, true},
    {"sound_restore", 1, F_SoundRestore, true},        {"sound_add", 3, F_SoundAdd, true},
    {"sound_replace", 4, F_SoundReplace, true},        {"sound_delete", 1, F_SoundDelete, true},
    {"audio_delete", 1, F_SoundDelete, true},
};

} // namespace

std::span<const BuiltinRow> SoundResourceBuiltins() {
    return kSoundRows;
}
