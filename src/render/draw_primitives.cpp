// The 2D shapes and script primitives (see draw_primitives.h). Every shape
// is a handful of vertices appended to the single batch; consecutive shapes
// of one kind and layout share a batch, while strips and fans start their own.
#include "render/draw_primitives.h"

#include <algorithm>
#include <cmath>

#include "core/base/colour.h"
#include "core/base/error.h"
#include "model/datafile/options.h"
#include "render/gl_layer.h"
#include "render/graphics_device.h"
#include "render/legacy_3d.h"
#include "render/texture.h"
#include "render/texture_table.h"
#include "render/vertex_batch.h"
#include "render/view.h"

// The drawing alpha as a byte from 0 to 255. ZQVTL_draw_set_colour and the *_Ext shapes merge it
// into their colours, and GR_Draw_Get_Alpha divides it back by 255. Draw_Reset puts it back to
// 255.
int32_t Draw_Alpha = 255;
// Ox and Oy nudge vertices by 0.01 of these scales, and filled rectangles push their far edges out
// by one whole scale unit. At scale 2 the nudge is 0.02 and the extension is 2.
float g_CoordFixScaleX = 1.0f, g_CoordFixScaleY = 1.0f;
// Stays 0 until GR_Draw_Circle_Precision runs, from INITIALIZE_Graphics_Draw or Draw_Reset. After
// that it is always a multiple of 4 from 4 to 64.
int32_t g_circle_steps = 0;
// The precision loop writes entries 0 to steps, so up to 65 entries are used. Entry steps repeats
// angle 0, which lets ellipses and arcs close without wrapping the index.
float g_circle_cos[kCircleTableSize] = {};
float g_circle_sin[kCircleTableSize] = {};

namespace {

// Script primitive kinds pass through to AllocVerts unchanged, so these values are also the kinds
// that scripts give to GR_Draw_Primitive_Begin.
enum : int {
    kPointList = 1,
    kLineList = 2,
    kLineStrip = 3,
    kTriangleList = 4,
    kTriangleStrip = 5,
    kTriangleFan = 6
};

// A multiple of 4, so each quarter arc of a round rectangle gets 6 segments.
constexpr int kDefaultCircleSteps = 24;
constexpr float kPi = 3.14159265358979f;

// Position plus colour. It must match eVF_PosColour byte for byte, because the batch memory is
// cast to this type.
struct V16 {
    float x, y, z;
    uint32_t colour;
};
// Adds texture coordinates and must match eVF_PosColourTex. Consecutive shapes share a batch only
// when they use the same layout.
struct V24 {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(V16) == 16 && sizeof(V24) == 24, "the batch's built-in layouts");

// The script primitive being built.
V24 prim_v[kPrimitiveMaxVertices];
// Vertices added since GR_Draw_Primitive_Begin. Capped at kPrimitiveMaxVertices by AddPrimVertex.
int32_t g_NumPrims = 0;
// Zero means no primitive has been begun. GR_Draw_Primitive_End ignores any kind outside the enum.
int32_t g_PrimType = 0;
// A texture id, or the page of a page entry; -1 draws with the white texture.
int32_t g_PrimTexture = -1;
bool g_PrimHasImage = false;
PrimitiveImage g_PrimImage;
// Page size in pixels, used by ImageUV. A zero size leaves that coordinate unmapped.
int32_t g_PrimTexturewidth = 0, g_PrimTextureheight = 0;

// The white texture when it exists; null binds the device's blank texture,
// which is white as well.
Texture* WhiteTexture() {
    // g_SolidWhiteTexturePtr holds the address of a Texture* slot. It is dereferenced on every
    // call, so a texture stored in that slot later is picked up.
    if (g_SolidWhiteTexturePtr == nullptr) return nullptr;
    return *static_cast<Texture* const*>(g_SolidWhiteTexturePtr);
}

// With the default scale of 1 the nudge is 0.01, which moves whole-pixel vertices just off the
// pixel boundary for points, lines and outlines.
float Ox() {
    return 0.01f * g_CoordFixScaleX;
}

float Oy() {
    return 0.01f * g_CoordFixScaleY;
}

// The drawing alpha replaces any alpha the colour argument carried.
uint32_t WithDrawAlpha(uint32_t colour) {
    return GR_Color_To_D3DColor(colour, static_cast<uint32_t>(Draw_Alpha));
}

// Null when the batch gives no memory; every caller then draws nothing for that shape.
V16* Alloc16(int kind, int count) {
    return static_cast<V16*>(Graphics::AllocVerts(kind, WhiteTexture(), eVF_PosColour, count));
}

V24* Alloc24(int kind, int count) {
    return static_cast<V24*>(Graphics::AllocVerts(kind, WhiteTexture(), eVF_PosColourTex, count));
}

// Every shape vertex sits at the current GR_Depth.
void Put(V16& v, float x, float y, uint32_t colour) {
    v = {x, y, GR_Depth, colour};
}

// Texture coordinates of shapes are not written: the white texture looks the
// same everywhere.
void Put(V24& v, float x, float y, uint32_t colour) {
    v.x = x;
    v.y = y;
    v.z = GR_Depth;
    v.colour = colour;
}

// NaN is never whole, because the comparison is false.
bool IsWhole(float value) {
    return std::floor(value) == value;
}

// A wide line is a fan over the rectangle around the segment.
void WideLine(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2) {
    // (px, py) is half the width along the segment, and (-py, px) is the perpendicular. For
    // (0,0)-(10,0) with width 4: px = 2 and py = 0, giving corners (0,2), (10,2), (10,-2), (0,-2),
    // each nudged by 0.01.
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Written so that a zero length or NaN returns before dividing by length.
    if (!(length > 0.0f)) return;
    const float px = dx * (width / 2) / length, py = dy * (width / 2) / length;
    V16* v = Alloc16(kTriangleFan, 4);
    if (v == nullptr) return;
    const float ox = Ox(), oy = Oy();
    Put(v[0], x1 + ox - py, y1 + oy + px, c1);
    Put(v[1], x2 + ox - py, y2 + oy + px, c2);
    Put(v[2], x2 + ox + py, y2 + oy - px, c2);
    Put(v[3], x1 + ox + py, y1 + oy - px, c1);
}

void Triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
              uint32_t c3, bool outline) {
    const float ox = Ox(), oy = Oy();
    // The outline is a strip closed by repeating the first corner, so it needs 4 vertices instead
    // of 3.
    V24* v = Alloc24(outline ? kLineStrip : kTriangleList, outline ? 4 : 3);
    if (v == nullptr) return;
    Put(v[0], x1 + ox, y1 + oy, c1);
    Put(v[1], x2 + ox, y2 + oy, c2);
    Put(v[2], x3 + ox, y3 + oy, c3);
    if (outline) Put(v[3], x1 + ox, y1 + oy, c1);
}

