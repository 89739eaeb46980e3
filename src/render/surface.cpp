// Surfaces (see surface.h). Targeting pushes an entry on the surface stack
// and a level on the GL render-target stack together; whenever one of the
// two refuses, the other is undone before returning, so the two depths never
// drift apart. A surface's pixels are stored top-down (row 0 of its texture
// is the surface's top row) because a surface target flips the projection.
#include "render/surface.h"

#include <climits>
#include <cstring>

#include "core/base/error.h"
#include "core/base/support_output.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_globals.h"
#include "render/draw_primitives.h"
#include "render/gl_layer.h"
#include "render/graphics_device.h"
#include "render/platform_bitmap.h"
#include "render/read_back.h"
#include "render/render_target.h"
#include "render/sprite_cull_hooks.h"
#include "render/texture.h"
#include "render/texture_draw.h"
#include "render/texture_table.h"
#include "render/view.h"
#include "render/view_hooks.h"
#include "room/room_table.h"

// Every surface record by id; ids are chosen by CreateSurface or given by the caller.
Hash<RSurface> g_surfaces(128);

namespace {

constexpr float kDegToRad = 0.017453292f;

// Scans all target slots, so a surface set as an extra attachment counts as bound too.
bool BoundToAnySlot(int id) {
    for (int32_t target : currenttargets)
        if (target == id) return true;
    return false;
}

// Undoes the redirections that hold the surface, so that freeing its texture
// never leaves a deleted frame buffer bound.
void ReleaseTargets(int id) {
    // Each reset pops the top redirection and restores the slots saved when it was pushed, so a
    // surface targeted twice needs two pops, and redirections pushed after it are undone too; when
    // a reset is refused, the slots still naming it are cleared directly so the loop ends.
    while (BoundToAnySlot(id)) {
        if (!ZQVTL_surface_reset_target()) {
            for (int32_t& target : currenttargets)
                if (target == id) target = -1;
            return;
        }
    }
}

// The one release of a surface's texture: the redirections that hold the
// surface are undone first, then the texture goes through the texture
// table's release (which draws a batch still using it, forgets it in every
// cache, releases its frame buffer, and leaves no surface naming its id).
void ReleaseTexture(RSurface* s) {
    // Targets are undone even when the surface has no texture, so no slot keeps naming it.
    ReleaseTargets(s->id);
    if (s->texture < 0) return;
    GR_Texture_Free(s->texture);
    s->texture = -1;
}

// g_isNimbar chooses between the default camera and the plain view area for the same rectangle.
void SetViewArea(float x, float y, float w, float h, float angle) {
    if (g_isNimbar)
        UpdateDefaultCamera(x, y, w, h, angle);
    else
        GR_D3D_Set_View_Area(x, y, w, h, angle);
}

// Sizes of 0, negative sizes, and sides above the device's largest texture side are refused, with
// a message shown and logged.
bool SizeOk(int width, int height) {
    const int largest = Graphics::GetMaxTextureSize();
    if (width >= 1 && height >= 1 && width <= largest && height <= largest) return true;
    Error_Show_Action("Surface size is invalid: width and height must be 1 or more and at most the largest "
                      "texture side",
                      false);
    Support_DebugOutput("Surface size %d x %d refused (largest side %d)\n", width, height, largest);
    return false;
}

// With a negative id a fresh one is searched from g_currSurfID upwards, wrapping after INT_MAX to
// 0: with g_currSurfID 5 and ids 5 and 6 in use, the surface gets 7 and g_currSurfID becomes 8; a
// given id must already exist and has its texture remade.
int CreateSurface(int width, int height, int id, bool special, int format) {
    if (!g_GraphicsInitialised || !SizeOk(width, height)) return -1;
    RSurface* s = nullptr;
    bool made = false;
    if (id < 0) {
        id = g_currSurfID;
        while (g_surfaces.Find(static_cast<uint32_t>(id)) != nullptr) id = id == INT_MAX ? 0 : id + 1;
        g_currSurfID = id == INT_MAX ? 0 : id + 1;
        s = new RSurface();
        s->id = id;
        made = true;
    } else {
        s = g_surfaces.Find(static_cast<uint32_t>(id));
        if (s == nullptr) return -1;
        // Making a texture over a live one would lose the old texture.
        if (s->texture >= 0) GR_Texture_Free_Only(id);
    }
    const int texture = special ? GR_Texture_Create_Empty(width, height, true, true, format)
                                : GR_Texture_Create_Empty(width, height, true, false, 4);
    // Only a record made by this call is deleted on failure; an existing one stays, without a
    // texture and with size 0 from GR_Texture_Free_Only.
    if (texture < 0) {
        if (made) delete s;
        return -1;
    }
    // If the table refuses the record, both the record and the new texture are released, so
    // nothing is left half made.
    if (made && !g_surfaces.Insert(static_cast<uint32_t>(id), s)) {
        delete s;
        GR_Texture_Free(texture);
        return -1;
    }
    s->texture = texture;
    s->width = width;
    s->height = height;
    // The application surface's size is also kept in globals, which the width and height getters
    // read first.
    if (id == g_ApplicationSurface) {
        g_ApplicationWidth = width;
        g_ApplicationHeight = height;
    }
    return id;
}

Texture* SurfaceTexture(int id) {
    const RSurface* s = GR_Surface_Get(id);
    return s != nullptr ? GR_Texture_Get_Surface(s->texture) : nullptr;
}

} // namespace

