// Renders the runtime's two built-in fonts once, from DejaVu Sans Mono through
// FreeType, into src/sprites/font_builtin_data.cpp: the embedded default font
// of new-generation games (bold, 11 pt at 96 dpi, characters 32-127, a PNG
// image and its glyph records) and the fixed-cell default font of legacy games
// (a 256 × 128 PNG and one {x, y, width, height} cell per character 32-136).
// The output is committed; run the tool again only to change the fonts:
//   corvane-fontgen /usr/share/fonts/truetype/dejavu src/sprites/font_builtin_data.cpp
// With --overlay it renders the renderer's own overlay font instead, from
// DejaVu Sans Bold: its cells into src/render/overlay_font_data.cpp and its
// 256 × 128 picture into a PNG file, a picture of the built-in resource disk
// (tools/romdisk; see RenderOverlay):
//   corvane-fontgen --overlay /usr/share/fonts/truetype/dejavu src/render/overlay_font_data.cpp
//       tools/romdisk/pictures/overlay_font.png
// (one command line)
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/base/memory_manager.h"
#include "render/image_decode.h"

namespace {

struct Glyph {
    int code, x, y, width, height, shift, offset;
};

struct Atlas {
    int width, height;
    std::vector<uint32_t> pixels; // 0xAABBGGRR, white with the glyph's coverage
    std::vector<Glyph> glyphs;
};

int Ceil26(long v) {
    return static_cast<int>((v + 63) >> 6);
}

// The code FreeType renders for a character: control characters and the codes
// past DEL have no picture of their own and show the white rectangle.
unsigned Shown(int code) {
    return code < 32 || code >= 127 ? 0x25AF : static_cast<unsigned>(code);
}

// Lays out characters first..last in cells of the face's advance × line
// height. `fullCell` makes each glyph record the whole cell (the table font
// draws every character at its cell's size); otherwise a record spans the
// ink's width and reaches from the line top down to its lowest row.
bool Render(FT_Face face, int first, int last, int width, int height, bool fullCell, Atlas& atlas) {
    atlas.width = width;
    atlas.height = height;
    atlas.pixels.assign(static_cast<size_t>(width) * height, 0x00FFFFFFu);
    const int ascender = Ceil26(face->size->metrics.ascender);
    const int lineHeight = Ceil26(face->size->metrics.height);
    const int cellWidth = Ceil26(face->size->metrics.max_advance);
    int cx = 1, cy = 1;
    for (int code = first; code <= last; ++code) {
        if (FT_Load_Char(face, Shown(code), FT_LOAD_RENDER) != 0) return false;
        const FT_GlyphSlot g = face->glyph;
        if (cx + cellWidth + 1 > width) {
            cx = 1;
            cy += lineHeight + 1;
        }
        if (cy + lineHeight + 1 > height) return false;
        const int top = std::max(0, ascender - g->bitmap_top);
        const int left = fullCell ? std::max(0, static_cast<int>(g->bitmap_left)) : 0;
        for (unsigned row = 0; row < g->bitmap.rows; ++row) {
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                const int px = cx + left + static_cast<int>(col), py = cy + top + static_cast<int>(row);
                if (px >= cx + cellWidth || py >= cy + lineHeight) continue;
                const uint8_t a = g->bitmap.buffer[row * g->bitmap.pitch + col];
                atlas.pixels[static_cast<size_t>(py) * width + px] = 0x00FFFFFFu | static_cast<uint32_t>(a)
                                                                                       << 24;
            }
        }
        Glyph out{code, cx, cy, 0, 0, Ceil26(g->advance.x), 0};
        if (fullCell) {
            out.width = cellWidth;
            out.height = lineHeight;
            out.shift = cellWidth;
        } else {
            out.width = std::min(cellWidth, static_cast<int>(g->bitmap.width));
            out.height = std::min(lineHeight, top + static_cast<int>(g->bitmap.rows));
            out.offset = g->bitmap_left;
        }
        atlas.glyphs.push_back(out);
        cx += cellWidth + 1;
    }
    return true;
}

bool WritePngArray(FILE* out, const char* name, const Atlas& atlas) {
    uint8_t* png = nullptr;
    size_t length = 0;
    if (!PNG_EncodeRGBA(atlas.pixels.data(), atlas.width, atlas.height, &png, &length)) return false;
    std::fprintf(out, "const uint8_t %s[%zu] = {", name, length);
    for (size_t i = 0; i < length; ++i) std::fprintf(out, "%s%u,", i % 20 == 0 ? "\n    " : " ", png[i]);
    std::fprintf(out, "\n};\nconst uint32_t %sLength = %zu;\n\n", name, length);
    ZQ_Free(png);
    return true;
}