void Rectangle(float x1, float y1, float x2, float y2, uint32_t colour, bool outline) {
    // Ordering the corners lets callers give any two opposite corners.
    const float left = std::min(x1, x2), right = std::max(x1, x2);
    const float top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (outline) {
        const float ox = Ox(), oy = Oy();
        const float xs[4] = {left + ox, right + ox, right + ox, left + ox};
        const float ys[4] = {top + oy, top + oy, bottom + oy, bottom + oy};
        if (V24* v = Alloc24(kLineStrip, 5)) {
            // i % 4 sends the fifth vertex back to the top-left corner, which closes the outline.
            for (int i = 0; i < 5; ++i) Put(v[i], xs[i % 4], ys[i % 4], colour);
        }
        // The strip may leave a corner pixel out; the points fill all four.
        if (V24* v = Alloc24(kPointList, 4)) {
            for (int i = 0; i < 4; ++i) Put(v[i], xs[i], ys[i], colour);
        }
        return;
    }
    // The filled form is not nudged but grows by one scale unit. At scale 1, (0,0)-(9,9) covers 0
    // to 10, so 10 pixels per side are filled.
    const float l = left, t = top, r = right + g_CoordFixScaleX, b = bottom + g_CoordFixScaleY;
    V24* v = Alloc24(kTriangleList, 6);
    if (v == nullptr) return;
    Put(v[0], l, t, colour);
    Put(v[1], r, t, colour);
    Put(v[2], r, b, colour);
    Put(v[3], r, b, colour);
    Put(v[4], l, b, colour);
    Put(v[5], l, t, colour);
}

