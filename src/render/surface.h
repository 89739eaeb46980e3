// Surfaces: off-screen render targets that scripts create, draw into and draw
// from, kept in a table by id. Each owns one render-target texture of the
// texture table. Drawing is redirected into a surface and back through a
// stack that saves the viewport and view area beside the render-target
// stack of the GL side; the two stacks always move together.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/hash.h"
#include "render/render_context.h"

class IBitmap;

struct RSurface {
    int32_t id = -1;
    int32_t texture = -1; // texture id, -1 after the texture was freed
    int32_t width = 0;
    int32_t height = 0;
};

// The table of surfaces, the current surface and the slots' targets; the
// saved redirections are the context record's (render/render_context.h: the
// slot count and stack size too), and all of it but the table goes back with
// the renderer's context reset.
extern Hash<RSurface> g_surfaces;
inline int32_t g_currSurfID = 0;
// The surface bound to each render-target slot, -1 for none.
inline int32_t currenttargets[kSurfaceTargetSlots] = {-1, -1, -1, -1};
// The viewport and view area of the entry popped last.
inline int32_t g_PrevViewPortX = 0;
inline int32_t g_PrevViewPortY = 0;
inline int32_t g_PrevViewPortW = 0;
inline int32_t g_PrevViewPortH = 0;
inline float g_PrevViewAreaX = 0.0f;
inline float g_PrevViewAreaY = 0.0f;
inline float g_PrevViewAreaW = 0.0f;
inline float g_PrevViewAreaH = 0.0f;
inline float g_PrevViewAreaA = 0.0f;

RSurface* GR_Surface_Get(int id);
bool GR_Surface_Exists(int id);
// With id < 0 a surface under a new id; with id ≥ 0 the existing surface of
// that id gets a new texture (-1 when there is none). -1, with nothing
// changed, for a width or height outside 1 to the largest texture side or
// before graphics are open.
int GR_Surface_Create(int width, int height, int id);
int GR_Surface_Create_Special(int width, int height, int id, int format);
// Frees the texture only; the record stays with size 0 × 0.
bool GR_Texture_Free_Only(int id);
bool GR_Surface_Resize(int id, int width, int height);
// The application surface only goes when force is set.
void GR_Surface_Free(int id, bool force);
void _FreeSurfaceData(int id);
void GR_Surface_FreeAll();
int GR_Surface_Get_Width(int id);
int GR_Surface_Get_Height(int id);
int GR_Surface_Get_Texture(int id);
// The number of slot-0 redirections saved.
int GR_Surface_StackDepth();

// Redirects drawing of slot 0-3 into the surface; slot 0 saves the current
// target, viewport and view area first. False, with both stacks as they
// were, when the slot, the surface or the stack refuses.
bool ZQVTL_surface_set_target_ext(int slot, int id);
bool ZQVTL_surface_set_target(int id);
// Undoes the last slot-0 redirection; false when none is saved.
bool ZQVTL_surface_reset_target();

// Drawing a surface's texture (nothing for a missing surface).
void GR_Surface_DrawSimple(int id, float x, float y);
void GR_Surface_Draw(int id, float x, float y, float xscale, float yscale, float angleDegrees,
                     uint32_t colour, float alpha);
void GR_Surface_DrawStretched(int id, float x, float y, float w, float h, uint32_t colour, float alpha);
bool ZQVTL_draw_surface_part_ext(int id, float left, float top, float w, float h, float x, float y,
                                 float xscale, float yscale, uint32_t colour, float alpha);
void GR_Surface_DrawGeneral(int id, float left, float top, float w, float h, float x, float y, float xscale,
                            float yscale, float angleDegrees, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha);
void GR_Surface_DrawTiled(int id, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                          float regionLeft, float regionTop, float regionWidth, float regionHeight,
                          uint32_t colour, float alpha);

// A surface rectangle as a new 32-bit bitmap; the parts outside the surface
// are transparent black. Null before graphics are open, for a missing
// surface or texture, and for a width or height below 1 or too large.
std::unique_ptr<IBitmap> GR_Surface_Screenshot_Part(int id, int x, int y, int w, int h);
// One pixel of a surface (0xAABBGGRR); false for a missing surface or a
// pixel outside it. Cheap when repeated on a surface nothing drew into since.
bool GR_Surface_GetPixel(int id, int x, int y, uint32_t* pixel);

// A texture of the table went (-1: all of them): no surface names its id
// afterwards. Called by the texture table's release.
void Surface_ForgetTexture(int textureId);
// Fills the buffers' surface transfer hooks (core/values/buffer_surface_hooks.h;
// render/buffer_surface.cpp).
void Render_InstallBufferSurfaceHooks();
// Forgets every surface without GL work (the runtime's reset; the target
// stack goes back with the renderer's context, RenderContext_Reset).
void Surface_Reset();