RSurface* GR_Surface_Get(int id) {
    return g_surfaces.Find(static_cast<uint32_t>(id));
}

bool GR_Surface_Exists(int id) {
    return GR_Surface_Get(id) != nullptr;
}

int GR_Surface_Create(int width, int height, int id) {
    return CreateSurface(width, height, id, false, 4);
}

int GR_Surface_Create_Special(int width, int height, int id, int format) {
    return CreateSurface(width, height, id, true, format);
}

// Keeps the record but drops its texture and size; the application surface's globals become 1 × 1
// rather than 0.
bool GR_Texture_Free_Only(int id) {
    // Pending drawing is flushed before the texture can go, so no batch is left naming it.
    Graphics::Flush();
    RSurface* s = GR_Surface_Get(id);
    if (s == nullptr) return false;
    ReleaseTexture(s);
    s->width = s->height = 0;
    if (id == g_ApplicationSurface) g_ApplicationWidth = g_ApplicationHeight = 1;
    return true;
}

bool GR_Surface_Resize(int id, int width, int height) {
    // A refused size leaves the surface as it was.
    if (!GR_Surface_Exists(id) || !g_GraphicsInitialised || !SizeOk(width, height)) return false;
    // If creation fails after this, the surface still exists but has no texture.
    GR_Texture_Free_Only(id);
    return GR_Surface_Create(width, height, id) >= 0;
}

void _FreeSurfaceData(int id) {
    Graphics::Flush();
    RSurface* s = GR_Surface_Get(id);
    if (s == nullptr) return;
    ReleaseTexture(s);
}

// The application surface is kept unless forced, and the table deletes the record itself through
// eDelete_Delete.
void GR_Surface_Free(int id, bool force) {
    if (id == g_ApplicationSurface && !force) return;
    Graphics::Flush();
    if (GR_Surface_Get(id) == nullptr) return;
    _FreeSurfaceData(id);
    g_surfaces.Delete(static_cast<uint32_t>(id), eDelete_Delete);
}

// Textures are released while the records still exist, then every record is deleted and the
// application surface is cleared to none.
void GR_Surface_FreeAll() {
    Graphics::Flush();
    g_surfaces.ForEach([](uint32_t, RSurface* s) { ReleaseTexture(s); });
    g_surfaces.Clear(eDelete_Delete);
    g_ApplicationSurface = APPLICATION_SURFACE_NONE;
}

// The application surface answers from the globals, so after GR_Texture_Free_Only it reports 1 × 1
// while its record says 0.
int GR_Surface_Get_Width(int id) {
    if (id == g_ApplicationSurface && id != APPLICATION_SURFACE_NONE) return g_ApplicationWidth;
    const RSurface* s = GR_Surface_Get(id);
    return s != nullptr ? s->width : -1;
}

int GR_Surface_Get_Height(int id) {
    if (id == g_ApplicationSurface && id != APPLICATION_SURFACE_NONE) return g_ApplicationHeight;
    const RSurface* s = GR_Surface_Get(id);
    return s != nullptr ? s->height : -1;
}

