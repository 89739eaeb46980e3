// Colour conversions. The constants are the single-precision values the
// conversions have always used; changing any of them moves result bytes.
#include "core/base/colour.h"

#include <cmath>

#include "core/base/real_to_int.h"

namespace {

constexpr float kOne255th = 0.003921569f;
constexpr float k60Over255 = 0.23529413f;
constexpr float k255Over360 = 0.70833331f;
constexpr float k360Over255 = 1.4117647f;
constexpr float k6Over255 = 0.023529414f;

// x * 255 + 0.5 truncated, then held to 0..255. The comparisons are made on
// the float so that a NaN or a huge value never reaches an integer cast.
uint8_t ByteClamp(float x) {
    // Adding 0.5 before truncating rounds to nearest: 0.5 gives 128.0 and so 128, while 1.0 gives
    // 255.5 and is held to 255.
    float t = x * 255.0f + 0.5f;
    if (!(t > 0.0f)) return 0;
    if (t >= 255.0f) return 255;
    return static_cast<uint8_t>(static_cast<int>(t));
}

} // namespace

TRGB Color_RGB(int red, int green, int blue) {
    // Each argument keeps only its low 8 bits, with no clamping (256 becomes 0); the fields go in
    // the struct's blue, green, red order.
    return TRGB{static_cast<uint8_t>(blue), static_cast<uint8_t>(green), static_cast<uint8_t>(red)};
}

THSV Color_HSV(int hue, int saturation, int value) {
    return THSV{static_cast<uint8_t>(hue), static_cast<uint8_t>(saturation), static_cast<uint8_t>(value)};
}

// Script colours hold red in the low byte and blue in bits 16 to 23, so the shift by 16 fills the
// blue field.
TRGB Color_ColorToRGB(const uint32_t& colour) {
    return TRGB{static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                static_cast<uint8_t>(colour)};
}

uint32_t Color_RGBToColor(const TRGB& rgb) {
    return static_cast<uint32_t>(rgb.blue) << 16 | static_cast<uint32_t>(rgb.green) << 8 | rgb.red;
}

THSV Color_RGBtoHSV(TRGB rgb) {
    float r = rgb.red * kOne255th;
    float g = rgb.green * kOne255th;
    float b = rgb.blue * kOne255th;
    float max = std::fmax(r, std::fmax(g, b));
    float min = std::fmin(r, std::fmin(g, b));
    float delta = max - min;
    // Saturation is 0 for black (max 0) and for every grey (delta 0), and the hue then stays 0.
    float s = max != 0.0f ? delta / max : 0.0f;
    float h = 0.0f;
    if (s != 0.0f) {
        // The byte differences are on 0..255, the delta on 0..1.
        if (r == max)
            h = static_cast<float>(rgb.green - rgb.blue) * k60Over255 / delta;
        else if (g == max)
            h = static_cast<float>(rgb.blue - rgb.red) * k60Over255 / delta + 120.0f;
        else
            h = static_cast<float>(rgb.red - rgb.green) * k60Over255 / delta + 240.0f;
        // For red 255, green 0, blue 128, the red branch gives (0 - 128) times 60/255, about
        // -30.1, so this adds 360 for about 329.9 degrees.
        if (h < 0.0f) h += 360.0f;
    }
    THSV hsv;
    hsv.value = ByteClamp(max);
    hsv.saturation = ByteClamp(s);
    // Degrees become a byte, rounded: 329.9 gives about 234.2 and so 234, and pure blue at 240
    // degrees gives 170.
    float hueByte = h * k255Over360 + 0.5f;
    int t = hueByte >= 255.0f ? 255 : static_cast<int>(hueByte);
    hsv.hue = static_cast<uint8_t>(t <= 0 ? 0 : t);
    return hsv;
}

THSV Color_ColorToHSV(uint32_t colour) {
    return Color_RGBtoHSV(Color_ColorToRGB(colour));
}

TRGB Color_HSVToRGB(const THSV& hsv) {
    float s = hsv.saturation * kOne255th;
    float v = hsv.value * kOne255th;
    float red, green, blue;
    if (s == 0.0f) {
        red = green = blue = v;
    } else {
        // Hue 255 is the full circle and starts the first sector again.
        float f = static_cast<float>(hsv.hue) * k360Over255 == 360.0f
                      ? 0.0f
                      : static_cast<float>(hsv.hue) * k6Over255;
        // f runs from 0 to under 6, one unit per 60-degree sector; i picks the sector and fr is
        // the position within it. Hue 170 gives f of about 4, so sector 4, which yields full blue
        // with red and green at (1 - s) * v.
        int i = static_cast<int>(f);
        float fr = f - static_cast<float>(i);
        float p = (1.0f - s) * v;
        float q = (1.0f - fr * s) * v;
        float t = ((fr - 1.0f) * s + 1.0f) * v;
        // The default branch takes sector 5 and any other value of i.
        switch (i) {
            case 0: red = v, green = t, blue = p; break;
            case 1: red = q, green = v, blue = p; break;
            case 2: red = p, green = v, blue = t; break;
            case 3: red = p, green = q, blue = v; break;
            case 4: red = t, green = p, blue = v; break;
            default: red = v, green = p, blue = q; break;
        }
    }
    // Each channel rounds and clamps as ByteClamp does; the struct order is blue, green, red.
    return TRGB{ByteClamp(blue), ByteClamp(green), ByteClamp(red)};
}

uint32_t Color_HSVToColor(const THSV& hsv) {
    return Color_RGBToColor(Color_HSVToRGB(hsv));
}

TRGB Color_MergeRGB(TRGB rgb1, TRGB rgb2, float amount) {
    return TRGB{Color_MergeChannel(rgb1.blue, rgb2.blue, amount),
                Color_MergeChannel(rgb1.green, rgb2.green, amount),
                Color_MergeChannel(rgb1.red, rgb2.red, amount)};
}

uint32_t ConvertAlpha(float alpha) {
    if (!(alpha > 0.0f)) return 0; // NaN and everything at or below 0
    if (alpha > 1.0f) alpha = 1.0f;
    // 1.0 and everything above it give 255.
    return static_cast<uint32_t>(RealToInt32(alpha * 255.0f));
}

uint32_t GR_RGBA_To_D3DColor(int c1, int c2, int c3, uint32_t alpha) {
    // alpha is not masked, so its bits above the low 8 are shifted out of the 32-bit word; an
    // alpha of 256 gives a top byte of 0.
    return alpha << 24 | (static_cast<uint32_t>(c1) & 0xFF) << 16 | (static_cast<uint32_t>(c2) & 0xFF) << 8 |
           (static_cast<uint32_t>(c3) & 0xFF);
}

uint32_t GR_Color_To_D3DColor(uint32_t colour, uint32_t alpha) {
    return alpha << 24 | (colour & 0xFFFFFF);
}

// Same as GR_Color_To_D3DColor: the alpha byte of `word` is replaced and its low 24 bits kept.
uint32_t GR_D3DColor_Change_Alpha(uint32_t word, uint32_t alpha) {
    return alpha << 24 | (word & 0xFFFFFF);
}
