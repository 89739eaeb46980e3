// The surface built-ins: creating, sizing and freeing surfaces, directing
// drawing into them, drawing them and reading their pixels. Sizes are checked
// here before any texture is made, so a script's negative or huge size never
// reaches the texture creation.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/base/error.h"
#include "core/base/script_allocation.h"
#include "core/settings/run_globals.h"
#include "core/values/arguments.h"
#include "library/drawing_builtins.h"
#include "render/draw_primitives.h"
#include "render/drawing_args.h"
#include "render/image_decode.h"
#include "render/platform_bitmap.h"
#include "render/read_back.h"
#include "render/render_state.h"
#include "render/surface.h"
#include "render/texture_table.h"

namespace {

using namespace drawing_args;

// This is the largest width or height that CreatableSize and F_SurfaceResize accept. At 8192 ×
// 8192 × 4 bytes a surface takes 268,435,456 bytes, and the assertion below keeps that within the
// script allocation limit.
constexpr int kMaxSurfaceSize = 8192;
// A surface's pixels are what a script asks a built-in to allocate.
static_assert(int64_t{kMaxSurfaceSize} * kMaxSurfaceSize * 4 <= kScriptAllocationBytes);

// Shared by Existing and the two part-drawing handlers, so each missing-surface report reads the
// same.
constexpr const char* kNoSurface = "Trying to use non-existing surface.";

// True when the surface exists; else the message, and the caller draws nothing.
bool Existing(int id) {
    // Error_Show_Action is given false here, and the caller decides to return.
    if (GR_Surface_Exists(id)) return true;
    Error_Show_Action(kNoSurface, false);
    return false;
}

// Writes a rectangle of the surface as a PNG in the save area. The rectangle
// may reach past the surface: what lies outside is written transparent,
// never read from beyond the surface's pixels.
void SavePart(int id, const char* name, int x, int y, int w, int h) {
    // Checks run in order: a missing surface is reported first, then a null name or a size that
    // ReadBack_SizeOk rejects.
    if (!Existing(id)) return;
    if (name == nullptr || !ReadBack_SizeOk(w, h)) {
        Error_Show_Action("Invalid surface dimensions", false);
        return;
    }
    // A null bitmap ends the save silently, without any message.
    std::unique_ptr<IBitmap> bitmap = GR_Surface_Screenshot_Part(id, x, y, w, h);
    if (bitmap == nullptr) return;
    void* first = nullptr;
    int stride = 0;
    // LockBits gives the first row's address and the byte stride between rows.
    void* token = bitmap->LockBits(0, &first, &stride);
    if (token == nullptr || first == nullptr) return;
    // The multiplication is done in size_t so that w × h cannot overflow int before allocation.
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Copies one row at a time, w × 4 bytes each, so any padding the stride adds beyond that is
    // dropped. For example, w = 3 copies 12 bytes per row even when the stride is 16.
    for (int row = 0; row < h; ++row)
        std::memcpy(&pixels[static_cast<size_t>(row) * static_cast<size_t>(w)],
                    static_cast<const uint8_t*>(first) + static_cast<ptrdiff_t>(row) * stride,
                    static_cast<size_t>(w) * 4);
    // Unlocks once the copy is done, because WritePNG32 works only from the packed copy.
    bitmap->UnlockBits(token);
    WritePNG32(name, pixels.data(), w, h);
}

void Copy(int dest, int x, int y, int source, int sx, int sy, int w, int h) {
    // The destination is checked first; if it is missing, only its message is shown and the source
    // is never checked.
    if (!Existing(dest) || !Existing(source)) return;
    // The destination becomes the target on slot 0; if that fails, nothing is saved, copied or
    // restored.
    if (!ZQVTL_surface_set_target_ext(0, dest)) return;
    // States are saved and depth testing is switched off so the copy is not depth-tested.
    // Restoring the states, then resetting the target, undoes these steps in reverse order, and
    // this also happens when a texture lookup gives null.
    g_States.SaveStates();
    g_States.SetRenderState(eRS_DepthTest, 0);
    Texture* to = GR_Texture_Get_Surface(GR_Surface_Get_Texture(dest));
    Texture* from = GR_Texture_Get_Surface(GR_Surface_Get_Texture(source));
    if (to != nullptr && from != nullptr) Graphics::SurfaceCopy(to, x, y, from, sx, sy, w, h);
    g_States.RestoreStates();
    ZQVTL_surface_reset_target();
}

// A width of 0 ends the game as it always has; a negative or oversized one
// gets a recoverable error instead of reaching the texture creation.
bool CreatableSize(int w, int h) {
    if (w == 0 || h == 0) {
        ZQError("Can't create a surface with either a width or height of 0");
        return false;
    }
    // A size of 8192 passes, while 8193 or -5 is reported and refused.
    if (w < 0 || h < 0 || w > kMaxSurfaceSize || h > kMaxSurfaceSize) {
        Error_Show_Action("Invalid surface dimensions", false);
        return false;
    }
    return true;
}

BUILTIN(F_SurfaceCreate) {
    int w = I(args, 0), h = I(args, 1);
    // Presetting -1 means a refused size answers -1 rather than leaving the result unset.
    Real(result, -1);
    if (!CreatableSize(w, h)) return;
    Real(result, GR_Surface_Create(w, h, -1));
}
BUILTIN(F_SurfaceCreateSpecial) {
    int w = I(args, 0), h = I(args, 1);
    Real(result, -1);
    if (!CreatableSize(w, h)) return;
    // The third argument goes through unchecked; the size passes the same checks as
    // surface_create.
    Real(result, GR_Surface_Create_Special(w, h, -1, I(args, 2)));
}
BUILTIN(F_SurfaceCreateEmpty) {
    // surface_create_ext always reports that it is unsupported and answers -1.
    Error_Show_Action("surface_create_ext() not supported", false);
    Real(result, -1);
}
BUILTIN(F_SurfaceResize) {
    int id = I(args, 0), w = I(args, 1), h = I(args, 2);
    // The accepted range is 1 to 8192, so, unlike surface_create, a zero size gets the recoverable
    // message here.
    if (w < 1 || w > kMaxSurfaceSize || h < 1 || h > kMaxSurfaceSize) {
        Error_Show_Action("Invalid surface dimensions", false);
        return;
    }
    // For the application surface, this only records the request in the globals and answers 1; no
    // texture is resized here.
    if (id == g_ApplicationSurface) {
        g_NewApplicationSize = true;
        g_NewApplicationWidth = w;
        g_NewApplicationHeight = h;
        Real(result, 1);
        return;
    }
    if (!GR_Surface_Exists(id)) {
        Error_Show_Action("Surface does not exist", false);
        return;
    }
    // Answers 1 only when GR_Surface_Resize reports success.
    if (GR_Surface_Resize(id, w, h)) Real(result, 1);
}
BUILTIN(F_SurfaceFree) {
    int id = I(args, 0);
    // A script can never free the application surface; the call is silently ignored.
    if (id == g_ApplicationSurface) return;
    GR_Surface_Free(id, false);
}
BUILTIN(F_SurfaceExists) {
    Real(result, GR_Surface_Exists(I(args, 0)) ? 1 : 0);
}
BUILTIN(F_SurfaceGetWidth) {
    int id = I(args, 0);
    // For the application surface, this answers the stored application size rather than querying
    // the surface. An unknown surface answers -1.
    if (id == g_ApplicationSurface) return Real(result, g_ApplicationWidth);
    Real(result, GR_Surface_Exists(id) ? GR_Surface_Get_Width(id) : -1);
}
BUILTIN(F_SurfaceGetHeight) {
    int id = I(args, 0);
    if (id == g_ApplicationSurface) return Real(result, g_ApplicationHeight);
    Real(result, GR_Surface_Exists(id) ? GR_Surface_Get_Height(id) : -1);
}
BUILTIN(F_SurfaceSetTarget) {
    // The plain form always targets slot 0. Each target handler answers 1 or 0 from the call's
    // success.
    Real(result, ZQVTL_surface_set_target_ext(0, I(args, 0)) ? 1 : 0);
}
BUILTIN(F_SurfaceSetTargetExt) {
    Real(result, ZQVTL_surface_set_target_ext(I(args, 0), I(args, 1)) ? 1 : 0);
}
BUILTIN(F_SurfaceResetTarget) {
    Real(result, ZQVTL_surface_reset_target() ? 1 : 0);
}
// A texture value: the texture-table index carried as a pointer value, -1 as
// a real for an unknown surface.
BUILTIN(F_SurfaceGetTexture) {
    int id = I(args, 0);
    if (!GR_Surface_Exists(id)) return Real(result, -1);
    result.kind = VALUE_PTR;
    result.flags = 0;
    result.ptr = reinterpret_cast<void*>(static_cast<intptr_t>(GR_Surface_Get_Texture(id)));
}
BUILTIN(F_SurfaceDepthDisable) {
    // Stores the inverse of the argument, and the getter inverts it back. For example,
    // surface_depth_disable(true) stores false, so surface_get_depth_disable answers 1.
    g_createsurfacedepthbuffers = !B(args, 0);
}
BUILTIN(F_SurfaceGetDepthDisable) {
    Real(result, g_createsurfacedepthbuffers ? 0 : 1);
}
BUILTIN(F_DrawSurface) {
    int id = I(args, 0);
    if (Existing(id)) GR_Surface_DrawSimple(id, F(args, 1), F(args, 2));
}
BUILTIN(F_DrawSurfaceExt) {
    int id = I(args, 0);
    if (Existing(id))
        GR_Surface_Draw(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6),
                        F(args, 7));
}
BUILTIN(F_DrawSurfaceStretched) {
    int id = I(args, 0);
    // The plain stretched form draws in white at the current draw alpha, while the ext form takes
    // colour and alpha from args[5] and args[6].
    if (Existing(id))
        GR_Surface_DrawStretched(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), kWhite, DrawAlpha());
}
BUILTIN(F_DrawSurfaceStretchedExt) {
    int id = I(args, 0);
    if (Existing(id))
        GR_Surface_DrawStretched(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5), F(args, 6));
}
// The part forms report a missing surface twice: once from the drawing
// itself and once here, as scripts have always seen it.
BUILTIN(F_DrawSurfacePart) {
    // Uses a scale of 1 on both axes, white and the current alpha; the ext form takes these from
    // args[7] to args[10].
    if (!ZQVTL_draw_surface_part_ext(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                     F(args, 6), 1.0f, 1.0f, kWhite, DrawAlpha()))
        Error_Show_Action(kNoSurface, false);
}
BUILTIN(F_DrawSurfacePartExt) {
    if (!ZQVTL_draw_surface_part_ext(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                     F(args, 6), F(args, 7), F(args, 8), C(args, 9), F(args, 10)))
        Error_Show_Action(kNoSurface, false);
}
BUILTIN(F_DrawSurfaceGeneral) {
    int id = I(args, 0);
    if (Existing(id))
        GR_Surface_DrawGeneral(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                               F(args, 7), F(args, 8), F(args, 9), C(args, 10), C(args, 11), C(args, 12),
                               C(args, 13), F(args, 14));
}
BUILTIN(F_DrawSurfaceTiled) {
    int id = I(args, 0);
    // Both tiled forms pass the same true flags, 0, 0 and the current room's width and height.
    // They differ only in scale, colour and alpha.
    if (Existing(id))
        GR_Surface_DrawTiled(id, F(args, 1), F(args, 2), 1.0f, 1.0f, true, true, 0.0f, 0.0f, RoomWidth(),
                             RoomHeight(), kWhite, DrawAlpha());
}
BUILTIN(F_DrawSurfaceTiledExt) {
    int id = I(args, 0);
    if (Existing(id))
        GR_Surface_DrawTiled(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), true, true, 0.0f, 0.0f,
                             RoomWidth(), RoomHeight(), C(args, 5), F(args, 6));
}
BUILTIN(F_SurfaceSave) {
    int id = I(args, 0);
    const char* name = ZQGetString(args, 1);
    // The name is read before the existence check. Because SavePart checks existence again, the
    // whole-surface rectangle is built only for a surface that exists.
    if (!Existing(id)) return;
    SavePart(id, name, 0, 0, GR_Surface_Get_Width(id), GR_Surface_Get_Height(id));
}
BUILTIN(F_SurfaceSavePart) {
    SavePart(I(args, 0), ZQGetString(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5));
}
BUILTIN(F_SurfaceGetPixelExt) {
    int id = I(args, 0);
    // A missing surface shows the message and returns before any result is set. After that, a
    // failed read answers 0.
    if (!Existing(id)) return;
    uint32_t pixel = 0;
    Real(result, 0);
    // The ext form keeps all 32 bits, including the top byte, while surface_getpixel masks the
    // result to the low three bytes.
    if (GR_Surface_GetPixel(id, I(args, 1), I(args, 2), &pixel)) Real(result, pixel);
}
BUILTIN(F_SurfaceGetPixel) {
    int id = I(args, 0);
    if (!Existing(id)) return;
    uint32_t pixel = 0;
    Real(result, 0);
    if (GR_Surface_GetPixel(id, I(args, 1), I(args, 2), &pixel)) Real(result, pixel & 0xFFFFFFu);
}
BUILTIN(F_SurfaceCopy) {
    int source = I(args, 3);
    // A missing source gives a 0 × 0 copy size, and Copy then reports the missing surface.
    int w = GR_Surface_Exists(source) ? GR_Surface_Get_Width(source) : 0;
    int h = GR_Surface_Exists(source) ? GR_Surface_Get_Height(source) : 0;
    Copy(I(args, 0), I(args, 1), I(args, 2), source, 0, 0, w, h);
}
BUILTIN(F_SurfaceCopyPart) {
    // Arguments run in the order destination, x, y, source, then the source rectangle's left, top,
    // width and height.
    Copy(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5), I(args, 6), I(args, 7));
}