int GR_Surface_Get_Texture(int id) {
    const RSurface* s = GR_Surface_Get(id);
    return s != nullptr ? s->texture : -1;
}

int GR_Surface_StackDepth() {
    return g_renderContext.surfaces.depth;
}

// ---------------------------------------------------------------------------
// Targets

bool ZQVTL_surface_set_target_ext(int slot, int id) {
    // A full surface stack refuses every slot; slots above 0 only set an attachment, push nothing
    // and keep the view, so they are undone by the next slot-0 reset, which restores the saved
    // slots.
    if (slot < 0 || slot >= kSurfaceTargetSlots || !Graphics_Ready()) return false;
    Graphics::Flush();
    const RSurface* s = GR_Surface_Get(id);
    Texture* texture = s != nullptr ? GR_Texture_Get_Surface(s->texture) : nullptr;
    if (texture == nullptr || s->width <= 0 || s->height <= 0) return false;
    if (g_renderContext.surfaces.depth >= kSurfaceStackEntries) return false;
    if (slot != 0) {
        if (!Graphics::SetRenderTarget(slot, texture)) return false;
        currenttargets[slot] = id;
        return true;
    }
    // The entry at the current depth is written before the GL push, but the depth grows only once
    // the bind has succeeded, so a refused attempt leaves a slot the next push simply overwrites.
    SurfaceStackEntry& entry = g_renderContext.surfaces.entries[g_renderContext.surfaces.depth];
    entry = {{g_ViewPortX, g_ViewPortY, g_ViewPortW, g_ViewPortH},
             {old_view_port_x, old_view_port_y, old_view_port_w, old_view_port_h},
             {g_ViewAreaX, g_ViewAreaY, g_ViewAreaW, g_ViewAreaH, g_ViewAreaA},
             Sprite_GetIgnoreCull(),
             {currenttargets[0], currenttargets[1], currenttargets[2], currenttargets[3]}};
    if (!Graphics::SaveRenderTarget()) {
        Error_Show("surface stack is full - ensure surface_reset_target() is called for each "
                   "surface_set_target().",
                   false);
        return false;
    }
    // Binding is checked against the frame buffer actually current; on any failure the GL level
    // just saved is popped again, so both stacks keep the same depth.
    if (!Graphics::SetRenderTarget(0, texture) || texture->frameBufferID <= 0 ||
        g_CurrentFrameBuffer != texture->frameBufferID) {
        Graphics::RestoreRenderTarget();
        return false;
    }
    ++g_renderContext.surfaces.depth;
    // The whole surface becomes viewport and view: a 256 × 128 surface gives viewport 0, 0, 256,
    // 128 and view area 0, 0, 256, 128 with angle 0.
    GR_D3D_Set_View_Port(0, 0, s->width, s->height);
    SetViewArea(0, 0, static_cast<float>(s->width), static_cast<float>(s->height), 0);
    currenttargets[0] = id;
    DirtyRoomExtents();
    return true;
}

bool ZQVTL_surface_set_target(int id) {
    return ZQVTL_surface_set_target_ext(0, id);
}

