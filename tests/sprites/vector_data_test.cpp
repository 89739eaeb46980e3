// Vector sprite data: the byte format of every version as the writer makes
// it, the builder's rules for size, box, flags and culling radius, the
// run-length masks, the record and file routes, and damaged data refused
// whole with the sprite left as it was. Also the embedded bitmaps in their
// encodings and the gradient textures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "core/base/game_image.h"
#include "core/values/stream.h"
#include "image_fixtures.h"
#include "render/image_decode.h"
#include "render/texture.h"
#include "render/texture_table.h"
#include "sprite_chunk.h"
#include "sprite_fixture.h"
#include "sprites/sprite_table.h"
#include "sprites/vector_data.h"
#include "temp_save_area.h"
#include "vector_fixture.h"

namespace {

using wad::VectorSprite;
using wad::VectorSubShape;

// Uses at(), so an index past the dictionary throws instead of reading beyond it; the static_cast
// then assumes entry i is a shape, so tests call this only on indices they built as shapes.
const SWF_Shape& ShapeAt(const CSprite& s, size_t i) {
    return static_cast<const SWF_Shape&>(*s.m_SWFDictionary.at(i));
}

// Hands the builder the whole vector as pointer and length; xo and yo arrive as the origin, which
// the m_xorigin and m_yorigin checks below read back.
bool Build(CSprite& s, const std::vector<uint8_t>& bytes, int xo = 0, int yo = 0) {
    return s.BuildSWFData(bytes.data(), bytes.size(), xo, yo);
}

class VectorData : public QuietTest {};

// Each case writes the same square under one version and counts what survives the read: vertices,
// triangles and line triangles must not depend on the version, only the two kinds of edges do.
TEST_F(VectorData, EveryVersionReadsItsHeaderWords) {
    struct Case {
        int32_t version;
        bool word;
        size_t edges, lineEdges;
    };
    // Version 4 has no version word and 8 header words; 5 adds the fill
    // edges, 6 and later the line edges.
    for (const Case& c :
         {Case{4, false, 0, 0}, Case{5, true, 4, 0}, Case{6, true, 4, 1}, Case{8, true, 4, 1}}) {
        VectorSprite v = vfix::Square(0xFF0000FFu);
        v.version = c.version;
        v.versionWord = c.word;
        // Gives the square's first subshape a line style so that line edges exist to be dropped or
        // kept; line index 0 refers to the single line colour set on the group.
        VectorSubShape& sub = v.items[0].groups[0].subshapes[0];
        sub.line = 0;
        v.items[0].groups[0].lineColours = {0xFF00FF00u};
        sub.lineVertices = {{0, 0}, {20, 0}, {0, 20}};
        sub.lineTriangles = {{0, 1, 2}};
        sub.lineEdges = {{0, 1}};
        // Three offsets, one for each of the three line vertices above.
        sub.lineEdgeOffsets = {{0, -1}, {0, -1}, {0, -1}};
        CSprite s;
        ASSERT_TRUE(Build(s, wad::WriteVectorData(v))) << c.version;
        const SWF_SubShape& got = ShapeAt(s, 0).styleGroups[0].subshapes[0];
        EXPECT_EQ(got.vertices.size(), 4u) << c.version;
        EXPECT_EQ(got.triangles.size(), 6u);
        // Edges come back as a flat list of index pairs, so half the size is the edge count.
        EXPECT_EQ(got.edges.size() / 2, c.edges) << c.version;
        EXPECT_EQ(got.lineEdges.size() / 2, c.lineEdges) << c.version;
        EXPECT_EQ(got.lineTriangles.size(), 3u);
        EXPECT_EQ(s.m_numb, 1);
    }
}

TEST_F(VectorData, BuilderSetsSizeBoxFlagsAndRadius) {
    VectorSprite v = vfix::Square(0xFF0000FFu);
    v.bounds = {200, 2210, 100, 1010}; // 10 … 110.5 by 5 … 50.5 pixels
    CSprite s;
    // Both fields start opposite to what the builder leaves, so the asserts below show that the
    // build overwrites them.
    s.m_bboxmode = SPRITE_BBOX_MANUAL;
    s.m_preload = false;
    ASSERT_TRUE(Build(s, wad::WriteVectorData(v), 3, 4));
    // Bounds are in twentieths: 2210 / 20 = 110.5 truncates to 110, and the left bound of 10 is
    // not subtracted.
    EXPECT_EQ(s.m_width, 110) << "the right bound, not right - left";
    EXPECT_EQ(s.m_height, 50);
    EXPECT_EQ(s.m_bbox.left, 10);
    EXPECT_EQ(s.m_bbox.top, 5);
    EXPECT_EQ(s.m_bbox.right, 110);
    EXPECT_EQ(s.m_bbox.bottom, 50);
    // The 3 and 4 passed to Build become the origin unchanged.
    EXPECT_EQ(s.m_xorigin, 3);
    EXPECT_EQ(s.m_yorigin, 4);
    EXPECT_FALSE(s.m_precise) << "no masks";
    EXPECT_EQ(s.m_bboxmode, SPRITE_BBOX_AUTOMATIC);
    EXPECT_TRUE(s.m_preload);
    EXPECT_TRUE(s.m_transparent);
    // Farthest corner (110, 50) from (3, 4): sqrt(107² + 46²) = 116.47.
    EXPECT_EQ(s.m_cullRadius, 116);
}

TEST_F(VectorData, MaskRunsFillRowByRow) {
    VectorSprite v = vfix::Square(0xFF0000FFu);
    v.maskWidth = 4;
    v.maskHeight = 2;
    // 0x85: six solid pixels; 0x00: one empty; 0x80: one solid.
    v.maskRuns = {{0x85, 0x00, 0x80}, {}};
    CSprite s;
    s.m_precise = false;
    // The second mask is given no runs at all, which the last check shows becomes an all-zero mask
    // of full size.
    ASSERT_TRUE(Build(s, wad::WriteVectorData(v)));
    EXPECT_TRUE(s.m_precise) << "masks make a run-time vector sprite precise";
    EXPECT_EQ(s.m_width, 4);
    EXPECT_EQ(s.m_height, 2);
    ASSERT_EQ(s.m_masks.size(), 2u);
    // Six solid, one empty and one solid make 8 = 4 × 2 pixels, filling row 0 and then row 1 in
    // order.
    EXPECT_EQ(s.m_masks[0].bits, (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 0, 1}));
    EXPECT_EQ(s.m_masks[1].bits, (std::vector<uint8_t>(8, 0))) << "a mask without runs is empty";
    EXPECT_NE(s.CollisionMask(0), nullptr);
}

