// Drawing vector sprite frames into the vertex batch. A frame's objects are
// drawn in stored order under the world matrix W = O × S × R × T (twips to
// room); each shape's pre-tessellated triangles, line triangles and
// anti-aliasing fringe quads go straight into the batch in chunks that fit
// one allocation, after the colour transform of their object.
//
// Clip layers use the stencil: a mask is drawn with the stencil incremented
// and colour and depth writes off, the objects it covers are drawn where the
// stencil equals the number of masks in force (inside all of them), and a
// mask that ends is drawn again with the stencil decremented, so the stencil
// is back where it was once the frame is drawn. Every state changed is
// restored before the frame returns.
//
// Scratch is static: four vertex arrays of kSWFMaxVerts points and the mask
// stack (grown on the heap, kept between frames); drawing is main thread
// only and not re-entrant.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/base/console.h"
#include "core/base/real_to_int.h"
#include "model/assets/sprite.h"
#include "render/page_entry.h"
#include "render/render_state.h"
#include "render/texture.h"
#include "render/texture_draw.h"
#include "render/texture_table.h"
#include "render/user_shader.h"
#include "render/vertex_batch.h"
#include "render/view.h"
#include "sprites/vector_data.h"
#include "sprites/vector_draw.h"

// Turns on anti-aliasing for objects that are not masks; DrawSWF reads it for each object it
// draws.
bool g_SWF_AA = false;
// Multiplies the fringe scale that SWF_AAScale works out.
float g_AA_extrascale = 1.0f;

// DrawSWF saves and restores these states in this order. It takes entries 4 and 5 as the
// colour-write and depth-write values that testMode puts back, so the order matters.
const int kSWFSavedStates[6] = {eRS_StencilRef,  eRS_StencilEnable,   eRS_StencilFunc,
                                eRS_StencilPass, eRS_ColourWriteMask, eRS_DepthWrite};

