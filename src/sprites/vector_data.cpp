// Building a vector sprite from its data (a "SPRT" record of kind 1 or a
// ".zqs" file), its run-length collision masks, and releasing it all.
//
// The data comes from the save area as readily as from the data file, so it
// is hostile input: the builder reads everything through the checked reader
// into structures of its own, checks every count against the bytes that
// remain and every index against the array it names, and only when the
// whole block has been read does the sprite take the result. Textures are
// made after that point, so a refused block leaves no texture behind.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/console.h"
#include "core/base/game_image.h"
#include "core/base/memory_manager.h"
#include "core/base/real_to_int.h"
#include "core/os/load_save.h"
#include "model/assets/sprite.h"
#include "render/texture_table.h"
#include "sprites/vector_data.h"

namespace {

// The largest mask a vector sprite may ask for, per side and for all its
// masks together: the masks are sized by words of the data, not by its
// bytes, so a few bytes could otherwise ask for gigabytes.
constexpr int32_t kMaxMaskSide = 16384;
// Example: masks of 1024 by 1024 take 1 MiB each, so the check in ReadTimeline lets at most 64 of
// them through.
constexpr size_t kMaxMaskBytes = size_t{64} << 20;

// Subshape header words by version: 8 up to 4, 10 for 5, 12 from 6.
int HeaderWords(int32_t version) {
    // Version 7 gives 12 words, version 5 gives 10, and anything up to 4 gives 8. No version reads
    // more than the 12 words that SWF_SubShape::header holds.
    return version <= 4 ? 8 : version == 5 ? 10 : 12;
}

void SkipPadding(ImageReader& in, uint64_t length) {
    // Pads a block out to the next multiple of four bytes: a length of 5 skips 3 bytes, and a
    // length of 8 skips none.
    const uint64_t pad = (4 - length % 4) % 4;
    in.Skip(static_cast<size_t>(pad));
}

// A non-negative count of `size`-byte elements that fit in what remains.
uint32_t CountOf(ImageReader& in, int32_t count, size_t size, const char* what) {
    if (count < 0) GameData_Fail(in.Chunk(), "vector data: %s count %d is negative", what, count);
    // Dividing what remains, instead of multiplying the count, cannot overflow: with 100 bytes
    // left and 8-byte elements, 12 pass and 13 fail. For elements of varying size, `size` is the
    // smallest one, so it only bounds the count.
    if (static_cast<size_t>(count) > in.Remaining() / size)
        GameData_Fail(in.Chunk(), "vector data: %s count %d runs past the data", what, count);
    return static_cast<uint32_t>(count);
}

zqMatrix ReadMatrix(ImageReader& in) {
    float words[6];
    for (float& w : words) w = in.F32();
    in.Skip(12); // the third row, never read
    // The six floats go in as a, c, tx, b, d, ty, the order SWF_MatrixFromWords takes them in.
    return SWF_MatrixFromWords(words);
}

void ReadPoints(ImageReader& in, int32_t count, std::vector<SWF_Point>& out, const char* what) {
    // Each point takes eight bytes, two floats.
    const uint32_t n = CountOf(in, count, 8, what);
    out.resize(n);
    for (SWF_Point& p : out) {
        p.x = in.F32();
        p.y = in.F32();
    }
}

// `count` groups of `per` index words, each narrowed to 16 bits and checked
// against `limit` (the array the indices name).
void ReadIndices(ImageReader& in, int32_t count, int per, size_t limit, std::vector<uint16_t>& out,
                 const char* what) {
    // Each group takes 4·per bytes, so a triangle count is checked at 12 bytes per triangle. The
    // vector holds count × per indices flat, three to a triangle.
    const uint32_t n = CountOf(in, count, 4 * static_cast<size_t>(per), what);
    out.resize(static_cast<size_t>(n) * static_cast<size_t>(per));
    for (uint16_t& index : out) {
        index = static_cast<uint16_t>(in.U32());
        if (index >= limit)
            GameData_Fail(in.Chunk(), "vector data: %s index %u is out of range", what, index);
    }
}

// A bitmap waiting for its texture until the whole block has been read.
struct PendingBitmap {
    // Points into a dictionary item. The item is owned through a unique_ptr, so moving the
    // dictionary into the sprite leaves it at the same address.
    SWF_Bitmap* item;
    int32_t kind, width, height;
    // Byte lengths of the image, alpha and palette data; ReadBitmap reads a negative length as
    // empty.
    int32_t lengthA, lengthB, lengthC;
    // These are null where the matching length is 0 or below, and they are handed to
    // SetupBitmapTexture before BuildSWFData returns.
    const uint8_t *image, *alpha, *palette;
};

// Holds everything read from one block, apart from the sprite, until ReadAll has finished.
// `version` stays 4 when the block has no version word. `bitmaps` and `gradients` point into
// objects that `dictionary` owns, so they stay valid once the dictionary has moved to the sprite.
struct Built {
    int32_t version = 4;
    const uint8_t* tables = nullptr;
    uint32_t tablesLength = 0;
    std::vector<std::unique_ptr<SWF_DictionaryItem>> dictionary;
    std::unique_ptr<SWF_Timeline> timeline;
    std::vector<PendingBitmap> bitmaps;
    std::vector<SWF_GradientFillStyleData*> gradients;
    int32_t maskWidth = 0, maskHeight = 0;
    // One run array per mask; its byte length sits in maskLengths at the same position.
    std::vector<const uint8_t*> maskRuns;
    std::vector<int> maskLengths;
};

// Reads one fill, chosen by its type word. An unknown type reads only that word and returns null,
// which the group keeps as an empty style that drawing skips.
std::unique_ptr<SWF_FillStyleData> ReadFillStyle(ImageReader& in, Built& b) {
    const int32_t type = in.S32();
    if (type == SWF_FILL_SOLID) {
        auto solid = std::make_unique<SWF_SolidFillStyleData>();
        solid->type = type;
        solid->colour = in.U32();
        return solid;
    }
    if (type == SWF_FILL_GRADIENT) {
        auto gradient = std::make_unique<SWF_GradientFillStyleData>();
        gradient->type = type;
        gradient->gradientKind = in.S32();
        // Page entries for gradients are stored only from version 8 on. Before that the entry is
        // -1, and drawing uses the gradient's own texture.
        gradient->tpageEntry = b.version >= 8 ? in.S32() : -1;
        gradient->matrix = ReadMatrix(in);
        // Each stop is a ratio word and a colour word, 8 bytes.
        const uint32_t stops = CountOf(in, in.S32(), 8, "gradient stop");
        gradient->records.resize(stops);
        for (SWF_GradRecord& r : gradient->records) {
            r.ratio = in.S32();
            r.colour = in.U32();
            if (r.ratio < 0 || r.ratio > 255)
                GameData_Fail(in.Chunk(), "vector data: gradient ratio %d", r.ratio);
        }
        // Recorded so that BuildSWFData can make the gradient's texture once the whole block has
        // been read.
        b.gradients.push_back(gradient.get());
        return gradient;
    }
    if (type == SWF_FILL_BITMAP) {
        auto bitmap = std::make_unique<SWF_BitmapFillStyleData>();
        bitmap->type = type;
        bitmap->bitmapFillKind = in.S32();
        bitmap->bitmapId = in.S32();
        bitmap->matrix = ReadMatrix(in);
        // Only items already read: a bitmap defined after the shape is not found.
        for (size_t i = 0; i < b.dictionary.size(); ++i)
            if (b.dictionary[i]->id == bitmap->bitmapId) {
                // Any earlier item with this id matches, bitmap or not; drawing checks the type
                // and draws nothing for a non-bitmap. If nothing matches, the index stays -1.
                bitmap->dictionaryIndex = static_cast<int32_t>(i);
                break;
            }
        return bitmap;
    }
    return nullptr;
}

// Version 4 reads 8 header words, so words 8 to 11 stay 0. Edges, edge offsets, line edges and
// line edge offsets then all come out empty.
void ReadSubShape(ImageReader& in, const Built& b, const SWF_StyleGroup& group, SWF_SubShape& s) {
    const int words = HeaderWords(b.version);
    // The header is checked as a whole first, so a cut-off header fails here instead of part way
    // through.
    if (static_cast<size_t>(words) * 4 > in.Remaining())
        GameData_Fail(in.Chunk(), "vector data: subshape cut off");
    for (int i = 0; i < words; ++i) s.header[i] = in.S32();
    const int32_t* h = s.header;
    // The size is widened to a signed type so that a negative style, meaning none, compares as
    // negative and passes. Drawing tests for 0 and above before it indexes.
    if (h[1] >= static_cast<int64_t>(group.fillStyles.size()))
        GameData_Fail(in.Chunk(), "vector data: fill style %d is out of range", h[1]);
    if (h[2] >= static_cast<int64_t>(group.lineColours.size()))
        GameData_Fail(in.Chunk(), "vector data: line style %d is out of range", h[2]);
    ReadPoints(in, h[3], s.vertices, "vertex");
    // Pairs name no array: every 16-bit value is below SIZE_MAX, so no pair index is refused.
    ReadIndices(in, h[4], 2, SIZE_MAX, s.pairs, "pair");
    // Vertices are read before the triangles and edges that index them, and line vertices before
    // line triangles and line edges. Each limit depends on that order.
    ReadIndices(in, h[5], 3, s.vertices.size(), s.triangles, "triangle");
    ReadPoints(in, h[6], s.lineVertices, "line vertex");
    ReadIndices(in, h[7], 3, s.lineVertices.size(), s.lineTriangles, "line triangle");
    ReadIndices(in, h[8], 2, s.vertices.size(), s.edges, "edge");
    ReadPoints(in, h[9], s.edgeOffsets, "edge offset");
    ReadIndices(in, h[10], 2, s.lineVertices.size(), s.lineEdges, "line edge");
    ReadPoints(in, h[11], s.lineEdgeOffsets, "line edge offset");
    // A fringe's outer vertex i is vertex i moved by offset i.
    if (!s.edgeOffsets.empty() && s.edgeOffsets.size() != s.vertices.size())
        GameData_Fail(in.Chunk(), "vector data: edge offsets do not match the vertices");
    if (!s.lineEdgeOffsets.empty() && s.lineEdgeOffsets.size() != s.lineVertices.size())
        GameData_Fail(in.Chunk(), "vector data: line edge offsets do not match the line vertices");
}

void ReadShape(ImageReader& in, Built& b, SWF_Shape& shape) {
    // Four bound words, kept exactly as read.
    for (int32_t& w : shape.bounds) w = in.S32();
    // Twelve bytes is the least a group can take: its three count words.
    const uint32_t groups = CountOf(in, in.S32(), 12, "style group");
    shape.styleGroups.resize(groups);
    for (SWF_StyleGroup& group : shape.styleGroups) {
        const int32_t fills = in.S32(), lines = in.S32(), subshapes = in.S32();
        group.fillStyles.resize(CountOf(in, fills, 4, "fill style"));
        // The line and subshape counts are checked against the bytes left before the fill styles
        // use some of them up, and again below once they have. A subshape takes at least its 8
        // header words, 32 bytes.
        CountOf(in, lines, 4, "line style");
        CountOf(in, subshapes, 32, "subshape");
        for (auto& fill : group.fillStyles) fill = ReadFillStyle(in, b);
        group.lineColours.resize(CountOf(in, lines, 4, "line style"));
        for (uint32_t& c : group.lineColours) c = in.U32();
        group.subshapes.resize(CountOf(in, subshapes, 32, "subshape"));
        for (SWF_SubShape& s : group.subshapes) ReadSubShape(in, b, group, s);
    }
}

// From version 8 on, a bitmap names a page entry and has no bytes of its own. Nothing is queued
// for it, so no texture is made.
void ReadBitmap(ImageReader& in, Built& b, SWF_Bitmap& bitmap) {
    PendingBitmap p{};
    p.item = &bitmap;
    p.kind = in.S32();
    p.width = in.S32();
    p.height = in.S32();
    if (b.version >= 8) {
        bitmap.tpageEntry = in.S32();
        return;
    }
    p.lengthA = in.S32();
    p.lengthB = in.S32();
    p.lengthC = in.S32();
    // Lengths below 0 count as 0. The sum of three 31-bit values fits in 64 bits, so the check on
    // the sum cannot overflow.
    const uint64_t a = static_cast<uint64_t>(std::max(p.lengthA, 0));
    const uint64_t bb = static_cast<uint64_t>(std::max(p.lengthB, 0));
    const uint64_t c = static_cast<uint64_t>(std::max(p.lengthC, 0));
    if (a + bb + c > in.Remaining()) GameData_Fail(in.Chunk(), "vector data: bitmap runs past the data");
    p.image = a > 0 ? in.Bytes(a) : nullptr;
    p.alpha = bb > 0 ? in.Bytes(bb) : nullptr;
    p.palette = c > 0 ? in.Bytes(c) : nullptr;
    // The three blocks are padded together, not one by one: lengths of 3, 2 and 0 skip 3 bytes
    // after the fifth.
    SkipPadding(in, a + bb + c);
    b.bitmaps.push_back(p);
}

void ReadDictionary(ImageReader& in, Built& b) {
    // Each item takes at least its type and id words, 8 bytes.
    const uint32_t n = CountOf(in, in.S32(), 8, "dictionary item");
    b.dictionary.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t type = in.S32();
        const int32_t id = in.S32();
        std::unique_ptr<SWF_DictionaryItem> item;
        if (type == SWF_ITEM_SHAPE) {
            auto shape = std::make_unique<SWF_Shape>();
            ReadShape(in, b, *shape);
            item = std::move(shape);
        } else if (type == SWF_ITEM_BITMAP) {
            auto bitmap = std::make_unique<SWF_Bitmap>();
            ReadBitmap(in, b, *bitmap);
            item = std::move(bitmap);
        } else {
            // An unknown type gets a plain item with no body. Drawing ignores any item that is not
            // a shape.
            item = std::make_unique<SWF_DictionaryItem>();
        }
        item->type = type;
        item->id = id;
        b.dictionary.push_back(std::move(item));
    }
}

