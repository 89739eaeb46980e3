// The draw-state built-ins: draw colour and alpha, colour arithmetic,
// blending and alpha test, clearing, the shapes and the script primitives.
// Each handler reads only the arguments it uses and leaves the result
// undefined unless it answers a value.
#include <cstdint>

#include "core/base/colour.h"
#include "core/base/error.h"
#include "core/values/arguments.h"
#include "library/drawing_builtins.h"
#include "render/draw_primitives.h"
#include "render/drawing_args.h"
#include "render/render_settings.h"
#include "render/texture_draw.h"
#include "sprites/vector_draw.h"
#include "world/motion/path.h"
#include "world/motion/path_resources.h"

// Delegates wholly to VectorDraw_Reset; this function does not itself reset the colour, alpha or
// blend settings that the handlers below change.
void DrawingState_Reset() {
    VectorDraw_Reset();
}

// Packs red into the low byte, green into the next byte and blue into the third. For example,
// make_color_rgb(255, 0, 128) gives 255 + 0 + 128 × 65536 = 8388863. Because there is no clamp,
// red 256 with green 0 gives the same 256 as red 0 with green 1. Compiled scripts and
// F_MakeColorRGB share this routine, so both give the same colour.
int32_t ZQVTL_make_color_rgb(int32_t red, int32_t green, int32_t blue) {
    // Wrapping 32-bit arithmetic, unclamped: out-of-range channels spill into
    // their neighbours as scripts have always seen.
    return static_cast<int32_t>(static_cast<uint32_t>(red) + static_cast<uint32_t>(green) * 256u +
                                static_cast<uint32_t>(blue) * 65536u);
}

// This is the single route to GR_D3D_Set_Blend for both compiled scripts and F_DrawSetBlendMode,
// so the two always set the blend the same way.
void ZQVTL_draw_set_blend_mode(int32_t mode) {
    GR_D3D_Set_Blend(mode);
}