// Corner colours are vertex colours already.
void RectangleCorners(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                      uint32_t c4, bool outline) {
    // Outlines are nudged like lines, while filled forms grow their second corner by one scale
    // unit, as Rectangle does.
    if (outline) {
        x1 += Ox();
        y1 += Oy();
        x2 += Ox();
        y2 += Oy();
    } else {
        x2 += g_CoordFixScaleX;
        y2 += g_CoordFixScaleY;
    }
    // Colours are given after ordering: c1 is top-left, then clockwise to c4 at bottom-left,
    // whatever order the corners arrived in.
    const float left = std::min(x1, x2), top = std::min(y1, y2);
    float right = std::max(x1, x2), bottom = std::max(y1, y2);
    // A filled 0-9 span becomes 0-10 and then 10.01 here, so the far edge is never exactly whole.
    if (IsWhole(right)) right += 0.01f;
    if (IsWhole(bottom)) bottom += 0.01f;
    // Five vertices for both forms. The fifth closes the strip; in the fan it only adds a
    // zero-area last triangle.
    V24* v = Alloc24(outline ? kLineStrip : kTriangleFan, 5);
    if (v == nullptr) return;
    Put(v[0], left, top, c1);
    Put(v[1], right, top, c2);
    Put(v[2], right, bottom, c3);
    Put(v[3], left, bottom, c4);
    Put(v[4], left, top, c1);
}

void Ellipse(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const float rx = std::fabs(x1 - x2) / 2, ry = std::fabs(y1 - y2) / 2;
    // Uses table entries 0 to steps. With the default 24 steps, the outline takes 25 vertices and
    // the fill takes 72.
    const int steps = g_circle_steps;
    auto px = [&](int i) { return cx + g_circle_cos[i] * rx; };
    auto py = [&](int i) { return cy + g_circle_sin[i] * ry; };
    if (outline) {
        V16* v = Alloc16(kLineStrip, steps + 1);
        if (v == nullptr) return;
        for (int i = 0; i <= steps; ++i) Put(v[i], px(i), py(i), edge);
        return;
    }
    V16* v = Alloc16(kTriangleList, steps * 3);
    if (v == nullptr) return;
    for (int i = 0; i < steps; ++i) {
        // Each filled slice is the centre plus two neighbouring table points, so the centre colour
        // blends out to the edge colour.
        Put(v[3 * i], cx, cy, centre);
        Put(v[3 * i + 1], px(i), py(i), edge);
        Put(v[3 * i + 2], px(i + 1), py(i + 1), edge);
    }
}

// Four quarter arcs around the centre of the rectangle, each centred half of
// the straight part (mx, my) away from it; the corner radii are half the
// given diameters.
void RoundRect(float left, float top, float right, float bottom, float rx, float ry, uint32_t centre,
               uint32_t edge, bool outline) {
    const float w = right - left, h = bottom - top;
    // Radii are clamped to the side lengths, so the straight parts mx and my never go negative.
    rx = std::min(rx, w);
    ry = std::min(ry, h);
    const float mx = w - rx, my = h - ry;
    // q is exact because steps is always a multiple of 4. The fan then takes 1 centre, 4(q+1) arc
    // points and 1 closing vertex, which is steps+6.
    const int steps = g_circle_steps, q = steps / 4;
    V24* v = Alloc24(outline ? kLineStrip : kTriangleFan, steps + 6);
    if (v == nullptr) return;
    // The fan's hub is the rectangle's centre and carries the centre colour.
    v[0] = {(left + right) / 2, (top + bottom) / 2, GR_Depth, centre, 0, 0};
    int n = 1;
    auto arc = [&](int from, int to, float X, float Y) {
        for (int i = from; i <= to; ++i)
            v[n++] = {(g_circle_cos[i] * rx + X) / 2, (g_circle_sin[i] * ry + Y) / 2, GR_Depth, edge, 0, 0};
    };
    const float sx = left + right, sy = top + bottom;
    // In screen coordinates with y growing downwards, the arcs run bottom-right, bottom-left,
    // top-left, then top-right.
    arc(0, q, sx + mx, sy + my);
    arc(q, 2 * q, sx - mx, sy + my);
    arc(2 * q, 3 * q, sx - mx, sy - my);
    arc(3 * q, steps, sx + mx, sy - my);
    // Closes the ring back to the first arc point.
    v[n] = v[1];
    // An outline strip must not pass through the centre, so it starts at the first edge point and
    // ends there too.
    if (outline) v[0] = v[1];
}