void ReadBounds(ImageReader& in, float& left, float& right, float& top, float& bottom) {
    // Bounds are stored in twips and kept in pixels: 200 twips becomes 10.
    left = in.F32() * g_SWF_twipscale;
    right = in.F32() * g_SWF_twipscale;
    top = in.F32() * g_SWF_twipscale;
    bottom = in.F32() * g_SWF_twipscale;
}

// An object takes exactly 100 bytes: four words, the multiply and add terms (16 bytes each), four
// bound floats and the nine-float matrix. That is the size ReadTimeline checks the object count
// with.
void ReadObject(ImageReader& in, SWF_TimelineObject& o) {
    o.id = in.S32();
    o.index = in.S32();
    o.depth = in.S32();
    o.clipDepth = in.S32();
    for (int32_t& m : o.colourMul) m = in.S32();
    for (int32_t& a : o.colourAdd) a = in.S32();
    // The fringe's add terms keep red, green and blue but add no alpha.
    for (int k = 0; k < 3; ++k) o.edgeColourAdd[k] = o.colourAdd[k];
    o.edgeColourAdd[3] = 0;
    ReadBounds(in, o.minX, o.maxX, o.minY, o.maxY);
    o.transform = ReadMatrix(in);
}

// Decodes one mask's runs into `out` (width × height bytes), stopping at its
// end; false when the runs would go past it.
bool DecodeRuns(const uint8_t* runs, int length, uint8_t* out, size_t size) {
    size_t at = 0;
    for (int i = 0; i < length; ++i) {
        // A run byte's low seven bits are its length less one, and its top bit is the value: 0x85
        // writes six bytes of 1, and 0x00 writes one byte of 0.
        const size_t run = static_cast<size_t>(runs[i] & 0x7F) + 1;
        // Comparing with what is left, instead of adding to `at`, avoids overflow. The run that
        // goes too far still fills the mask to its end before false is returned.
        if (run > size - at) {
            if (out != nullptr) std::memset(out + at, runs[i] >> 7, size - at);
            return false;
        }
        // With a null `out` the runs are only measured, which is how ReadTimeline checks them.
        if (out != nullptr) std::memset(out + at, runs[i] >> 7, run);
        at += run;
    }
    // Runs that end early still succeed; the bytes after them keep whatever `out` held.
    return true;
}