namespace {

using namespace drawing_args;

// The outline switches that are compared as reals rather than read as bools.
bool Positive(Args a, int i) {
    // Only values strictly above zero count as on. A value of 0.5 switches the outline on, while 0
    // or any negative value leaves it off. draw_roundrect_ext and draw_triangle use this check;
    // every other outline argument in this file is read with B.
    return ZQGetReal(a, i) > 0.0;
}

// ---- colour and alpha

BUILTIN(F_DrawSetColor) {
    // Calls the same setter that compiled scripts call directly, so either route changes the draw
    // colour in the same way.
    ZQVTL_draw_set_colour(C(args, 0));
}
BUILTIN(F_DrawSetAlpha) {
    ZQVTL_draw_set_alpha(F(args, 0));
}
BUILTIN(F_DrawGetColor) {
    // The mask drops the top byte, which holds alpha (see F_DrawClear), so only the three colour
    // bytes reach the script.
    Real(result, GR_Draw_Get_Color() & 0xFFFFFFu);
}
BUILTIN(F_DrawGetAlpha) {
    Real(result, GR_Draw_Get_Alpha());
}
BUILTIN(F_MakeColorRGB) {
    // Each channel is read as an integer and packed by ZQVTL_make_color_rgb. All four
    // make_colo(u)r and make_colo(u)r_rgb names in the table reach this handler.
    Real(result, ZQVTL_make_color_rgb(I(args, 0), I(args, 1), I(args, 2)));
}
BUILTIN(F_MakeColorHSV) {
    // The three integer arguments fill Color_HSV in order before conversion to a packed colour.
    Real(result, Color_HSVToColor(Color_HSV(I(args, 0), I(args, 1), I(args, 2))));
}
// Signed 32-bit division and remainder: a negative colour gives negative
// channels (colour_get_red(-1) is -1).
BUILTIN(F_ColorGetRed) {
    // With the worked colour 8388863 (red 255, blue 128), 8388863 % 256 = 255.
    Real(result, I(args, 0) % 256);
}
BUILTIN(F_ColorGetGreen) {
    // Dividing by 256 drops the red byte and the remainder keeps the next byte: 8388863 / 256 =
    // 32768, and 32768 % 256 = 0. Because the division truncates, -256 gives a green of -1.
    Real(result, (I(args, 0) / 256) % 256);
}
BUILTIN(F_ColorGetBlue) {
    // 8388863 / 65536 = 128, which is below 256, so the remainder leaves 128 as the blue value.
    Real(result, (I(args, 0) / 65536) % 256);
}
BUILTIN(F_ColorGetHue) {
    // Each of the three HSV getters converts the whole colour and keeps one field, so reading hue,
    // saturation and value converts the colour three times.
    Real(result, Color_ColorToHSV(C(args, 0)).hue);
}
BUILTIN(F_ColorGetSaturation) {
    Real(result, Color_ColorToHSV(C(args, 0)).saturation);
}
BUILTIN(F_ColorGetValue) {
    Real(result, Color_ColorToHSV(C(args, 0)).value);
}
BUILTIN(F_MergeColor) {
    // The third argument is read as a float and passed to Color_Merge as the blend amount between
    // the two colours.
    Real(result, Color_Merge(C(args, 0), C(args, 1), F(args, 2)));
}

// ---- render state

BUILTIN(F_DrawSetBlendMode) {
    ZQVTL_draw_set_blend_mode(I(args, 0));
}
BUILTIN(F_DrawSetBlendModeExt) {
    // Both integer arguments go unchecked to GR_D3D_Set_Blend_Ext.
    GR_D3D_Set_Blend_Ext(I(args, 0), I(args, 1));
}
BUILTIN(F_DrawSetColorWriteEnable) {
    GR_D3D_Set_Colour_Write_Enable(B(args, 0), B(args, 1), B(args, 2), B(args, 3));
}
BUILTIN(F_DrawSetAlphaTest) {
    GR_D3D_Set_Alpha_Test_Enable(B(args, 0));
}
BUILTIN(F_DrawSetAlphaTestRefValue) {
    // The reference value is read with the colour reader C, not as an integer.
    GR_D3D_Set_Alpha_Test_Ref(C(args, 0));
}
BUILTIN(F_DrawGetAlphaTest) {
    // The bool becomes 1.0 or 0.0 so that scripts receive a real.
    Real(result, GR_D3D_Get_Alpha_Test_Enable() ? 1.0 : 0.0);
}
BUILTIN(F_DrawGetAlphaTestRefValue) {
    Real(result, GR_D3D_Get_Alpha_Test_Ref());
}
BUILTIN(F_DrawClear) {
    // The colour's alpha byte is forced opaque: a plain clear never leaves
    // the target see-through.
    GR_Draw_Clear(C(args, 0) | 0xFF000000u);
}
BUILTIN(F_DrawClearAlpha) {
    // Unlike draw_clear, this passes the colour unmasked and takes the alpha separately from
    // args[1].
    GR_Draw_Clear_Alpha(C(args, 0), F(args, 1));
}
BUILTIN(F_DrawEnableCornerID) {
    // These switch handlers only store a flag in a global; nothing is drawn here.
    g_MarkVerts = B(args, 0);
}
BUILTIN(F_DrawEnableSWFAA) {
    g_SWF_AA = B(args, 0);
}
BUILTIN(F_DrawSetSWFAAlevel) {
    float level = F(args, 0);
    // Clamps the level to the range 0 to 1, so 1.5 stores 1 and -0.2 stores 0.
    // draw_get_swf_aa_level then reads back the clamped value.
    g_AA_extrascale = level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level);
}
BUILTIN(F_DrawGetSWFAAlevel) {
    Real(result, g_AA_extrascale);
}

// ---- shapes

constexpr float kRoundRadius = 10.0f;