TEST_F(VectorData, BitmapFillFindsOnlyEarlierBitmaps) {
    VectorSprite v = vfix::Square(0xFF0000FFu);
    wad::VectorItem bitmap;
    bitmap.type = 2;
    bitmap.id = 7;
    bitmap.bitmapKind = 6;
    bitmap.width = bitmap.height = 1;
    bitmap.pageEntry = -1;
    // Inserting at the front moves the shape from item 0 to item 1.
    v.items.insert(v.items.begin(), bitmap); // index 0, before the shape
    wad::VectorFill fill;
    fill.type = 3;
    fill.bitmapId = 7;
    // The group's fill 0 is the square's own colour, so the two bitmap fills land at indices 1 and
    // 2.
    v.items[1].groups[0].fills.push_back(fill);
    fill.bitmapId = 9;
    v.items[1].groups[0].fills.push_back(fill);
    bitmap.id = 9;
    v.items.push_back(bitmap); // after the shape
    // The frame's object must follow the shape to its new index 1.
    v.frames[0].objects[0].index = 1;
    CSprite s;
    ASSERT_TRUE(Build(s, wad::WriteVectorData(v)));
    const auto& fills = ShapeAt(s, 1).styleGroups[0].fillStyles;
    // Dictionary index 0 is the bitmap inserted before the shape.
    EXPECT_EQ(static_cast<const SWF_BitmapFillStyleData&>(*fills[1]).dictionaryIndex, 0);
    EXPECT_EQ(static_cast<const SWF_BitmapFillStyleData&>(*fills[2]).dictionaryIndex, -1)
        << "a bitmap defined after the shape is not found";
}

