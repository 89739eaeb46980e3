// The text built-ins: font and alignment, measuring, and drawing in the
// plain, wrapped ("ext"), transformed and four-colour forms. What is settled
// here is how arguments become the call of the text layout: the text argument
// may be a value of any kind and is turned into text in a block that grows to
// fit it; the plain forms pass -1 for line separation and wrap width (the
// font's own line height, no wrapping).
#include "library/drawing_text_builtins.h"

#include <cstdint>

#include "core/base/memory_manager.h"
#include "core/values/arguments.h"
#include "core/values/compiled_support.h"
#include "core/values/ref_string.h"
#include "core/values/result_builders.h"
#include "library/drawing_builtins.h"
#include "render/drawing_args.h"
#include "sprites/text.h"

namespace {

using namespace drawing_args;

constexpr int kTextStart = 1024; // the text block's first size

// The text a drawing built-in draws: argument 2 of any kind, in its own
// block, freed when the call is done. A call without that argument draws the
// text form of undefined rather than reading past the vector.
class ArgText {
public:
    ArgText(int argc, const RValue* args) {
        static const RValue kUndefined = RValue_Undefined();
        GetTextFromArg(argc > 2 ? &args[2] : &kUndefined, kTextStart, &m_text);
    }
    ~ArgText() { ZQ_Free(m_text); }
    ArgText(const ArgText&) = delete;
    ArgText& operator=(const ArgText&) = delete;
    const char* Get() const { return m_text != nullptr ? m_text : ""; }

private:
    char* m_text = nullptr;
};

// A compiled script's text, copied for the call.
class CopiedText {
public:
    explicit CopiedText(const char* text) : m_text(ZQStrDup(text != nullptr ? text : "")) {}
    ~CopiedText() { ZQStrFree(m_text); }
    CopiedText(const CopiedText&) = delete;
    CopiedText& operator=(const CopiedText&) = delete;
    const char* Get() const { return m_text != nullptr ? m_text : ""; }

private:
    char* m_text;
};

BUILTIN(F_DrawSetFont) {
    ZQVTL_draw_set_font(I(args, 0));
}
BUILTIN(F_DrawSetHAlign) {
    ZQVTL_draw_set_halign(I(args, 0));
}
BUILTIN(F_DrawSetVAlign) {
    ZQVTL_draw_set_valign(I(args, 0));
}

// The measuring built-ins take their text as a string argument: a kind that
// has no text form ends the game through the getter.
BUILTIN(F_StringWidth) {
    Real(result, GR_Text_Width(ZQGetString(args, 0), -1, -1));
}
BUILTIN(F_StringHeight) {
    Real(result, GR_Text_Height(ZQGetString(args, 0), -1, -1));
}
BUILTIN(F_StringWidthExt) {
    const char* text = ZQGetString(args, 0);
    Real(result, GR_Text_Width(text, I(args, 1), I(args, 2)));
}
BUILTIN(F_StringHeightExt) {
    const char* text = ZQGetString(args, 0);
    Real(result, GR_Text_Height(text, I(args, 1), I(args, 2)));
}

// Drawing: the text is read first, then x and y, then the rest in order.
BUILTIN(F_DrawText) {
    ArgText text(argc, args);
    const float x = F(args, 0), y = F(args, 1);
    GR_Text_Draw(x, y, text.Get(), -1, -1);
}
BUILTIN(F_DrawTextExt) {
    ArgText text(argc, args);
    const float x = F(args, 0), y = F(args, 1);
    const int separation = I(args, 3), width = I(args, 4);
    GR_Text_Draw(x, y, text.Get(), separation, width);
}
BUILTIN(F_DrawTextTransformed) {
    ArgText text(argc, args);
    const float x = F(args, 0), y = F(args, 1);
    const float xscale = F(args, 3), yscale = F(args, 4), angle = F(args, 5);
    GR_Text_Draw_Transformed(x, y, text.Get(), -1, -1, xscale, yscale, angle);
}
BUILTIN(F_DrawTextExtTransformed) {
    ArgText text(argc, args);
    const float x = F(args, 0), y = F(args, 1);
    const int separation = I(args, 3), width = I(args, 4);
    const float xscale = F(args, 5), yscale = F(args, 6), angle = F(args, 7);
    GR_Text_Draw_Transformed(x, y, text.Get(), separation, width, xscale, yscale, angle);
}
BUILTIN(F_DrawTextColor) {
    ArgText text(argc, args);
    const float x = F(args, 0), y = F(args, 1);
    const uint32_t c1 = C(args, 3), c2 = C(args, 4), c3 = C(args, 5), c4 = C(args, 6);
    const float alpha = F(args, 7);
    GR_Text_Draw_Color(x, y, text.Get(), -1, -1, c1, c2, c3, c4, alpha);
}
BUILTIN(F_DrawTextTransformedColor) {
    ArgText text(argc, args);
    const float x = F(args, 0), y = F(args, 1);
    const float xscale = F(args, 3), yscale = F(args, 4), angle = F(args, 5);
    const uint32_t c1 = C(args, 6), c2 = C(args, 7), c3 = C(args, 8), c4 = C(args, 9);
    const float alpha = F(args, 10);
    GR_Text_Draw_Transformed_Color(x, y, text.Get(), -1, -1, xscale, yscale, angle, c1, c2, c3, c4, alpha);
}
BUILTIN(F_DrawTextExtColor) {
    ArgText text(argc, args);
    const float x = F(args, 0), y = F(args, 1);
    const int separation = I(args, 3), width = I(args, 4);
    const uint32_t c1 = C(args, 5), c2 = C(args, 6), c3 = C(args, 7), c4 = C(args, 8);
    const float alpha = F(args, 9);
    GR_Text_Draw_Color(x, y, text.Get(), separation, width, c1, c2, c3, c4, alpha);
}
BUILTIN(F_DrawTextExtTransformedColor) {
    ArgText text(argc, args);
    const float x = F(args, 0), y = F(args, 1);
    const int separation = I(args, 3), width = I(args, 4);
    const float xscale = F(args, 5), yscale = F(args, 6), angle = F(args, 7);
    const uint32_t c1 = C(args, 8), c2 = C(args, 9), c3 = C(args, 10), c4 = C(args, 11);
    const float alpha = F(args, 12);
    GR_Text_Draw_Transformed_Color(x, y, text.Get(), separation, width, xscale, yscale, angle, c1, c2, c3, c4,
                                   alpha);
}

const BuiltinRow kRows[] = {
    {"draw_set_font", 1, F_DrawSetFont, true},
    {"draw_set_halign", 1, F_DrawSetHAlign, true},
    {"draw_set_valign", 1, F_DrawSetVAlign, true},
    {"string_width", 1, F_StringWidth, true},
    {"string_height", 1, F_StringHeight, true},
    {"string_width_ext", 3, F_StringWidthExt, true},
    {"string_height_ext", 3, F_StringHeightExt, true},
    {"draw_text", 3, F_DrawText, true},
    {"draw_text_ext", 5, F_DrawTextExt, true},
    {"draw_text_transformed", 6, F_DrawTextTransformed, true},
    {"draw_text_ext_transformed", 8, F_DrawTextExtTransformed, true},
    {"draw_text_color", 8, F_DrawTextColor, true},
    {"draw_text_colour", 8, F_DrawTextColor, true},
    {"draw_text_transformed_color", 11, F_DrawTextTransformedColor, true},
    {"draw_text_transformed_colour", 11, F_DrawTextTransformedColor, true},
    {"draw_text_ext_color", 10, F_DrawTextExtColor, true},
    {"draw_text_ext_colour", 10, F_DrawTextExtColor, true},
    {"draw_text_ext_transformed_color", 13, F_DrawTextExtTransformedColor, true},
    {"draw_text_ext_transformed_colour", 13, F_DrawTextExtTransformedColor, true},
};

} // namespace