BUILTIN(F_DrawPoint) {
    // Points and rectangles go through fast-path routines shared with compiled scripts; the other
    // shapes call the GR_ routines directly.
    ZQVTL_draw_point(F(args, 0), F(args, 1));
}
BUILTIN(F_DrawPointExt) {
    ZQVTL_draw_point_ext(F(args, 0), F(args, 1), C(args, 2));
}
BUILTIN(F_DrawLine) {
    GR_Draw_Line(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
BUILTIN(F_DrawLineWidth) {
    GR_Draw_Line_Width(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
BUILTIN(F_DrawLineExt) {
    GR_Draw_Line_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5));
}
BUILTIN(F_DrawLineWidthExt) {
    GR_Draw_Line_Width_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5),
                           C(args, 6));
}
BUILTIN(F_DrawRectangle) {
    ZQVTL_draw_rectangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4));
}
BUILTIN(F_DrawRectangleExt) {
    GR_Draw_Rectangle_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5), C(args, 6),
                          C(args, 7), B(args, 8));
}
BUILTIN(F_DrawRoundRect) {
    // The plain and colour roundrect forms use the fixed kRoundRadius for both radii, while the
    // _ext forms take both radii from args[4] and args[5].
    GR_Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), kRoundRadius, kRoundRadius, B(args, 4));
}
BUILTIN(F_DrawRoundRect_EXT) {
    GR_Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                      Positive(args, 6));
}
BUILTIN(F_DrawRoundRectColour) {
    GR_Draw_RoundRect_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), kRoundRadius, kRoundRadius,
                          C(args, 4), C(args, 5), B(args, 6));
}
BUILTIN(F_DrawRoundRectColour_EXT) {
    GR_Draw_RoundRect_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6),
                          C(args, 7), B(args, 8));
}
BUILTIN(F_DrawTriangle) {
    // The outline flag is tested with Positive here, whereas draw_triangle_color reads its flag
    // with B.
    GR_Draw_Triangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                     Positive(args, 6));
}
BUILTIN(F_DrawTriangleExt) {
    GR_Draw_Triangle_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6),
                         C(args, 7), C(args, 8), B(args, 9));
}
BUILTIN(F_DrawCircle) {
    GR_Draw_Circle(F(args, 0), F(args, 1), F(args, 2), B(args, 3));
}
BUILTIN(F_DrawCircleExt) {
    GR_Draw_Circle_Ext(F(args, 0), F(args, 1), F(args, 2), C(args, 3), C(args, 4), B(args, 5));
}
BUILTIN(F_DrawEllipse) {
    GR_Draw_Ellipse(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4));
}
BUILTIN(F_DrawEllipseExt) {
    GR_Draw_Ellipse_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5), B(args, 6));
}
BUILTIN(F_DrawArrow) {
    GR_Draw_Arrow(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
BUILTIN(F_DrawButton) {
    GR_Draw_Button(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4));
}
BUILTIN(F_DrawHealthbar) {
    // The healthbar receives three colours: the minimum, the maximum, and a midpoint built by
    // Color_Merge at 0.5, which is passed between the other two.
    uint32_t minimum = C(args, 6);
    uint32_t maximum = C(args, 7);
    GR_Draw_Healthbar(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5), minimum,
                      Color_Merge(minimum, maximum, 0.5f), maximum, I(args, 8), B(args, 9), B(args, 10));
}
// Absolute: the path at its own coordinates; otherwise its start moved to (x, y).
BUILTIN(F_DrawPath) {
    // An unknown path index gives nullptr; the handler then shows the message and returns without
    // drawing.
    const CPath* path = Path_Data(I(args, 0));
    if (path == nullptr) return Error_Show_Action("Trying to drawn non-existing path.", false);
    // x and y are read even in the absolute form, which ignores them.
    const float x = F(args, 1);
    const float y = F(args, 2);
    if (B(args, 3))
        path->Draw(0.0f, 0.0f, true);
    else
        path->Draw(x, y, false);
}
BUILTIN(F_DrawSetCirclePrecision) {
    GR_Draw_Circle_Precision(I(args, 0));
}

