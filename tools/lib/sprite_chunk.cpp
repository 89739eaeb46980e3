// Sprite chunk layout: the count, the offset table, then the records in index
// order (see sprite_chunk.h).
#include "sprite_chunk.h"

#include <type_traits>

#include "skeleton/skeleton_text_key.h"

namespace wad {

// Rows are rounded up to whole bytes. With width 10 a row takes 2 bytes, and pixel x = 9 sets bit
// 0x80 >> 1 = 0x40 of byte 1.
std::vector<uint8_t> PackSpriteMask(const std::vector<uint8_t>& mask, int32_t width, int32_t height) {
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    std::vector<uint8_t> packed(rowBytes * static_cast<size_t>(height), 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            // Pixels past the end of a short `mask` stay clear.
            if (at < mask.size() && mask[at] != 0)
                packed[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) / 8] |=
                    static_cast<uint8_t>(0x80u >> (x % 8));
        }
    return packed;
}

namespace {

void Pad(Chunk& c, size_t n) {
    // Brings the n bytes just written up to a multiple of four.
    c.Zeros((4 - n % 4) % 4);
}

void Matrix(Chunk& c, const VectorMatrix& m) {
    for (float f : m) c.F32(f);
    // The six matrix words are followed by 0, 0, 1, the fixed third row, so each matrix takes nine
    // floats.
    c.F32(0).F32(0).F32(1);
}

template <typename T, size_t N>
void Words(Chunk& c, const std::vector<std::array<T, N>>& list) {
    for (const auto& e : list)
        for (T v : e) {
            if constexpr (std::is_same_v<T, float>)
                c.F32(v);
            else
                c.U32(v);
        }
}

// Writes the type word first; a type other than 1, 2 or 3 writes nothing after it. A gradient
// writes its page entry only from version 8, then its matrix, its stop count and the {ratio,
// colour} pairs.
void WriteFill(Chunk& c, const VectorFill& f, int32_t version) {
    c.S32(f.type);
    if (f.type == 1) {
        c.U32(f.colour);
    } else if (f.type == 2) {
        c.S32(f.gradientKind);
        if (version >= 8) c.S32(f.pageEntry);
        Matrix(c, f.matrix);
        c.U32(static_cast<uint32_t>(f.stops.size()));
        for (const auto& [ratio, colour] : f.stops) c.S32(ratio).U32(colour);
    } else if (f.type == 3) {
        c.S32(f.bitmapFillKind).S32(f.bitmapId);
        Matrix(c, f.matrix);
    }
}

void WriteSubShape(Chunk& c, const VectorSubShape& s, int32_t version) {
    auto n = [](size_t size) { return static_cast<int32_t>(size); };
    // Default header: 0, the fill, the line and nine list counts, in the same order as the lists
    // written below.
    std::array<int32_t, 12> h = {0,
                                 s.fill,
                                 s.line,
                                 n(s.vertices.size()),
                                 n(s.pairs.size()),
                                 n(s.triangles.size()),
                                 n(s.lineVertices.size()),
                                 n(s.lineTriangles.size()),
                                 n(s.edges.size()),
                                 n(s.edgeOffsets.size()),
                                 n(s.lineEdges.size()),
                                 n(s.lineEdgeOffsets.size())};
    // An override replaces the counts as well, but the lists are still written from the vectors.
    if (s.header) h = *s.header;
    // Version 4 or below writes 8 header words, through the line-triangle count. Version 5 writes
    // 10, which adds the edges, and later versions write all 12. The lists written below follow
    // the same cut.
    const int words = version <= 4 ? 8 : version == 5 ? 10 : 12;
    for (int i = 0; i < words; ++i) c.S32(h[static_cast<size_t>(i)]);
    Words(c, s.vertices);
    Words(c, s.pairs);
    Words(c, s.triangles);
    Words(c, s.lineVertices);
    Words(c, s.lineTriangles);
    if (words >= 10) {
        Words(c, s.edges);
        Words(c, s.edgeOffsets);
    }
    if (words >= 12) {
        Words(c, s.lineEdges);
        Words(c, s.lineEdgeOffsets);
    }
}

void WriteItem(Chunk& c, const VectorItem& item, int32_t version) {
    c.S32(item.type).S32(item.id);
    if (item.type == 2) {
        c.S32(item.bitmapKind).S32(item.width).S32(item.height);
        // From version 8 a bitmap stores only a page entry index, with no pixel blocks.
        if (version >= 8) {
            c.S32(item.pageEntry);
            return;
        }
        c.U32(static_cast<uint32_t>(item.image.size()))
            .U32(static_cast<uint32_t>(item.alpha.size()))
            .U32(static_cast<uint32_t>(item.palette.size()));
        c.Raw(item.image.data(), item.image.size());
        c.Raw(item.alpha.data(), item.alpha.size());
        c.Raw(item.palette.data(), item.palette.size());
        // The three blocks are padded as one run, not each on its own: 5 + 0 + 2 = 7 bytes get a
        // single zero.
        Pad(c, item.image.size() + item.alpha.size() + item.palette.size());
        return;
    }
    // Any type other than 1 or 2 ends after its type and id.
    if (item.type != 1) return;
    for (int32_t b : item.bounds) c.S32(b);
    c.U32(static_cast<uint32_t>(item.groups.size()));
    for (const VectorStyleGroup& g : item.groups) {
        c.U32(static_cast<uint32_t>(g.fills.size()))
            .U32(static_cast<uint32_t>(g.lineColours.size()))
            .U32(static_cast<uint32_t>(g.subshapes.size()));
        for (const VectorFill& f : g.fills) WriteFill(c, f, version);
        for (uint32_t colour : g.lineColours) c.U32(colour);
        for (const VectorSubShape& s : g.subshapes) WriteSubShape(c, s, version);
    }
}

// An empty label writes 0, the same as a missing page entry.
void EntryOffset(Chunk& c, const std::string& label) {
    if (label.empty())
        c.U32(0);
    else
        c.Offset(label);
}

void WriteRecord(Chunk& c, const SpriteFields& s) {
    if (s.name)
        c.String(*s.name);
    else
        c.U32(0);
    c.S32(s.width).S32(s.height).S32(s.left).S32(s.right).S32(s.bottom).S32(s.top);
    c.U32(s.transparent).U32(s.smooth).U32(s.preload).S32(s.bboxMode).U32(s.precise);
    c.S32(s.xorigin).S32(s.yorigin);
    // The frame count is the number of page-entry labels.
    const int32_t frames = static_cast<int32_t>(s.pageEntries.size());
    if (s.extended) {
        // -1 marks the extended form in the word where the short form puts its frame count.
        c.S32(-1).S32(s.version).S32(s.kind);
        if (s.newGeneration) c.F32(s.speed).S32(s.speedType);
        if (s.kind == 1) {
            // Kind 1 writes no frame offsets or masks of its own, only its version, the labels
            // (from version 8) and the vector bytes.
            c.S32(s.vectorVersion);
            if (s.vectorVersion >= 8) {
                c.U32(static_cast<uint32_t>(s.pageEntries.size()));
                for (const std::string& label : s.pageEntries) EntryOffset(c, label);
            }
            c.Raw(s.vectorData.data(), s.vectorData.size());
            return;
        }
        if (s.kind == 2) {
            c.U32(0)
                .U32(static_cast<uint32_t>(s.skeletonJson.size()))
                .U32(static_cast<uint32_t>(s.skeletonAtlas.size()))
                .U32(static_cast<uint32_t>(s.skeletonTexture.size()))
                .U32(s.skeletonPageWidth)
                .U32(s.skeletonPageHeight);
            // The texts are stored scrambled, as the engine reads them.
            std::string json = s.skeletonJson, atlas = s.skeletonAtlas;
            SkeletonText_Scramble(reinterpret_cast<uint8_t*>(json.data()), json.size());
            SkeletonText_Scramble(reinterpret_cast<uint8_t*>(atlas.data()), atlas.size());
            c.Raw(json.data(), json.size());
            c.Raw(atlas.data(), atlas.size());
            c.Raw(s.skeletonTexture.data(), s.skeletonTexture.size());
            return;
        }
        // Kinds other than 0, 1 and 2 end after the extended header.
        if (s.kind != 0) return;
        // Extended kind-0 records carry a count word only in new-generation data. Otherwise the
        // frame offsets follow the kind directly.
        if (s.newGeneration) c.S32(frames);
    } else if (s.countAfterZero) {
        c.S32(0).S32(frames);
    } else {
        c.S32(frames);
    }
    // All bitmap forms share this tail. The mask count is written on its own and is not tied to
    // the frame count.
    for (const std::string& label : s.pageEntries) EntryOffset(c, label);
    c.U32(static_cast<uint32_t>(s.masks.size()));
    for (const std::vector<uint8_t>& mask : s.masks) {
        // Masks are written back to back with no padding: width 10 and height 3 give 6 bytes each.
        const std::vector<uint8_t> packed = PackSpriteMask(mask, s.width, s.height);
        c.Raw(packed.data(), packed.size());
    }
}

} // namespace