bool ZQVTL_surface_reset_target() {
    if (!Graphics_Ready()) return false;
    Graphics::Flush();
    // Without a saved entry the GL stack is left alone: popping it would
    // take the frame's own level.
    if (g_renderContext.surfaces.depth == 0) {
        currenttargets[0] = -1;
        return false;
    }
    // The GL level is popped first; if that is refused, the surface stack is left as it was.
    if (!Graphics::RestoreRenderTarget()) return false;
    const SurfaceStackEntry& entry = g_renderContext.surfaces.entries[--g_renderContext.surfaces.depth];
    for (int i = 0; i < kSurfaceTargetSlots; ++i) currenttargets[i] = entry.targets[i];
    Sprite_SetIgnoreCull(entry.ignoreCull);
    g_PrevViewPortX = entry.viewPort[0];
    g_PrevViewPortY = entry.viewPort[1];
    g_PrevViewPortW = entry.viewPort[2];
    g_PrevViewPortH = entry.viewPort[3];
    g_PrevViewAreaX = entry.viewArea[0];
    g_PrevViewAreaY = entry.viewArea[1];
    g_PrevViewAreaW = entry.viewArea[2];
    g_PrevViewAreaH = entry.viewArea[3];
    g_PrevViewAreaA = entry.viewArea[4];
    // Leaving the outermost redirection inside the GUI zone restores the GUI view instead of the
    // saved one.
    if (g_renderContext.surfaces.depth == 0 && g_InGUI_Zone) {
        SetGuiView();
    } else {
        // A negative saved size marks that no viewport had been set; the device's viewport goes
        // back directly, and the negative values are copied back into g_ViewPort.
        if (g_PrevViewPortW < 0 || g_PrevViewPortH < 0) {
            // No viewport was set before the redirection: the device's goes back.
            Graphics::SetViewPort(entry.deviceViewPort[0], entry.deviceViewPort[1], entry.deviceViewPort[2],
                                  entry.deviceViewPort[3]);
            g_ViewPortX = g_PrevViewPortX;
            g_ViewPortY = g_PrevViewPortY;
            g_ViewPortW = g_PrevViewPortW;
            g_ViewPortH = g_PrevViewPortH;
        } else {
            GR_D3D_Set_View_Port(g_PrevViewPortX, g_PrevViewPortY, g_PrevViewPortW, g_PrevViewPortH);
        }
        SetViewArea(g_PrevViewAreaX, g_PrevViewAreaY, g_PrevViewAreaW, g_PrevViewAreaH, g_PrevViewAreaA);
    }
    DirtyRoomExtents();
    return true;
}

// ---------------------------------------------------------------------------
// Drawing

void GR_Surface_DrawSimple(int id, float x, float y) {
    // A missing surface draws nothing here and in the other draw calls, except the part draw
    // below, which reports it.
    const RSurface* s = GR_Surface_Get(id);
    if (s != nullptr) GR_Texture_Draw_Simple(s->texture, x, y);
}

void GR_Surface_Draw(int id, float x, float y, float xscale, float yscale, float angleDegrees,
                     uint32_t colour, float alpha) {
    const RSurface* s = GR_Surface_Get(id);
    // Degrees become radians for the texture draw, so 90 becomes about 1.5708.
    if (s != nullptr)
        GR_Texture_Draw(s->texture, 0, 0, x, y, xscale, yscale, angleDegrees * kDegToRad, colour, alpha);
}

void GR_Surface_DrawStretched(int id, float x, float y, float w, float h, uint32_t colour, float alpha) {
    const RSurface* s = GR_Surface_Get(id);
    if (s == nullptr || !(w > 0) || !(h > 0) || s->width <= 0 || s->height <= 0) return;
    // Scales come from the surface size: 200 × 100 drawn at 400 × 50 gives xscale 2 and yscale
    // 0.5; zero, negative or NaN sizes fail the !(w > 0) tests.
    GR_Texture_Draw(s->texture, 0, 0, x, y, w / static_cast<float>(s->width),
                    h / static_cast<float>(s->height), 0, colour, alpha);
}

bool ZQVTL_draw_surface_part_ext(int id, float left, float top, float w, float h, float x, float y,
                                 float xscale, float yscale, uint32_t colour, float alpha) {
    const RSurface* s = GR_Surface_Get(id);
    if (s == nullptr) {
        Error_Show_Action("Trying to use non-existing surface.", false);
        return false;
    }
    GR_Texture_Draw_Part(s->texture, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha);
    return true;
}

void GR_Surface_DrawGeneral(int id, float left, float top, float w, float h, float x, float y, float xscale,
                            float yscale, float angleDegrees, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha) {
    const RSurface* s = GR_Surface_Get(id);
    if (s != nullptr)
        GR_Texture_Draw_Part_Color(s->texture, left, top, w, h, x, y, xscale, yscale,
                                   angleDegrees * kDegToRad, c1, c2, c3, c4, alpha);
}

void GR_Surface_DrawTiled(int id, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                          float regionLeft, float regionTop, float regionWidth, float regionHeight,
                          uint32_t colour, float alpha) {
    const RSurface* s = GR_Surface_Get(id);
    if (s != nullptr)
        GR_Texture_Draw_Tiled(s->texture, 0, 0, x, y, xscale, yscale, htiled, vtiled, regionLeft, regionTop,
                              regionWidth, regionHeight, colour, alpha);
}

// ---------------------------------------------------------------------------
// Read-back