// ---- primitives

BUILTIN(F_DrawPrimitiveBegin) {
    // The plain form passes -1 in the texture slot, where the texture form passes args[1].
    GR_Draw_Primitive_Begin(I(args, 0), -1);
}
BUILTIN(F_DrawPrimitiveBeginTexture) {
    // A texture can arrive either as a pointer value, as surface_get_texture answers, or as a
    // plain number. ZQGetPtrOrInt accepts both forms, and the result is narrowed to long.
    GR_Draw_Primitive_Begin(I(args, 0), static_cast<long>(ZQGetPtrOrInt(args, 1)));
}
BUILTIN(F_DrawPrimitiveEnd) {
    // Closes the shape opened by a begin handler; the vertex handlers add points in between.
    GR_Draw_Primitive_End();
}
BUILTIN(F_DrawVertex) {
    GR_Draw_Vertex(F(args, 0), F(args, 1));
}
BUILTIN(F_DrawVertexColor) {
    GR_Draw_Vertex_Color(F(args, 0), F(args, 1), C(args, 2), F(args, 3));
}
BUILTIN(F_DrawVertexTexture) {
    GR_Draw_Vertex_Texture(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
BUILTIN(F_DrawVertexTextureColor) {
    GR_Draw_Vertex_Texture_Color(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), F(args, 5));
}

// Each row holds a script name, an argument count, a handler and a flag that is true in every row.
// The colour and color spellings share one handler. Every count here equals the number of
// arguments its handler reads, so a change to one needs a matching change to the other.
const BuiltinRow kRows[] = {
    {"draw_set_color", 1, F_DrawSetColor, true},
    {"draw_set_colour", 1, F_DrawSetColor, true},
    {"draw_set_alpha", 1, F_DrawSetAlpha, true},
    {"draw_get_color", 0, F_DrawGetColor, true},
    {"draw_get_colour", 0, F_DrawGetColor, true},
    {"draw_get_alpha", 0, F_DrawGetAlpha, true},
    {"make_color", 3, F_MakeColorRGB, true},
    {"make_colour", 3, F_MakeColorRGB, true},
    {"make_color_rgb", 3, F_MakeColorRGB, true},
    {"make_colour_rgb", 3, F_MakeColorRGB, true},
    {"make_color_hsv", 3, F_MakeColorHSV, true},
    {"make_colour_hsv", 3, F_MakeColorHSV, true},
    {"color_get_red", 1, F_ColorGetRed, true},
    {"colour_get_red", 1, F_ColorGetRed, true},
    {"color_get_green", 1, F_ColorGetGreen, true},
    {"colour_get_green", 1, F_ColorGetGreen, true},
    {"color_get_blue", 1, F_ColorGetBlue, true},
    {"colour_get_blue", 1, F_ColorGetBlue, true},
    {"color_get_hue", 1, F_ColorGetHue, true},
    {"colour_get_hue", 1, F_ColorGetHue, true},
    {"color_get_saturation", 1, F_ColorGetSaturation, true},
    {"colour_get_saturation", 1, F_ColorGetSaturation, true},
    {"color_get_value", 1, F_ColorGetValue, true},
    {"colour_get_value", 1, F_ColorGetValue, true},
    {"merge_color", 3, F_MergeColor, true},
    {"merge_colour", 3, F_MergeColor, true},
    {"draw_set_blend_mode", 1, F_DrawSetBlendMode, true},
    {"draw_set_blend_mode_ext", 2, F_DrawSetBlendModeExt, true},
    {"draw_set_color_write_enable", 4, F_DrawSetColorWriteEnable, true},
    {"draw_set_colour_write_enable", 4, F_DrawSetColorWriteEnable, true},
    {"draw_set_alpha_test", 1, F_DrawSetAlphaTest, true},
    {"draw_set_alpha_test_ref_value", 1, F_DrawSetAlphaTestRefValue, true},
    {"draw_get_alpha_test", 0, F_DrawGetAlphaTest, true},
    {"draw_get_alpha_test_ref_value", 0, F_DrawGetAlphaTestRefValue, true},
    {"draw_clear", 1, F_DrawClear, true},
    {"draw_clear_alpha", 2, F_DrawClearAlpha, true},
    {"draw_point", 2, F_DrawPoint, true},
    {"draw_line", 4, F_DrawLine, true},
    {"draw_line_width", 5, F_DrawLineWidth, true},
    {"draw_rectangle", 5, F_DrawRectangle, true},
    {"draw_roundrect", 5, F_DrawRoundRect, true},
    {"draw_roundrect_ext", 7, F_DrawRoundRect_EXT, true},
    {"draw_triangle", 7, F_DrawTriangle, true},
    {"draw_circle", 4, F_DrawCircle, true},
    {"draw_ellipse", 5, F_DrawEllipse, true},
    {"draw_arrow", 5, F_DrawArrow, true},
    {"draw_button", 5, F_DrawButton, true},
    {"draw_healthbar", 11, F_DrawHealthbar, true},
    {"draw_path", 4, F_DrawPath, true},
    {"draw_point_color", 3, F_DrawPointExt, true},
    {"draw_point_colour", 3, F_DrawPointExt, true},
    {"draw_line_color", 6, F_DrawLineExt, true},
    {"draw_line_colour", 6, F_DrawLineExt, true},
    {"draw_line_width_color", 7, F_DrawLineWidthExt, true},
    {"draw_line_width_colour", 7, F_DrawLineWidthExt, true},
    {"draw_rectangle_color", 9, F_DrawRectangleExt, true},
    {"draw_rectangle_colour", 9, F_DrawRectangleExt, true},
    {"draw_roundrect_color", 7, F_DrawRoundRectColour, true},
    {"draw_roundrect_colour", 7, F_DrawRoundRectColour, true},
    {"draw_roundrect_color_ext", 9, F_DrawRoundRectColour_EXT, true},
    {"draw_roundrect_colour_ext", 9, F_DrawRoundRectColour_EXT, true},
    {"draw_triangle_color", 10, F_DrawTriangleExt, true},
    {"draw_triangle_colour", 10, F_DrawTriangleExt, true},
    {"draw_circle_color", 6, F_DrawCircleExt, true},
    {"draw_circle_colour", 6, F_DrawCircleExt, true},
    {"draw_ellipse_color", 7, F_DrawEllipseExt, true},
    {"draw_ellipse_colour", 7, F_DrawEllipseExt, true},
    {"draw_set_circle_precision", 1, F_DrawSetCirclePrecision, true},
    {"draw_primitive_begin", 1, F_DrawPrimitiveBegin, true},
    {"draw_primitive_begin_texture", 2, F_DrawPrimitiveBeginTexture, true},
    {"draw_primitive_end", 0, F_DrawPrimitiveEnd, true},
    {"draw_vertex", 2, F_DrawVertex, true},
    {"draw_vertex_color", 4, F_DrawVertexColor, true},
    {"draw_vertex_colour", 4, F_DrawVertexColor, true},
    {"draw_vertex_texture", 4, F_DrawVertexTexture, true},
    {"draw_vertex_texture_color", 6, F_DrawVertexTextureColor, true},
    {"draw_vertex_texture_colour", 6, F_DrawVertexTextureColor, true},
    {"shader_enable_corner_id", 1, F_DrawEnableCornerID, true},
    {"draw_enable_swf_aa", 1, F_DrawEnableSWFAA, true},
    {"draw_set_swf_aa_level", 1, F_DrawSetSWFAAlevel, true},
    {"draw_get_swf_aa_level", 0, F_DrawGetSWFAAlevel, true},
};

} // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const BuiltinRow> DrawStateBuiltins() {
    return kRows;
}