void ReadTimeline(ImageReader& in, Built& b) {
    auto timeline = std::make_unique<SWF_Timeline>();
    timeline->used = in.S32();
    // The header is read in stored order: used, frame count, bounds, mask count and mask size. The
    // frames follow and the masks come last, so the mask count is checked against what remains
    // after the frames.
    const int32_t frames = in.S32();
    ReadBounds(in, timeline->minX, timeline->maxX, timeline->minY, timeline->maxY);
    const int32_t masks = in.S32();
    b.maskWidth = in.S32();
    b.maskHeight = in.S32();
    // A frame takes at least 20 bytes: its object count and four bound floats.
    timeline->frames.resize(CountOf(in, frames, 20, "frame"));
    for (SWF_TimelineFrame& frame : timeline->frames) {
        const int32_t objects = in.S32();
        ReadBounds(in, frame.minX, frame.maxX, frame.minY, frame.maxY);
        frame.objects.resize(CountOf(in, objects, 100, "object"));
        for (SWF_TimelineObject& o : frame.objects) ReadObject(in, o);
    }
    const uint32_t k = CountOf(in, masks, 4, "mask");
    if (k > 0) {
        // The mask size is checked only when there are masks. Without masks, BuildSWFData takes
        // the sprite's size from the timeline bounds instead.
        if (b.maskWidth < 0 || b.maskHeight < 0 || b.maskWidth > kMaxMaskSide || b.maskHeight > kMaxMaskSide)
            GameData_Fail(in.Chunk(), "vector data: mask size %d x %d", b.maskWidth, b.maskHeight);
        const size_t size = static_cast<size_t>(b.maskWidth) * static_cast<size_t>(b.maskHeight);
        // A zero-area mask skips the division. A single 16384 by 16384 mask is 256 MiB on its own,
        // so it already fails here.
        if (size != 0 && k > kMaxMaskBytes / size)
            GameData_Fail(in.Chunk(), "vector data: masks are too large");
        for (uint32_t i = 0; i < k; ++i) {
            const uint32_t n = CountOf(in, in.S32(), 1, "mask run");
            const uint8_t* runs = n > 0 ? in.Bytes(n) : nullptr;
            SkipPadding(in, n);
            if (!DecodeRuns(runs, static_cast<int>(n), nullptr, size))
                GameData_Fail(in.Chunk(), "vector data: mask runs are longer than the mask");
            b.maskRuns.push_back(runs);
            b.maskLengths.push_back(static_cast<int>(n));
        }
    }
    b.timeline = std::move(timeline);
}