bool WritePngFile(const char* path, const Atlas& atlas) {
    uint8_t* png = nullptr;
    size_t length = 0;
    if (!PNG_EncodeRGBA(atlas.pixels.data(), atlas.width, atlas.height, &png, &length)) return false;
    FILE* out = std::fopen(path, "wb");
    const bool written = out != nullptr && std::fwrite(png, 1, length, out) == length;
    ZQ_Free(png);
    if (out == nullptr || std::fclose(out) != 0 || !written) {
        std::perror(path);
        return false;
    }
    return true;
}

FT_Face Open(FT_Library library, const std::string& path, int points) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return nullptr;
    if (FT_Set_Char_Size(face, 0, points * 64, 96, 96) != 0) return nullptr;
    return face;
}

// The overlay font: proportional glyphs packed left to right in seven rows of
// a 256 × 128 image, one gap pixel between cells. The row tops and heights,
// and the cells of a few characters, are fixed (the overlay's layout and its
// tests measure text with them); the cells between two fixed ones take the
// face's advances, widened or narrowed a pixel at a time until they fill the
// gap exactly. The space draws nothing and sits outside the flow.
struct OverlayRow {
    int first, last, y, height;
};
constexpr OverlayRow kOverlayRows[] = {{32, 47, 2, 13},    {48, 63, 17, 13},  {64, 79, 32, 13},
                                       {80, 95, 48, 15},   {96, 111, 65, 14}, {112, 127, 81, 15},
                                       {128, 136, 104, 13}};
struct OverlayFixed {
    int code, x, width;
};
constexpr OverlayFixed kOverlayFixed[] = {{'0', 0, 11},  {'@', 0, 13},   {'A', 14, 11}, {'I', 106, 5},
                                          {'W', 81, 15}, {'m', 129, 15}, {'|', 129, 4}};

const OverlayFixed* FixedCell(int code) {
    for (const OverlayFixed& f : kOverlayFixed)
        if (f.code == code) return &f;
    return nullptr;
}

// Widens (diff > 0) or narrows the cells [from, to) by |diff| pixels in
// total, one pixel each in turn; narrowing never goes below 1.
bool Fit(std::vector<Glyph>& cells, size_t from, size_t to, int diff) {
    while (diff != 0) {
        bool changed = false;
        for (size_t i = from; i < to && diff != 0; ++i) {
            if (diff < 0 && cells[i].width <= 1) continue;
            cells[i].width += diff > 0 ? 1 : -1;
            diff += diff > 0 ? -1 : 1;
            changed = true;
        }
        if (!changed) return false;
    }
    return true;
}

bool RenderOverlay(FT_Face face, Atlas& atlas) {
    atlas.width = 256;
    atlas.height = 128;
    atlas.pixels.assign(256 * 128, 0x00FFFFFFu);
    const int ascender = Ceil26(face->size->metrics.ascender);
    for (const OverlayRow& row : kOverlayRows) {
        // Natural widths first, then the fixed cells pin the flow.
        std::vector<Glyph> cells;
        for (int code = row.first; code <= row.last; ++code) {
            if (code == ' ') continue;
            if (FT_Load_Char(face, Shown(code), FT_LOAD_DEFAULT) != 0) return false;
            const int y = code == 136 ? row.y - 1 : row.y;
            cells.push_back({code, 0, y, std::max(1, Ceil26(face->glyph->advance.x)), row.height, 0, 0});
        }
        size_t segment = 0;
        int x = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            const OverlayFixed* fixed = FixedCell(cells[i].code);
            if (fixed == nullptr) continue;
            int used = 0;
            for (size_t k = segment; k < i; ++k) used += cells[k].width + 1;
            const int room = fixed->x - x;
            if (room < static_cast<int>(i - segment) * 2 && i != segment) return false;
            if (i != segment && !Fit(cells, segment, i, room - used)) return false;
            if (i == segment && room != 0) return false;
            cells[i].width = fixed->width;
            x = fixed->x + fixed->width + 1;
            segment = i + 1;
        }
        x = 0;
        for (Glyph& g : cells) {
            const OverlayFixed* fixed = FixedCell(g.code);
            g.x = fixed != nullptr ? fixed->x : x;
            x = g.x + g.width + 1;
            if (x > 257) return false;
        }
        for (Glyph& g : cells) {
            if (FT_Load_Char(face, Shown(g.code), FT_LOAD_RENDER) != 0) return false;
            const FT_GlyphSlot s = face->glyph;
            // Centred in its cell on the face's advance.
            const int left = (g.width - Ceil26(s->advance.x)) / 2 + s->bitmap_left;
            const int top = ascender - s->bitmap_top;
            for (unsigned r = 0; r < s->bitmap.rows; ++r) {
                for (unsigned c = 0; c < s->bitmap.width; ++c) {
                    const int px = g.x + left + static_cast<int>(c), py = g.y + top + static_cast<int>(r);
                    if (px < g.x || px >= g.x + g.width || py < g.y || py >= g.y + g.height || px >= 256)
                        continue;
                    const uint8_t a = s->bitmap.buffer[r * s->bitmap.pitch + c];
                    atlas.pixels[static_cast<size_t>(py) * 256 + px] = 0x00FFFFFFu | static_cast<uint32_t>(a)
                                                                                         << 24;
                }
            }
        }
        atlas.glyphs.insert(atlas.glyphs.end(), cells.begin(), cells.end());
    }
    atlas.glyphs.push_back({' ', 255, 2, 7, 13, 0, 0});
    std::sort(atlas.glyphs.begin(), atlas.glyphs.end(),
              [](const Glyph& a, const Glyph& b) { return a.code < b.code; });
    return atlas.glyphs.size() == 105;
}

