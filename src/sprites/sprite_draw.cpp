// Drawing a sprite's frames. Each form wraps the frame, skips a sprite that
// lies wholly outside the visible room area (by its culling radius, a few
// comparisons) and hands the frame's page entry, or its texture id when it
// has no entry, to the texture drawing of the renderer, which only appends
// vertices to the batch. Vector sprites go to vector drawing (vector_draw.cpp)
// in the forms that take them; skeleton sprites go to the skeleton module.
#include <cmath>

#include "core/base/console.h"
#include "core/base/profile.h"
#include "core/settings/header_globals.h"
#include "model/assets/sprite.h"
#include "render/page_entry.h"
#include "render/render_settings.h"
#include "render/sprite_cull_hooks.h"
#include "render/texture_draw.h"
#include "render/view.h"
#include "room/camera.h"
#include "room/camera_manager.h"
#include "sprites/skeleton_hooks.h"
#include "sprites/sprite_table.h"

namespace {

// Degrees-to-radians factor: Draw and DrawGeneral take angles in degrees and pass radians to the
// renderer, so 90 becomes about 1.5708.
constexpr float kDegToRad = 0.017453292f;

// True when a circle of radius r about (cx, cy) lies wholly outside the
// culling rectangle and may be skipped. A non-flat active camera of
// new-generation data sees more than the rectangle, so nothing is skipped
// under it.
bool OutsideView(float cx, float cy, float r) {
    // The extents are recomputed only when flagged dirty, so they are current before the four
    // values are read.
    if (g_transRoomExtentsDirty) UpdateTransRoomExtents();
    const float left = static_cast<float>(g_transRoomExtents[0]);
    const float top = static_cast<float>(g_transRoomExtents[1]);
    const float right = static_cast<float>(g_transRoomExtents[2]);
    const float bottom = static_cast<float>(g_transRoomExtents[3]);
    // The circle counts as outside only when its centre lies more than r beyond one single edge;
    // with top 0, cy -50 and r 40, top - cy is 50 > 40, so it is skipped. A circle off a corner
    // but within r of both edges is still drawn.
    if (!(top - cy > r || cy - bottom > r || left - cx > r || cx - right > r)) return false;
    // The camera is consulted only after the geometric test says skip, so sprites in view never
    // pay for the camera lookup.
    if (g_isNimbar) {
        const CCamera* camera = g_CM.GetActiveCamera();
        if (camera != nullptr && !camera->Is2D()) return false;
    }
    return true;
}

} // namespace

namespace {

// Reads the static flag that turns culling off in every draw form here; it is exposed through the
// renderer's hook table.
bool GetIgnoreCull() {
    return CSprite::ms_ignoreCull;
}

// Sets that same static flag, so the change applies to all sprites at once.
void SetIgnoreCull(bool on) {
    CSprite::ms_ignoreCull = on;
}

} // namespace

// Plugs the two accessors into g_spriteCullHooks so the renderer can read and change ms_ignoreCull
// through that table.
void Sprites_InstallCullHooks() {
    g_spriteCullHooks.getIgnoreCull = GetIgnoreCull;
    g_spriteCullHooks.setIgnoreCull = SetIgnoreCull;
}

// Wraps a into [0, b) for negative a too: fwrap(-1, 4) gives q -0.25, floor -1, so (0.75) × 4 = 3.
// A b of zero or less returns a unchanged.
float fwrap(float a, float b) {
    if (b <= 0.0f) return a;
    const float q = a / b;
    return (q - std::floor(q)) * b;
}

namespace {

// The frame's page entry, else its texture id (-1 for none).
struct FrameImage {
    // Null when the frame has no page entry; id is then the one to draw.
    ZQTPageEntry* entry;
    // -1 when an entry is set, or when the wrapped frame is past m_textures.
    int id;
};

// The page entry is preferred; only without one is the wrapped frame used to index m_textures.
FrameImage ImageOf(const CSprite& s, int frame) {
    ZQTPageEntry* entry = s.FrameEntry(frame);
    if (entry != nullptr) return {entry, -1};
    const int f = s.WrapFrame(frame);
    const int id =
        f >= 0 && static_cast<size_t>(f) < s.m_textures.size() ? s.m_textures[static_cast<size_t>(f)] : -1;
    return {nullptr, id};
}

// Logs the sprite's name, or an empty name, when the renderer reports that a draw failed.
void Failed(const CSprite& s, bool ok) {
    if (!ok) dbg_csol->Output("Error attempting to draw sprite %s\n", s.m_name != nullptr ? s.m_name : "");
}

} // namespace