TEST_F(VectorData, RecordKeepsItsBoxUnlessPrecise) {
    VectorSprite v = vfix::Square(0xFF0000FFu);
    v.bounds = {200, 400, 200, 400}; // 10 … 20 pixels
    // The record's box 1, 2, 3, 4 differs from the shape's 10 … 20, so the checked corners show
    // which of the two the loader kept.
    for (uint32_t precise : {0u, 1u}) {
        wad::SpriteFields f;
        f.extended = true;
        f.kind = 1;
        f.vectorVersion = 8;
        f.left = 1;
        f.top = 2;
        f.right = 3;
        f.bottom = 4;
        f.precise = precise;
        f.xorigin = 5;
        f.vectorData = wad::WriteVectorData(v);
        SpriteFile file({f});
        CSprite s;
        file.Load(0, s);
        EXPECT_EQ(s.m_kind, SPRITE_KIND_VECTOR);
        EXPECT_TRUE(s.m_SWFFromDataFile);
        EXPECT_EQ(s.m_numb, 1);
        EXPECT_EQ(s.m_bbox.left, precise ? 10 : 1) << precise;
        EXPECT_EQ(s.m_bbox.bottom, precise ? 20 : 4) << precise;
        EXPECT_EQ(s.m_xorigin, 5);
        EXPECT_EQ(static_cast<uint32_t>(s.m_precise), precise) << "the record's flag stands";
    }
}

TEST_F(VectorData, SampleFileOfEveryVersionBuildsItsTextures) {
    for (int32_t version = 4; version <= 8; ++version) {
        CSprite s;
        ASSERT_TRUE(Build(s, wad::WriteVectorData(wad::SampleVectorSprite(version)))) << version;
        EXPECT_EQ(s.m_numb, 2);
        // Four entries: index 0 a bitmap, index 2 a shape with a radial gradient and index 3 a
        // shape with a bitmap fill.
        ASSERT_EQ(s.m_SWFDictionary.size(), 4u);
        const auto& bitmap = static_cast<const SWF_Bitmap&>(*s.m_SWFDictionary[0]);
        EXPECT_EQ(bitmap.width, version < 8 ? 2 : 0) << "inline pixels before version 8, a page entry after";
        const auto& radial =
            static_cast<const SWF_GradientFillStyleData&>(*ShapeAt(s, 2).styleGroups[0].fillStyles[0]);
        EXPECT_NE(radial.texture, nullptr) << version;
        const auto& fill =
            static_cast<const SWF_BitmapFillStyleData&>(*ShapeAt(s, 3).styleGroups[0].fillStyles[0]);
        // The bitmap fill resolves to the bitmap at index 0 in every version.
        EXPECT_EQ(fill.dictionaryIndex, 0);
        ASSERT_EQ(s.m_masks.size(), 1u);
        EXPECT_EQ(s.m_masks[0].bits[8 * 32 + 8], 1);
        EXPECT_EQ(s.m_masks[0].bits[0], 0);
    }
}