std::span<const BuiltinRow> TextBuiltins() {
    return kRows;
}

void ZQVTL_draw_set_font(int32_t font) {
    GR_Text_Set_Font(font);
}
void ZQVTL_draw_set_halign(int32_t align) {
    GR_Text_Set_HAlign(align);
}
void ZQVTL_draw_set_valign(int32_t align) {
    GR_Text_Set_VAlign(align);
}

void ZQVTL_draw_text(float x, float y, const char* text) {
    CopiedText copy(text);
    GR_Text_Draw(x, y, copy.Get(), -1, -1);
}
void ZQVTL_draw_text_transformed(float x, float y, const char* text, float xscale, float yscale,
                                 float angle) {
    CopiedText copy(text);
    GR_Text_Draw_Transformed(x, y, copy.Get(), -1, -1, xscale, yscale, angle);
}
void ZQVTL_draw_text_color(float x, float y, const char* text, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                           float alpha) {
    CopiedText copy(text);
    GR_Text_Draw_Color(x, y, copy.Get(), -1, -1, c1, c2, c3, c4, alpha);
}
void ZQVTL_draw_text_transformed_color(float x, float y, const char* text, float xscale, float yscale,
                                       float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                                       float alpha) {
    CopiedText copy(text);
    GR_Text_Draw_Transformed_Color(x, y, copy.Get(), -1, -1, xscale, yscale, angle, c1, c2, c3, c4, alpha);
}
void ZQVTL_draw_text_ext_color(float x, float y, const char* text, int32_t separation, int32_t width,
                               int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha) {
    CopiedText copy(text);
    GR_Text_Draw_Color(x, y, copy.Get(), separation, width, c1, c2, c3, c4, alpha);
}
void ZQVTL_draw_text_ext_transformed_color(float x, float y, const char* text, int32_t separation,
                                           int32_t width, float xscale, float yscale, float angle, int32_t c1,
                                           int32_t c2, int32_t c3, int32_t c4, float alpha) {
    CopiedText copy(text);
    GR_Text_Draw_Transformed_Color(x, y, copy.Get(), separation, width, xscale, yscale, angle, c1, c2, c3, c4,
                                   alpha);
}