namespace {

constexpr int kPrimTriangleList = 4;
// Each axis of DrawSWFTiled draws at most this many tiles plus one.
constexpr int64_t kMaxTilesPerAxis = 4096;
constexpr uint32_t kStencilEqual = 3, kStencilAlways = 8;
constexpr uint32_t kStencilKeep = 1, kStencilIncrement = 7, kStencilDecrement = 8;

// World positions of a fill's vertices, then the outer vertices of its fringe; the next two arrays
// hold the same for lines. They are indexed by vertex, so a part's indices address them directly.
SWF_Point g_SWFvertbuff[kSWFMaxVerts];
SWF_Point g_SWFaavertbuff[kSWFMaxVerts];
SWF_Point g_SWFlinevertbuff[kSWFMaxVerts];
SWF_Point g_SWFlineaavertbuff[kSWFMaxVerts];

// Vertices written straight into batch memory: position, depth and packed colour, with V24 adding
// texture coordinates. Writer picks one by Paint::textured, which must agree with the format Alloc
// asks for.
struct V16 {
    float x, y, z;
    uint32_t colour;
};
struct V24 {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// Example: 300 gives 255, -5 gives 0, and 128 stays 128.
int32_t Clamp255(int64_t v) {
    return v <= 0 ? 0 : v >= 256 ? 255 : static_cast<int32_t>(v);
}

// Component 0 goes in the low byte and component 3, alpha, in the top byte, matching the stored
// colours.
uint32_t Pack(const int32_t c[4]) {
    return static_cast<uint32_t>(c[0]) | static_cast<uint32_t>(c[1]) << 8 |
           static_cast<uint32_t>(c[2]) << 16 | static_cast<uint32_t>(c[3]) << 24;
}

// Solid fills and lines: the colour is scaled by the draw colour, then by the
// multiply term (signed, arithmetic shift), then the add term goes on.
uint32_t SolidColour(uint32_t colour, const int32_t* draw, const int32_t* mul, const int32_t* add) {
    int32_t out[4];
    for (int k = 0; k < 4; ++k) {
        const uint32_t c = (colour >> (8 * k)) & 0xFF;
        // Example: a channel of 200 under a draw colour of 255 scales to 199. A multiply term of
        // 256 keeps it at 199, and an add of 10 gives 209. A term of -256 gives -199 + 10, which
        // clamps to 0.
        const int64_t scaled = static_cast<int64_t>((c * static_cast<uint32_t>(draw[k] & 0xFF)) >> 8);
        out[k] = Clamp255(((scaled * mul[k]) >> 8) + add[k]);
    }
    return Pack(out);
}

// Textured fills: the draw colour times the multiply term taken as an
// unsigned 32-bit product, so a negative term saturates.
uint32_t TexturedColour(const int32_t* draw, const int32_t* mul, const int32_t* add) {
    int32_t out[4];
    for (int k = 0; k < 4; ++k) {
        // Example: 255 × 256 is 65280, which shifts down to 255. 255 × -1 wraps to 4294967041,
        // which shifts to 16777215 and clamps to 255.
        const uint32_t product = static_cast<uint32_t>(draw[k]) * static_cast<uint32_t>(mul[k]);
        out[k] = Clamp255(static_cast<int64_t>(product >> 8) + add[k]);
    }
    return Pack(out);
}

// Applies only the 2D part of m: x′ = e0·x + e4·y + e12 and y′ = e1·x + e5·y + e13.
void Transform(const zqMatrix& m, const SWF_Point* in, size_t n, SWF_Point* out) {
    const float* e = m.m;
    for (size_t i = 0; i < n; ++i)
        out[i] = {e[0] * in[i].x + e[4] * in[i].y + e[12], e[1] * in[i].x + e[5] * in[i].y + e[13]};
}

// Outer fringe vertices: each transformed vertex moved by its offset × s
// through the linear part of m.
void Outer(const zqMatrix& m, const SWF_Point* world, const SWF_Point* offsets, size_t n, float s,
           SWF_Point* out) {
    const float* e = m.m;
    for (size_t i = 0; i < n; ++i) {
        // The offset is scaled in local units and then moved through m's linear part only, because
        // world[i] already carries the translation.
        const float ox = offsets[i].x * s, oy = offsets[i].y * s;
        out[i] = {world[i].x + e[0] * ox + e[4] * oy, world[i].y + e[1] * ox + e[5] * oy};
    }
}

// How the vertices of one part are coloured and textured.
struct Paint {
    Texture* texture = nullptr;
    bool textured = false;
    bool byMatrix = false; // texture coordinates from the local position
    zqMatrix uv{};
    float u = 0, v = 0; // the constant coordinate otherwise
    // `main` colours inner vertices and `edge` colours the fringe's outer vertices. `edge` is
    // built from a draw colour with alpha 0 and add terms with alpha 0, so its alpha always works
    // out to 0 and the fringe fades out.
    uint32_t main = 0, edge = 0;
};

// The geometry of one part: local and world positions, offsets and scale.
struct Part {
    const SWF_Point* local;
    const SWF_Point* world;
    const SWF_Point* outerWorld; // null without a fringe
    const SWF_Point* offsets;
    // Scale for the offsets, used both for outer positions and for their texture coordinates.
    float s;
};

// Writes vertices one after another from the pointer Alloc returns. Each Put advances by the size
// of the vertex kind that Paint::textured selects.
struct Writer {
    const Paint& paint;
    uint8_t* at = nullptr;