std::unique_ptr<IBitmap> GR_Surface_Screenshot_Part(int id, int x, int y, int w, int h) {
    if (!Graphics_Ready()) return nullptr;
    Graphics::Flush();
    Texture* texture = SurfaceTexture(id);
    if (texture == nullptr || texture->frameBufferID <= 0) return nullptr;
    if (!ReadBack_SizeOk(w, h)) return nullptr;
    uint32_t* pixels = nullptr;
    // Sides as int64 so that x + w cannot overflow.
    const int64_t x1 = int64_t{x} + w, y1 = int64_t{y} + h;
    // Out-of-bounds requests read only the overlap and copy it into place: a 100 × 100 surface
    // with x −10, y 90, w 20, h 20 reads 10 × 10 from 0, 90 and writes row r at offset r × 20 +
    // 10.
    if (x >= 0 && y >= 0 && x1 <= texture->width && y1 <= texture->height) {
        pixels = Graphics::Surface_GrabRect(texture, x, y, w, h);
    } else {
        Support_DebugOutput(
            "Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x, y, w, h);
        pixels = static_cast<uint32_t*>(ZQ_Alloc(static_cast<size_t>(w) * static_cast<size_t>(h) * 4));
        if (pixels == nullptr) return nullptr;
        const int x0 = x > 0 ? x : 0, y0 = y > 0 ? y : 0;
        const int64_t xe = x1 < texture->width ? x1 : texture->width;
        const int64_t ye = y1 < texture->height ? y1 : texture->height;
        const int cw = static_cast<int>(xe - x0 > 0 ? xe - x0 : 0);
        const int ch = static_cast<int>(ye - y0 > 0 ? ye - y0 : 0);
        if (cw > 0 && ch > 0) {
            uint32_t* part = Graphics::Surface_GrabRect(texture, x0, y0, cw, ch);
            if (part != nullptr) {
                for (int row = 0; row < ch; ++row)
                    std::memcpy(pixels + static_cast<size_t>(y0 - y + row) * static_cast<size_t>(w) +
                                    (x0 - x),
                                part + static_cast<size_t>(row) * static_cast<size_t>(cw),
                                static_cast<size_t>(cw) * 4);
                ZQ_Free(part);
            }
        }
    }
    if (pixels == nullptr) return nullptr;
    // Read-backs are bytes red, green, blue, alpha; a 32-bit bitmap holds
    // blue, green, red, alpha, as every bitmap made into sprite frames does.
    std::unique_ptr<IBitmap> bitmap = BitmapFromRGBA(reinterpret_cast<const uint8_t*>(pixels), w, h);
    // The raw read-back is freed once the bitmap has its own copy.
    ZQ_Free(pixels);
    return bitmap;
}

// The pixel is zeroed first, so every refusal leaves 0.
bool GR_Surface_GetPixel(int id, int x, int y, uint32_t* pixel) {
    if (pixel != nullptr) *pixel = 0;
    const RSurface* s = GR_Surface_Get(id);
    if (s == nullptr || !Graphics_Ready()) return false;
    if (x < 0 || y < 0 || x >= s->width || y >= s->height) return false;
    return Graphics::Surface_GetPixel(SurfaceTexture(id), x, y, pixel);
}

// A negative id clears the texture of every surface; otherwise only the surfaces that name it.
void Surface_ForgetTexture(int textureId) {
    g_surfaces.ForEach([textureId](uint32_t, RSurface* s) {
        if (textureId < 0 || s->texture == textureId) s->texture = -1;
    });
}

// Records are deleted without releasing their textures.
void Surface_Reset() {
    g_surfaces.Clear(eDelete_Delete);
}

// Reports only the slot-0 target; false when nothing is targeted or its texture is gone, leaving
// the outputs untouched.
bool Surface_TargetSizes(int* surfaceW, int* surfaceH, int* textureW, int* textureH) {
    const RSurface* surface = currenttargets[0] >= 0 ? GR_Surface_Get(currenttargets[0]) : nullptr;
    if (surface == nullptr) return false;
    const Texture* texture = GR_Texture_Get_Surface(surface->texture);
    if (texture == nullptr) return false;
    *surfaceW = surface->width;
    *surfaceH = surface->height;
    *textureW = texture->width;
    *textureH = texture->height;
    return true;
}