// Damaged data: each row breaks one rule; the build is refused and the
// sprite keeps the data it had.
TEST_F(VectorData, DamagedDataIsRefusedWhole) {
    using Damage = void (*)(VectorSprite&);
    // Each case pairs a label with a function that breaks one rule in an otherwise valid sprite.
    struct Case {
        const char* what;
        Damage damage;
    };
    auto sub = [](VectorSprite& v) -> VectorSubShape& { return v.items[0].groups[0].subshapes[0]; };
    // A captureless lambda can read a static local without capturing it, so this function pointer
    // lets the damage lambdas below share the subshape accessor.
    static VectorSubShape& (*subOf)(VectorSprite&) = sub;
    const Case cases[] = {
        {"triangle index past the vertices", [](VectorSprite& v) { subOf(v).triangles[1][2] = 4; }},
        {"edge index past the vertices", [](VectorSprite& v) { subOf(v).edges[0][1] = 9; }},
        {"edge offsets fewer than vertices", [](VectorSprite& v) { subOf(v).edgeOffsets.pop_back(); }},
        {"fill style past the group's fills", [](VectorSprite& v) { subOf(v).fill = 2; }},
        {"line style without line colours", [](VectorSprite& v) { subOf(v).line = 0; }},
        {"negative vertex count",
         [](VectorSprite& v) {
             // The fourth header word is the count the case label calls the vertex count; a
             // negative value must fail the build rather than size anything.
             std::array<int32_t, 12> h = {0, 0, -1, -5, 0, 0, 0, 0, 0, 0, 0, 0};
             subOf(v).header = h;
         }},
        {"vertex count past the data",
         [](VectorSprite& v) {
             // 1 << 28 vertices is far more than the written bytes hold, so the count has to be
             // checked against the data before it is read.
             std::array<int32_t, 12> h = {0, 0, -1, 1 << 28, 0, 0, 0, 0, 0, 0, 0, 0};
             subOf(v).header = h;
         }},
        {"gradient ratio above 255",
         [](VectorSprite& v) {
             wad::VectorFill g;
             g.type = 2;
             // Valid ratios stop at 255, as in the intact gradient added for every case.
             g.stops = {{0, 0xFF000000u}, {300, 0xFFFFFFFFu}};
             v.items[0].groups[0].fills.push_back(g);
         }},
        {"mask runs longer than the mask",
         [](VectorSprite& v) {
             v.maskWidth = v.maskHeight = 2;
             // Two runs that together give more pixels than a 2 × 2 mask holds.
             v.maskRuns = {{0x83, 0x80}};
         }},
        {"negative mask size",
         [](VectorSprite& v) {
             v.maskWidth = -2;
             v.maskRuns = {{0x80}};
         }},
        {"masks too large",
         [](VectorSprite& v) {
             // Two 16384-wide masks are refused even though the runs themselves are short.
             v.maskWidth = v.maskHeight = 16384;
             v.maskRuns = {{0x80}};
         }},
    };
    CSprite s;
    // The sprite first holds a valid green square; every refused build after it must leave that
    // shape and the texture count exactly as they are.
    ASSERT_TRUE(Build(s, wad::WriteVectorData(vfix::Square(0xFF00FF00u))));
    // Snapshot of the texture count, so a gradient texture made before a failure is noticed.
    const int textures = tex_numb;
    for (const Case& c : cases) {
        VectorSprite v = vfix::Square(0xFF0000FFu);
        wad::VectorFill g;
        g.type = 2;
        g.stops = {{0, 0xFF000000u}, {255, 0xFFFFFFFFu}};
        v.items[0].groups[0].fills.push_back(g); // a gradient makes a texture when built
        // Damage comes after the gradient is added: with the square's fill at 0 and the gradient
        // at 1, the case setting fill to 2 points one past the group's two fills.
        c.damage(v);
        EXPECT_FALSE(Build(s, wad::WriteVectorData(v))) << c.what;
        ASSERT_EQ(s.m_SWFDictionary.size(), 1u) << c.what;
        EXPECT_EQ(
            static_cast<const SWF_SolidFillStyleData&>(*ShapeAt(s, 0).styleGroups[0].fillStyles[0]).colour,
            0xFF00FF00u)
            << c.what << ": the sprite keeps its data";
        EXPECT_EQ(tex_numb, textures) << c.what << ": no texture made";
    }
}

TEST_F(VectorData, EveryCutOfTheDataIsRefused) {
    VectorSprite v = vfix::Square(0xFF0000FFu);
    v.maskWidth = v.maskHeight = 2;
    v.maskRuns = {{0x83}};
    const std::vector<uint8_t> bytes = wad::WriteVectorData(v);
    // Every prefix, from zero bytes up to one byte short of the whole, must fail.
    for (size_t n = 0; n < bytes.size(); ++n) {
        // A copy of exactly n bytes, so a read past it is an ASan error.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        CSprite s;
        EXPECT_FALSE(s.BuildSWFData(cut.data(), cut.size(), 0, 0)) << n;
        // A refused build on a fresh sprite leaves its dictionary empty.
        EXPECT_TRUE(s.m_SWFDictionary.empty());
    }
    CSprite s;
    EXPECT_FALSE(s.BuildSWFData(nullptr, 0, 0, 0));
    // The uncut bytes build, so each failure above comes from the cut alone.
    EXPECT_TRUE(Build(s, bytes));
}