    void Put(float x, float y, float lx, float ly, uint32_t colour) {
        if (!paint.textured) {
            *reinterpret_cast<V16*>(at) = {x, y, GR_Depth, colour};
            at += sizeof(V16);
            return;
        }
        float u = paint.u, v = paint.v;
        // Texture coordinates come from the local, untransformed position through the uv matrix,
        // so a bitmap or gradient stays fixed to the shape however it is placed.
        if (paint.byMatrix) {
            const float* t = paint.uv.m;
            u = t[0] * lx + t[4] * ly + t[12];
            v = t[1] * lx + t[5] * ly + t[13];
        }
        *reinterpret_cast<V24*>(at) = {x, y, GR_Depth, colour, u, v};
        at += sizeof(V24);
    }
    // Asks the batch for `count` vertices as a triangle list, with this paint's texture and
    // format. Returns false when none are given.
    bool Alloc(int count) {
        at = static_cast<uint8_t*>(Graphics::AllocVerts(
            kPrimTriangleList, paint.texture, paint.textured ? eVF_PosColourTex : eVF_PosColour, count));
        return at != nullptr;
    }
};

// Returns the number of triangles emitted. Each allocation holds at most a third of the batch's
// vertex limit in triangles: with a limit of 1000, 700 triangles go in chunks of 333, 333 and 34.
// If an allocation fails, the count done so far is returned and the rest are dropped.
int EmitTriangles(const std::vector<uint16_t>& tris, const Part& part, const Paint& paint) {
    const size_t count = tris.size() / 3;
    const size_t chunk = static_cast<size_t>(Graphics::GetMaxDynamicVertexCount() / 3);
    Writer w{paint};
    for (size_t first = 0; first < count; first += chunk) {
        const size_t n = std::min(chunk, count - first);
        if (!w.Alloc(static_cast<int>(n * 3))) return static_cast<int>(first);
        for (size_t i = first * 3; i < (first + n) * 3; ++i) {
            const uint16_t k = tris[i];
            w.Put(part.world[k].x, part.world[k].y, part.local[k].x, part.local[k].y, paint.main);
        }
    }
    return static_cast<int>(count);
}

// Each edge between inner vertices i and j becomes a quad out to their outer vertices, drawn as
// triangles (i, j, i′) and (i′, j, j′). That is six vertices per edge, so a chunk is a sixth of
// the limit. Returns two triangles per edge, or those finished before a failed allocation.
int EmitFringe(const std::vector<uint16_t>& edges, const Part& part, const Paint& paint) {
    if (part.outerWorld == nullptr) return 0;
    const size_t count = edges.size() / 2;
    const size_t chunk = static_cast<size_t>(Graphics::GetMaxDynamicVertexCount() / 6);
    Writer w{paint};
    auto inner = [&](uint16_t k) {
        w.Put(part.world[k].x, part.world[k].y, part.local[k].x, part.local[k].y, paint.main);
    };
    auto outer = [&](uint16_t k) {
        // The outer vertex's local position adds the scaled offset, so its texture coordinate lies
        // beyond the shape's edge just as its position does.
        w.Put(part.outerWorld[k].x, part.outerWorld[k].y, part.local[k].x + part.offsets[k].x * part.s,
              part.local[k].y + part.offsets[k].y * part.s, paint.edge);
    };
    for (size_t first = 0; first < count; first += chunk) {
        const size_t n = std::min(chunk, count - first);
        if (!w.Alloc(static_cast<int>(n * 6))) return static_cast<int>(first * 2);
        for (size_t e = first; e < first + n; ++e) {
            const uint16_t i = edges[e * 2], j = edges[e * 2 + 1];
            inner(i);
            inner(j);
            outer(i);
            outer(i);
            inner(j);
            outer(j);
        }
    }
    return static_cast<int>(count * 2);
}

// An index outside the sprite's page-entry offsets, or an offset of 0, gives null.
ZQTPageEntry* EntryAt(const CSprite& sprite, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= sprite.m_pageEntryOffsets.size()) return nullptr;
    const uint32_t offset = sprite.m_pageEntryOffsets[static_cast<size_t>(index)];
    return offset != 0 ? TPageEntry_AtOffset(offset) : nullptr;
}

// The page texture of an entry, null when the entry or its page is missing.
Texture* PageOf(const ZQTPageEntry* e) {
    if (e == nullptr || !GR_Texture_Exists(e->page)) return nullptr;
    Texture* t = GR_Texture_Get_Surface(e->page);
    // A page with no width or height counts as missing. This also keeps the divisions by page size
    // in TexturedFill and SWF_PageTexture away from zero.
    return t != nullptr && t->width > 0 && t->height > 0 ? t : nullptr;
}

zqMatrix Scale(float sx, float sy) {
    zqMatrix m = zqMatrix::Identity();
    m.m[0] = sx;
    m.m[5] = sy;
    return m;
}

zqMatrix Translate(float tx, float ty) {
    zqMatrix m = zqMatrix::Identity();
    m.m[12] = tx;
    m.m[13] = ty;
    return m;
}

zqMatrix Mul(const zqMatrix& a, const zqMatrix& b) {
    zqMatrix out;
    zqMatrix::Multiply(&out, &a, &b);
    return out;
}

// Sets wrapping on both axes of sampler 0. Bitmap fills pass 0 for the kinds that repeat and 1 for
// those that clamp, and gradients always pass 1.
void SetAddress(uint32_t mode) {
    g_States.SetSamplerState(0, eSS_AddressU, mode);
    g_States.SetSamplerState(0, eSS_AddressV, mode);
}

// How a fill is painted; false when the rest of its style group must be
// skipped (its page entry's texture does not exist). paint.texture stays null
// with textured set when the fill has nothing to draw with.
bool TexturedFill(const CSprite& sprite, const SWF_FillStyleData* style, const zqMatrix* gradient,
                  Paint& paint, bool& draws) {
    // Every early return of true leaves `draws` false: a missing or non-bitmap item, or a bitmap
    // or gradient with no usable texture. The caller then draws nothing for that fill but goes on.
    draws = false;
    paint.textured = true;
    paint.byMatrix = true;
    if (style->type == SWF_FILL_BITMAP) {
        const auto* fill = static_cast<const SWF_BitmapFillStyleData*>(style);
        if (fill->dictionaryIndex < 0 ||
            static_cast<size_t>(fill->dictionaryIndex) >= sprite.m_SWFDictionary.size())
            return true;
        const SWF_DictionaryItem* item =
            sprite.m_SWFDictionary[static_cast<size_t>(fill->dictionaryIndex)].get();
        if (item->type != SWF_ITEM_BITMAP) return true;
        const auto* bitmap = static_cast<const SWF_Bitmap*>(item);
        if (bitmap->tpageEntry >= 0) {
            const ZQTPageEntry* e = EntryAt(sprite, bitmap->tpageEntry);
            Texture* page = PageOf(e);
            if (page == nullptr) return false;
            // r and r2 are the entry's stored size over its untrimmed size. Coordinates are shrunk
            // by them, moved to the entry's place and divided by the page size. Example: with r =
            // 1, an entry at x = 64 on a 1024-wide page, and a fill coordinate of 10, u is
            // 74/1024.
            const float r = static_cast<float>(e->width) / static_cast<float>(e->untrimmedWidth);
            const float r2 = static_cast<float>(e->height) / static_cast<float>(e->untrimmedHeight);
            paint.texture = page;
            paint.uv = Mul(Mul(fill->matrix, Translate(e->x / r, e->y / r2)),
                           Scale(r / static_cast<float>(page->width), r2 / static_cast<float>(page->height)));
        } else {
            if (bitmap->texture == nullptr || bitmap->texture->width <= 0 || bitmap->texture->height <= 0)
                return true;
            paint.texture = bitmap->texture;
            // Without a page entry the bitmap's own texture is used; dividing by its size maps its
            // width and height onto 0..1.
            paint.uv = Mul(fill->matrix, Scale(1.0f / static_cast<float>(bitmap->texture->width),
                                               1.0f / static_cast<float>(bitmap->texture->height)));
        }
        SetAddress(fill->bitmapFillKind == 0 || fill->bitmapFillKind == 2 ? 0 : 1);
        draws = true;
        return true;
    }
    const auto* fill = static_cast<const SWF_GradientFillStyleData*>(style);
    if (fill->tpageEntry >= 0) {
        const ZQTPageEntry* e = EntryAt(sprite, fill->tpageEntry);
        Texture* page = PageOf(e);
        if (page == nullptr) return false;
        const float tw = static_cast<float>(page->width), th = static_cast<float>(page->height);
        paint.texture = page;
        // The gradient matrix first takes the gradient square to 0..1. Scaling by width − 1 then
        // spreads that over the entry's texels, so a 257-wide entry spans 256 texels past e->x.
        paint.uv = Mul(Mul(Mul(fill->matrix, *gradient), Scale(static_cast<float>(e->width - 1) / tw,
                                                               static_cast<float>(e->height - 1) / th)),
                       Translate(static_cast<float>(e->x) / tw, static_cast<float>(e->y) / th));
    } else {
        // A gradient with neither a page entry nor a texture is not drawn.
        if (fill->texture == nullptr) return true;
        paint.texture = fill->texture;
        paint.uv = Mul(fill->matrix, *gradient);
    }
    // Gradients clamp, so coordinates past either end keep the end colours.
    SetAddress(1);
    draws = true;
    return true;
}

// The mask stack of the frame being drawn (heap, reused).
std::vector<const SWF_TimelineObject*> g_maskStack;

} // namespace

