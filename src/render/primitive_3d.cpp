// The legacy 3D primitive builder and the six solid shapes.
//
// What must stay true: at most g_CurrMaxPBVerts (never above 1000) vertices
// are buffered, so the spare entry is never written; a flush of a strip
// happens at an even count, so the continued strip keeps the winding of the
// unbroken one; a texture handle is resolved only through the texture table
// and the page-entry registry, never taken as an address; every shape puts
// the texture-repeat setting back as it found it.
#include "render/primitive_3d.h"

#include <cmath>
#include <cstring>

#include "core/base/colour.h"
#include "model/datafile/options.h"
#include "render/gl_layer.h"
#include "render/graphics_recorder.h"
#include "render/page_entry.h"
#include "render/render_settings.h"
#include "render/texture.h"
#include "render/texture_table.h"
#include "render/vertex_batch.h"

SVertexNormal_Float g_prim_v[kPrim3DBufferSize];
int32_t prim_numb = 0;
int32_t prim_kind = 0;
int32_t prim_tex = -1;
const ZQTPageEntry* g_pPrimTPE = nullptr;
float g_PrimTexturewidth = 0, g_PrimTextureheight = 0;
int32_t g_CurrMaxPBVerts = 1000;
GraphicsRecorder* g_pRecorder = nullptr;

namespace {

ZQTPageEntry s_primEntry{};

// Buffer limits by kind 0-7.
constexpr int32_t sg_nMaxVertsOfKind[8] = {0, 1000, 1000, 1000, 999, 1000, 1000, 0};

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kPi = 3.14159265358979323846f;

uint32_t OwnColour(uint32_t colour, float alpha) {
    return GR_Color_To_D3DColor(colour | 1u, ConvertAlpha(alpha));
}

uint32_t DrawColour() {
    return Draw_Color & ~1u;
}

// Appends one vertex; u and v are mapped into the page entry's region when
// the primitive draws a page entry.
void Append(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u, float v,
            bool mapUV) {
    if (prim_numb >= g_CurrMaxPBVerts) HandleOverflow();
    // A kind without drawing has the limit 0: its vertices keep overwriting
    // the first entry.
    const int at = prim_numb < g_CurrMaxPBVerts ? prim_numb : 0;
    if (mapUV && g_pPrimTPE != nullptr) {
        u = (static_cast<float>(g_pPrimTPE->x) + static_cast<float>(g_pPrimTPE->cropWidth) * u) /
            g_PrimTexturewidth;
        v = (static_cast<float>(g_pPrimTPE->y) + static_cast<float>(g_pPrimTPE->cropHeight) * v) /
            g_PrimTextureheight;
    }
    g_prim_v[at] = {x, y, z, nx, ny, nz, colour, u, v};
    prim_numb = at + 1;
}

// The vertices of the buffer that make whole primitives: a list's
// incomplete last primitive is left out, since in the batch (and in a
// recorder's lists) its stray vertices would shift every later one.
int WholeCount(int kind, int n) {
    switch (kind) {
        case ePrim_PointList: return n;
        case ePrim_LineList: return n / 2 * 2;
        case ePrim_LineStrip: return n >= 2 ? n : 0;
        case ePrim_TriangleList: return n / 3 * 3;
        case ePrim_TriangleStrip:
        case ePrim_TriangleFan: return n >= 3 ? n : 0;
        default: return 0;
    }
}

// Hands the buffered vertices to the recorder, or to the batch.
void DrawBuffered() {
    if (prim_kind < ePrim_PointList || prim_kind > ePrim_TriangleFan) return;
    const int count = WholeCount(prim_kind, prim_numb);
    if (count == 0) return;
    if (g_pRecorder != nullptr) {
        g_pRecorder->AddPrims(prim_kind, count, g_prim_v);
        return;
    }
    void* at =
        Graphics::AllocVerts(prim_kind, GR_Texture_Get_Surface(prim_tex), eVF_PosNormalColourTex, count);
    if (at != nullptr) std::memcpy(at, g_prim_v, static_cast<size_t>(count) * sizeof(SVertexNormal_Float));
}

} // namespace

