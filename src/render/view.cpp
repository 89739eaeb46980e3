// Matrices, viewport, view area and clearing (see view.h).
#include "render/view.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/base/real_to_int.h"
#include "core/settings/graphics_perf.h"
#include "core/settings/run_settings.h"
#include "render/gl_layer.h"
#include "render/render_settings.h"
#include "render/render_state.h"
#include "render/view_hooks.h"

// Keeps the renderer's five current matrices, the viewport, view-area and room-extent globals, and
// clears the current target. SetMatrix stores view, projection or world: it flushes queued
// drawing, recomputes world × view and world × view × projection, and hands all five to the device
// layer. GR_D3D_Set_View_Area turns a room rectangle and angle into a look-at view plus an
// orthographic or perspective projection, and records the rectangle's bounding box in
// g_roomExtents. UpdateTransRoomExtents maps that box through the inverse world matrix, and only
// does so after DirtyRoomExtents. Clear chooses between a device clear and a drawn quad by
// g_bManualClear.
zqMatrix m_CurrentMatrix[eMatrix_Count] = {zqMatrix::Identity(), zqMatrix::Identity(), zqMatrix::Identity(),
                                           zqMatrix::Identity(), zqMatrix::Identity()};

// These start at -1 and are written only by GR_D3D_Set_View_Port, which records the caller's
// rectangle before any y flip.
int32_t g_ViewPortX = -1, g_ViewPortY = -1, g_ViewPortW = -1, g_ViewPortH = -1;
// Written on every SetViewPort call, even when no device layer exists yet; OrdinaryClear reads
// them to tell whether the viewport covers the whole framebuffer.
int32_t old_view_port_x = 0, old_view_port_y = 0, old_view_port_w = 0, old_view_port_h = 0;
float g_ViewAreaX = -1.0f, g_ViewAreaY = -1.0f, g_ViewAreaW = -1.0f, g_ViewAreaH = -1.0f, g_ViewAreaA = -1.0f;
int32_t g_roomExtents[4] = {};
int32_t g_transRoomExtents[4] = {};
// Starts true so that the first UpdateTransRoomExtents call computes g_transRoomExtents.
bool g_transRoomExtentsDirty = true;
bool g_ProjIsOrtho = true;
float g_ProjNear = 1.0f, g_ProjFar = 32000.0f;
uint32_t g_LastColour = 0;
int32_t g_col = 0;

namespace {

constexpr float kDegToRad = 0.017453292f;

// Routes through SetMatrix, so each store flushes, rebuilds the derived matrices and notifies the
// layer, and is dropped before graphics is ready.
void StoreMatrix(int m, const zqMatrix& value) {
    Graphics::SetMatrix(m, value.m);
}

} // namespace

// Copies all 16 floats of any of the five slots, including the derived ones; an out-of-range index
// or a null output leaves out untouched.
void Graphics::GetMatrix(int m, float* out) {
    if (m < 0 || m >= eMatrix_Count || out == nullptr) return;
    std::memcpy(out, m_CurrentMatrix[m].m, sizeof(float) * 16);
}

void Graphics::SetMatrix(int m, const float* in) {
    // Slots 3 and 4 are rejected because the lines below recompute them from slots 0-2.
    if (!Graphics_Ready() || in == nullptr || m < eMatrix_View || m > eMatrix_World) return;
    // The flush comes first so that batched vertices are drawn with the matrices they were queued
    // under.
    Graphics::Flush();
    std::memcpy(m_CurrentMatrix[m].m, in, sizeof(float) * 16);
    // This gives world × view; the next product reads its result, so these two lines must stay in
    // this order.
    zqMatrix::Multiply(&m_CurrentMatrix[eMatrix_WorldView], &m_CurrentMatrix[eMatrix_World],
                       &m_CurrentMatrix[eMatrix_View]);
    zqMatrix::Multiply(&m_CurrentMatrix[eMatrix_WorldViewProjection], &m_CurrentMatrix[eMatrix_WorldView],
                       &m_CurrentMatrix[eMatrix_Projection]);
    // The winding the cull mode selects depends on the projection's sign.
    if (m == eMatrix_Projection) g_renderContext.layer->SetRenderState(eRS_CullMode, g_CullMode);
    // The layer gets the changed slot together with a snapshot of all five matrices as plain
    // arrays.
    float all[eMatrix_Count][16];
    for (int i = 0; i < eMatrix_Count; ++i) std::memcpy(all[i], m_CurrentMatrix[i].m, sizeof all[i]);
    g_renderContext.layer->MatricesChanged(m, all);
}