// Elements 0 and 5 are 1/32768 and the translation is 0.5, so gradient coordinates from -16384 to
// 16384 map to 0 to 1. For example, -16384 gives 0 and 0 gives 0.5.
zqMatrix SWF_GradientMatrix() {
    zqMatrix g{};
    g.m[0] = 3.0517578e-5f;
    g.m[5] = 3.0517578e-5f;
    g.m[10] = 1.0f;
    g.m[12] = 0.5f;
    g.m[13] = 0.5f;
    g.m[15] = 1.0f;
    return g;
}

// Red, green and blue come from the low three bytes. An alpha of 1.0 gives 255, 2.0 gives 510
// which clamps to 255, and an INT32_MIN result gives 0.
void SWF_DrawColour(uint32_t colour, float alpha, int32_t out[4]) {
    out[0] = static_cast<int32_t>(colour & 0xFF);
    out[1] = static_cast<int32_t>((colour >> 8) & 0xFF);
    out[2] = static_cast<int32_t>((colour >> 16) & 0xFF);
    const int32_t a = RealToInt32(static_cast<double>(alpha) * 255.0);
    out[3] = a == INT32_MIN ? 0 : std::clamp(a, 0, 255);
}

// Projects the local origin and the unit x and y points through m, world, view and projection,
// divides by w, and scales each step by the viewport size. With clip space spanning 2 across the
// viewport, l is twice the longest step in pixels, so 2/l is local units per pixel. For example,
// at 0.05 pixels per unit l is 0.1 and s is 20. A zero or undefined length gives 1.
float SWF_AAScale(const zqMatrix& m) {
    zqMatrix world, view, projection;
    Graphics::GetMatrix(eMatrix_World, world.m);
    Graphics::GetMatrix(eMatrix_View, view.m);
    Graphics::GetMatrix(eMatrix_Projection, projection.m);
    const zqMatrix f = Mul(Mul(Mul(m, world), view), projection);
    const float* e = f.m;
    float px[3], py[3];
    const float local[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
        const float x = local[i][0], y = local[i][1], z = GR_Depth;
        const float w = x * e[3] + y * e[7] + z * e[11] + e[15];
        px[i] = (x * e[0] + y * e[4] + z * e[8] + e[12]) / w;
        py[i] = (x * e[1] + y * e[5] + z * e[9] + e[13]) / w;
    }
    const float vw = static_cast<float>(g_ViewPortW), vh = static_cast<float>(g_ViewPortH);
    const float d1x = (px[1] - px[0]) * vw, d1y = (py[1] - py[0]) * vh;
    const float d2x = (px[2] - px[0]) * vw, d2y = (py[2] - py[0]) * vh;
    const float l = std::max(std::sqrt(d1x * d1x + d1y * d1y), std::sqrt(d2x * d2x + d2y * d2y));
    const float s = 0.5f * l > 0.0f ? 2.0f / l : 1.0f;
    return s * g_AA_extrascale;
}

