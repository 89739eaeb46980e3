// The sprite and background resource built-ins: queries, the sprite settings
// (each followed by MarkInstancesAsDirty so instances showing the sprite see
// the change), sprites and backgrounds made from files, the screen, surfaces,
// colours and other resources, copies, merges, PNG saves, and the requests to
// prepare or release their textures; the rows kept only for old scripts; and
// the stored tiles of room templates, whose background these built-ins check.
//
// A missing resource is never an error: queries answer a fixed value, edits
// do nothing. Files are written whole or not at all (WritePNG32 writes a
// temporary file and renames it), so a failed save never leaves a partial
// image behind.
//
// [SECTION] helpers
// [SECTION] sprite queries
// [SECTION] sprite settings
// [SECTION] sprite creation and change
// [SECTION] sprite saves
// [SECTION] backgrounds
// [SECTION] texture preparation and release
// [SECTION] rows that do nothing
// [SECTION] stored room tiles
// [SECTION] table
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/real_to_int.h"
#include "core/registries/resource_args.h"
#include "core/settings/header_globals.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "model/assets/sprite.h"
#include "render/bitmap32.h"
#include "render/gl_layer.h"
#include "render/image_decode.h"
#include "render/page_entry.h"
#include "render/platform_bitmap.h"
#include "render/read_back.h"
#include "render/surface.h"
#include "render/texture.h"
#include "room/room.h"
#include "room/room_table.h"
#include "sprites/background.h"
#include "sprites/background_table.h"
#include "sprites/sprite_resource_builtins.h"
#include "sprites/sprite_table.h"

namespace {

using namespace resource_args;

// ---------------------------------------------------------------------------
// [SECTION] helpers

// A flag that is set when its argument is greater than 0.
bool Positive(const RValue* args, int i) {
    return ZQGetInt32(args, i) > 0;
}

// A file-name argument; null when the value holds no text.
const char* FileName(const RValue* args, int i) {
    const char* name = ZQGetString(args, i);
    return name != nullptr && name[0] != '\0' ? name : nullptr;
}

CSprite* SpriteArg(const RValue* args, int i) {
    return Sprite_Data(Int(args, i));
}

CBackground* BackgroundArg(const RValue* args, int i) {
    return Background_Data(Int(args, i));
}

// The pixels of a 32-bit platform bitmap (bytes blue, green, red, alpha) in
// the order the PNG writer takes (bytes red, green, blue, alpha); empty when
// the bitmap has no pixel block.
std::vector<uint32_t> PixelsForPNG(IBitmap* bitmap) {
    std::vector<uint32_t> out;
    if (bitmap == nullptr || bitmap->GetPixelFormat() != kPixelFormat32) return out;
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    if (w <= 0 || h <= 0) return out;
    void* rows = nullptr;
    int stride = 0;
    void* token = bitmap->LockBits(0, &rows, &stride);
    if (token == nullptr || rows == nullptr) return out;
    out.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const auto* row = static_cast<const uint8_t*>(rows) + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            uint32_t bgra;
            std::memcpy(&bgra, row + static_cast<size_t>(x) * 4, 4);
            out[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                (bgra & 0xFF00FF00u) | ((bgra >> 16) & 0xFFu) | ((bgra & 0xFFu) << 16);
        }
    }
    bitmap->UnlockBits(token);
    return out;
}

// Writes the bitmap as a PNG in the save area; false (with a line on the
// debug console naming `who`) when the file could not be written.
bool SaveBitmap(IBitmap* bitmap, const char* file, const char* who) {
    std::vector<uint32_t> pixels = PixelsForPNG(bitmap);
    if (pixels.empty()) return false;
    if (!WritePNG32(file, pixels.data(), bitmap->GetWidth(), bitmap->GetHeight())) {
        dbg_csol->Output("%s failed - cannot write %s\n", who, file);
        return false;
    }
    return true;
}

// A screen or surface rectangle as an image; null when nothing can be read
// (no display, a size no read-back allows, a missing surface).
std::unique_ptr<IBitmap> Grab(bool fromSurface, int surface, int x, int y, int w, int h) {
    if (!ReadBack_SizeOk(w, h)) return nullptr;
    return fromSurface ? GR_Surface_Screenshot_Part(surface, x, y, w, h) : GR_D3D_Screenshot_Part(x, y, w, h);
}

// The texture a script texture handle names (a page entry or a texture id)
// is released; -1 and unknown handles release nothing.
void FlushHandle(int64_t handle) {
    if (Texture* texture = GR_Texture_FromHandle(handle)) Graphics::FlushTexture(texture);
}

// ---------------------------------------------------------------------------
// [SECTION] sprite queries

ZQ_RESOURCE_EXISTS(F_SpriteExists, Sprite_Exists)

ZQ_RESOURCE_NAME(F_SpriteGetName, Sprite_Name)

#define ZQ_SPRITE_QUERY(name, expr) ZQ_RESOURCE_QUERY(name, CSprite, Sprite_Data, s, -1, expr)