// The surface_create_ext entry keeps a count of three, although its handler reads no arguments and
// always answers -1.
const BuiltinRow kRows[] = {
    {"surface_create", 2, F_SurfaceCreate, true},
    {"surface_create_ext", 3, F_SurfaceCreateEmpty, true},
    {"surface_create_special", 3, F_SurfaceCreateSpecial, true},
    {"surface_resize", 3, F_SurfaceResize, true},
    {"surface_free", 1, F_SurfaceFree, true},
    {"surface_exists", 1, F_SurfaceExists, true},
    {"surface_get_width", 1, F_SurfaceGetWidth, true},
    {"surface_get_height", 1, F_SurfaceGetHeight, true},
    {"surface_get_texture", 1, F_SurfaceGetTexture, true},
    {"surface_set_target", 1, F_SurfaceSetTarget, true},
    {"surface_set_target_ext", 2, F_SurfaceSetTargetExt, true},
    {"surface_reset_target", 0, F_SurfaceResetTarget, true},
    {"surface_depth_disable", 1, F_SurfaceDepthDisable, true},
    {"surface_get_depth_disable", 0, F_SurfaceGetDepthDisable, true},
    {"draw_surface", 3, F_DrawSurface, true},
    {"draw_surface_ext", 8, F_DrawSurfaceExt, true},
    {"draw_surface_stretched", 5, F_DrawSurfaceStretched, true},
    {"draw_surface_stretched_ext", 7, F_DrawSurfaceStretchedExt, true},
    {"draw_surface_part", 7, F_DrawSurfacePart, true},
    {"draw_surface_part_ext", 11, F_DrawSurfacePartExt, true},
    {"draw_surface_general", 15, F_DrawSurfaceGeneral, true},
    {"draw_surface_tiled", 3, F_DrawSurfaceTiled, true},
    {"draw_surface_tiled_ext", 7, F_DrawSurfaceTiledExt, true},
    {"surface_save", 2, F_SurfaceSave, true},
    {"surface_save_part", 6, F_SurfaceSavePart, true},
    {"surface_getpixel", 3, F_SurfaceGetPixel, true},
    {"surface_getpixel_ext", 3, F_SurfaceGetPixelExt, true},
    {"surface_copy", 4, F_SurfaceCopy, true},
    {"surface_copy_part", 8, F_SurfaceCopyPart, true},
};

} // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const BuiltinRow> SurfaceBuiltins() {
    return kRows;
}