// Skeleton sprites go straight to the skeleton module, before the frame count and culling checks.
void CSprite::Draw(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                   float alpha) const {
    ProfileRegion region(eProfile_Engine, eProfileRegion_SpriteDraw);
    if (m_kind == SPRITE_KIND_SKELETON) {
        SkeletonSprite_Draw(this, frame, x, y, xscale, yscale, angle, colour, alpha);
        return;
    }
    // A sprite with no frames, or of any other kind, draws nothing.
    if (m_numb <= 0 || (m_kind != SPRITE_KIND_BITMAP && m_kind != SPRITE_KIND_VECTOR)) return;
    // In 3D mode the flat room rectangle says nothing about visibility, so culling is skipped.
    if (!ms_ignoreCull && !GR_3DMode) {
        const float radius = static_cast<float>(m_cullRadius);
        // The radius is scaled by the larger absolute scale: radius 32 with xscale -2 and yscale
        // 0.5 gives 64.
        const float r = std::fmax(std::fabs(radius * xscale), std::fabs(radius * yscale));
        if (OutsideView(x, y, r)) return;
    }
    if (m_kind == SPRITE_KIND_VECTOR) {
        DrawSWF(frame, static_cast<float>(m_xorigin), static_cast<float>(m_yorigin), x, y, xscale, yscale,
                angle, colour, alpha);
        return;
    }
    // The frame is looked up only after culling, so skipped sprites never touch their entries or
    // textures.
    const FrameImage image = ImageOf(*this, frame);
    const float xo = static_cast<float>(m_xorigin), yo = static_cast<float>(m_yorigin);
    const float a = angle * kDegToRad;
    Failed(*this, image.entry != nullptr
                      ? GR_Texture_Draw(image.entry, xo, yo, x, y, xscale, yscale, a, colour, alpha)
                      : GR_Texture_Draw(image.id, xo, yo, x, y, xscale, yscale, a, colour, alpha));
}

void CSprite::DrawSimple(int frame, float x, float y) const {
    ProfileRegion region(eProfile_Engine, eProfileRegion_SpriteDrawSimple);
    if (m_kind == SPRITE_KIND_SKELETON) {
        // Unscaled, unrotated, opaque white at full alpha.
        SkeletonSprite_Draw(this, frame, x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFFFFu, 1.0f);
        return;
    }
    if (m_numb <= 0 || (m_kind != SPRITE_KIND_BITMAP && m_kind != SPRITE_KIND_VECTOR)) return;
    // The plain radius suffices because this form never scales; unlike Draw, it also culls in 3D
    // mode.
    if (!ms_ignoreCull && OutsideView(x, y, static_cast<float>(m_cullRadius))) return;
    if (m_kind == SPRITE_KIND_VECTOR) {
        // Opaque white, whatever the draw alpha.
        DrawSWF(frame, static_cast<float>(m_xorigin), static_cast<float>(m_yorigin), x, y, 1.0f, 1.0f, 0.0f,
                0xFFFFFFFFu, 1.0f);
        return;
    }
    const FrameImage image = ImageOf(*this, frame);
    // The simple renderer takes the top-left corner, so the origin is subtracted: x 100 with
    // origin 16 draws at 84.
    const float dx = x - static_cast<float>(m_xorigin), dy = y - static_cast<float>(m_yorigin);
    Failed(*this, image.entry != nullptr ? GR_Texture_Draw_Simple(image.entry, dx, dy)
                                         : GR_Texture_Draw_Simple(image.id, dx, dy));
}

void CSprite::DrawStretched(int frame, float x, float y, float w, float h, uint32_t colour,
                            float alpha) const {
    if (m_numb <= 0 || (m_kind != SPRITE_KIND_BITMAP && m_kind != SPRITE_KIND_VECTOR)) return;
    // The negated test also rejects NaN sizes, and a width or height below 1 would make the scales
    // below divide by zero.
    if (!(w > 0.0f && h > 0.0f) || m_width < 1 || m_height < 1) return;
    if (m_kind == SPRITE_KIND_VECTOR) {
        // Stretching ignores the origin; the scale is the target over the sprite size, e.g. w 64
        // over width 32 gives 2.
        DrawSWF(frame, 0.0f, 0.0f, x, y, w / static_cast<float>(m_width), h / static_cast<float>(m_height),
                0.0f, colour, alpha);
        return;
    }
    const FrameImage image = ImageOf(*this, frame);
    const float xs = w / static_cast<float>(m_width), ys = h / static_cast<float>(m_height);
    Failed(*this, image.entry != nullptr ? GR_Texture_Draw(image.entry, 0, 0, x, y, xs, ys, 0, colour, alpha)
                                         : GR_Texture_Draw(image.id, 0, 0, x, y, xs, ys, 0, colour, alpha));
}