TEST_F(VectorData, ZqsFileAddedAtRunTime) {
    TempSaveArea area;
    const std::vector<uint8_t> bytes = wad::WriteVectorData(vfix::Square(0xFF0000FFu));
    // The extension is upper case here and lower case for the damaged file; both are looked up by
    // their exact names.
    area.PutSaveFile("shape.ZQS", std::string(bytes.begin(), bytes.end()));
    // Only the first 20 bytes, which the cut test shows is never enough.
    area.PutSaveFile("bad.zqs", std::string(bytes.begin(), bytes.begin() + 20));
    // The last two arguments become the origin, as the m_xorigin check shows.
    const int index = Sprite_Add("shape.ZQS", 1, false, false, false, false, 2, 3);
    ASSERT_GE(index, 0);
    const CSprite* s = Sprite_Data(index);
    EXPECT_EQ(s->m_kind, SPRITE_KIND_VECTOR);
    EXPECT_EQ(s->m_numb, 1);
    EXPECT_EQ(s->m_xorigin, 2);
    // Loaded from a save-area file, so the sprite is not marked as coming from the data file.
    EXPECT_FALSE(s->m_SWFFromDataFile);
    EXPECT_EQ(Sprite_Add("bad.zqs", 1, false, false, false, false, 0, 0), -1) << "damaged file";
    EXPECT_EQ(Sprite_Add("missing.zqs", 1, false, false, false, false, 0, 0), -1);
}

// ---- bitmaps and gradients

const uint8_t* Texels(int id) {
    // Null when no surface exists for the id.
    Texture* t = GR_Texture_Get_Surface(id);
    return t != nullptr ? t->pixels : nullptr;
}

// Four bytes per texel, rows of width texels; the copy is read in host byte order, so the expected
// constants below hold byte 0 in the low eight bits.
uint32_t TexelAt(int id, int x, int y) {
    const Texture* t = GR_Texture_Get_Surface(id);
    uint32_t c;
    std::memcpy(&c, t->pixels + (static_cast<size_t>(y) * t->width + x) * 4, 4);
    return c;
}

// Decode records every texture it makes so the destructor frees them; TearDown clears the sprite's
// vector data first.
class VectorBitmaps : public QuietTest {
protected:
    void TearDown() override {
        sprite.ClearSWFData();
        QuietTest::TearDown();
    }
    SWF_Bitmap Decode(int kind, int w, int h, const std::vector<uint8_t>& a,
                      const std::vector<uint8_t>& b = {}, const std::vector<uint8_t>& c = {},
                      const std::vector<uint8_t>& tables = {}) {
        SWF_Bitmap bitmap;
        // Empty buffers go in as null with length 0, so the decoder sees an absent part rather
        // than a pointer from an empty vector.
        sprite.SetupBitmapTexture(&bitmap, kind, w, h, static_cast<int>(a.size()), static_cast<int>(b.size()),
                                  static_cast<int>(c.size()), a.empty() ? nullptr : a.data(),
                                  b.empty() ? nullptr : b.data(), c.empty() ? nullptr : c.data(),
                                  tables.empty() ? nullptr : tables.data(),
                                  static_cast<unsigned>(tables.size()));
        // Only successful decodes have an index to free; failures return -1.
        if (bitmap.textureIndex >= 0) made.push_back(bitmap.textureIndex);
        return bitmap;
    }
    ~VectorBitmaps() override {
        for (int id : made) GR_Texture_Free(id);
    }
    CSprite sprite;
    std::vector<int> made;
};