// The public round rectangles order their corners and keep a whole far edge
// off the pixel boundary.
void RoundRectPublic(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre,
                     uint32_t edge, bool outline) {
    const float left = std::min(x1, x2), top = std::min(y1, y2);
    float right = std::max(x1, x2), bottom = std::max(y1, y2);
    // A whole far edge gets 0.01 added, as in RectangleCorners.
    if (IsWhole(right)) right += 0.01f;
    if (IsWhole(bottom)) bottom += 0.01f;
    RoundRect(left, top, right, bottom, rx, ry, centre, edge, outline);
}

// The byte that Draw_Alpha and vertex colours carry.
uint32_t AlphaByte(float alpha) {
    return ConvertAlpha(alpha);
}

void AddPrimVertex(float x, float y, uint32_t colour, float u, float v) {
    // Vertices beyond the cap are dropped silently, and the count stays at the cap.
    if (g_NumPrims >= kPrimitiveMaxVertices) return;
    prim_v[g_NumPrims++] = {x, y, GR_Depth, colour, u, v};
}

// Page-entry coordinates: 0-1 spans the image, wherever it sits on its page.
void ImageUV(float& u, float& v) {
    // Without a page entry, u and v are used as given.
    if (!g_PrimHasImage) return;
    if (g_PrimTexturewidth > 0)
        u = (g_PrimImage.cropWidth * u + g_PrimImage.x) / static_cast<float>(g_PrimTexturewidth);
    if (g_PrimTextureheight > 0)
        v = (g_PrimImage.cropHeight * v + g_PrimImage.y) / static_cast<float>(g_PrimTextureheight);
}

} // namespace

// ---- Colour and alpha

uint32_t GR_Draw_Create_Color(int r, int g, int b) {
    // Red lands in the low byte and blue in bits 16-23; each channel is masked, so r = 256 becomes
    // 0. For example, (255,128,0) gives 0x0080FF.
    return (static_cast<uint32_t>(r) & 0xFF) | (static_cast<uint32_t>(g) & 0xFF) << 8 |
           (static_cast<uint32_t>(b) & 0xFF) << 16;
}

void ZQVTL_draw_set_colour(uint32_t colour) {
    // Keeps the current drawing alpha, so colour and alpha can be set in either order.
    Draw_Color = WithDrawAlpha(colour);
}

void ZQVTL_draw_set_alpha(float alpha) {
    Draw_Alpha = static_cast<int32_t>(AlphaByte(alpha));
    // Only the alpha byte of the current colour is rewritten.
    Draw_Color = GR_D3DColor_Change_Alpha(Draw_Color, static_cast<uint32_t>(Draw_Alpha));
}

void GR_Draw_Set_Color3(int r, int g, int b) {
    Draw_Color = GR_RGBA_To_D3DColor(r, g, b, static_cast<uint32_t>(Draw_Alpha));
}

void GR_Draw_Set_Color4(int r, int g, int b, float alpha) {
    // Set first, so that GR_Draw_Set_Color3 builds the colour with the new alpha.
    Draw_Alpha = static_cast<int32_t>(AlphaByte(alpha));
    GR_Draw_Set_Color3(r, g, b);
}

uint32_t GR_Draw_Get_Color() {
    return Draw_Color;
}

uint32_t GR_Draw_Get_D3DColor() {
    return Draw_Color;
}

int GR_Draw_Get_Color_Red() {
    // Draw_Color is in the converted layout, with red in bits 16-23 and blue in the low byte.
    return static_cast<int>(Draw_Color >> 16 & 0xFF);
}

int GR_Draw_Get_Color_Green() {
    return static_cast<int>(Draw_Color >> 8 & 0xFF);
}

int GR_Draw_Get_Color_Blue() {
    return static_cast<int>(Draw_Color & 0xFF);
}

float GR_Draw_Get_Alpha() {
    return static_cast<float>(Draw_Alpha) * (1.0f / 255.0f);
}

void Draw_SetInitialColour() {
    // Copied as is; Draw_Alpha is left alone.
    Draw_Color = g_InitialDrawColor;
}

// ---- Clearing

