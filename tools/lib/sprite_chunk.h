// The sprite chunk ("SPRT"): a count, one file offset per sprite index (0
// for an index without a sprite), and the sprite records those offsets lead
// to.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game_data_writer.h"

namespace wad {

// One sprite record: name offset, width, height, box left, right, bottom,
// top, transparent, smooth, preload, box mode, precise, origin x and y, and
// the frame count (-1 for the extended form), then the form's tail.
struct SpriteFields {
    std::optional<std::string> name = "spr"; // none: name offset 0
    int32_t width = 1;
    int32_t height = 1;
    int32_t left = 0, right = 0, bottom = 0, top = 0;
    uint32_t transparent = 1;
    uint32_t smooth = 0;
    uint32_t preload = 1;
    int32_t bboxMode = 0;
    uint32_t precise = 1;
    int32_t xorigin = 0;
    int32_t yorigin = 0;

    // The data's generation: new-generation records carry the playback speed
    // (extended form) and a frame count word after a zero count.
    bool newGeneration = false;
    // Extended form {-1, version, kind[, speed, speed type]}; else the short form.
    bool extended = false;
    int32_t version = 1;
    int32_t kind = 0;
    float speed = 30.0f;
    int32_t speedType = 0;
    // Short form in new-generation data: write a count of 0 and the real
    // count in the word after it.
    bool countAfterZero = false;

    // Bitmap tail: one page-entry label per frame (empty: offset 0), whose
    // count is the frame count, then the masks, each width × height bytes
    // (non-zero solid), packed into rows of (width + 7) / 8 bytes, MSB first.
    std::vector<std::string> pageEntries;
    std::vector<std::vector<uint8_t>> masks;

    // Kind 1: vector format version, its page-entry labels (from version 8)
    // and the vector data's bytes. Kind 2: the skeleton's three blocks (the
    // texts plain here, scrambled when written) and the page size.
    int32_t vectorVersion = 8;
    std::vector<uint8_t> vectorData;
    std::string skeletonJson, skeletonAtlas;
    std::vector<uint8_t> skeletonTexture;
    uint32_t skeletonPageWidth = 0, skeletonPageHeight = 0;
};

// ---- vector sprite data (kind 1 records and ".zqs" files)
//
// A description of one vector sprite, written as its data: the header (with a
// version word unless `versionWord` is false, which means version 4), the
// shared JPEG tables, the dictionary, the timeline and the run-length masks.
// Coordinates are twips; matrices are the six words a, c, tx, b, d, ty.
using VectorMatrix = std::array<float, 6>;
inline constexpr VectorMatrix kVectorIdentity = {1, 0, 0, 0, 1, 0};

struct VectorFill {
    int32_t type = 1;         // 1 solid, 2 gradient, 3 bitmap, other: empty
    uint32_t colour = 0;      // solid: red in the low byte, alpha in the top byte
    int32_t gradientKind = 0; // 0 linear, 1 radial
    int32_t pageEntry = -1;   // gradients from version 8
    VectorMatrix matrix = kVectorIdentity;
    std::vector<std::pair<int32_t, uint32_t>> stops; // ratio, colour
    int32_t bitmapFillKind = 0;
    int32_t bitmapId = 0;
};

struct VectorSubShape {
    int32_t fill = -1, line = -1;
    std::vector<std::array<float, 2>> vertices;
    std::vector<std::array<uint32_t, 2>> pairs;
    std::vector<std::array<uint32_t, 3>> triangles;
    std::vector<std::array<float, 2>> lineVertices;
    std::vector<std::array<uint32_t, 3>> lineTriangles;
    std::vector<std::array<uint32_t, 2>> edges;
    std::vector<std::array<float, 2>> edgeOffsets;
    std::vector<std::array<uint32_t, 2>> lineEdges;
    std::vector<std::array<float, 2>> lineEdgeOffsets;
    // Header words written in place of the counts (damaged data); words
    // beyond the version's header are not written.
    std::optional<std::array<int32_t, 12>> header;
};

struct VectorStyleGroup {
    std::vector<VectorFill> fills;
    std::vector<uint32_t> lineColours;
    std::vector<VectorSubShape> subshapes;
};

struct VectorItem {
    int32_t type = 1; // 1 shape, 2 bitmap, other: just type and id
    int32_t id = 0;
    std::array<int32_t, 4> bounds{};
    std::vector<VectorStyleGroup> groups;
    // Bitmaps: kind 0-9 and size; from version 8 a page entry index only,
    // before it the image, alpha and palette blocks.
    int32_t bitmapKind = 0, width = 0, height = 0, pageEntry = -1;
    std::vector<uint8_t> image, alpha, palette;
};

struct VectorObject {
    int32_t id = 0, index = 0, depth = 0, clipDepth = 0;
    std::array<int32_t, 4> mul = {256, 256, 256, 256};
    std::array<int32_t, 4> add{};
    std::array<float, 4> bounds{}; // left, right, top, bottom (twips)
    VectorMatrix matrix = kVectorIdentity;
};

struct VectorFrame {
    std::array<float, 4> bounds{};
    std::vector<VectorObject> objects;
};

struct VectorSprite {
    int32_t version = 8;
    bool versionWord = true;
    std::vector<uint8_t> jpegTables;
    std::vector<VectorItem> items;
    int32_t timelineWord = 0;
    std::array<float, 4> bounds{}; // left, right, top, bottom (twips)
    std::vector<VectorFrame> frames;
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<std::vector<uint8_t>> maskRuns;
};

std::vector<uint8_t> WriteVectorData(const VectorSprite& sprite);
// A 32 × 32 pixel sprite of two frames for files and seeds: a raw bitmap, a
// solid square with a line and fringes, a radial gradient square and a
// bitmap-filled square, the first frame masked by the half-size square, with
// one collision mask. Versions below 8 carry the bitmap's pixels inline.
VectorSprite SampleVectorSprite(int32_t version);
// Run-length bytes of a mask of 0/1 pixels (runs of at most 128).
std::vector<uint8_t> VectorMaskRuns(const std::vector<uint8_t>& pixels);

// The packed form of one mask: rows of (width + 7) / 8 bytes, pixel x in
// bit 7 − x mod 8 of byte x / 8.
std::vector<uint8_t> PackSpriteMask(const std::vector<uint8_t>& mask, int32_t width, int32_t height);

// Appends the chunk with one index per entry; an empty entry writes offset 0.
// Records are labelled "<labelPrefix>.<index>".
Chunk& WriteSprites(GameDataWriter& writer, const std::vector<std::optional<SpriteFields>>& sprites,
                    const std::string& labelPrefix = "SPRT");

} // namespace wad