Texture3D Primitive3D_ResolveTexture(int64_t handle) {
    Texture3D out;
    if (handle == -1) return out;
    if (handle >= 0 && handle <= INT32_MAX && GR_Texture_Exists(static_cast<int>(handle))) {
        out.index = static_cast<int32_t>(handle);
        out.texture = GR_Texture_Get_Surface(out.index);
        return out;
    }
    const ZQTPageEntry* entry = TPageEntry_FromHandle(handle);
    if (entry == nullptr) return out;
    Texture* page = GR_Texture_Get_Surface(entry->page);
    // A page that is not loaded (or has no size) has no texels to address.
    if (page == nullptr || page->width <= 0 || page->height <= 0) return out;
    out.index = entry->page;
    out.entry = entry;
    out.texture = page;
    return out;
}

void GR_3D_Primitive_Begin(int kind, int64_t texture) {
    prim_numb = 0;
    prim_kind = kind;
    const Texture3D resolved = Primitive3D_ResolveTexture(texture);
    prim_tex = resolved.index;
    g_pPrimTPE = nullptr;
    if (resolved.entry != nullptr) {
        // A copy: the entry may go (its sprite freed) before the primitive ends.
        s_primEntry = *resolved.entry;
        g_pPrimTPE = &s_primEntry;
        g_PrimTexturewidth = static_cast<float>(resolved.texture->width);
        g_PrimTextureheight = static_cast<float>(resolved.texture->height);
    }
    g_CurrMaxPBVerts = kind >= 0 && kind < 8 ? sg_nMaxVertsOfKind[kind] : 0;
}

void GR_3D_Vertex(float x, float y, float z) {
    Append(x, y, z, 0, 0, 0, DrawColour(), 0, 0, false);
}

void GR_3D_Vertex_Color(float x, float y, float z, uint32_t colour, float alpha) {
    Append(x, y, z, 0, 0, 0, OwnColour(colour, alpha), 0, 0, false);
}

void GR_3D_Vertex_Texture(float x, float y, float z, float u, float v) {
    Append(x, y, z, 0, 0, 0, DrawColour(), u, v, true);
}

void GR_3D_Vertex_Texture_Color(float x, float y, float z, float u, float v, uint32_t colour, float alpha) {
    Append(x, y, z, 0, 0, 0, OwnColour(colour, alpha), u, v, true);
}

void GR_3D_Vertex_N(float x, float y, float z, float nx, float ny, float nz) {
    Append(x, y, z, nx, ny, nz, DrawColour(), 0, 0, false);
}

void GR_3D_Vertex_N_Color(float x, float y, float z, float nx, float ny, float nz, uint32_t colour,
                          float alpha) {
    Append(x, y, z, nx, ny, nz, OwnColour(colour, alpha), 0, 0, false);
}

void GR_3D_Vertex_N_Texture(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    Append(x, y, z, nx, ny, nz, DrawColour(), u, v, true);
}

void GR_3D_Vertex_N_Texture_Color(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                  uint32_t colour, float alpha) {
    Append(x, y, z, nx, ny, nz, OwnColour(colour, alpha), u, v, true);
}

void GR_3D_Primitive_End() {
    DrawBuffered();
}

bool HandleOverflow() {
    const int n = prim_numb;
    SVertexNormal_Float a{}, b{};
    if (n > 0) {
        if (prim_kind == ePrim_LineStrip) a = g_prim_v[n - 1];
        if (prim_kind == ePrim_TriangleStrip && n >= 2) a = g_prim_v[n - 2], b = g_prim_v[n - 1];
        if (prim_kind == ePrim_TriangleFan) a = g_prim_v[0], b = g_prim_v[n - 1];
    }
    DrawBuffered();
    prim_numb = 0;
    if (n > 0 && prim_kind == ePrim_LineStrip) {
        g_prim_v[0] = a;
        prim_numb = 1;
    } else if (n >= 2 && (prim_kind == ePrim_TriangleStrip || prim_kind == ePrim_TriangleFan)) {
        g_prim_v[0] = a;
        g_prim_v[1] = b;
        prim_numb = 2;
    }
    return true;
}

void Primitive3D_Reset() {
    prim_numb = 0;
    prim_kind = 0;
    prim_tex = -1;
    g_pPrimTPE = nullptr;
    g_PrimTexturewidth = g_PrimTextureheight = 0;
    g_CurrMaxPBVerts = 1000;
    g_pRecorder = nullptr;
}

// ---------------------------------------------------------------------------
// Solid shapes

