// The sound, font and script resource built-ins. Sound rows answer for the
// audio system's sounds or for the legacy sound assets, whichever the game
// uses (g_UseNewAudio, tested on every call); fonts are the font table's; and
// script_execute calls a script chosen at run time with up to 15 arguments.
//
// [SECTION] sounds
// [SECTION] fonts
// [SECTION] scripts
// [SECTION] table
#include <algorithm>

#include "audio/legacy_sound.h"
#include "audio/sound_assets.h"
#include "core/base/error.h"
#include "core/settings/run_globals.h"
#include "core/values/arguments.h"
#include "core/values/collector.h"
#include "core/values/js_convert.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "core/values/script.h"
#include "library/resource_args.h"
#include "library/resource_builtins.h"
#include "library/script_object_hooks.h"
#include "model/assets/sprite.h"
#include "model/datafile/options.h"
#include "sprites/font.h"
#include "sprites/font_table.h"

namespace {

using namespace resource_args;

const char* Text(const RValue* args, int i) {
    const char* s = ZQGetString(args, i);
    return s != nullptr ? s : "";
}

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
// [SECTION] fonts

const CFontVT* FontArg(const RValue* args) {
    return Font_Data(Int(args, 0));
}

ZQ_RESOURCE_EXISTS(F_FontExists, Font_Exists)

ZQ_RESOURCE_NAME(F_FontGetName, Font_Name)

BUILTIN(F_FontGetFontName) {
    const CFontVT* font = FontArg(args);
    ZQCreateString(&result, font != nullptr ? font->GetName() : "");
}

BUILTIN(F_FontGetSize) {
    const CFontVT* font = FontArg(args);
    Real(result, font != nullptr ? font->GetSize() : 0);
}

BUILTIN(F_FontGetBold) {
    const CFontVT* font = FontArg(args);
    Real(result, font != nullptr && font->GetBold() ? 1 : 0);
}

BUILTIN(F_FontGetItalic) {
    const CFontVT* font = FontArg(args);
    Real(result, font != nullptr && font->GetItalic() ? 1 : 0);
}

BUILTIN(F_FontGetFirst) {
    const CFontVT* font = FontArg(args);
    Real(result, font != nullptr ? font->GetFirst() : -1);
}

BUILTIN(F_FontGetLast) {
    const CFontVT* font = FontArg(args);
    Real(result, font != nullptr ? font->GetLast() : -1);
}

BUILTIN(F_FontAddEnableAa) {
    g_FontAntialias = ZQGetBool(args, 0);
}

BUILTIN(F_FontAddGetEnableAa) {
    Real(result, g_FontAntialias ? 1 : 0);
}

BUILTIN(F_FontAdd) {
    Real(result, Font_Add(Text(args, 0), Int(args, 1), ZQGetBool(args, 2), ZQGetBool(args, 3), Int(args, 4),
                          Int(args, 5)));
}

BUILTIN(F_FontAddSprite) {
    const int sprite = Int(args, 0);
    if (!Sprite_Exists(sprite)) {
        Real(result, -1);
        Error_Show_Action("Trying to create font from non-existing sprite.", false);
        return;
    }
    Real(result, Font_AddSprite(sprite, Int(args, 1), ZQGetBool(args, 2), Int(args, 3)));
}

BUILTIN(F_FontAddSpriteExt) {
    const int sprite = Int(args, 0);
    if (!Sprite_Exists(sprite)) {
        Real(result, -1);
        Error_Show_Action("Trying to create font from non-existing sprite.", false);
        return;
    }
    Real(result, Font_AddSpriteExt(sprite, Text(args, 1), ZQGetBool(args, 2), Int(args, 3)));
}

// A missing font is reported and the replace still runs (it refuses an index
// outside the table with 0); a missing sprite ends the call with 0.
bool ReplaceChecks(RValue& result, const RValue* args) {
    if (!Font_Exists(Int(args, 0))) Error_Show_Action("Trying to replace non-existing font.", false);
    if (!Sprite_Exists(Int(args, 1))) {
        Real(result, 0);
        Error_Show_Action("Trying to replace font from non-existing sprite.", false);
        return false;
    }
    return true;
}

BUILTIN(F_FontReplaceSprite) {
    if (!ReplaceChecks(result, args)) return;
    Real(result,
         Font_ReplaceSprite(Int(args, 0), Int(args, 1), Int(args, 2), ZQGetBool(args, 3), Int(args, 4)) ? 1
                                                                                                        : 0);
}

BUILTIN(F_FontReplaceSpriteExt) {
    if (!ReplaceChecks(result, args)) return;
    Real(result,
         Font_ReplaceSpriteExt(Int(args, 0), Int(args, 1), Text(args, 2), ZQGetBool(args, 3), Int(args, 4))
             ? 1
             : 0);
}

BUILTIN(F_FontDelete) {
    const int index = Int(args, 0);
    if (!Font_Exists(index)) {
        Real(result, 0);
        Error_Show_Action("Trying to delete non-existing font.", false);
        return;
    }
    Real(result, Font_Delete(index) ? 1 : 0);
}

BUILTIN(F_FontSetDynamicTextureSize) {
    g_nFontTextureSize = Int(args, 0);
}

BUILTIN(F_FontGetDynamicTextureSize) {
    Real(result, g_nFontTextureSize);
}

// ---------------------------------------------------------------------------
// [SECTION] scripts

ZQ_RESOURCE_EXISTS(F_ScriptExists, Script_Exists)

ZQ_RESOURCE_NAME(F_ScriptGetName, Script_Name)

BUILTIN(F_ScriptGetText) {
    const CScript* script = Script_Data(Int(args, 0));
    ZQCreateString(&result, script != nullptr ? script->GetText() : "");
}

// The block a called script receives: its arguments, at most 15 (the
// block's first slot is the script index's place).
constexpr int kScriptArgumentBlock = 16;

// script_execute(target, arguments...): a callable object (with the script
// object runtime on) is called directly; otherwise the target is a script
// index. A call without even the target names no script.
BUILTIN(F_ScriptExecute) {
    if (argc < 1) {
        Error_Show_Action("Trying to execute non-existing script.", false);
        return;
    }
    if (g_fJSGarbageCollection && args[0].Kind() == VALUE_OBJECT && args[0].pObj != nullptr &&
        JS_IsCallable_Object(args[0].pObj)) {
        Call_RValue(self, result, args[0], argc - 1, args + 1);
        return;
    }
    const int script = Int(args, 0);
    if (!Script_Exists(script)) {
        Error_Show_Action("Trying to execute non-existing script.", false);
        return;
    }
    RValue block[kScriptArgumentBlock];
    for (RValue& v : block) v = RValue_Undefined();
    const int count = std::min(argc, kScriptArgumentBlock) - 1;
    for (int i = 0; i < count; ++i) COPY_RValue(&block[i], &args[i + 1]);
    DynamicArrayOfRValue arguments{count, block};

    RValue local = RValue_Undefined();
    // Only an error this call raises is reported: a flag an earlier error
    // left set would otherwise be reported again by every later call.
    Code_Error_Occured = false;
    const int savedCount = g_ArgumentCount;
    g_ArgumentCount = count;
    // The call releases every value of the block, whether or not it ran.
    Script_Perform(script, self, other, count, &local, &arguments);
    g_ArgumentCount = savedCount;
    for (RValue& v : block) FREE_RValue(&v);

    if (Code_Error_Occured)
        Error_Show_Action(Code_Error_String != nullptr && Code_Error_String->Get() != nullptr
                              ? Code_Error_String->Get()
                              : "",
                          false);
    FREE_RValue(&result);
    COPY_RValue(&result, &local);
    FREE_RValue(&local);
}

// ---------------------------------------------------------------------------
// [SECTION] table

const BuiltinRow kSoundRows[] = {
    {"sound_name", 1, F_SoundGetName, true},
    {"sound_exists", 1, F_SoundExists, true},
    {"sound_get_name", 1, F_SoundGetName, true},
    {"sound_get_kind", 1, F_SoundGetKind, true},
    {"sound_get_preload", 1, F_SoundGetPreload, true},
    {"sound_discard", 1, F_SoundDiscard, true},
    {"sound_restore", 1, F_SoundRestore, true},
    {"sound_add", 3, F_SoundAdd, true},
    {"sound_replace", 4, F_SoundReplace, true},
    {"sound_delete", 1, F_SoundDelete, true},
    {"audio_delete", 1, F_SoundDelete, true},
    {"font_name", 1, F_FontGetName, true},
    {"font_exists", 1, F_FontExists, true},
    {"font_get_name", 1, F_FontGetName, true},
    {"font_get_fontname", 1, F_FontGetFontName, true},
    {"font_get_size", 1, F_FontGetSize, true},
    {"font_get_bold", 1, F_FontGetBold, true},
    {"font_get_italic", 1, F_FontGetItalic, true},
    {"font_get_first", 1, F_FontGetFirst, true},
    {"font_get_last", 1, F_FontGetLast, true},
    {"font_add_enable_aa", 1, F_FontAddEnableAa, true},
    {"font_add_get_enable_aa", 0, F_FontAddGetEnableAa, true},
    {"font_add", 6, F_FontAdd, true},
    {"font_add_sprite", 4, F_FontAddSprite, true},
    {"font_add_sprite_ext", 4, F_FontAddSpriteExt, true},
    {"font_replace_sprite", 5, F_FontReplaceSprite, true},
    {"font_replace_sprite_ext", 5, F_FontReplaceSpriteExt, true},
    {"font_delete", 1, F_FontDelete, true},
    {"font_set_dynamic_texture_size", 1, F_FontSetDynamicTextureSize, true},
    {"font_get_dynamic_texture_size", 0, F_FontGetDynamicTextureSize, true},
    {"script_name", 1, F_ScriptGetName, true},
    {"script_exists", 1, F_ScriptExists, true},
    {"script_get_name", 1, F_ScriptGetName, true},
    {"script_get_text", 1, F_ScriptGetText, true},
    {"script_execute", -1, F_ScriptExecute, true},
};

} // namespace

std::span<const BuiltinRow> SoundResourceBuiltins() {
    return kSoundRows;
}