void CSprite::DrawPos(int frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                      float y4, uint32_t colour, float alpha) const {
    // Only bitmap sprites, and no culling in this form.
    if (m_numb <= 0 || m_kind != SPRITE_KIND_BITMAP) return;
    ZQTPageEntry* entry = FrameEntry(frame);
    if (entry == nullptr) return; // the four-point form needs an entry
    Failed(*this, GR_Texture_Draw_Pos(entry, x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha));
}

void CSprite::DrawPart(int frame, float left, float top, float width, float height, float x, float y,
                       float xscale, float yscale, uint32_t colour, float alpha) const {
    // No culling here; vector and skeleton sprites draw nothing.
    if (m_numb <= 0 || m_kind != SPRITE_KIND_BITMAP) return;
    const FrameImage image = ImageOf(*this, frame);
    Failed(*this, image.entry != nullptr ? GR_Texture_Draw_Part(image.entry, left, top, width, height, x, y,
                                                                xscale, yscale, 0, colour, alpha)
                                         : GR_Texture_Draw_Part(image.id, left, top, width, height, x, y,
                                                                xscale, yscale, 0, colour, alpha));
}

void CSprite::DrawGeneral(int frame, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                          uint32_t c4, float alpha) const {
    if (m_numb <= 0 || m_kind != SPRITE_KIND_BITMAP) return;
    const float a = angle * kDegToRad;
    // Culls by a circle about the centre of the rotated, scaled part. At angle 0 with width 30,
    // height 40 and scale 1, k is 0.5, the centre is (x + 15, y + 20) and r is 25, half the
    // diagonal.
    if (!ms_ignoreCull) {
        const float s = std::sin(a), c = std::cos(a);
        // The larger scale is used for both axes, so the circle does not shrink when one scale is
        // smaller.
        const float k = 0.5f * std::fmax(xscale, yscale);
        const float cx = x + (c * width + s * height) * k;
        const float cy = y + (c * height - s * width) * k;
        const float r = std::sqrt(width * width + height * height) * k;
        if (OutsideView(cx, cy, r)) return;
    }
    const FrameImage image = ImageOf(*this, frame);
    Failed(*this, image.entry != nullptr
                      ? GR_Texture_Draw_Part_Color(image.entry, left, top, width, height, x, y, xscale,
                                                   yscale, a, c1, c2, c3, c4, alpha)
                      : GR_Texture_Draw_Part_Color(image.id, left, top, width, height, x, y, xscale, yscale,
                                                   a, c1, c2, c3, c4, alpha));
}

// No culling in this form.
void CSprite::DrawTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                        float regionLeft, float regionTop, float regionWidth, float regionHeight,
                        uint32_t colour, float alpha) const {
    if (m_numb <= 0) return;
    // Vector sprites are handed to vector tiling before the bitmap check below, which would
    // otherwise reject them.
    if (m_kind == SPRITE_KIND_VECTOR) {
        DrawSWFTiled(frame, x, y, xscale, yscale, htiled, vtiled, regionLeft, regionTop, regionWidth,
                     regionHeight, colour, alpha);
        return;
    }
    // Skeleton sprites are not tiled and draw nothing here.
    if (m_kind != SPRITE_KIND_BITMAP) return;
    const FrameImage image = ImageOf(*this, frame);
    const float xo = static_cast<float>(m_xorigin), yo = static_cast<float>(m_yorigin);
    // Tiling starts from the origin-adjusted position and repeats across the given region on the
    // chosen axes.
    Failed(*this,
           image.entry != nullptr
               ? GR_Texture_Draw_Tiled(image.entry, xo, yo, x, y, xscale, yscale, htiled, vtiled, regionLeft,
                                       regionTop, regionWidth, regionHeight, colour, alpha)
               : GR_Texture_Draw_Tiled(image.id, xo, yo, x, y, xscale, yscale, htiled, vtiled, regionLeft,
                                       regionTop, regionWidth, regionHeight, colour, alpha));
}