namespace {

// What every shape shares: the batch drawn first, repeat on while the shape
// draws, the batch drawn and the setting put back afterwards.
class ShapeFrame {
public:
    ShapeFrame() : m_repeat(GR_D3D_Get_Texture_Repeat()) {
        Graphics::Flush();
        GR_D3D_Set_Texture_Repeat(true);
    }
    ~ShapeFrame() {
        Graphics::Flush();
        GR_D3D_Set_Texture_Repeat(m_repeat);
    }
    ShapeFrame(const ShapeFrame&) = delete;
    ShapeFrame& operator=(const ShapeFrame&) = delete;

private:
    bool m_repeat;
};

constexpr int kMinSteps = 3, kMaxSteps = 128;

// cos and sin of 2πi/s for i = 0 … s, in single precision.
struct Ring {
    int steps;
    float cos[kMaxSteps + 1], sin[kMaxSteps + 1];

    explicit Ring(int requested)
        : steps(requested < kMinSteps ? kMinSteps : (requested > kMaxSteps ? kMaxSteps : requested)) {
        for (int i = 0; i <= steps; ++i) {
            const float theta = kTwoPi * static_cast<float>(i) / static_cast<float>(steps);
            cos[i] = std::cos(theta);
            sin[i] = std::sin(theta);
        }
    }
};

void Vertex(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    GR_3D_Vertex_N_Texture(x, y, z, nx, ny, nz, u, v);
}

// One quad a, b, c, d as the triangles (a, b, c) and (c, d, a).
struct Corner {
    float x, y, z, u, v;
};
void Quad(const Corner (&q)[4], float nx, float ny, float nz) {
    for (int i : {0, 1, 2, 2, 3, 0}) Vertex(q[i].x, q[i].y, q[i].z, nx, ny, nz, q[i].u, q[i].v);
}

// The bottom cap shared by the cylinder and the cone: a fan round the ring
// at z1, reversed so that it faces down.
void BottomCap(const Ring& r, float cx, float cy, float rx, float ry, float z1, int64_t texture) {
    GR_3D_Primitive_Begin(ePrim_TriangleFan, texture);
    Vertex(cx, cy, z1, 0, 0, -1, 0, 0);
    for (int i = r.steps; i >= 0; --i) Vertex(cx + rx * r.cos[i], cy + ry * r.sin[i], z1, 0, 0, -1, 0, 0);
    GR_3D_Primitive_End();
}

} // namespace

void GR_3D_Draw_Block(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                      float hrepeat, float vrepeat) {
    ShapeFrame frame;
    const float h = hrepeat, v = vrepeat;
    GR_3D_Primitive_Begin(ePrim_TriangleList, texture);
    Quad({{x1, y1, z1, 0, 0}, {x1, y2, z1, 0, v}, {x2, y2, z1, h, v}, {x2, y1, z1, h, 0}}, 0, 0, -1);
    Quad({{x1, y1, z2, 0, 0}, {x2, y1, z2, h, 0}, {x2, y2, z2, h, v}, {x1, y2, z2, 0, v}}, 0, 0, 1);
    Quad({{x1, y2, z1, 0, 0}, {x1, y2, z2, 0, v}, {x2, y2, z2, h, v}, {x2, y2, z1, h, 0}}, 0, 1, 0);
    Quad({{x2, y2, z1, 0, 0}, {x2, y2, z2, 0, v}, {x2, y1, z2, h, v}, {x2, y1, z1, h, 0}}, 1, 0, 0);
    Quad({{x2, y1, z1, 0, 0}, {x2, y1, z2, 0, v}, {x1, y1, z2, h, v}, {x1, y1, z1, h, 0}}, 0, -1, 0);
    Quad({{x1, y1, z1, 0, 0}, {x1, y1, z2, 0, v}, {x1, y2, z2, h, v}, {x1, y2, z1, h, 0}}, -1, 0, 0);
    GR_3D_Primitive_End();
}