void ReadAll(ImageReader& in, Built& b) {
    // The top bit of the first word says a version word follows, and the rest is the tables
    // length. 0x80000010 means 16 bytes of tables after a version word; 0x00000010 means the same
    // with version 4.
    const uint32_t word = in.U32();
    uint32_t tables = word;
    if ((word & 0x80000000u) != 0) {
        tables = word & 0x7FFFFFFFu;
        b.version = in.S32();
    }
    // The tables are kept as a pointer and passed to each bitmap's texture setup.
    if (tables > 0) {
        b.tables = in.Bytes(tables);
        b.tablesLength = tables;
        SkipPadding(in, tables);
    }
    ReadDictionary(in, b);
    ReadTimeline(in, b);
}

} // namespace

// Only an INT32_MIN result is treated as not fitting, so a bound of exactly -2147483648 also gives
// 0.
int32_t SWF_Trunc(float v) {
    const int32_t i = RealToInt32(v);
    return i == INT32_MIN ? 0 : i;
}

zqMatrix SWF_MatrixFromWords(const float words[6]) {
    // Elements 0, 4 and 12 give x, and 1, 5 and 13 give y, which are the elements Transform in
    // vector_draw.cpp reads. Elements 10 and 15 are 1 so that z and w pass through unchanged when
    // this is multiplied with other matrices.
    zqMatrix m{};
    m.m[0] = words[0];  // a
    m.m[4] = words[1];  // c
    m.m[12] = words[2]; // tx
    m.m[1] = words[3];  // b
    m.m[5] = words[4];  // d
    m.m[13] = words[5]; // ty
    m.m[10] = 1.0f;
    m.m[15] = 1.0f;
    return m;
}