// Looks up the sprite's first page entry: its page, and the entry's top-left corner on it in 0..1.
// userShader is set only when that page exists and a user shader is active; solid paints then
// sample that single point.
void SWF_PageTexture(const CSprite& sprite, Texture** texture, float* u, float* v, bool* userShader) {
    *texture = nullptr;
    *u = *v = 0.0f;
    *userShader = false;
    const ZQTPageEntry* e = EntryAt(sprite, 0);
    Texture* page = PageOf(e);
    if (page == nullptr) return;
    *texture = page;
    *u = static_cast<float>(e->x) / static_cast<float>(page->width);
    *v = static_cast<float>(e->y) / static_cast<float>(page->height);
    *userShader = g_ActiveUserShader != nullptr;
}

int CSprite::DrawDictionaryItem(const SWF_DictionaryItem* item, const zqMatrix& matrix, float aaScale,
                                bool antiAlias, bool userShader, const zqMatrix* gradient, const int32_t* C1,
                                const int32_t* C2, const int32_t* Mul, const int32_t* Add,
                                const int32_t* EAdd, Texture* pageTexture, float pageU, float pageV) const {
    // Only shapes draw; any other item, null included, gives 0 triangles.
    if (item == nullptr || item->type != SWF_ITEM_SHAPE) return 0;
    const auto* shape = static_cast<const SWF_Shape*>(item);
    // Fills and lines of one colour: under a user shader they still sample
    // the sprite's page, which the shader may expect bound.
    const auto solidPaint = [&](uint32_t c) {
        Paint paint;
        paint.main = SolidColour(c, C1, Mul, Add);
        paint.edge = SolidColour(c, C2, Mul, EAdd);
        if (userShader) {
            paint.textured = true;
            paint.texture = pageTexture;
            paint.u = pageU;
            paint.v = pageV;
        }
        return paint;
    };
    int triangles = 0;
    for (const SWF_StyleGroup& group : shape->styleGroups) {
        for (const SWF_SubShape& sub : group.subshapes) {
            // ---- the fill
            if (sub.FillStyle() >= 0 && !sub.triangles.empty()) {
                // Fills with more vertices than the scratch arrays hold are skipped, with a
                // message.
                if (sub.vertices.size() > static_cast<size_t>(kSWFMaxVerts)) {
                    dbg_csol->Output("SWF subshape has too many verts!!");
                    continue;
                }
                Transform(matrix, sub.vertices.data(), sub.vertices.size(), g_SWFvertbuff);
                // A fringe needs anti-aliasing on and edge offsets, which the builder has matched
                // one to one with the vertices.
                const bool fringe = antiAlias && !sub.edgeOffsets.empty();
                if (fringe) {
                    if (sub.edgeOffsets.size() > static_cast<size_t>(kSWFMaxVerts)) {
                        dbg_csol->Output("SWF subshape has too many aa verts!!");
                        continue;
                    }
                    Outer(matrix, g_SWFvertbuff, sub.edgeOffsets.data(), sub.edgeOffsets.size(), aaScale,
                          g_SWFaavertbuff);
                }
                const Part part{sub.vertices.data(), g_SWFvertbuff, fringe ? g_SWFaavertbuff : nullptr,
                                sub.edgeOffsets.data(), aaScale};
                const SWF_FillStyleData* style = group.fillStyles[static_cast<size_t>(sub.FillStyle())].get();
                if (style != nullptr && style->type == SWF_FILL_SOLID) {
                    const Paint paint = solidPaint(static_cast<const SWF_SolidFillStyleData*>(style)->colour);
                    if (fringe) triangles += EmitFringe(sub.edges, part, paint);
                    triangles += EmitTriangles(sub.triangles, part, paint);
                } else if (style != nullptr &&
                           (style->type == SWF_FILL_BITMAP || style->type == SWF_FILL_GRADIENT)) {
                    Paint paint;
                    bool draws = false;
                    // A missing page ends this style group. The break leaves the subshape loop, so
                    // this subshape and the group's later ones draw neither fills nor lines.
                    if (!TexturedFill(*this, style, gradient, paint, draws)) break;
                    if (draws) {
                        paint.main = TexturedColour(C1, Mul, Add);
                        paint.edge = TexturedColour(C2, Mul, EAdd);
                        if (fringe) triangles += EmitFringe(sub.edges, part, paint);
                        triangles += EmitTriangles(sub.triangles, part, paint);
                    }
                }
            }
            // ---- the line
            if (sub.LineStyle() >= 0 && !sub.lineTriangles.empty()) {
                // Lines are clamped instead of skipped: indices are 16-bit, so each one is below
                // kSWFMaxVerts and names a transformed vertex.
                const size_t n = std::min(sub.lineVertices.size(), static_cast<size_t>(kSWFMaxVerts));
                Transform(matrix, sub.lineVertices.data(), n, g_SWFlinevertbuff);
                const bool fringe = antiAlias && !sub.lineEdgeOffsets.empty();
                if (fringe)
                    Outer(matrix, g_SWFlinevertbuff, sub.lineEdgeOffsets.data(),
                          std::min(sub.lineEdgeOffsets.size(), static_cast<size_t>(kSWFMaxVerts)), aaScale,
                          g_SWFlineaavertbuff);
                const Part part{sub.lineVertices.data(), g_SWFlinevertbuff,
                                fringe ? g_SWFlineaavertbuff : nullptr, sub.lineEdgeOffsets.data(), aaScale};
                // The builder has already checked the line style index against the group's
                // colours.
                const Paint paint = solidPaint(group.lineColours[static_cast<size_t>(sub.LineStyle())]);
                if (fringe) triangles += EmitFringe(sub.lineEdges, part, paint);
                triangles += EmitTriangles(sub.lineTriangles, part, paint);
            }
        }
    }
    return triangles;
}