void GR_Draw_Clear(uint32_t colour) {
    if (!Graphics_Ready()) return;
    // Flushing first makes vertices batched before the clear draw before it, instead of landing on
    // the cleared target.
    Graphics::Flush();
    // A surface's texture may be padded beyond the surface; its border texels
    // are cleared too, so that filtering at the surface's edge never picks up
    // stale pixels.
    int sw = 0, sh = 0, tw = 0, th = 0;
    const int vx = old_view_port_x, vy = old_view_port_y, vw = old_view_port_w, vh = old_view_port_h;
    const bool border = Surface_TargetSizes(&sw, &sh, &tw, &th) && vx == 0 && vy == 0 && vw == sw &&
                        vh == sh && (tw > sw || th > sh);
    // For a 100x60 surface on a 128x64 texture, the viewport becomes 101x61, so one row and one
    // column of padding are cleared as well. The viewport is restored right after.
    if (border) Graphics::SetViewPort(0, 0, std::min(tw, sw + 1), std::min(th, sh + 1));
    Graphics::Clear(colour, 1.0f, 0, eClear_Colour | eClear_DepthStencil);
    if (border) Graphics::SetViewPort(vx, vy, vw, vh);
}

void GR_Draw_Clear_Alpha(uint32_t colour, float alpha) {
    // The alpha byte goes into bits 24-31 of the clear colour.
    GR_Draw_Clear(colour | AlphaByte(alpha) << 24);
}

// ---- Shapes

void ZQVTL_draw_point(float x, float y) {
    if (V16* v = Alloc16(kPointList, 1)) Put(v[0], x + Ox(), y + Oy(), Draw_Color);
}

void ZQVTL_draw_point_ext(float x, float y, uint32_t colour) {
    if (V16* v = Alloc16(kPointList, 1)) Put(v[0], x + Ox(), y + Oy(), WithDrawAlpha(colour));
}

void GR_Draw_Line(float x1, float y1, float x2, float y2) {
    GR_Draw_Line_Ext(x1, y1, x2, y2, Draw_Color, Draw_Color);
}

void GR_Draw_Line_Ext(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2) {
    // Each line is two vertices of a shared line list.
    V16* v = Alloc16(kLineList, 2);
    if (v == nullptr) return;
    Put(v[0], x1 + Ox(), y1 + Oy(), WithDrawAlpha(c1));
    Put(v[1], x2 + Ox(), y2 + Oy(), WithDrawAlpha(c2));
}

void GR_Draw_Line_Width(float x1, float y1, float x2, float y2, float width) {
    WideLine(x1, y1, x2, y2, width, Draw_Color, Draw_Color);
}

void GR_Draw_Line_Width_Ext(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2) {
    WideLine(x1, y1, x2, y2, width, WithDrawAlpha(c1), WithDrawAlpha(c2));
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
    Triangle(x1, y1, x2, y2, x3, y3, Draw_Color, Draw_Color, Draw_Color, outline);
}

void GR_Draw_Triangle_Ext(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1,
                          uint32_t c2, uint32_t c3, bool outline) {
    Triangle(x1, y1, x2, y2, x3, y3, WithDrawAlpha(c1), WithDrawAlpha(c2), WithDrawAlpha(c3), outline);
}

void ZQVTL_draw_rectangle(float x1, float y1, float x2, float y2, bool outline) {
    Rectangle(x1, y1, x2, y2, Draw_Color, outline);
}

void GR_Draw_Rectangle_Ext(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                           uint32_t c4, bool outline) {
    RectangleCorners(x1, y1, x2, y2, WithDrawAlpha(c1), WithDrawAlpha(c2), WithDrawAlpha(c3),
                     WithDrawAlpha(c4), outline);
}

void GR_Draw_Circle(float x, float y, float r, bool outline) {
    // A circle is an ellipse inscribed in its bounding square.
    Ellipse(x - r, y - r, x + r, y + r, Draw_Color, Draw_Color, outline);
}

void GR_Draw_Circle_Ext(float x, float y, float r, uint32_t c1, uint32_t c2, bool outline) {
    Ellipse(x - r, y - r, x + r, y + r, WithDrawAlpha(c1), WithDrawAlpha(c2), outline);
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
    Ellipse(x1, y1, x2, y2, Draw_Color, Draw_Color, outline);
}

void GR_Draw_Ellipse_Ext(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline) {
    Ellipse(x1, y1, x2, y2, WithDrawAlpha(c1), WithDrawAlpha(c2), outline);
}

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline) {
    RoundRectPublic(x1, y1, x2, y2, rx, ry, Draw_Color, Draw_Color, outline);
}