void CSprite::BuildSWFData(ImageReader& in, int xorigin, int yorigin) {
    Built b;
    ReadAll(in, b);

    // Everything was read: the sprite takes it.
    ClearSWFData();
    m_SWFDictionary = std::move(b.dictionary);
    m_SWFTimeline = std::move(b.timeline);
    for (const PendingBitmap& p : b.bitmaps)
        SetupBitmapTexture(p.item, p.kind, p.width, p.height, p.lengthA, p.lengthB, p.lengthC, p.image,
                           p.alpha, p.palette, b.tables, b.tablesLength);
    for (SWF_GradientFillStyleData* g : b.gradients) SetupGradientTexture(g);

    const SWF_Timeline& t = *m_SWFTimeline;
    const int masks = static_cast<int>(b.maskRuns.size());
    // With masks, the sprite takes the mask size. Without them it takes the truncated timeline
    // maxima, never below 0: a maxX of 63.7 gives a width of 63.
    if (masks > 0) {
        m_width = b.maskWidth;
        m_height = b.maskHeight;
    } else {
        m_width = std::max(SWF_Trunc(t.maxX), 0);
        m_height = std::max(SWF_Trunc(t.maxY), 0);
    }
    if (masks > 0) {
        // Only sprites not from the data file are made precise here. Those from it keep the
        // setting they had, and SetupSWFCollisionMasks makes no masks when that setting is false.
        if (!m_SWFFromDataFile) m_precise = true;
        // This must come after m_width and m_height are set, because the masks are sized from
        // them.
        SetupSWFCollisionMasks(b.maskRuns.data(), b.maskLengths.data(), masks);
    } else if (!m_SWFFromDataFile) {
        m_precise = false;
    }
    if (!m_SWFFromDataFile) {
        m_bboxmode = SPRITE_BBOX_AUTOMATIC;
        m_preload = true;
    }
    // A sprite from the data file that is not precise keeps its stored bounding box and origin,
    // and the cull radius below uses those.
    if (!m_SWFFromDataFile || m_precise) {
        m_bbox.left = SWF_Trunc(t.minX);
        m_bbox.top = SWF_Trunc(t.minY);
        m_bbox.right = SWF_Trunc(t.maxX);
        m_bbox.bottom = SWF_Trunc(t.maxY);
        m_xorigin = xorigin;
        m_yorigin = yorigin;
    }
    m_numb = static_cast<int32_t>(t.frames.size());
    m_transparent = true;
    // The corners are differences of integers, which may not fit 32 bits.
    float largest = 0.0f;
    // Example: a box from (0, 0) to (30, 40) with the origin at (0, 0) has a largest corner
    // distance of 50.
    for (int64_t x : {int64_t{m_bbox.left}, int64_t{m_bbox.right}})
        for (int64_t y : {int64_t{m_bbox.top}, int64_t{m_bbox.bottom}}) {
            const float dx = static_cast<float>(x - m_xorigin), dy = static_cast<float>(y - m_yorigin);
            largest = std::max(largest, std::sqrt(dx * dx + dy * dy));
        }
    // A distance of 2147483647 or more is capped at that value instead of being converted.
    m_cullRadius = largest < 2147483647.0f ? RealToInt32(largest) : 2147483647;
}