std::vector<uint8_t> WriteVectorData(const VectorSprite& v) {
    // The chunk is built on its own and returned as bytes rather than added to a writer.
    Chunk c("vector");
    const uint32_t tables = static_cast<uint32_t>(v.jpegTables.size());
    if (v.versionWord)
        c.U32(tables | 0x80000000u).S32(v.version);
    else
        c.U32(tables);
    // Without a version word the items are laid out as version 4, whatever `v.version` holds.
    const int32_t version = v.versionWord ? v.version : 4;
    c.Raw(v.jpegTables.data(), v.jpegTables.size());
    Pad(c, v.jpegTables.size());
    c.U32(static_cast<uint32_t>(v.items.size()));
    for (const VectorItem& item : v.items) WriteItem(c, item, version);
    // The mask count and size are written here, but the mask runs come only after every frame.
    c.S32(v.timelineWord).U32(static_cast<uint32_t>(v.frames.size()));
    for (float b : v.bounds) c.F32(b);
    c.U32(static_cast<uint32_t>(v.maskRuns.size())).S32(v.maskWidth).S32(v.maskHeight);
    for (const VectorFrame& f : v.frames) {
        c.U32(static_cast<uint32_t>(f.objects.size()));
        for (float b : f.bounds) c.F32(b);
        for (const VectorObject& o : f.objects) {
            // Each object takes 4 words, 4 multipliers, 4 additions, 4 bounds and a 9-float
            // matrix.
            c.S32(o.id).S32(o.index).S32(o.depth).S32(o.clipDepth);
            for (int32_t m : o.mul) c.S32(m);
            for (int32_t a : o.add) c.S32(a);
            for (float b : o.bounds) c.F32(b);
            Matrix(c, o.matrix);
        }
    }
    for (const std::vector<uint8_t>& runs : v.maskRuns) {
        c.U32(static_cast<uint32_t>(runs.size()));
        c.Raw(runs.data(), runs.size());
        Pad(c, runs.size());
    }
    return c.Bytes();
}

