// The debug overlay's own font, generated once by tools/fontgen --overlay:
// its picture, 256 × 128, white with the glyphs' coverage in alpha, is file
// 15 of the built-in resource disk (render/rom_disk.h); its cells, one
// {x, y, width, height} per character 32-136, are here
// (overlay_font_data.cpp).
#pragma once

#include <cstdint>

inline constexpr int kOverlayFontFirst = 32, kOverlayFontLast = 136;
inline constexpr int kOverlayFontGlyphs = kOverlayFontLast - kOverlayFontFirst + 1;

extern const uint8_t kOverlayFontTable[kOverlayFontGlyphs][4];