TEST_F(VectorBitmaps, PaletteRowsArePaddedToFourBytes) {
    // 3 × 2: row 0 indices 0 1 2, pad; row 1 indices 2 1 0, pad.
    const std::vector<uint8_t> indices = {0, 1, 2, 9, 2, 1, 0, 9};
    const std::vector<uint8_t> palette = {10, 0, 0, 255, 0, 20, 0, 255, 0, 0, 30, 128};
    // The palette goes in as the third buffer, with no second buffer.
    const SWF_Bitmap b = Decode(5, 3, 2, indices, {}, palette);
    ASSERT_NE(Texels(b.textureIndex), nullptr);
    EXPECT_EQ(b.width, 3);
    // Index 2 selects palette bytes 0, 0, 30, 128, which read as 0x801E0000.
    EXPECT_EQ(TexelAt(b.textureIndex, 2, 0), 0x801E0000u);
    // Byte 4 holds index 2 again; a three-byte row stride would have read the pad value 9 here.
    EXPECT_EQ(TexelAt(b.textureIndex, 0, 1), 0x801E0000u) << "row 1 starts 4 bytes in";
    // Index 1 selects bytes 0, 20, 0, 255, read as 0xFF001400.
    EXPECT_EQ(TexelAt(b.textureIndex, 1, 1), 0xFF001400u);
}

TEST_F(VectorBitmaps, ShortDataIsNeverReadPast) {
    // Raw: one pixel of four given for 2 × 2; palette: indices past the
    // palette and past the data give transparent black.
    const SWF_Bitmap raw = Decode(7, 2, 2, {1, 2, 3, 4, 5});
    ASSERT_GE(raw.textureIndex, 0);
    // Bytes 1, 2, 3, 4 read low byte first.
    EXPECT_EQ(TexelAt(raw.textureIndex, 0, 0), 0x04030201u);
    EXPECT_EQ(TexelAt(raw.textureIndex, 1, 0), 0u);
    // The palette holds a single entry, so index 5 is past it; only two indices are given, so row
    // 1 lies past the data.
    const SWF_Bitmap pal = Decode(8, 2, 2, {0, 5}, {}, {1, 2, 3, 4});
    ASSERT_GE(pal.textureIndex, 0);
    EXPECT_EQ(TexelAt(pal.textureIndex, 0, 0), 0x04030201u);
    EXPECT_EQ(TexelAt(pal.textureIndex, 1, 0), 0u) << "index past the palette";
    EXPECT_EQ(TexelAt(pal.textureIndex, 0, 1), 0u) << "past the data";
    EXPECT_EQ(Decode(3, 1, 1, {0x89, 'P', 'N'}).textureIndex, -1) << "a cut PNG gives nothing";
    EXPECT_EQ(Decode(10, 1, 1, {1, 2, 3, 4}).textureIndex, -1) << "kind above 9";
    EXPECT_EQ(Decode(6, 0, 1, {1, 2, 3, 4}).textureIndex, -1) << "no size";
}

TEST_F(VectorBitmaps, EncodedImagesThroughTheDecoders) {
    const std::vector<uint8_t> grey(4 * 2, 200);
    const std::vector<uint8_t> jpeg = MakeJpeg(4, 2, 1, grey);
    // Width and height 0: the size comes from the JPEG itself.
    const SWF_Bitmap plain = Decode(0, 0, 0, jpeg);
    EXPECT_EQ(plain.width, 4) << "kind 0 without shared tables decodes its own bytes";
    EXPECT_EQ(plain.height, 2);

    // JPEG plus a zlib alpha of one byte per pixel, in row order.
    std::vector<uint8_t> alpha = {0, 10, 20, 30, 40, 50, 60, 70};
    CStream source(0);
    source.Write(alpha.data(), static_cast<int>(alpha.size()));
    CStream packed(0);
    packed.WriteCompressedStream(&source);
    const uint8_t* p = static_cast<const uint8_t*>(packed.GetMemory());
    int32_t n;
    // The compressed stream is read as a four-byte length followed by that many zlib bytes; only
    // the zlib bytes are passed on.
    std::memcpy(&n, p, 4);
    const std::vector<uint8_t> zlib(p + 4, p + 4 + n);
    const SWF_Bitmap withAlpha = Decode(2, 0, 0, jpeg, zlib);
    ASSERT_GE(withAlpha.textureIndex, 0);
    // Alpha is the top byte of each texel, pixel i sitting at column i % 4 of row i / 4.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(TexelAt(withAlpha.textureIndex, i % 4, i / 4) >> 24, alpha[i]) << i;

    PngSpec png;
    png.width = 2;
    png.raw = {1, 2, 3, 4, 5, 6, 7, 8};
    const SWF_Bitmap fromPng = Decode(3, 0, 0, MakePng(png));
    ASSERT_GE(fromPng.textureIndex, 0);
    // The second pixel is raw bytes 5 to 8, low byte first.
    EXPECT_EQ(TexelAt(fromPng.textureIndex, 1, 0), 0x08070605u);

    GifSpec gif;
    gif.globalMap = {9, 8, 7, 0, 0, 0};
    gif.indices = {0};
    // One index gives a one-pixel image.
    EXPECT_EQ(Decode(4, 0, 0, MakeGif(gif)).width, 1);
}