bool CSprite::BuildSWFData(const uint8_t* data, size_t length, int xorigin, int yorigin) {
    if (data == nullptr) return false;
    // The reader takes a writable image but never writes through a plain read.
    ImageReader in(const_cast<uint8_t*>(data), length, 0, length, "vector sprite");
    // A GameDataError from the build is written to the console and turns into false; other
    // exceptions pass on to the caller.
    try {
        BuildSWFData(in, xorigin, yorigin);
    } catch (const GameDataError& e) {
        dbg_csol->Output("%s\n", e.what());
        return false;
    }
    return true;
}

bool CSprite::LoadFromZQSFile(const char* path, int xorigin, int yorigin) {
    if (path == nullptr) return false;
    int length = 0;
    // The length comes back through the pointer; a negative length is read as 0 bytes.
    char* bytes = LoadSave::ReadGameFile(path, &length);
    if (bytes == nullptr) return false;
    const bool ok = BuildSWFData(reinterpret_cast<const uint8_t*>(bytes),
                                 static_cast<size_t>(std::max(length, 0)), xorigin, yorigin);
    // The kind is set only on success. The file's bytes are freed either way, after the build has
    // used them.
    if (ok) m_kind = SPRITE_KIND_VECTOR;
    ZQ_Free(bytes);
    return ok;
}