ZQ_SPRITE_QUERY(F_SpriteGetNumber, s.m_numb)
ZQ_SPRITE_QUERY(F_SpriteGetWidth, s.m_width)
ZQ_SPRITE_QUERY(F_SpriteGetHeight, s.m_height)
ZQ_SPRITE_QUERY(F_SpriteGetTransparent, s.m_transparent ? 1 : 0)
ZQ_SPRITE_QUERY(F_SpriteGetSmooth, s.m_smooth ? 1 : 0)
ZQ_SPRITE_QUERY(F_SpriteGetPreload, s.m_preload ? 1 : 0)
ZQ_SPRITE_QUERY(F_SpriteGetXOffset, s.m_xorigin)
ZQ_SPRITE_QUERY(F_SpriteGetYOffset, s.m_yorigin)
ZQ_SPRITE_QUERY(F_SpriteGetBboxMode, s.m_bboxmode)
ZQ_SPRITE_QUERY(F_SpriteGetBboxLeft, s.m_bbox.left)
ZQ_SPRITE_QUERY(F_SpriteGetBboxRight, s.m_bbox.right)
ZQ_SPRITE_QUERY(F_SpriteGetBboxTop, s.m_bbox.top)
ZQ_SPRITE_QUERY(F_SpriteGetBboxBottom, s.m_bbox.bottom)
ZQ_SPRITE_QUERY(F_SpriteGetPrecise, s.m_precise ? 1 : 0)

// The sprite of argument 0 for the playback-speed rows, which say on the
// console when there is none.
CSprite* SpeedSprite(const RValue* args) {
    const int index = Int(args, 0);
    CSprite* sprite = Sprite_Data(index);
    if (sprite == nullptr) dbg_csol->Output("Sprite id %d not found\n", index);
    return sprite;
}

BUILTIN(F_SpriteGetSpeed) {
    const CSprite* sprite = SpeedSprite(args);
    Real(result, sprite != nullptr ? sprite->m_playbackSpeed : -1);
}

BUILTIN(F_SpriteGetSpeedType) {
    const CSprite* sprite = SpeedSprite(args);
    Real(result, sprite != nullptr ? sprite->m_playbackSpeedType : -1);
}

// ---------------------------------------------------------------------------
// [SECTION] sprite settings

// An edit of the sprite of argument 0, after which the instances showing it
// are marked; nothing for a missing sprite.
template <typename Edit>
void EditSprite(const RValue* args, Edit edit) {
    const int index = Int(args, 0);
    CSprite* sprite = Sprite_Data(index);
    if (sprite == nullptr) return;
    edit(*sprite);
    MarkInstancesAsDirty(index);
}

BUILTIN(F_SpriteSetOffset) {
    EditSprite(args, [args](CSprite& sprite) {
        sprite.m_xorigin = Int(args, 1);
        sprite.m_yorigin = Int(args, 2);
        sprite.ComputeCullRadius();
    });
}

BUILTIN(F_SpriteSetBboxMode) {
    EditSprite(args, [args](CSprite& sprite) { sprite.SetBoundingBoxMode(Int(args, 1)); });
}

BUILTIN(F_SpriteSetBbox) {
    EditSprite(args, [args](CSprite& sprite) {
        sprite.SetBoundingBox(SBoundingBox{Int(args, 1), Int(args, 2), Int(args, 3), Int(args, 4)});
    });
}

BUILTIN(F_SpriteSetPrecise) {
    const int index = Int(args, 0);
    CSprite* sprite = Sprite_Data(index);
    if (sprite == nullptr) return;
    const bool on = Positive(args, 1);
    if (on && sprite->m_kind != SPRITE_KIND_BITMAP && sprite->m_masks.empty() &&
        sprite->m_packedMaskCount == 0) {
        Error_Show_Action("sprite_set_precise: can't set precise collision on vector sprite with no "
                          "collision masks generated",
                          false);
        return;
    }
    sprite->SetCollisionChecking(on);
    MarkInstancesAsDirty(index);
}

BUILTIN(F_SpriteSetAlphaFromSprite) {
    CSprite* sprite = SpriteArg(args, 0);
    const CSprite* alpha = SpriteArg(args, 1);
    if (sprite == nullptr || alpha == nullptr) return;
    if (sprite->m_kind != SPRITE_KIND_BITMAP) {
        Error_Show_Action("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to "
                          "change is a vector sprite",
                          false);
        return;
    }
    if (alpha->m_kind != SPRITE_KIND_BITMAP) {
        Error_Show_Action(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
            "transparency from is a vector sprite",
            false);
        return;
    }
    sprite->SetAlphaFromSprite(alpha);
}

// Instances are not marked: the mask changes, not the box they were given.
BUILTIN(F_SpriteCollisionMask) {
    CSprite* sprite = SpriteArg(args, 0);
    if (sprite == nullptr || sprite->m_numb < 1) return;
    if (sprite->m_kind != SPRITE_KIND_BITMAP) {
        Error_Show_Action("sprite_collision_mask: not supported for vector sprites", false);
        return;
    }
    const bool separate = Positive(args, 1);
    const int mode = Int(args, 2);
    const SBoundingBox rect{Int(args, 3), Int(args, 4), Int(args, 5), Int(args, 6)};
    const int kind = Int(args, 7);
    const auto tolerance = static_cast<uint32_t>(Int(args, 8));
    sprite->m_precise = true;
    sprite->ComputeMask(separate, mode, rect, kind, tolerance);
}