// Builds the object's matrix (its transform, then the world) and the fringe scale, then draws the
// dictionary item its index names. An id of 0, or an index outside the dictionary, draws nothing.
// The triangle count is not passed back.
int CSprite::DrawSWFObject(const SWF_TimelineObject* object, const zqMatrix* world, const zqMatrix* gradient,
                           const int32_t* C1, const int32_t* C2, bool antiAlias) const {
    zqMatrix m;
    zqMatrix::Multiply(&m, &object->transform, world);
    const float s = antiAlias ? SWF_AAScale(m) : 1.0f;
    Texture* page;
    float u, v;
    bool userShader;
    SWF_PageTexture(*this, &page, &u, &v, &userShader);
    if (object->id == 0 || object->index < 0 || static_cast<size_t>(object->index) >= m_SWFDictionary.size())
        return 0;
    DrawDictionaryItem(m_SWFDictionary[static_cast<size_t>(object->index)].get(), m, s, antiAlias, userShader,
                       gradient, C1, C2, object->colourMul, object->colourAdd, object->edgeColourAdd, page, u,
                       v);
    return 0;
}

void CSprite::DrawSWF(int frame, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                      float angle, uint32_t colour, float alpha) const {
    if (m_SWFDictionary.empty() || m_SWFTimeline == nullptr || m_SWFTimeline->frames.empty()) return;
    const int count = static_cast<int>(m_SWFTimeline->frames.size());
    // Frames wrap in both directions: with 5 frames, frame 7 draws frame 2 and frame -1 draws
    // frame 4.
    int f = frame % count;
    if (f < 0) f += count;
    const SWF_TimelineFrame& fr = m_SWFTimeline->frames[static_cast<size_t>(f)];

    const uint32_t oldU = g_States.GetSamplerState(0, eSS_AddressU);
    const uint32_t oldV = g_States.GetSamplerState(0, eSS_AddressV);
    // Sampler wrapping and the six stencil, colour-write and depth-write states are saved here and
    // restored at the end.
    uint32_t saved[6];
    for (int i = 0; i < 6; ++i) saved[i] = g_States.GetRenderState(kSWFSavedStates[i]);
    const uint32_t oldColourWrite = saved[4], oldDepthWrite = saved[5];

    int32_t C1[4], C2[4];
    SWF_DrawColour(colour, alpha, C1);
    // The fringe colour is the draw colour with alpha 0, so the fringe's outer vertices come out
    // transparent.
    std::copy(C1, C1 + 3, C2);
    C2[3] = 0;

    zqMatrix rotation;
    zqMatrix::SetZRotation(&rotation, angle);
    // The origin is in pixels and the shape is in twips. An origin of 16 pixels becomes a
    // translation of -320 twips, and the scale then brings twips to pixels: an xscale of 2 gives
    // 0.1 per twip.
    const zqMatrix world =
        Mul(Mul(Mul(Translate(-xorigin * g_inv_SWF_twipscale, -yorigin * g_inv_SWF_twipscale),
                    Scale(xscale * g_SWF_twipscale, yscale * g_SWF_twipscale)),
                rotation),
            Translate(x, y));
    const zqMatrix gradient = SWF_GradientMatrix();

    // Removes a mask from the stencil by counting back down, without touching colour or depth.
    auto undoMode = [&] {
        g_States.SetRenderState(eRS_StencilFunc, kStencilAlways);
        g_States.SetRenderState(eRS_StencilPass, kStencilDecrement);
        g_States.SetRenderState(eRS_ColourWriteMask, 0);
        g_States.SetRenderState(eRS_DepthWrite, 0);
    };
    // Draws only where the stencil equals the number of masks in force, with the saved colour and
    // depth writes put back.
    auto testMode = [&](size_t masks) {
        g_States.SetRenderState(eRS_StencilRef, static_cast<uint32_t>(masks));
        g_States.SetRenderState(eRS_StencilFunc, kStencilEqual);
        g_States.SetRenderState(eRS_StencilPass, kStencilKeep);
        g_States.SetRenderState(eRS_ColourWriteMask, oldColourWrite);
        g_States.SetRenderState(eRS_DepthWrite, oldDepthWrite);
    };

    std::vector<const SWF_TimelineObject*>& stack = g_maskStack;
    stack.clear();
    for (const SWF_TimelineObject& o : fr.objects) {
        // Masks that end before this object are drawn again, decrementing.
        for (size_t i = 0; i < stack.size();) {
            // Example: a mask with clip depth 5 still covers an object at depth 5 but ends before
            // one at depth 6. Masks are erased rather than popped because they need not end in the
            // order they began; after an erase, i already names the next mask.
            if (stack[i]->clipDepth >= o.depth) {
                ++i;
                continue;
            }
            undoMode();
            // Drawn without anti-aliasing, just as the mask was, so the decrement covers exactly
            // the pixels the increment did.
            DrawSWFObject(stack[i], &world, &gradient, C1, C2, false);
            stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
            testMode(stack.size());
        }
        const bool mask = o.clipDepth > 0;
        if (mask) {
            stack.push_back(&o);
            g_States.SetRenderState(eRS_StencilEnable, 1);
            g_States.SetRenderState(eRS_StencilFunc, kStencilAlways);
            g_States.SetRenderState(eRS_StencilPass, kStencilIncrement);
            g_States.SetRenderState(eRS_ColourWriteMask, 0);
            g_States.SetRenderState(eRS_DepthWrite, 0);
        }
        // With no masks in force the stencil is off, so objects draw as usual.
        if (stack.empty()) g_States.SetRenderState(eRS_StencilEnable, 0);
        // Masks never get a fringe.
        DrawSWFObject(&o, &world, &gradient, C1, C2, g_SWF_AA && !mask);
        // After a mask is drawn, the mask count, now including it, becomes the reference for the
        // objects that follow.
        if (mask) testMode(stack.size());
    }
    // Masks still open after the last object are undone here, so the stencil ends the frame where
    // it began.
    if (!stack.empty()) {
        undoMode();
        for (const SWF_TimelineObject* o : stack) DrawSWFObject(o, &world, &gradient, C1, C2, false);
        stack.clear();
    }

    g_States.SetSamplerState(0, eSS_AddressU, oldU);
    g_States.SetSamplerState(0, eSS_AddressV, oldV);
    for (int i = 0; i < 6; ++i) g_States.SetRenderState(kSWFSavedStates[i], saved[i]);
}