void GR_3D_Draw_Cylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                         float hrepeat, float vrepeat, bool closed, int steps) {
    ShapeFrame frame;
    const Ring r(steps);
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    const float s = static_cast<float>(r.steps);
    if (closed) {
        GR_3D_Primitive_Begin(ePrim_TriangleFan, texture);
        Vertex(cx, cy, z2, 0, 0, 1, 0, vrepeat);
        for (int i = 0; i <= r.steps; ++i)
            Vertex(cx + rx * r.cos[i], cy + ry * r.sin[i], z2, 0, 0, 1, 0, vrepeat);
        GR_3D_Primitive_End();
    }
    GR_3D_Primitive_Begin(ePrim_TriangleStrip, texture);
    for (int i = 0; i <= r.steps; ++i) {
        const float x = cx + rx * r.cos[i], y = cy + ry * r.sin[i], u = hrepeat * static_cast<float>(i) / s;
        Vertex(x, y, z2, r.cos[i], r.sin[i], 0, u, vrepeat);
        Vertex(x, y, z1, r.cos[i], r.sin[i], 0, u, 0);
    }
    GR_3D_Primitive_End();
    if (closed) BottomCap(r, cx, cy, rx, ry, z1, texture);
}

void GR_3D_Draw_Cone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                     float hrepeat, float vrepeat, bool closed, int steps) {
    ShapeFrame frame;
    const Ring r(steps);
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    const float s = static_cast<float>(r.steps);
    GR_3D_Primitive_Begin(ePrim_TriangleStrip, texture);
    for (int i = 0; i <= r.steps; ++i) {
        const float u = hrepeat * static_cast<float>(i) / s;
        Vertex(cx, cy, z2, 0, 0, 1, u, vrepeat);
        Vertex(cx + rx * r.cos[i], cy + ry * r.sin[i], z1, r.cos[i], r.sin[i], 0, u, 0);
    }
    GR_3D_Primitive_End();
    if (closed) BottomCap(r, cx, cy, rx, ry, z1, texture);
}

void GR_3D_Draw_Ellipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                          float hrepeat, float vrepeat, int steps) {
    ShapeFrame frame;
    const Ring r(steps);
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, cz = (z1 + z2) / 2;
    const float rx = (x2 - x1) / 2, ry = (y2 - y1) / 2, rz = (z2 - z1) / 2;
    const float s = static_cast<float>(r.steps);
    const int bands = (r.steps + 1) / 2;
    const float b = static_cast<float>(bands);
    for (int j = 0; j < bands; ++j) {
        const float phi0 = kPi * static_cast<float>(j) / b, phi1 = kPi * static_cast<float>(j + 1) / b;
        const float s0 = std::sin(phi0), c0 = std::cos(phi0), s1 = std::sin(phi1), c1 = std::cos(phi1);
        const float v0 = vrepeat * static_cast<float>(j) / b, v1 = vrepeat * static_cast<float>(j + 1) / b;
        GR_3D_Primitive_Begin(ePrim_TriangleStrip, texture);
        for (int i = 0; i <= r.steps; ++i) {
            const float u = hrepeat * static_cast<float>(i) / s;
            const float ci = r.cos[i], si = r.sin[i];
            Vertex(cx + rx * s0 * ci, cy + ry * s0 * si, cz + rz * c0, s0 * ci, s0 * si, c0, u, v0);
            Vertex(cx + rx * s1 * ci, cy + ry * s1 * si, cz + rz * c1, s1 * ci, s1 * si, c1, u, v1);
        }
        GR_3D_Primitive_End();
    }
}

void GR_3D_Draw_Wall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                     float hrepeat, float vrepeat) {
    ShapeFrame frame;
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (length == 0) return;
    const float nx = (y2 - y1) / length, ny = -(x2 - x1) / length;
    GR_3D_Primitive_Begin(ePrim_TriangleFan, texture);
    Vertex(x1, y1, z1, nx, ny, 0, 0, 0);
    Vertex(x2, y2, z1, nx, ny, 0, hrepeat, 0);
    Vertex(x2, y2, z2, nx, ny, 0, hrepeat, vrepeat);
    Vertex(x1, y1, z2, nx, ny, 0, 0, vrepeat);
    GR_3D_Primitive_End();
}

void GR_3D_Draw_Floor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                      float hrepeat, float vrepeat) {
    ShapeFrame frame;
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (z2 - z1) * (z2 - z1));
    if (length == 0) return;
    const float nx = -(z2 - z1) / length, nz = (x2 - x1) / length;
    GR_3D_Primitive_Begin(ePrim_TriangleFan, texture);
    Vertex(x1, y1, z1, nx, 0, nz, 0, 0);
    Vertex(x1, y2, z1, nx, 0, nz, 0, vrepeat);
    Vertex(x2, y2, z2, nx, 0, nz, hrepeat, vrepeat);
    Vertex(x2, y1, z2, nx, 0, nz, hrepeat, 0);
    GR_3D_Primitive_End();
}