BUILTIN(F_SpriteSetSpeed) {
    CSprite* sprite = SpeedSprite(args);
    if (sprite == nullptr) return;
    sprite->m_playbackSpeed = ZQGetFloat(args, 1);
    sprite->m_playbackSpeedType = Int(args, 2);
}

// ---------------------------------------------------------------------------
// [SECTION] sprite creation and change

// The short form (file, frames, remove background, smooth, x and y origin)
// and the older form with precise and preload as well.
BUILTIN(F_SpriteAdd) {
    const char* file = ZQGetString(args, 0);
    const int frames = Int(args, 1);
    int index;
    if (argc >= 8)
        index = Sprite_Add(file, frames, Positive(args, 2), Positive(args, 3), Positive(args, 4),
                           Positive(args, 5), Int(args, 6), Int(args, 7));
    else
        index = Sprite_Add(file, frames, false, Positive(args, 2), Positive(args, 3), false, Int(args, 4),
                           Int(args, 5));
    Real(result, index);
}

BUILTIN(F_SpriteReplace) {
    const int index = Int(args, 0);
    if (!Sprite_Exists(index) || (argc != 7 && argc != 9)) {
        Real(result, -1);
        return;
    }
    const char* file = ZQGetString(args, 1);
    const int frames = Int(args, 2);
    bool ok;
    if (argc == 9)
        ok = Sprite_Replace(index, file, frames, Positive(args, 3), Positive(args, 4), Positive(args, 5),
                            Positive(args, 6), Int(args, 7), Int(args, 8));
    else
        ok = Sprite_Replace(index, file, frames, true, Positive(args, 3), Positive(args, 4), true,
                            Int(args, 5), Int(args, 6));
    Real(result, ok ? 1 : 0);
}

// A new sprite from a grabbed rectangle. The index is returned even when
// nothing could be grabbed; the sprite then stays empty.
void CreateFromGrab(RValue& result, int argc, const RValue* args, bool fromSurface) {
    const int first = fromSurface ? 1 : 0; // the rectangle's first argument
    const int surface = fromSurface ? Int(args, 0) : -1;
    const bool longForm = argc >= first + 10;
    const int x = Int(args, first), y = Int(args, first + 1), w = Int(args, first + 2),
              h = Int(args, first + 3);
    bool precise = true, remove, smooth, preload = !fromSurface, keepAlpha;
    int xorigin, yorigin;
    if (longForm) {
        precise = Positive(args, first + 4);
        remove = Positive(args, first + 5);
        smooth = Positive(args, first + 6);
        preload = Positive(args, first + 7);
        xorigin = Int(args, first + 8);
        yorigin = Int(args, first + 9);
        keepAlpha = fromSurface;
    } else {
        remove = Positive(args, first + 4);
        smooth = Positive(args, first + 5);
        xorigin = Int(args, first + 6);
        yorigin = Int(args, first + 7);
        keepAlpha = !remove;
    }
    const int index = Sprite_AddEmpty();
    Real(result, index);
    std::unique_ptr<IBitmap> image = Grab(fromSurface, surface, x, y, w, h);
    CSprite* sprite = Sprite_Data(index);
    if (image != nullptr && sprite != nullptr)
        sprite->CreateFromBitmap(image.get(), precise, remove, smooth, preload, xorigin, yorigin, keepAlpha);
}

BUILTIN(F_SpriteCreateFromScreen) {
    CreateFromGrab(result, argc, args, false);
}

BUILTIN(F_SpriteCreateFromSurface) {
    CreateFromGrab(result, argc, args, true);
}

// One frame appended from a grabbed rectangle; nothing when nothing came back.
void AddFromGrab(const RValue* args, bool fromSurface, const char* vectorMessage) {
    const int index = Int(args, 0);
    CSprite* sprite = Sprite_Data(index);
    if (sprite == nullptr) return;
    if (sprite->m_kind != SPRITE_KIND_BITMAP) {
        Error_Show_Action(vectorMessage, false);
        return;
    }
    const int first = fromSurface ? 2 : 1;
    const int surface = fromSurface ? Int(args, 1) : -1;
    const int x = Int(args, first), y = Int(args, first + 1), w = Int(args, first + 2),
              h = Int(args, first + 3);
    const bool remove = Positive(args, first + 4);
    const bool smooth = Positive(args, first + 5);
    std::unique_ptr<IBitmap> image = Grab(fromSurface, surface, x, y, w, h);
    if (image != nullptr) sprite->AddFromBitmap(image.get(), remove, smooth, !remove);
}

BUILTIN(F_SpriteAddFromScreen) {
    AddFromGrab(args, false, "sprite_add_from_screen: not supported with vector sprites");
}

BUILTIN(F_SpriteAddFromSurface) {
    AddFromGrab(args, true, "sprite_add_from_surface: not supported with vector sprites");
}

BUILTIN(F_SpriteDelete) {
    const int index = Int(args, 0);
    if (!Sprite_Exists(index)) {
        Real(result, -1);
        return;
    }
    Real(result, Sprite_Delete(index) ? 1 : 0);
}

