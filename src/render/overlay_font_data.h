// The debug overlay's own font, generated once by tools/fontgen --overlay
// (overlay_font_data.cpp): a 256 × 128 PNG, white with the glyphs' coverage
// in alpha, and one {x, y, width, height} cell per character 32-136.
#pragma once

#include <cstdint>

inline constexpr int kOverlayFontFirst = 32, kOverlayFontLast = 136;
inline constexpr int kOverlayFontGlyphs = kOverlayFontLast - kOverlayFontFirst + 1;

extern const uint8_t kOverlayFontImage[];
extern const uint32_t kOverlayFontImageLength;
extern const uint8_t kOverlayFontTable[kOverlayFontGlyphs][4];