void CSprite::SetupSWFCollisionMasks(const uint8_t* const* runs, const int* lengths, int count) {
    // Null arrays return before the old masks are freed. A zero count, or a sprite that is not
    // precise, frees the old masks and makes none.
    if (runs == nullptr || lengths == nullptr) return;
    FreeMask();
    if (count <= 0 || !m_precise) return;
    // Each mask is width × height bytes, one per pixel. It is zeroed before its runs are decoded,
    // so pixels past a short run stay 0.
    const size_t size =
        static_cast<size_t>(std::max(m_width, 0)) * static_cast<size_t>(std::max(m_height, 0));
    std::vector<CMask> masks(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        masks[static_cast<size_t>(i)].bits.assign(size, 0);
        // The decode result is ignored here; runs longer than the mask fill it to the end.
        if (lengths[i] > 0 && runs[i] != nullptr)
            DecodeRuns(runs[i], lengths[i], masks[static_cast<size_t>(i)].bits.data(), size);
    }
    m_masks = std::move(masks);
    m_maskCreated = true;
}

// Walks the same places the textures were made for: each bitmap item, and each gradient fill of
// each shape's style groups. Only then does it drop the data itself.
void CSprite::ClearSWFData() {
    for (auto& item : m_SWFDictionary) {
        if (item->type == SWF_ITEM_BITMAP) {
            GR_Texture_Free(static_cast<SWF_Bitmap*>(item.get())->textureIndex);
        } else if (item->type == SWF_ITEM_SHAPE) {
            for (SWF_StyleGroup& group : static_cast<SWF_Shape*>(item.get())->styleGroups)
                for (auto& fill : group.fillStyles)
                    if (fill != nullptr && fill->type == SWF_FILL_GRADIENT)
                        GR_Texture_Free(static_cast<SWF_GradientFillStyleData*>(fill.get())->textureIndex);
        }
    }
    m_SWFDictionary.clear();
    m_SWFTimeline.reset();
}