BUILTIN(F_SpriteDuplicate) {
    const int index = Int(args, 0);
    const CSprite* sprite = Sprite_Data(index);
    if (sprite == nullptr) {
        Real(result, -1);
        return;
    }
    if (sprite->m_kind == SPRITE_KIND_SKELETON) {
        Error_Show_Action("sprite_duplicate: not supported for skeleton based sprites", false);
        return;
    }
    if (sprite->m_kind == SPRITE_KIND_VECTOR) {
        Error_Show_Action("sprite_duplicate: not supported for vector sprites", false);
        return;
    }
    Real(result, Sprite_Duplicate(index));
}

// The checks of sprite_assign and sprite_merge, in their order; true when
// both sprites exist and are bitmap sprites.
bool TwoBitmapSprites(const RValue* args, const char* const messages[5]) {
    const CSprite* dest = SpriteArg(args, 0);
    const CSprite* source = SpriteArg(args, 1);
    const char* failed = nullptr;
    if (dest == nullptr || source == nullptr)
        failed = messages[0];
    else if (dest->m_kind == SPRITE_KIND_VECTOR)
        failed = messages[1];
    else if (source->m_kind == SPRITE_KIND_VECTOR)
        failed = messages[2];
    else if (dest->m_kind == SPRITE_KIND_SKELETON)
        failed = messages[3];
    else if (source->m_kind == SPRITE_KIND_SKELETON)
        failed = messages[4];
    if (failed != nullptr) Error_Show_Action(failed, false);
    return failed == nullptr;
}

const char* const kAssignMessages[5] = {
    "Cannot assign to or from non-existing sprite",
    "sprite_assign: not supported for vector sprites - destination sprite is a vector sprite",
    "sprite_assign: not supported for vector sprites - source sprite is a vector sprite",
    "sprite_assign: not supported for skeleton based sprites - destination sprite is a skeleton sprite",
    "sprite_assign: not supported for skeleton based sprites - source sprite is a skeleton sprite",
};

const char* const kMergeMessages[5] = {
    "Cannot merge to or from non-existing sprite",
    "sprite_merge: not supported for vector sprites - destination sprite is a vector sprite",
    "sprite_merge: not supported for vector sprites - source sprite is a vector sprite",
    "sprite_merge: not supported for skeleton based sprites - destination sprite is a skeleton sprite",
    "sprite_merge: not supported for skeleton based sprites - source sprite is a skeleton sprite",
};

BUILTIN(F_SpriteAssign) {
    if (!TwoBitmapSprites(args, kAssignMessages)) return;
    if (!Sprite_Assign(Int(args, 0), Int(args, 1))) Error_Show_Action("Error assigning a sprite.", false);
}

BUILTIN(F_SpriteMerge) {
    if (!TwoBitmapSprites(args, kMergeMessages)) return;
    SpriteArg(args, 0)->AddFromSprite(SpriteArg(args, 1));
}

// ---------------------------------------------------------------------------
// [SECTION] sprite saves

