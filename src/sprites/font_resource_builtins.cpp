// The font resource built-ins: queries of the font table, fonts added from
// files or made from sprites, and the settings new fonts are made with.
//
// [SECTION] fonts
// [SECTION] table
#include "core/base/error.h"
#include "core/registries/resource_args.h"
#include "core/settings/run_globals.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "model/assets/sprite.h"
#include "sprites/font.h"
#include "sprites/font_table.h"
#include "sprites/sprite_resource_builtins.h"

namespace {

using namespace resource_args;

// ---------------------------------------------------------------------------
// [SECTION] fonts

const CFontVT* FontArg(const RValue* args) {
    // Font_Data can return null for an index that has no font. Each query below then falls back to
    // an empty name, size 0, false flags, or -1 for first and last.
    return Font_Data(Int(args, 0));
}

ZQ_RESOURCE_EXISTS(F_FontExists, Font_Exists)

ZQ_RESOURCE_NAME(F_FontGetName, Font_Name)

BUILTIN(F_FontGetFontName) {
    const CFontVT* font = FontArg(args);
    // Returns the face or file name stored in the font, not the resource name that font_get_name
    // gives.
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
    // A missing font gives -1 here, whereas its size gives 0.
    Real(result, font != nullptr ? font->GetFirst() : -1);
}

BUILTIN(F_FontGetLast) {
    const CFontVT* font = FontArg(args);
    Real(result, font != nullptr ? font->GetLast() : -1);
}

BUILTIN(F_FontAddEnableAa) {
    // The value is read only when a run-time font is constructed, so fonts added earlier keep
    // their anti-aliasing.
    g_FontAntialias = ZQGetBool(args, 0);
}

BUILTIN(F_FontAddGetEnableAa) {
    Real(result, g_FontAntialias ? 1 : 0);
}

BUILTIN(F_FontAdd) {
    // The arguments are the file path, point size, bold, italic, first code and last code. The
    // run-time constructor raises a negative first to 0 and turns any last of 256 or more into
    // 255.
    Real(result, Font_Add(Text(args, 0), Int(args, 1), ZQGetBool(args, 2), ZQGetBool(args, 3), Int(args, 4),
                          Int(args, 5)));
}

BUILTIN(F_FontAddSprite) {
    const int sprite = Int(args, 0);
    // For a missing sprite the result is -1, a message is shown, and the font table is left
    // untouched.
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
    // Takes the characters as a string instead of a first code.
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
    // The replacement's true or false result becomes 1 or 0.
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
    // Deleting a missing font shows a message and returns 0 without calling Font_Delete.
    if (!Font_Exists(index)) {
        Real(result, 0);
        Error_Show_Action("Trying to delete non-existing font.", false);
        return;
    }
    Real(result, Font_Delete(index) ? 1 : 0);
}

BUILTIN(F_FontSetDynamicTextureSize) {
    // Only fonts added afterwards use this size, because a run-time font sizes its cache texture
    // once, at creation, and at least 1 by 1.
    g_nFontTextureSize = Int(args, 0);
}

BUILTIN(F_FontGetDynamicTextureSize) {
    Real(result, g_nFontTextureSize);
}

// ---------------------------------------------------------------------------
// [SECTION] table

const BuiltinRow kFontRows[] = {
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
};

} // namespace

std::span<const BuiltinRow> FontResourceBuiltins() {
    // The table rows give each script name, argument count and handler; font_name and
    // font_get_name share one handler.
    return kFontRows;
}