void CSprite::DrawSWFTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                           float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                           float alpha) const {
    // A zero scale draws nothing, which also keeps the tile sizes out of the divisions below.
    if (xscale == 0.0f || yscale == 0.0f) return;
    // Each tile is the sprite's size times the scale. A negative scale moves the origin by one
    // tile, so flipped tiles cover the same cells.
    const float tw = std::fabs(xscale) * static_cast<float>(m_width);
    const float th = std::fabs(yscale) * static_cast<float>(m_height);
    float ox = static_cast<float>(m_xorigin) * xscale;
    if (xscale < 0.0f) ox += tw;
    float oy = static_cast<float>(m_yorigin) * yscale;
    if (yscale < 0.0f) oy += th;
    if (!htiled) areaLeft = 0.0f;
    if (!vtiled) areaTop = 0.0f;
    // fx is the position's phase within a tile, from 0 up to tw. With x = 130, no area offset or
    // origin, and tw = 100, fx is 30 and fx2 below is -70.
    float fx = x - areaLeft - ox;
    if (tw > 0.0f) fx -= tw * std::floor(fx / tw);
    float fy = y - areaTop - oy;
    if (th > 0.0f) fy -= th * std::floor(fy / th);
    // A huge area is cut to a bounded number of tiles (a count, never a
    // loop of billions).
    auto tiles = [](float area, float size) {
        // A size that is not positive, or undefined, gives one tile. Otherwise the area over the
        // tile size, rounded up, is capped at kMaxTilesPerAxis, and one more tile covers the one
        // that starts before the area: a 640-wide area of 100-wide tiles gives 8 columns.
        if (!(size > 0.0f)) return int64_t{1};
        const int64_t n = RealToInt64(std::ceil(static_cast<double>(area) / static_cast<double>(size)));
        return n < 0 ? int64_t{1} : std::min<int64_t>(n, kMaxTilesPerAxis) + 1;
    };
    const int64_t columns = htiled ? tiles(areaWidth, tw) : 1;
    const int64_t rows = vtiled ? tiles(areaHeight, th) : 1;
    const float fx2 = fx > 0.0f ? fx - tw : fx;
    const float fy2 = fy > 0.0f ? fy - th : fy;
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < columns; ++c) {
            // An axis that does not tile draws at the position itself.
            const float px = htiled ? static_cast<float>(c) * tw + ox + areaLeft + fx2 : x;
            const float py = vtiled ? static_cast<float>(r) * th + oy + areaTop + fy2 : y;
            // Example continued: tiles start at -70, 30 and so on up to 630, covering a 640-wide
            // area from 0. Each tile is a full DrawSWF call with the sprite's own origin and no
            // rotation.
            DrawSWF(frame, static_cast<float>(m_xorigin), static_cast<float>(m_yorigin), px, py, xscale,
                    yscale, 0.0f, colour, alpha);
        }
}