void Graphics::SetViewPort(int x, int y, int w, int h) {
    old_view_port_x = x;
    old_view_port_y = y;
    old_view_port_w = w;
    old_view_port_h = h;
    if (g_renderContext.layer == nullptr) return;
    // On the window (flag 1) y moves to a bottom-left origin: with a drawable height of 600, y 100
    // and h 200 become 600 - 300 = 300.
    if (g_RenderTargetActive == 1) y = Graphics_DrawableHeight() - (y + h);
    // Drawing is clipped to the viewport; OrdinaryClear turns the scissor off only for
    // whole-target clears.
    g_renderContext.layer->EnableScissor(true);
    g_renderContext.layer->SetViewPort(x, y, w, h);
}

// Unlike SetViewPort, this does nothing before graphics is ready and flushes queued drawing before
// the rectangle changes.
void GR_D3D_Set_View_Port(int x, int y, int w, int h) {
    if (!Graphics_Ready()) return;
    Graphics::Flush();
    g_ViewPortX = x;
    g_ViewPortY = y;
    g_ViewPortW = w;
    g_ViewPortH = h;
    Graphics::SetViewPort(x, y, w, h);
}

void SetViewExtents(float x, float y, float w, float h, float angle) {
    // Near-zero angles take the axis-aligned box widened by just under one unit on each side: x 10
    // and w 100 pass 9.001 and 110.999 to RealToInt32.
    if (std::fabs(angle) < 0.001f) {
        g_roomExtents[0] = RealToInt32(x - 0.999);
        g_roomExtents[1] = RealToInt32(y - 0.999);
        g_roomExtents[2] = RealToInt32(x + 0.999 + w);
        g_roomExtents[3] = RealToInt32(y + 0.999 + h);
        return;
    }
    // Otherwise the box bounds the rectangle rotated about its centre: at 90 degrees with w 200
    // and h 100, bw is 100 and bh is 200, so x spans x+50 to x+150 and y spans y-50 to y+150.
    float radians = angle * kDegToRad;
    float s = std::fabs(std::sin(radians));
    float c = std::fabs(std::cos(radians));
    float bw = s * h + c * w;
    float bh = c * h + s * w;
    g_roomExtents[0] = RealToInt32((w - bw) * 0.5f + x);
    g_roomExtents[2] = RealToInt32((bw + w) * 0.5f + x);
    g_roomExtents[1] = RealToInt32((h - bh) * 0.5f + y);
    g_roomExtents[3] = RealToInt32((bh + h) * 0.5f + y);
}