BUILTIN(F_SpriteSave) {
    const CSprite* sprite = SpriteArg(args, 0);
    if (sprite == nullptr) return;
    if (sprite->m_kind != SPRITE_KIND_BITMAP) {
        Error_Show_Action("sprite_save: not supported for vector sprites", false);
        return;
    }
    const int frame = Int(args, 1);
    const char* file = FileName(args, 2);
    std::unique_ptr<IBitmap> image = sprite->GetBitmap32(frame);
    if (image == nullptr) {
        dbg_csol->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    if (file == nullptr) {
        dbg_csol->Output("sprite_save() failed - no file name\n");
        return;
    }
    SaveBitmap(image.get(), file, "sprite_save()");
}

// All frames side by side, frame i at x = i × width, in one image.
BUILTIN(F_SpriteSaveStrip) {
    const CSprite* sprite = SpriteArg(args, 0);
    const char* file = FileName(args, 1);
    if (sprite == nullptr || file == nullptr) return;
    if (sprite->m_kind != SPRITE_KIND_BITMAP) {
        Error_Show_Action("sprite_save_strip: not supported for vector sprites", false);
        return;
    }
    if (sprite->m_numb <= 0) return;
    const int w = sprite->m_width, h = sprite->m_height;
    const int64_t stripWidth = int64_t{w} * sprite->m_numb;
    if (stripWidth > INT32_MAX || !ReadBack_SizeOk(static_cast<int>(stripWidth), h)) {
        dbg_csol->Output("sprite_save_strip() failed - image too large\n");
        return;
    }
    CBitmap32 strip(static_cast<int>(stripWidth), h, 0u);
    if (!strip.IsValid()) return;
    std::fill_n(strip.Pixels(), static_cast<size_t>(stripWidth) * static_cast<size_t>(h), 0xFF000000u);
    for (int i = 0; i < sprite->m_numb; ++i) {
        const CBitmap32* frame = static_cast<size_t>(i) < sprite->m_bitmaps.size()
                                     ? sprite->m_bitmaps[static_cast<size_t>(i)].get()
                                     : nullptr;
        if (frame == nullptr || !frame->IsValid()) {
            dbg_csol->Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
        // Rows and columns the frame does not have stay as filled.
        const int cw = std::min(w, frame->GetWidth()), ch = std::min(h, frame->GetHeight());
        for (int y = 0; y < ch; ++y)
            std::memcpy(strip.Pixels() + static_cast<size_t>(y) * static_cast<size_t>(stripWidth) +
                            static_cast<size_t>(i) * static_cast<size_t>(w),
                        frame->Pixels() + static_cast<size_t>(y) * static_cast<size_t>(frame->GetWidth()),
                        static_cast<size_t>(cw) * 4);
    }
    std::unique_ptr<IBitmap> image = strip.CreateBitmap32();
    if (image != nullptr) SaveBitmap(image.get(), file, "sprite_save_strip()");
}

// ---------------------------------------------------------------------------
// [SECTION] backgrounds

ZQ_RESOURCE_EXISTS(F_BackgroundExists, Background_Exists)

ZQ_RESOURCE_NAME(F_BackgroundGetName, Background_Name)

#define ZQ_BACKGROUND_QUERY(name, expr) ZQ_RESOURCE_QUERY(name, CBackground, Background_Data, b, -1, expr)

ZQ_BACKGROUND_QUERY(F_BackgroundGetWidth, b.GetWidth())
ZQ_BACKGROUND_QUERY(F_BackgroundGetHeight, b.GetHeight())
ZQ_BACKGROUND_QUERY(F_BackgroundGetTransparent, b.GetTransparent() ? 1 : 0)
ZQ_BACKGROUND_QUERY(F_BackgroundGetSmooth, b.Smooth() ? 1 : 0)
ZQ_BACKGROUND_QUERY(F_BackgroundGetPreload, b.GetPreload() ? 1 : 0)

BUILTIN(F_BackgroundSetAlphaFromBackground) {
    CBackground* background = BackgroundArg(args, 0);
    const CBackground* alpha = BackgroundArg(args, 1);
    if (background != nullptr && alpha != nullptr) background->SetAlphaFromBackground(alpha);
}

// Sizes a background made from a colour or gradient may have: what a
// read-back may hold, so that a script cannot ask for gigabytes.
bool MakeableSize(int w, int h) {
    return ReadBack_SizeOk(std::max(w, 1), std::max(h, 1));
}

BUILTIN(F_BackgroundCreateColor) {
    const int w = Int(args, 0), h = Int(args, 1);
    const auto colour = static_cast<uint32_t>(Int(args, 2));
    const bool preload = argc >= 4 ? Positive(args, 3) : true;
    if (!MakeableSize(w, h)) {
        Error_Show_Action("Invalid background dimensions", false);
        Real(result, -1);
        return;
    }
    const int index = Background_AddEmpty();
    if (CBackground* background = Background_Data(index)) background->CreateColor(w, h, colour, preload);
    Real(result, index);
}

BUILTIN(F_BackgroundCreateGradient) {
    const int w = Int(args, 0), h = Int(args, 1);
    const auto colour1 = static_cast<uint32_t>(Int(args, 2));
    const auto colour2 = static_cast<uint32_t>(Int(args, 3));
    const int kind = Int(args, 4);
    const bool preload = argc >= 6 ? Positive(args, 5) : true;
    if (!MakeableSize(w, h)) {
        Error_Show_Action("Invalid background dimensions", false);
        Real(result, -1);
        return;
    }
    const int index = Background_AddEmpty();
    if (CBackground* background = Background_Data(index))
        background->CreateGradient(w, h, colour1, colour2, kind, preload);
    Real(result, index);
}

// A new background from a grabbed rectangle; its index also when nothing
// could be grabbed (it then stays empty).
BUILTIN(F_BackgroundCreateFromScreen) {
    const int x = Int(args, 0), y = Int(args, 1), w = Int(args, 2), h = Int(args, 3);
    const bool remove = Positive(args, 4);
    const bool smooth = Positive(args, 5);
    const bool preload = argc >= 7 ? Positive(args, 6) : false;
    const bool keepAlpha = argc >= 7 ? false : !remove;
    const int index = Background_AddEmpty();
    Real(result, index);
    std::unique_ptr<IBitmap> image = Grab(false, -1, x, y, w, h);
    CBackground* background = Background_Data(index);
    if (image != nullptr && background != nullptr)
        background->CreateFromBitmap(image.get(), remove, smooth, preload, keepAlpha);
}

BUILTIN(F_BackgroundCreateFromSurface) {
    const int surface = Int(args, 0);
    const int x = Int(args, 1), y = Int(args, 2), w = Int(args, 3), h = Int(args, 4);
    const bool remove = ZQGetBool(args, 5);
    const bool smooth = ZQGetBool(args, 6);
    const bool preload = argc >= 8 ? Positive(args, 7) : true;
    const int index = Background_AddEmpty();
    Real(result, index);
    std::unique_ptr<IBitmap> image = Grab(true, surface, x, y, w, h);
    CBackground* background = Background_Data(index);
    if (image != nullptr && background != nullptr)
        background->CreateFromBitmap(image.get(), remove, smooth, preload, !remove);
}

BUILTIN(F_BackgroundAdd) {
    const char* file = ZQGetString(args, 0);
    const bool remove = ZQGetBool(args, 1);
    const bool smooth = ZQGetBool(args, 2);
    const bool preload = argc >= 4 ? ZQGetBool(args, 3) : true;
    Real(result, Background_Add(file, remove, smooth, preload));
}

BUILTIN(F_BackgroundReplace) {
    const int index = Int(args, 0);
    if (!Background_Exists(index)) {
        Real(result, 0);
        Error_Show_Action("Trying to replace non-existing background.", false);
        return;
    }
    const char* file = ZQGetString(args, 1);
    const bool remove = ZQGetBool(args, 2);
    const bool smooth = ZQGetBool(args, 3);
    const bool preload = argc >= 5 ? ZQGetBool(args, 4) : true;
    Real(result, Background_Replace(index, file, remove, smooth, preload) ? 1 : 0);
}

BUILTIN(F_BackgroundDelete) {
    const int index = Int(args, 0);
    if (!Background_Exists(index)) {
        Real(result, 0);
        Error_Show_Action("Trying to delete non-existing background.", false);
        return;
    }
    Real(result, Background_Delete(index) ? 1 : 0);
}

BUILTIN(F_BackgroundDuplicate) {
    const int index = Int(args, 0);
    if (!Background_Exists(index)) {
        Real(result, -1);
        Error_Show_Action("Trying to duplicate non-existing background.", false);
        return;
    }
    Real(result, Background_Duplicate(index));
}

BUILTIN(F_BackgroundAssign) {
    if (!Background_Assign(Int(args, 0), Int(args, 1)))
        Error_Show_Action("Error assigning a background.", false);
}

BUILTIN(F_BackgroundSave) {
    const CBackground* background = BackgroundArg(args, 0);
    const char* file = FileName(args, 1);
    if (background == nullptr || file == nullptr) {
        Error_Show_Action("Trying to save non-existing background bitmap.", false);
        return;
    }
    const CBitmap32* bitmap = background->GetBitmap();
    std::unique_ptr<IBitmap> image = bitmap != nullptr ? bitmap->CreateBitmap32() : nullptr;
    if (image == nullptr) {
        dbg_csol->Output("background_save() failed - no bitmap data available\n");
        return;
    }
    SaveBitmap(image.get(), file, "background_save()");
}

// ---------------------------------------------------------------------------
// [SECTION] texture preparation and release

// The texture handle a background draws with: its page entry's, else its
// own texture id (-1 for none).
int64_t BackgroundHandle(const CBackground& background) {
    if (const ZQTPageEntry* entry = background.GetTPE()) {
        const int64_t handle = TPageEntry_Handle(entry);
        if (handle >= 0) return handle;
        return entry->page;
    }
    return background.GetTextureId();
}

// What one index of a prefetch or flush does. `prefix` names the built-in in
// its messages; the result is false when the call must end at once with -1
// (a vector sprite).
bool SpriteTexture(int index, bool flush, const char* prefix) {
    const CSprite* sprite = Sprite_Data(index);
    if (sprite == nullptr) {
        dbg_csol->Output("%s: Sprite id %d not found\n", prefix, index);
        return true;
    }
    if (sprite->m_kind != SPRITE_KIND_BITMAP) {
        dbg_csol->Output("%s: not supported for vector sprites (sprite id %d)\n", prefix, index);
        return false;
    }
    for (int frame = 0; frame < sprite->m_numb; ++frame) {
        const int64_t handle = sprite->GetTexture(frame);
        if (flush) FlushHandle(handle);
    }
    return true;
}

void BackgroundTexture(int index, bool flush, const char* prefix) {
    const CBackground* background = Background_Data(index);
    if (background == nullptr) {
        dbg_csol->Output("%s: Background id %d not found\n", prefix, index);
        return;
    }
    const int64_t handle = BackgroundHandle(*background);
    if (flush) FlushHandle(handle);
}

BUILTIN(F_SpritePrefetch) {
    Real(result, SpriteTexture(Int(args, 0), false, "sprite_prefetch") ? 0 : -1);
}

BUILTIN(F_SpriteFlush) {
    const int index = Int(args, 0);
    const CSprite* sprite = Sprite_Data(index);
    if (sprite != nullptr && sprite->m_kind == SPRITE_KIND_BITMAP) Graphics::Flush();
    Real(result, SpriteTexture(index, true, "sprite_flush") ? 0 : -1);
}

BUILTIN(F_BackgroundPrefetch) {
    BackgroundTexture(Int(args, 0), false, "background_prefetch");
    Real(result, 0);
}

BUILTIN(F_BackgroundFlush) {
    const int index = Int(args, 0);
    if (Background_Exists(index)) Graphics::Flush();
    BackgroundTexture(index, true, "background_flush");
    Real(result, 0);
}

// The one row of an array argument, or null (after the form's message) when
// the argument is not an array of exactly one row.
const DynamicArrayOfRValue* SingleRow(const RValue* args, const char* prefix, const char* kind) {
    if (args[0].Kind() != VALUE_ARRAY) {
        dbg_csol->Output("%s: parameter should be array of %s indices\n", prefix, kind);
        return nullptr;
    }
    const RefDynamicArrayOfRValue* record = args[0].pRefArray;
    if (record == nullptr || record->m_Array == nullptr || record->m_length != 1 ||
        (record->m_Array[0].arr == nullptr && record->m_Array[0].length > 0)) {
        dbg_csol->Output("%s: array parameter invalid\n", prefix);
        return nullptr;
    }
    return &record->m_Array[0];
}

// The _multi forms: every real entry is handled as the single form handles
// it; other entries are skipped with a message. A vector sprite ends the call.
void Multi(RValue& result, const RValue* args, bool sprites, bool flush, const char* prefix) {
    // The message of every form speaks of sprite indices.
    const DynamicArrayOfRValue* row = SingleRow(args, prefix, "sprite");
    if (row == nullptr) {
        Real(result, -1);
        return;
    }
    if (flush) Graphics::Flush();
    for (int i = 0; i < row->length; ++i) {
        const RValue& entry = row->arr[i];
        if (entry.Kind() != VALUE_REAL) {
            dbg_csol->Output("%s: array entry %d has wrong type\n", prefix, i);
            continue;
        }
        const int index = ZQGetInt32(&entry, 0);
        if (sprites) {
            if (!SpriteTexture(index, flush, prefix)) {
                Real(result, -1);
                return;
            }
        } else {
            BackgroundTexture(index, flush, prefix);
        }
    }
    Real(result, 0);
}

BUILTIN(F_SpritePrefetchMulti) {
    Multi(result, args, true, false, "sprite_prefetch_multi");
}

BUILTIN(F_SpriteFlushMulti) {
    Multi(result, args, true, true, "sprite_flush_multi");
}

BUILTIN(F_BackgroundPrefetchMulti) {
    Multi(result, args, false, false, "background_prefetch_multi");
}

BUILTIN(F_BackgroundFlushMulti) {
    Multi(result, args, false, true, "background_flush_multi");
}

// ---------------------------------------------------------------------------
// [SECTION] rows that do nothing

// Rows kept so that old scripts still find them: the cache-size settings and
// the texture-page query, and sprites and backgrounds made from other
// resources of the same kind.
BUILTIN(F_SpriteSetCacheSize) {
    ZQSetResultReal(result, 0);
}

BUILTIN(F_SpriteGetTPE) {
    ZQSetResultReal(result, 0);
}

BUILTIN(F_Unsupported) {
    dbg_csol->Output("unsupported function");
    ZQSetResultReal(result, -1);
}

// ---------------------------------------------------------------------------
// [SECTION] stored room tiles

// A stored tile; -1 when the background or the room is missing.
void TileAdd(RValue& result, const RValue* args, float xscale, float yscale, uint32_t blend) {
    if (!Background_Exists(Int(args, 1))) {
        Real(result, -1);
        Error_Show_Action("Background does not exist.", false);
        return;
    }
    CRoom* room = Room_Data(Int(args, 0));
    if (room == nullptr) {
        Real(result, -1);
        return;
    }
    Real(result, room->AddTileToStorage(Int(args, 1), Int(args, 2), Int(args, 3), Int(args, 4), Int(args, 5),
                                        Int(args, 6), Int(args, 7), Int(args, 8), xscale, yscale, blend));
}

BUILTIN(F_RoomTileAdd) {
    TileAdd(result, args, 1.0f, 1.0f, 0xFFFFFFFFu);
}

// The alpha, clamped to 0..1 (not-a-number as 0), goes into the blend's top
// byte over white.
BUILTIN(F_RoomTileAddExt) {
    float alpha = Float(args, 11);
    if (!(alpha >= 0.0f)) alpha = 0.0f;
    if (alpha > 1.0f) alpha = 1.0f;
    const auto top = static_cast<uint32_t>(RealToInt32(static_cast<double>(alpha) * 255.0));
    TileAdd(result, args, Float(args, 9), Float(args, 10), (top << 24) | 0xFFFFFFu);
}

// ---------------------------------------------------------------------------
// [SECTION] table

const BuiltinRow kSpriteRows[] = {
    {"sprite_name", 1, F_SpriteGetName, true},
    {"sprite_exists", 1, F_SpriteExists, true},
    {"sprite_get_name", 1, F_SpriteGetName, true},
    {"sprite_get_number", 1, F_SpriteGetNumber, true},
    {"sprite_get_width", 1, F_SpriteGetWidth, true},
    {"sprite_get_height", 1, F_SpriteGetHeight, true},
    {"sprite_get_transparent", 1, F_SpriteGetTransparent, true},
    {"sprite_get_smooth", 1, F_SpriteGetSmooth, true},
    {"sprite_get_preload", 1, F_SpriteGetPreload, true},
    {"sprite_get_xoffset", 1, F_SpriteGetXOffset, true},
    {"sprite_get_yoffset", 1, F_SpriteGetYOffset, true},
    {"sprite_get_bbox_mode", 1, F_SpriteGetBboxMode, true},
    {"sprite_get_bbox_left", 1, F_SpriteGetBboxLeft, true},
    {"sprite_get_bbox_right", 1, F_SpriteGetBboxRight, true},
    {"sprite_get_bbox_top", 1, F_SpriteGetBboxTop, true},
    {"sprite_get_bbox_bottom", 1, F_SpriteGetBboxBottom, true},
    {"sprite_get_precise", 1, F_SpriteGetPrecise, true},
    {"sprite_collision_mask", 9, F_SpriteCollisionMask, true},
    {"sprite_set_cache_size", 2, F_SpriteSetCacheSize, true},
    {"sprite_set_cache_size_ext", 3, F_SpriteSetCacheSize, true},
    {"font_set_cache_size", 2, F_SpriteSetCacheSize, true},
    {"sprite_get_tpe", 2, F_SpriteGetTPE, true},
    {"sprite_set_offset", 3, F_SpriteSetOffset, true},
    {"sprite_set_bbox_mode", 2, F_SpriteSetBboxMode, true},
    {"sprite_set_bbox", 5, F_SpriteSetBbox, true},
    {"sprite_set_precise", 2, F_SpriteSetPrecise, true},
    {"sprite_set_alpha_from_sprite", 2, F_SpriteSetAlphaFromSprite, true},
    {"sprite_add", 6, F_SpriteAdd, true},
    {"sprite_create_from_screen", 8, F_SpriteCreateFromScreen, true},
    {"sprite_add_from_screen", 7, F_SpriteAddFromScreen, true},
    {"sprite_create_from_surface", 9, F_SpriteCreateFromSurface, true},
    {"sprite_add_from_surface", 8, F_SpriteAddFromSurface, true},
    {"sprite_replace", 7, F_SpriteReplace, true},
    {"sprite_add_sprite", 1, F_Unsupported, true},
    {"sprite_replace_sprite", 2, F_Unsupported, true},
    {"sprite_save_strip", 2, F_SpriteSaveStrip, true},
    {"sprite_delete", 1, F_SpriteDelete, true},
    {"sprite_duplicate", 1, F_SpriteDuplicate, true},
    {"sprite_assign", 2, F_SpriteAssign, true},
    {"sprite_merge", 2, F_SpriteMerge, true},
    {"sprite_save", 3, F_SpriteSave, true},
    {"sprite_prefetch", 1, F_SpritePrefetch, true},
    {"sprite_prefetch_multi", 1, F_SpritePrefetchMulti, true},
    {"sprite_flush", 1, F_SpriteFlush, true},
    {"sprite_flush_multi", 1, F_SpriteFlushMulti, true},
    {"sprite_set_speed", 3, F_SpriteSetSpeed, true},
    {"sprite_get_speed_type", 1, F_SpriteGetSpeedType, true},
    {"sprite_get_speed", 1, F_SpriteGetSpeed, true},
    {"background_name", 1, F_BackgroundGetName, true},
    {"background_exists", 1, F_BackgroundExists, true},
    {"background_get_name", 1, F_BackgroundGetName, true},
    {"background_get_width", 1, F_BackgroundGetWidth, true},
    {"background_get_height", 1, F_BackgroundGetHeight, true},
    {"background_get_transparent", 1, F_BackgroundGetTransparent, true},
    {"background_get_smooth", 1, F_BackgroundGetSmooth, true},
    {"background_get_preload", 1, F_BackgroundGetPreload, true},
    {"background_set_alpha_from_background", 2, F_BackgroundSetAlphaFromBackground, true},
    {"background_create_color", 3, F_BackgroundCreateColor, true},
    {"background_create_colour", 3, F_BackgroundCreateColor, true},
    {"background_replace", 4, F_BackgroundReplace, true},
    {"background_create_from_screen", 6, F_BackgroundCreateFromScreen, true},
    {"background_create_from_surface", 7, F_BackgroundCreateFromSurface, true},
    {"background_create_gradient", 5, F_BackgroundCreateGradient, true},
    {"background_add", 3, F_BackgroundAdd, true},
    {"background_add_background", 1, F_Unsupported, true},
    {"background_replace_background", 2, F_Unsupported, true},
    {"background_delete", 1, F_BackgroundDelete, true},
    {"background_duplicate", 1, F_BackgroundDuplicate, true},
    {"background_assign", 2, F_BackgroundAssign, true},
    {"background_save", 2, F_BackgroundSave, true},
    {"background_prefetch", 1, F_BackgroundPrefetch, true},
    {"background_prefetch_multi", 1, F_BackgroundPrefetchMulti, true},
    {"background_flush", 1, F_BackgroundFlush, true},
    {"background_flush_multi", 1, F_BackgroundFlushMulti, true},
};

const BuiltinRow kRoomTileRows[] = {
    {"room_tile_add", 9, F_RoomTileAdd, true},
    {"room_tile_add_ext", 12, F_RoomTileAddExt, true},
};

} // namespace

std::span<const BuiltinRow> SpriteResourceBuiltins() {
    return kSpriteRows;
}

std::span<const BuiltinRow> RoomTileResourceBuiltins() {
    return kRoomTileRows;
}

void ZQVTL_sprite_set_cache_size(int, int) {}