VectorSprite SampleVectorSprite(int32_t version) {
    VectorSprite v;
    v.version = version;
    // Only version 4 leaves out the version word.
    v.versionWord = version != 4;
    auto square = [](int32_t fill) {
        VectorSubShape s;
        s.fill = fill;
        // 640 twips is 32 pixels at 20 twips a pixel, the same size as the collision mask.
        s.vertices = {{0, 0}, {640, 0}, {640, 640}, {0, 640}};
        s.triangles = {{0, 1, 2}, {0, 2, 3}};
        s.edges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
        s.edgeOffsets = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        return s;
    };
    VectorItem bitmap;
    bitmap.type = 2;
    bitmap.id = 10;
    bitmap.bitmapKind = 6;
    bitmap.width = bitmap.height = 2;
    // Four bytes for each of the 2 × 2 pixels. WriteItem writes them only below version 8; from
    // version 8 the item keeps page entry -1.
    bitmap.image = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    VectorItem solid;
    solid.id = 1;
    VectorStyleGroup g;
    g.fills = {VectorFill{}};
    g.fills[0].colour = 0xFF2040E0u;
    g.lineColours = {0xFF000000u};
    VectorSubShape s = square(0);
    s.line = 0;
    s.lineVertices = {{0, 0}, {640, 0}, {640, 20}, {0, 20}};
    s.lineTriangles = {{0, 1, 2}, {0, 2, 3}};
    s.lineEdges = {{0, 1}, {2, 3}};
    s.lineEdgeOffsets = {{0, -1}, {0, -1}, {0, 1}, {0, 1}};
    g.subshapes = {s};
    solid.groups = {g};
    VectorItem gradient;
    gradient.id = 2;
    VectorFill radial;
    radial.type = 2;
    radial.gradientKind = 1;
    radial.matrix = {0.02f, 0, 320, 0, 0.02f, 320};
    radial.stops = {{0, 0xFFFFFFFFu}, {128, 0xFF00FFFFu}, {255, 0x00FF0000u}};
    // A single group with one radial fill, no line colours and a plain square.
    gradient.groups = {VectorStyleGroup{{radial}, {}, {square(0)}}};
    VectorItem filled;
    filled.id = 3;
    VectorFill bits;
    bits.type = 3;
    bits.bitmapId = 10;
    bits.matrix = {20, 0, 0, 0, 20, 0};
    filled.groups = {VectorStyleGroup{{bits}, {}, {square(0)}}};
    v.items = {bitmap, solid, gradient, filled};
    v.bounds = {0, 640, 0, 640};
    VectorObject mask;
    mask.id = 1;
    mask.index = 1;
    mask.depth = 1;
    mask.clipDepth = 3;
    // The half scale makes this object the half-size square.
    mask.matrix = {0.5f, 0, 0, 0, 0.5f, 0};
    VectorObject grad;
    grad.id = 2;
    grad.index = 2;
    grad.depth = 2;
    VectorObject fill;
    fill.id = 3;
    fill.index = 3;
    fill.depth = 4;
    // A multiplier of 128 against the default 256 halves the first channel.
    fill.mul = {128, 256, 256, 256};
    fill.add = {0, 16, 0, 0};
    v.frames = {VectorFrame{{0, 640, 0, 640}, {mask, grad, fill}}, VectorFrame{{0, 640, 0, 640}, {}}};
    // The second frame is replaced so that it holds only the gradient object.
    v.frames[1].objects = {grad};
    std::vector<uint8_t> pixels(32 * 32, 0);
    // Sets a 16 × 16 block of rows and columns 8 to 23 in the middle of the 32 × 32 mask.
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x) pixels[static_cast<size_t>(y * 32 + x)] = 1;
    v.maskWidth = v.maskHeight = 32;
    v.maskRuns = {VectorMaskRuns(pixels)};
    return v;
}