void GR_D3D_Set_View_Area(float x, float y, float w, float h, float angle) {
    g_ViewAreaX = x;
    g_ViewAreaY = y;
    g_ViewAreaW = w;
    g_ViewAreaH = h;
    g_ViewAreaA = angle;
    SetViewExtents(x, y, w, h, angle);

    float cx = x + 0.5f * w;
    float cy = y + 0.5f * h;
    // At angle 0 this is (0, 1, 0); at 90 it is (-1, 0, 0).
    zqVector3 up{std::sin(-angle * kDegToRad), std::cos(-angle * kDegToRad), 0.0f};
    zqVector3 target{cx, cy, 0.0f};
    // 1 for the window and -1 for a surface, so multiplying a height by it flips y for surfaces.
    float flip = static_cast<float>(g_RenderTargetActive);
    zqMatrix view;
    zqMatrix projection;
    // A perspective needs a width to stand back by and divide by; an empty
    // area falls back to the orthographic form (identity projection).
    if (GR_3DMode && set_perspective && w != 0.0f) {
        // The eye stands w in front of the plane, on the rectangle's centre line.
        zqVector3 eye{cx, cy, -w};
        zqMatrix::LookAtLH(&view, &eye, &target, &up);
        StoreMatrix(eMatrix_View, view);
        g_ProjIsOrtho = false;
        g_ProjNear = 1.0f;
        g_ProjFar = 32000.0f;
        zqMatrix::PerspectiveLH(&projection, 1.0f, flip * (h / w), 1.0f, 32000.0f);
    } else {
        // An eye at -16000 with planes 1 and 32000 keeps world z from -15999 to 16000 visible
        // around the plane.
        zqVector3 eye{cx, cy, -16000.0f};
        zqMatrix::LookAtLH(&view, &eye, &target, &up);
        StoreMatrix(eMatrix_View, view);
        g_ProjIsOrtho = true;
        g_ProjNear = 1.0f;
        g_ProjFar = 32000.0f;
        // The negative height makes y grow downwards on the window; a surface
        // target (-1) cancels it so that surfaces are stored top-down.
        float height = GR_3DMode ? flip * h : -(flip * h);
        zqMatrix::OrthoLH(&projection, w, height, 1.0f, 32000.0f);
    }
    // The projection is stored after the view, so the cull-mode refresh in SetMatrix runs once the
    // final projection is in place.
    StoreMatrix(eMatrix_Projection, projection);
}

void DirtyRoomExtents() {
    g_transRoomExtentsDirty = true;
}

void UpdateTransRoomExtents() {
    if (!g_transRoomExtentsDirty) return;
    zqMatrix inverse = m_CurrentMatrix[eMatrix_World];
    inverse.Invert();
    const float* m = inverse.m;
    const int32_t corners[4][2] = {{g_roomExtents[0], g_roomExtents[1]},
                                   {g_roomExtents[2], g_roomExtents[1]},
                                   {g_roomExtents[2], g_roomExtents[3]},
                                   {g_roomExtents[0], g_roomExtents[3]}};
    // All four corners go through the inverse world matrix, with the translation in m[12] and
    // m[13], and only their minimum and maximum are kept, so a rotated world still yields a
    // covering box; i == 0 seeds the values.
    for (int i = 0; i < 4; ++i) {
        float x = static_cast<float>(corners[i][0]);
        float y = static_cast<float>(corners[i][1]);
        int32_t tx = RealToInt32(x * m[0] + y * m[4] + m[12]);
        int32_t ty = RealToInt32(x * m[1] + y * m[5] + m[13]);
        if (i == 0 || tx < g_transRoomExtents[0]) g_transRoomExtents[0] = tx;
        if (i == 0 || ty < g_transRoomExtents[1]) g_transRoomExtents[1] = ty;
        if (i == 0 || tx > g_transRoomExtents[2]) g_transRoomExtents[2] = tx;
        if (i == 0 || ty > g_transRoomExtents[3]) g_transRoomExtents[3] = ty;
    }
    g_transRoomExtentsDirty = false;
}

