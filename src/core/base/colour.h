// The one colour module: script colours (0x00BBGGRR) packed into byte
// triples and back, red-green-blue to hue-saturation-value and back, blending
// two colours, and the 32-bit vertex colour word (alpha in the top byte, the
// colour below it as given). All arithmetic is single precision with
// truncating conversions; the drawing, text and particle code depend on the
// exact bytes. The renderer, the sprites and the library all use this one.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/base/real_to_int.h"

// Bytes in this memory order: blue, green, red.
struct TRGB {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
};
// Hue 0-255 covers the whole circle (255 is 360 degrees); saturation and
// value 0-255 stand for 0.0-1.0.
struct THSV {
    uint8_t hue;
    uint8_t saturation;
    uint8_t value;
};

TRGB Color_RGB(int red, int green, int blue);
THSV Color_HSV(int hue, int saturation, int value);
TRGB Color_ColorToRGB(const uint32_t& colour);
uint32_t Color_RGBToColor(const TRGB& rgb);
THSV Color_RGBtoHSV(TRGB rgb);
THSV Color_ColorToHSV(uint32_t colour);
uint32_t Color_HSVToColor(const THSV& hsv);
TRGB Color_HSVToRGB(const THSV& hsv);
// One channel of a merge: b * amount + a * (1 - amount) in single
// precision, rounded half to even, and only its low 8 bits kept (an amount
// outside 0..1 wraps the byte rather than clamping it; a value outside the
// 64-bit range gives 0). Inline, as the particle update merges three
// channels a particle a step: adding and taking away 2^23 rounds a value in
// [0, 2^23) to a whole number by the current rounding mode, as nearbyint
// does, without its library call.
inline uint8_t Color_MergeChannel(uint8_t a, uint8_t b, float amount) {
    const float mixed = static_cast<float>(b) * amount + static_cast<float>(a) * (1.0f - amount);
    const float rounded =
        mixed >= 0.0f && mixed < 8388608.0f ? (mixed + 8388608.0f) - 8388608.0f : std::nearbyint(mixed);
    return static_cast<uint8_t>(RealToInt64(rounded));
}
// Each channel merged as Color_MergeChannel does.
inline uint32_t Color_Merge(uint32_t colour1, uint32_t colour2, float amount) {
    const auto channel = [&](int shift) {
        return static_cast<uint32_t>(Color_MergeChannel(static_cast<uint8_t>(colour1 >> shift),
                                                        static_cast<uint8_t>(colour2 >> shift), amount))
               << shift;
    };
    return channel(16) | channel(8) | channel(0);
}
// Color_Merge for an amount in [0, 1], where every merged channel lies in
// [0, 255]: the same bytes, with the three channels worked out side by side
// (the particle update merges one a particle a step) and none of the
// checks for values beyond that range.
inline uint32_t Color_MergeUnit(uint32_t colour1, uint32_t colour2, float amount) {
    using F4 = float __attribute__((vector_size(16)));
    using I4 = int32_t __attribute__((vector_size(16)));
    const auto channels = [](uint32_t c) {
        const I4 bytes = {static_cast<int32_t>((c >> 16) & 0xFF), static_cast<int32_t>((c >> 8) & 0xFF),
                          static_cast<int32_t>(c & 0xFF), 0};
        return __builtin_convertvector(bytes, F4);
    };
    const F4 mixed = channels(colour2) * amount + channels(colour1) * (1.0f - amount);
    const I4 r = __builtin_convertvector((mixed + 8388608.0f) - 8388608.0f, I4);
    return static_cast<uint32_t>(r[0]) << 16 | static_cast<uint32_t>(r[1]) << 8 | static_cast<uint32_t>(r[2]);
}
TRGB Color_MergeRGB(TRGB rgb1, TRGB rgb2, float amount);

// ---- vertex colour words

// The alpha byte of an alpha value: clamped to [0, 1] (NaN gives 0), times 255
// in single precision, truncated (0.5 gives 127).
uint32_t ConvertAlpha(float alpha);
// alpha << 24 | c1 << 16 | c2 << 8 | c3, each channel masked to 8 bits; alpha
// is shifted as given.
uint32_t GR_RGBA_To_D3DColor(int c1, int c2, int c3, uint32_t alpha);
// alpha << 24 | the low 24 bits of colour.
uint32_t GR_Color_To_D3DColor(uint32_t colour, uint32_t alpha);
uint32_t GR_D3DColor_Change_Alpha(uint32_t word, uint32_t alpha);
// The renderer's name for Color_Merge: bits 24-31 of the result are 0.
inline uint32_t GR_Color_Merge(uint32_t c1, uint32_t c2, float t) {
    return Color_Merge(c1, c2, t);
}
