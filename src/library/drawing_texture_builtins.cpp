// The texture and UV built-ins: the texture value of a sprite frame, a
// background or a font, the UVs of such an image on its page, questions about
// texture-table entries, filtering and wrapping, and the global scale at which
// pages are decoded.
//
// A texture value is a number: a page-entry handle (what the *_get_texture
// built-ins answer) or a texture-table index (what surface_get_texture
// answers). Every number is resolved through the page-entry registry or the
// texture table and never taken as an address, so a script's arbitrary
// number answers as a missing texture answers.
#include <cstdint>

#include "core/base/error.h"
#include "core/values/arguments.h"
#include "core/values/result_builders.h"
#include "library/drawing_builtins.h"
#include "model/assets/sprite.h"
#include "model/instances/instance.h"
#include "render/drawing_args.h"
#include "render/image_decode.h"
#include "render/page_entry.h"
#include "render/render_settings.h"
#include "render/texture.h"
#include "render/texture_table.h"
#include "sprites/background.h"
#include "sprites/background_table.h"
#include "sprites/font.h"
#include "sprites/font_table.h"

namespace {

using namespace drawing_args;

constexpr const char* kNoSprite = "Trying to get texture from non-existing sprite.";
constexpr const char* kNoBackground = "Trying to get texture from non-existing background.";
constexpr const char* kNoFont = "trying to get texture from non-existing font";

// A texture value as scripts hold it: a pointer value carrying the handle or
// index, or the real -1 when there is none.
void TextureResult(RValue& r, int64_t handle) {
    if (handle < 0) {
        Real(r, -1);
        return;
    }
    r.kind = VALUE_PTR;
    r.flags = 0;
    r.v64 = handle;
}

// A texture value read as a texture-table index: -1 (no entry) for anything
// outside the range of indices.
int TableIndex(Args a, int i) {
    const intptr_t value = ZQGetPtrOrInt(a, i);
    return value >= 0 && value <= INT32_MAX ? static_cast<int>(value) : -1;
}

// The UVs of a page entry: left, top, right, bottom on its page and, for the
// eight-value form, the stored pixels' offset and their share of the
// untrimmed image. Anything that is not an entry on a page of known size
// gives the defaults [0, 0, 1, 1, 0, 0, 1, 1].
void UVs(RValue& r, const ZQTPageEntry* e, int count) {
    double uv[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    const Texture* page = e != nullptr ? GR_Texture_Get_Surface(e->page) : nullptr;
    if (page != nullptr && page->width > 0 && page->height > 0) {
        const float rw = 1.0f / static_cast<float>(page->width);
        const float rh = 1.0f / static_cast<float>(page->height);
        uv[0] = static_cast<float>(e->x) * rw;
        uv[1] = static_cast<float>(e->y) * rh;
        uv[2] = static_cast<float>(e->x + e->cropWidth) * rw;
        uv[3] = static_cast<float>(e->y + e->cropHeight) * rh;
        uv[4] = e->xOffset;
        uv[5] = e->yOffset;
        // An entry without an untrimmed size keeps the whole-image share.
        if (e->untrimmedWidth != 0) uv[6] = static_cast<double>(e->width) / e->untrimmedWidth;
        if (e->untrimmedHeight != 0) uv[7] = static_cast<double>(e->height) / e->untrimmedHeight;
    }
    if (count == 4)
        CreateArray(&r, 4, uv[0], uv[1], uv[2], uv[3]);
    else
        CreateArray(&r, 8, uv[0], uv[1], uv[2], uv[3], uv[4], uv[5], uv[6], uv[7]);
}

// The entry scripts may name for an image, else the texture id it draws
// with; -1 for neither.
int64_t EntryOrTexture(const ZQTPageEntry* entry, int64_t texture) {
    const int64_t handle = TPageEntry_Handle(entry);
    return handle >= 0 ? handle : texture;
}

BUILTIN(F_SpriteGetBaseUV) {
    const int index = I(args, 0);
    const int frame = FrameArg(self, args, 1);
    if (!Sprite_Exists(index)) return Error_Show_Action(kNoSprite, false);
    const CSprite* sprite = Sprite_Data(index);
    if (sprite->m_kind != SPRITE_KIND_BITMAP)
        return Error_Show_Action("sprite_get_uvs: not supported for vector sprites", false);
    UVs(result, sprite->FrameEntry(frame), 8);
}
BUILTIN(F_BackgroundGetBaseUV) {
    const int index = I(args, 0);
    if (!Background_Exists(index)) return Error_Show_Action(kNoBackground, false);
    UVs(result, Background_Data(index)->GetTPE(), 8);
}
BUILTIN(F_FontGetBaseUV) {
    const int index = I(args, 0);
    if (!Font_Exists(index)) return Error_Show_Action(kNoFont, false);
    UVs(result, Font_Data(index)->pageEntry, 4);
}
BUILTIN(F_TextureGetUVs) {
    UVs(result, TPageEntry_FromHandle(static_cast<int64_t>(ZQGetPtrOrInt(args, 0))), 8);
}

BUILTIN(F_SpriteGetTexture) {
    const int index = I(args, 0);
    const int frame = FrameArg(self, args, 1);
    if (!Sprite_Exists(index)) return Error_Show_Action(kNoSprite, false);
    const CSprite* sprite = Sprite_Data(index);
    if (sprite->m_kind == SPRITE_KIND_VECTOR) {
        Real(result, -1);
        return Error_Show_Action("sprite_get_texture: not supported for vector sprites", false);
    }
    if (sprite->m_kind == SPRITE_KIND_SKELETON) {
        Real(result, -1);
        return Error_Show_Action("sprite_get_texture: not supported for skeleton based sprites", false);
    }
    TextureResult(result, EntryOrTexture(sprite->FrameEntry(frame), sprite->GetTexture(frame)));
}
// A missing background or font gets the message of the UV forms and no value.
BUILTIN(F_BackgroundGetTexture) {
    const int index = I(args, 0);
    if (!Background_Exists(index)) return Error_Show_Action(kNoBackground, false);
    const CBackground* background = Background_Data(index);
    TextureResult(result, EntryOrTexture(background->GetTPE(), background->GetTextureId()));
}
BUILTIN(F_FontGetTexture) {
    const int index = I(args, 0);
    if (!Font_Exists(index)) return Error_Show_Action(kNoFont, false);
    TextureResult(result, Font_Data(index)->GetTexture());
}

BUILTIN(F_TextureExists) {
    Real(result, GR_Texture_Exists(TableIndex(args, 0)) ? 1 : 0);
}
BUILTIN(F_TextureGetWidth) {
    Real(result, GR_Texture_Get_Width(TableIndex(args, 0)));
}
BUILTIN(F_TextureGetHeight) {
    Real(result, GR_Texture_Get_Height(TableIndex(args, 0)));
}
BUILTIN(F_TexturePreload) {
    GR_Texture_Preload(TableIndex(args, 0));
}
BUILTIN(F_TextureSetPriority) {
    const int id = TableIndex(args, 0);
    GR_Texture_Set_Priority(id, I(args, 1));
}

BUILTIN(F_TextureSetInterpolation) {
    GR_D3D_Set_Texture_Interpolation(B(args, 0));
}
BUILTIN(F_TextureSetInterpolationExt) {
    const int stage = I(args, 0);
    GR_D3D_Set_Texture_Interpolation_Ext(stage, B(args, 1));
}
BUILTIN(F_TextureSetRepeat) {
    GR_D3D_Set_Texture_Repeat(B(args, 0));
}
BUILTIN(F_TextureSetRepeatExt) {
    const int stage = I(args, 0);
    GR_D3D_Set_Texture_Repeat_Ext(stage, B(args, 1));
}
BUILTIN(F_TextureSetBlending) {
    GR_D3D_Set_Texture_Blending(B(args, 0));
}

// The page decoder halves sizes once per factor of two, so only positive
// powers of two mean anything; any other scale ends the game.
BUILTIN(F_TextureGlobalScale) {
    const int32_t scale = I(args, 0);
    if (scale <= 0 || (scale & (scale - 1)) != 0) {
        ZQError("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        return;
    }
    g_TextureScale = scale;
}

const BuiltinRow kRows[] = {
    {"sprite_get_uvs", 2, F_SpriteGetBaseUV, true},
    {"background_get_uvs", 2, F_BackgroundGetBaseUV, true},
    {"font_get_uvs", 2, F_FontGetBaseUV, true},
    {"sprite_get_texture", 2, F_SpriteGetTexture, true},
    {"background_get_texture", 1, F_BackgroundGetTexture, true},
    {"font_get_texture", 1, F_FontGetTexture, true},
    {"texture_exists", 1, F_TextureExists, true},
    {"texture_set_interpolation", 1, F_TextureSetInterpolation, true},
    {"texture_set_interpolation_ext", 2, F_TextureSetInterpolationExt, true},
    {"texture_set_blending", 1, F_TextureSetBlending, true},
    {"texture_set_repeat", 1, F_TextureSetRepeat, true},
    {"texture_set_repeat_ext", 2, F_TextureSetRepeatExt, true},
    {"texture_get_width", 1, F_TextureGetWidth, true},
    {"texture_get_height", 1, F_TextureGetHeight, true},
    {"texture_preload", 1, F_TexturePreload, true},
    {"texture_set_priority", 2, F_TextureSetPriority, true},
    {"texture_global_scale", 1, F_TextureGlobalScale, true},
    {"texture_get_uvs", 1, F_TextureGetUVs, true},
};

} // namespace

std::span<const BuiltinRow> TextureBuiltins() {
    return kRows;
}