namespace {

void OrdinaryClear(uint32_t colour, int stencil, int flags) {
    // States are saved and then forced so that every channel, stencil bit and depth can be
    // written; they are restored afterwards, so the caller's masks and blending do not limit the
    // clear.
    g_States.SaveStates();
    g_States.SetRenderState(eRS_ColourWriteMask, 15);
    g_States.SetRenderState(eRS_BlendEnable, 0);
    g_States.SetRenderState(eRS_StencilWriteMask, 0xFFFFFFFFu);
    g_States.SetRenderState(eRS_DepthWrite, 1);
    g_States.SetRenderState(eRS_StencilEnable, 1);
    float rgba[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int buffers = 0;
    if ((flags & eClear_Colour) != 0) {
        g_LastColour = colour;
        for (int i = 0; i < 4; ++i)
            rgba[i] = static_cast<float>((colour >> (8 * i)) & 0xFF) * (1.0f / 255.0f);
        buffers |= eClear_Colour;
    }
    // The depth argument is not used here: depth clears to the far plane.
    if ((flags & eClear_DepthStencil) != 0) buffers |= eClear_DepthStencil;
    // Pending state changes reach the device before the layer clears directly.
    g_States.Flush();
    // A viewport covering the whole framebuffer (its sides in either order)
    // clears everything: the scissor box would otherwise keep a stale edge.
    int w = old_view_port_w;
    int h = old_view_port_h;
    // Each side is compared with both framebuffer sides, so a 600×800 viewport on an 800×600
    // target counts as whole.
    bool whole = old_view_port_x == 0 && old_view_port_y == 0 &&
                 (w == g_CurrFBOWidth || h == g_CurrFBOWidth) &&
                 (h == g_CurrFBOHeight || w == g_CurrFBOHeight);
    GraphicsPerf::Push(0xFF808080, "Clear");
    if (whole) g_renderContext.layer->EnableScissor(false);
    g_renderContext.layer->Clear(rgba, 1.0f, stencil, buffers);
    if (whole) g_renderContext.layer->EnableScissor(true);
    GraphicsPerf::Pop();
    g_States.RestoreStates();
}

// Draws a quad over the whole target with identity matrices, for drivers
// whose clear command misbehaves.
void ManualClear(uint32_t colour, float depth, int flags) {
    // The three settable matrices are copied first and stored back at the end, because the quad is
    // drawn with identity in each.
    zqMatrix view = m_CurrentMatrix[eMatrix_View];
    zqMatrix projection = m_CurrentMatrix[eMatrix_Projection];
    zqMatrix world = m_CurrentMatrix[eMatrix_World];
    g_States.SaveStates();
    g_States.SetRenderState(eRS_DepthTest, 0);
    g_States.SetRenderState(eRS_BlendEnable, 0);
    g_States.SetRenderState(eRS_AlphaTest, 0);
    g_States.SetRenderState(eRS_Lighting, 0);
    g_States.SetRenderState(eRS_CullMode, 0);
    // Colour and depth writes follow the flags, so the quad only overwrites the buffers that were
    // asked for.
    g_States.SetRenderState(eRS_ColourWriteMask, (flags & eClear_Colour) != 0 ? 15 : 0);
    g_States.SetRenderState(eRS_DepthWrite, (flags & eClear_DepthStencil) != 0 ? 1 : 0);
    const zqMatrix identity = zqMatrix::Identity();
    // Each identity store goes through SetMatrix and marks the transformed room extents stale.
    for (int m : {eMatrix_World, eMatrix_View, eMatrix_Projection}) {
        StoreMatrix(m, identity);
        DirtyRoomExtents();
    }
    struct Vertex {
        float x, y, z;
        uint32_t colour;
    };
    static_assert(sizeof(Vertex) == 16);
    // With identity matrices, corners at ±1 span the whole clip square, so the quad covers the
    // target at the given depth.
    const Vertex quad[4] = {
        {-1, -1, depth, colour}, {-1, 1, depth, colour}, {1, -1, depth, colour}, {1, 1, depth, colour}};
    g_States.Flush();
    g_renderContext.layer->DrawVertices(5, quad, 4, sizeof(Vertex));
    g_States.RestoreStates();
    StoreMatrix(eMatrix_World, world);
    DirtyRoomExtents();
    StoreMatrix(eMatrix_View, view);
    DirtyRoomExtents();
    StoreMatrix(eMatrix_Projection, projection);
    DirtyRoomExtents();
}

} // namespace

void Graphics::Clear(uint32_t colour, float depth, int stencil, int flags) {
    // Zero flags, or graphics that is not ready, clears nothing and leaves g_col unchanged.
    if (flags == 0 || !Graphics_Ready()) return;
    Graphics::Flush();
    // depth is used only on the manual path and stencil only on the ordinary one.
    if (g_bManualClear)
        ManualClear(colour, depth, flags);
    else
        OrdinaryClear(colour, stencil, flags);
    // Counts the clears that ran, by either path.
    ++g_col;
}