TEST_F(VectorBitmaps, GradientSamplesAndTextures) {
    SWF_GradientFillStyleData g;
    // A gradient with no records samples as 0.
    EXPECT_EQ(CSprite::SampleGradient(&g, 10), 0u) << "no stops";
    g.records = {{0, 0xFF000000u}, {255, 0xFFFFFFFFu}};
    // t = 128 * 256 / 255 = 128, the even mix; each half is shifted on its
    // own, so black and white give 127 and two opaque alphas 254.
    EXPECT_EQ(CSprite::SampleGradient(&g, 128), 0xFE7F7F7Fu);
    EXPECT_EQ(CSprite::SampleGradient(&g, -5), 0xFF000000u) << "clamped to 0";
    // The first two stops share ratio 10, so a sample at 10 must choose between them.
    g.records = {{10, 0xFF0000FFu}, {10, 0xFF00FF00u}, {20, 0xFFFF0000u}};
    EXPECT_EQ(CSprite::SampleGradient(&g, 5), 0xFF0000FFu) << "below the first stop";
    EXPECT_EQ(CSprite::SampleGradient(&g, 10), 0xFF0000FFu) << "equal ratios: the first of them";
    EXPECT_EQ(CSprite::SampleGradient(&g, 200), 0xFFFF0000u) << "past the last stop";

    g.records = {{0, 0xFF000000u}, {255, 0xFFFFFFFFu}};
    g.gradientKind = SWF_GRADIENT_RADIAL;
    // Radial: 64 texels wide, ratio 0 at the centre texel and 255 at the corners.
    sprite.SetupGradientTexture(&g);
    ASSERT_GE(g.textureIndex, 0);
    made.push_back(g.textureIndex);
    EXPECT_EQ(GR_Texture_Get_Surface(g.textureIndex)->width, 64);
    EXPECT_EQ(TexelAt(g.textureIndex, 31, 31), 0xFF000000u) << "the centre samples ratio 0";
    EXPECT_EQ(TexelAt(g.textureIndex, 0, 0), 0xFFFFFFFFu) << "the corners sample 255";
    SWF_GradientFillStyleData linear = g;
    linear.gradientKind = SWF_GRADIENT_LINEAR;
    // Reset to -1 so a new texture is made instead of the copied index being reused.
    linear.textureIndex = -1;
    sprite.SetupGradientTexture(&linear);
    ASSERT_GE(linear.textureIndex, 0);
    made.push_back(linear.textureIndex);
    // Texel 255 of row 0 samples the last stop, so the linear texture is at least 256 wide.
    EXPECT_EQ(TexelAt(linear.textureIndex, 255, 0), 0xFFFFFFFFu);
    SWF_GradientFillStyleData other = g;
    // A kind other than the radial and linear ones checked above.
    other.gradientKind = 2;
    other.textureIndex = -1;
    sprite.SetupGradientTexture(&other);
    EXPECT_EQ(other.textureIndex, -1) << "other kinds get no texture";
}

} // namespace