std::vector<uint8_t> VectorMaskRuns(const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> runs;
    // An empty mask gives no bytes.
    for (size_t i = 0; i < pixels.size();) {
        const uint8_t value = pixels[i] != 0 ? 1 : 0;
        size_t n = 1;
        while (i + n < pixels.size() && n < 128 && (pixels[i + n] != 0 ? 1 : 0) == value) ++n;
        // The top bit holds the value and the low seven bits hold the length minus one. In the
        // sample mask, 264 zeros in a row give 0x7F, 0x7F, 0x07, followed by 0x8F for 16 set
        // pixels.
        runs.push_back(static_cast<uint8_t>((value << 7) | (n - 1)));
        i += n;
    }
    return runs;
}

Chunk& WriteSprites(GameDataWriter& writer, const std::vector<std::optional<SpriteFields>>& sprites,
                    const std::string& labelPrefix) {
    // Same layout as "SOND": the count, then one offset or 0 per index, then the labelled records
    // in index order.
    Chunk& c = writer.AddChunk("SPRT");
    c.U32(static_cast<uint32_t>(sprites.size()));
    for (size_t i = 0; i < sprites.size(); ++i) {
        if (sprites[i])
            c.Offset(labelPrefix + "." + std::to_string(i));
        else
            c.U32(0);
    }
    for (size_t i = 0; i < sprites.size(); ++i) {
        if (!sprites[i]) continue;
        c.Label(labelPrefix + "." + std::to_string(i));
        WriteRecord(c, *sprites[i]);
    }
    return c;
}

} // namespace wad