int WriteOverlay(const std::string& folder, const char* output, const char* picture) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return 1;
    FT_Face face = nullptr;
    if (FT_New_Face(library, (folder + "/DejaVuSans-Bold.ttf").c_str(), 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, 12) != 0) {
        std::fprintf(stderr, "cannot open DejaVu Sans Bold in %s\n", folder.c_str());
        return 1;
    }
    Atlas atlas;
    if (!RenderOverlay(face, atlas)) {
        std::fprintf(stderr, "the overlay glyphs do not fit their rows\n");
        return 1;
    }
    if (!WritePngFile(picture, atlas)) return 1;
    FILE* out = std::fopen(output, "w");
    if (out == nullptr) return 1;
    std::fprintf(
        out,
        "// Generated by tools/fontgen --overlay from DejaVu Sans Bold (fonts-dejavu-core); do not edit.\n"
        "// clang-format off\n#include \"render/overlay_font_data.h\"\n\n");
    std::fprintf(out, "const uint8_t kOverlayFontTable[%zu][4] = {\n", atlas.glyphs.size());
    for (const Glyph& g : atlas.glyphs)
        std::fprintf(out, "    {%d, %d, %d, %d}, // %d\n", g.x, g.y, g.width, g.height, g.code);
    std::fprintf(out, "};\n");
    std::fclose(out);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--overlay") return WriteOverlay(argv[2], argv[3], argv[4]);
    if (argc != 3) {
        std::fprintf(
            stderr,
            "usage: %s DEJAVU_FOLDER OUTPUT.cpp\n       %s --overlay DEJAVU_FOLDER OUTPUT.cpp PICTURE.png\n",
            argv[0], argv[0]);
        return 2;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return 1;
    const std::string folder = argv[1];
    FT_Face bold = Open(library, folder + "/DejaVuSansMono-Bold.ttf", 11);
    FT_Face book = Open(library, folder + "/DejaVuSansMono.ttf", 10);
    if (bold == nullptr || book == nullptr) {
        std::fprintf(stderr, "cannot open the DejaVu Sans Mono faces in %s\n", argv[1]);
        return 1;
    }
    Atlas embedded, debug;
    if (!Render(bold, 32, 127, 256, 128, false, embedded) || !Render(book, 32, 136, 256, 128, true, debug)) {
        std::fprintf(stderr, "the glyphs do not fit their images\n");
        return 1;
    }
    FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) return 1;
    std::fprintf(out,
                 "// Generated by tools/fontgen from DejaVu Sans Mono (fonts-dejavu-core); do not edit.\n"
                 "// clang-format off\n#include \"sprites/font_builtin_data.h\"\n\n");
    if (!WritePngArray(out, "kBuiltinFontImage", embedded) || !WritePngArray(out, "kDebugFontImage", debug))
        return 1;
    std::fprintf(out, "const BuiltinGlyph kBuiltinFontGlyphs[%zu] = {\n", embedded.glyphs.size());
    for (const Glyph& g : embedded.glyphs)
        std::fprintf(out, "    {%d, %d, %d, %d, %d, %d, %d},\n", g.code, g.x, g.y, g.width, g.height, g.shift,
                     g.offset);
    std::fprintf(out, "};\n\nconst uint8_t kDebugFontTable[%zu][4] = {\n", debug.glyphs.size());
    for (const Glyph& g : debug.glyphs)
        std::fprintf(out, "    {%d, %d, %d, %d},\n", g.x, g.y, g.width, g.height);
    std::fprintf(out, "};\n");
    std::fclose(out);
    FT_Done_Face(bold);
    FT_Done_Face(book);
    FT_Done_FreeType(library);
    return 0;
}