void GR_Draw_RoundRect_Ext(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t c1,
                           uint32_t c2, bool outline) {
    RoundRectPublic(x1, y1, x2, y2, rx, ry, WithDrawAlpha(c1), WithDrawAlpha(c2), outline);
}

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f)) return;
    // The head is never longer than the shaft. For (0,0)-(30,0) with size 12, the head base is at
    // (18,0) and the head corners at (18,4), (30,0) and (18,-4).
    const float s = std::min(size, length);
    const float hx = dx * s / length, hy = dy * s / length;
    const float ox = Ox(), oy = Oy();
    if (V16* v = Alloc16(kLineList, 2)) {
        Put(v[0], x1 + ox, y1 + oy, Draw_Color);
        Put(v[1], x2 + ox, y2 + oy, Draw_Color);
    }
    const float bx = x2 - hx, by = y2 - hy;
    if (V24* v = Alloc24(kTriangleList, 3)) {
        Put(v[0], bx - hy / 3 + ox, by + hx / 3 + oy, Draw_Color);
        Put(v[1], x2 + ox, y2 + oy, Draw_Color);
        Put(v[2], bx + hy / 3 + ox, by - hx / 3 + oy, Draw_Color);
    }
}

void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up) {
    // Raised buttons are light at the top-left and dark at the bottom-right; pressed buttons swap
    // the two.
    const uint32_t white = WithDrawAlpha(0xFFFFFF), grey = WithDrawAlpha(0x808080);
    const uint32_t light = up ? white : grey, dark = up ? grey : white;
    const float ox = Ox(), oy = Oy();
    if (V24* v = Alloc24(kTriangleList, 6)) {
        Put(v[0], x1 + ox, y1 + oy, light);
        Put(v[1], x2 + ox, y1 + oy, light);
        Put(v[2], x1 + ox, y2 + oy, light);
        Put(v[3], x1 + ox, y2 + oy, dark);
        Put(v[4], x2 + ox, y1 + oy, dark);
        Put(v[5], x2 + ox, y2 + oy, dark);
    }
    // The inner fill uses Draw_Color and leaves a bevel about two pixels wide showing.
    ZQVTL_draw_rectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2, false);
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t min,
                       uint32_t mid, uint32_t max, int direction, bool showBack, bool showBorder) {
    if (showBack) {
        GR_Draw_Rectangle_Ext(x1, y1, x2, y2, back, back, back, back, false);
        if (showBorder) GR_Draw_Rectangle_Ext(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    // A NaN amount draws no bar, as 0 does.
    if (!(amount > 0.0f)) return;
    // Amounts above 100 draw a full bar.
    amount = std::min(amount, 100.0f);
    const float f = amount / 100.0f;
    // 0 (and any unknown value) grows from the left, 1 from the right, 2 from the top and 3 from
    // the bottom. For example, x from 0 to 100 at amount 30 makes x2 = 30.
    switch (direction) {
        case 1: x1 = x2 + f * (x1 - x2); break;
        case 2: y2 = y1 + f * (y2 - y1); break;
        case 3: y1 = y2 + f * (y1 - y2); break;
        default: x2 = x1 + f * (x2 - x1); break;
    }
    // The merge weight runs from 0 to 1 within each half. Amount 30 merges min and mid at 0.6;
    // amount 75 merges mid and max at 0.5.
    const uint32_t colour = amount > 50.0f ? GR_Color_Merge(mid, max, (amount - 50.0f) * 0.02f)
                                           : GR_Color_Merge(min, mid, amount * 0.02f);
    GR_Draw_Rectangle_Ext(x1, y1, x2, y2, colour, colour, colour, colour, false);
    if (showBorder) GR_Draw_Rectangle_Ext(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

void GR_Draw_Circle_Precision(int n) {
    // The value is clamped to 4-64 and rounded down to a multiple of 4: 30 becomes 28 and 7
    // becomes 4. RoundRect relies on the multiple of 4.
    const int steps = n < 4 ? 4 : n > 64 ? 64 : n & ~3;
    for (int i = 0; i <= steps; ++i) {
        const float a = kPi * 2.0f * static_cast<float>(i) / static_cast<float>(steps);
        g_circle_cos[i] = std::cos(a);
        g_circle_sin[i] = std::sin(a);
    }
    g_circle_steps = steps;
}

void INITIALIZE_Graphics_Draw() {
    GR_Draw_Circle_Precision(kDefaultCircleSteps);
}

// ---- Script primitives

void GR_Draw_Primitive_Begin(int kind, long texture) {
    // Any earlier primitive's vertices are discarded here.
    g_NumPrims = 0;
    g_PrimType = kind;
    g_PrimHasImage = false;
    g_PrimTexture = -1;
    // Texture ids first, then page-entry handles: a script number is only ever
    // resolved through the tables, never taken as an address.
    if (texture == -1) return;
    // Values above INT32_MAX skip the texture-id check and go straight to the page-entry lookup.
    if (texture >= 0 && texture <= INT32_MAX && GR_Texture_Exists(static_cast<int>(texture))) {
        g_PrimTexture = static_cast<int32_t>(texture);
        return;
    }
    PrimitiveImage image;
    if (TPageEntry_PrimitiveImage(static_cast<int64_t>(texture), &image)) {
        g_PrimHasImage = true;
        g_PrimImage = image;
        g_PrimTexture = image.page;
        const Texture* page = GR_Texture_Get_Surface(image.page);
        g_PrimTexturewidth = page != nullptr ? page->width : 0;
        g_PrimTextureheight = page != nullptr ? page->height : 0;
        return;
    }
    // When neither lookup succeeds, the primitive stays untextured.
    Error_Show_Action("Illegal texture supplied.", true);
}

void GR_Draw_Vertex(float x, float y) {
    AddPrimVertex(x, y, Draw_Color, 0, 0);
}

void GR_Draw_Vertex_Color(float x, float y, uint32_t colour, float alpha) {
    // The given alpha is used in place of the drawing alpha.
    AddPrimVertex(x, y, GR_Color_To_D3DColor(colour, AlphaByte(alpha)), 0, 0);
}

void GR_Draw_Vertex_Texture(float x, float y, float u, float v) {
    // Only page entries remap u and v; texture ids take them as given.
    ImageUV(u, v);
    AddPrimVertex(x, y, Draw_Color, u, v);
}

void GR_Draw_Vertex_Texture_Color(float x, float y, float u, float v, uint32_t colour, float alpha) {
    ImageUV(u, v);
    AddPrimVertex(x, y, GR_Color_To_D3DColor(colour, AlphaByte(alpha)), u, v);
}

void GR_Draw_Primitive_End() {
    // The End step leaves g_NumPrims as it is, so GR_Draw_Primitive_VertexCount still reports the
    // vertices added.
    const int n = g_NumPrims;
    int count = 0;
    switch (g_PrimType) {
        case kPointList: count = n; break;
        // Trailing vertices are cut off: 5 line-list vertices draw 4, and 7 triangle-list vertices
        // draw 6. Strips need at least 2 vertices and fans at least 3.
        case kLineList: count = n / 2 * 2; break;
        case kLineStrip: count = n >= 2 ? n : 0; break;
        case kTriangleList: count = n / 3 * 3; break;
        case kTriangleStrip:
        case kTriangleFan: count = n >= 3 ? n : 0; break;
        default: return;
    }
    if (count == 0) return;
    // Lists share the batch with later shapes, so a list's incomplete last
    // primitive stays out: its stray vertices would shift every later one.
    // An untextured primitive draws through the white texture, as the shapes
    // do: with no texture bound its vertices would come out black.
    Texture* texture = g_PrimTexture >= 0 ? GR_Texture_Get_Surface(g_PrimTexture) : WhiteTexture();
    auto* v = static_cast<V24*>(Graphics::AllocVerts(g_PrimType, texture, eVF_PosColourTex, count));
    if (v == nullptr) return;
    // Copies only the first count vertices into the batch.
    std::copy(prim_v, prim_v + count, v);
}

int GR_Draw_Primitive_VertexCount() {
    return g_NumPrims;
}

// Restores the defaults for alpha, scale, circle precision and primitive state. Draw_Color is not
// touched.
void Draw_Reset() {
    Draw_Alpha = 255;
    g_CoordFixScaleX = g_CoordFixScaleY = 1.0f;
    GR_Draw_Circle_Precision(kDefaultCircleSteps);
    g_NumPrims = 0;
    g_PrimType = 0;
    g_PrimTexture = -1;
    g_PrimHasImage = false;
    g_PrimTexturewidth = g_PrimTextureheight = 0;
}
