// The sprite record: defaults and clearing, "SPRT" records in their short
// and extended forms (fields, the box's stored order, new-generation words,
// packed masks), refused records, the legacy stream forms and copies.
#include <gtest/gtest.h>

#include <functional>

#include "core/settings/header_globals.h"
#include "render/platform_bitmap.h"
#include "sprite_fixture.h"

namespace {

// Resets g_isNimbar after every test, because GenerationWordsAndExtendedForms sets it per case and
// a flag left true would carry into the tests that run after it.
class SpriteRecord : public ::testing::Test {
protected:
    void TearDown() override { g_isNimbar = false; }
};

// Base record the tests edit: a 9 × 2 sprite with origin (4, 1), a box of left 1, right 7, top 0,
// bottom 1, and three frames. Its one mask lists 18 pixel values, nine per row, stored packed at
// two bytes per row.
wad::SpriteFields ThreeFrames() {
    wad::SpriteFields s;
    s.width = 9;
    s.height = 2;
    s.left = 1;
    s.right = 7;
    s.bottom = 1;
    s.top = 0;
    s.smooth = 1;
    s.preload = 0;
    s.bboxMode = 2;
    s.xorigin = 4;
    s.yorigin = 1;
    // Empty names give frames with no page entry, whose offsets read back as 0 (see
    // FramesWrapAndEntriesKeepTheirFileOffsets).
    s.pageEntries = {"", "", ""};
    // Pixel 8 of a row is bit 7 of the row's second byte.
    s.masks = {{1, 0, 0, 0, 0, 0, 0, 0, 1, /**/ 0, 1, 0, 0, 0, 0, 0, 0, 0}};
    return s;
}

} // namespace

TEST_F(SpriteRecord, ClearGivesTheDefaultsAndKeepsTheSpeed) {
    CSprite sprite;
    EXPECT_EQ(sprite.m_width, 1);
    EXPECT_EQ(sprite.m_height, 1);
    EXPECT_EQ(sprite.m_playbackSpeed, 30.0f);
    EXPECT_EQ(sprite.m_playbackSpeedType, 0);
    sprite.m_width = 40;
    sprite.m_numb = 3;
    sprite.m_precise = sprite.m_transparent = sprite.m_preload = false;
    sprite.m_xorigin = 5;
    sprite.m_playbackSpeed = 12.0f;
    sprite.m_kind = SPRITE_KIND_SKELETON;
    // Clear puts back the construction defaults for size, count, origin, the three flags and the
    // kind, yet m_playbackSpeed keeps 12, not the 30 a new sprite starts with.
    sprite.Clear();
    EXPECT_EQ(sprite.m_width, 1);
    EXPECT_EQ(sprite.m_numb, 0);
    EXPECT_EQ(sprite.m_xorigin, 0);
    EXPECT_TRUE(sprite.m_precise && sprite.m_transparent && sprite.m_preload);
    EXPECT_EQ(sprite.m_kind, SPRITE_KIND_BITMAP);
    EXPECT_EQ(sprite.m_playbackSpeed, 12.0f);
}

TEST_F(SpriteRecord, ShortFormFieldsBoxOrderAndPackedMask) {
    SpriteFile file({ThreeFrames()});
    CSprite sprite;
    // The box is given as left, right, bottom, top; each check below confirms that each value
    // lands in the m_bbox member of the same name.
    file.Load(0, sprite);
    EXPECT_EQ(sprite.m_width, 9);
    EXPECT_EQ(sprite.m_height, 2);
    EXPECT_EQ(sprite.m_bbox.left, 1);
    EXPECT_EQ(sprite.m_bbox.top, 0);
    EXPECT_EQ(sprite.m_bbox.right, 7);
    EXPECT_EQ(sprite.m_bbox.bottom, 1);
    EXPECT_TRUE(sprite.m_transparent);
    EXPECT_TRUE(sprite.m_smooth);
    EXPECT_FALSE(sprite.m_preload);
    EXPECT_EQ(sprite.m_bboxmode, 2);
    EXPECT_EQ(sprite.m_numb, 3);
    EXPECT_TRUE(sprite.m_dataFileEntries);
    // Distances from (4, 1) to the corners: the largest is to (9, 2), √26.
    EXPECT_EQ(sprite.m_cullRadius, 6);
    EXPECT_FALSE(sprite.m_maskCreated) << "masks stay packed until the first precise test";
    // Unpacking expands the packed rows to one byte per pixel, so the result compares equal to the
    // 18-value list the record was built from.
    sprite.UnpackWADMask();
    ASSERT_TRUE(sprite.m_maskCreated);
    ASSERT_EQ(sprite.m_masks.size(), 1u);
    EXPECT_EQ(sprite.m_masks[0].bits, ThreeFrames().masks[0]);
    // Frame 5 is past the three frames, yet the same single mask is returned.
    EXPECT_EQ(sprite.CollisionMask(5), sprite.m_masks[0].bits.data()) << "one mask serves every frame";
}

TEST_F(SpriteRecord, FramesWrapAndEntriesKeepTheirFileOffsets) {
    wad::SpriteFields s = ThreeFrames();
    s.pageEntries = {"", "TPAG.1", ""};
    SpriteFile file({s});
    CSprite sprite;
    file.Load(0, sprite);
    // Frame 1's offset equals the file's offset for that entry, so the sprite stores file offsets
    // unchanged.
    EXPECT_EQ(sprite.PageEntryOffset(1), file.PageEntryOffset(1));
    EXPECT_EQ(sprite.PageEntryOffset(-2), file.PageEntryOffset(1)) << "frame -2 of three is frame 1";
    EXPECT_EQ(sprite.PageEntryOffset(0), 0u);
    // Negative frames wrap modulo the three frames: -1 becomes 2, just as -2 becomes 1 above.
    EXPECT_EQ(sprite.WrapFrame(-1), 2);
}

TEST_F(SpriteRecord, GenerationWordsAndExtendedForms) {
    // Each case edits the base record, chooses g_isNimbar, and gives the frame count, kind,
    // playback speed and speed type the load should produce; 30 and 0 are the defaults kept when a
    // record carries no speed words.
    struct Case {
        const char* what;
        bool nimbar;
        std::function<void(wad::SpriteFields&)> edit;
        int frames;
        int kind;
        float speed;
        int speedType;
    };
    const Case cases[] = {
        {"new data: a zero count is followed by the real one", true,
         [](wad::SpriteFields& s) { s.countAfterZero = true; }, 3, SPRITE_KIND_BITMAP, 30.0f, 0},
        {"extended bitmap in new data: speed, type, count", true,
         [](wad::SpriteFields& s) {
             s.extended = true;
             s.newGeneration = true;
             s.speed = 12.5f;
             s.speedType = 1;
         },
         3, SPRITE_KIND_BITMAP, 12.5f, 1},
        {"extended bitmap in older data has no frames", false,
         [](wad::SpriteFields& s) {
             s.extended = true;
             // With no page entries and no masks the record holds no frames, matching the expected
             // count 0.
             s.pageEntries.clear();
             s.masks.clear();
         },
         0, SPRITE_KIND_BITMAP, 30.0f, 0},
        {"skeleton", false,
         [](wad::SpriteFields& s) {
             s.extended = true;
             // Kind 2 selects the skeleton form, which the expectation maps to
             // SPRITE_KIND_SKELETON with SPRITE_SKELETON_FRAMES frames.
             s.kind = 2;
             s.skeletonJson = "{}";
             s.skeletonAtlas = "atlas";
         },
         SPRITE_SKELETON_FRAMES, SPRITE_KIND_SKELETON, 30.0f, 0},
        {"vector with its entries and data", false,
         [](wad::SpriteFields& s) {
             s.extended = true;
             // Kind 1 selects the vector form; two frames are expected while the three page
             // entries stay, as checked below.
             s.kind = 1;
             s.vectorData = wad::WriteVectorData(wad::SampleVectorSprite(8));
         },
         2, SPRITE_KIND_VECTOR, 30.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the file is built and loaded, so the flag is in force for both.
        g_isNimbar = c.nimbar;
        wad::SpriteFields fields = ThreeFrames();
        c.edit(fields);
        SpriteFile file({fields});
        CSprite sprite;
        file.Load(0, sprite);
        EXPECT_EQ(sprite.m_numb, c.frames);
        EXPECT_EQ(sprite.m_kind, c.kind);
        EXPECT_EQ(sprite.m_playbackSpeed, c.speed);
        EXPECT_EQ(sprite.m_playbackSpeedType, c.speedType);
        if (c.kind == SPRITE_KIND_VECTOR) {
            // A vector record keeps all three page entry offsets even though m_numb is 2.
            EXPECT_EQ(sprite.m_pageEntryOffsets.size(), 3u);
        }
    }
}

TEST_F(SpriteRecord, DamagedRecordsAreRefused) {
    struct Case {
        const char* what;
        std::function<void(wad::SpriteFields&)> edit;
        size_t cut; // bytes cut from the end of the chunk
    };
    const Case cases[] = {
        {"negative width", [](wad::SpriteFields& s) { s.width = -4; }, 0},
        {"more masks than frames", [](wad::SpriteFields& s) { s.masks.resize(4, s.masks[0]); }, 0},
        {"masks cut short", [](wad::SpriteFields&) {}, 1},
        {"frame offsets cut short", [](wad::SpriteFields& s) { s.masks.clear(); }, 6},
        {"skeleton blocks past the chunk",
         [](wad::SpriteFields& s) {
             s.extended = true;
             s.kind = 2;
             s.skeletonJson = "{\"a\":1}";
         },
         3},
        {"vector entry count past the chunk",
         [](wad::SpriteFields& s) {
             s.extended = true;
             s.kind = 1;
         },
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wad::SpriteFields fields = ThreeFrames();
        c.edit(fields);
        SpriteFile file({fields});
        // The cut reader shares the file's bytes and chunk start but ends c.cut bytes early, so
        // reads near the record's end run out of chunk; with a cut of 0, only the edited field can
        // make the load fail.
        ImageReader chunk = file.Chunk();
        ImageReader cut(file.Image().data(), file.Image().size(), chunk.ChunkStart(),
                        chunk.ChunkEnd() - c.cut, "SPRT");
        ImageReader record = cut.At(file.RecordOffset(0));
        CSprite sprite;
        // Every case must throw GameDataError.
        EXPECT_THROW(sprite.LoadFromChunk(record), GameDataError);
    }
    // A negative frame count other than -1.
    SpriteFile file({ThreeFrames()});
    // The word 56 bytes into the record is overwritten as the frame count; written little-endian
    // as FE FF FF FF, it reads -2.
    const size_t at = file.RecordOffset(0) + 56;
    for (int i = 0; i < 4; ++i) file.Image()[at + i] = i == 0 ? 0xFE : 0xFF; // -2
    CSprite sprite;
    EXPECT_THROW(file.Load(0, sprite), GameDataError);
}

// Masks stored for one size are never unpacked for another.
TEST_F(SpriteRecord, PackedMasksOfAnotherSizeStayPacked) {
    SpriteFile file({ThreeFrames()});
    CSprite sprite;
    file.Load(0, sprite);
    // Changing the width after loading makes the packed mask's size differ from the sprite's, so
    // UnpackWADMask leaves it packed and m_maskCreated stays false.
    sprite.m_width = 64;
    sprite.UnpackWADMask();
    EXPECT_FALSE(sprite.m_maskCreated);
    // With no unpacked mask, the point test answers from the box alone and reports a hit.
    EXPECT_TRUE(sprite.PreciseCollisionPoint(0, {0, 0, 63, 1}, 0, 0, 1, 1, 0, 60, 1))
        << "without masks the box stands";
}

namespace {

// Stream record of a w × h bitmap of the 800 form.
void PutBitmap(std::vector<uint8_t>& out, int w, int h, uint32_t pixel) {
    // The 800 tag, width, height and byte count w × h × 4 come before the pixels. Even-indexed
    // pixels get pixel and odd ones get 0, so in a 2 × 2 bitmap only indexes 0 and 2 carry pixel.
    PutWord(out, 800);
    PutWord(out, static_cast<uint32_t>(w));
    PutWord(out, static_cast<uint32_t>(h));
    PutWord(out, static_cast<uint32_t>(w * h * 4));
    for (int i = 0; i < w * h; ++i) PutWord(out, i % 2 == 0 ? pixel : 0);
}

} // namespace

TEST_F(SpriteRecord, StreamForms) {
    // 542: the header's fields, then bitmaps; masks from the bitmaps.
    std::vector<uint8_t> old;
    // Version 542 followed by fourteen header words; the two bitmaps after it use PutBitmap's 800
    // record.
    for (uint32_t w : {542u, 2u, 2u, 0u, 1u, 1u, 0u, 1u, 0u, 1u, 0u, 1u, 1u, 0u, 2u}) PutWord(old, w);
    PutBitmap(old, 2, 2, 0xFF00FF00u);
    PutBitmap(old, 2, 2, 0x80000000u);
    CSprite sprite;
    ASSERT_TRUE(sprite.LoadFromStream(old.data(), old.size()));
    EXPECT_EQ(sprite.m_numb, 2);
    EXPECT_EQ(sprite.m_bbox.right, 1);
    EXPECT_EQ(sprite.m_bbox.bottom, 1);
    EXPECT_EQ(sprite.m_yorigin, 0);
    ASSERT_TRUE(sprite.m_maskCreated);
    // Frame 1 has alpha 0x80 at indexes 0 and 2 and is zero at 1 and 3, which gives mask bits 1,
    // 0, 1, 0.
    EXPECT_EQ(sprite.m_masks[1].bits, (std::vector<uint8_t>{1, 0, 1, 0}));
    ASSERT_NE(sprite.GetBitmap32(1), nullptr);
    EXPECT_EQ(sprite.GetBitmap32(1)->GetWidth(), 2);
    EXPECT_EQ(sprite.GetBitmap24(0)->GetPixelFormat(), kPixelFormat24);
    // Frame 2 is past the two frames and returns null: bitmaps do not wrap the way page entries
    // do.
    EXPECT_EQ(sprite.GetBitmap32(2), nullptr);

    // 800: origin, bitmaps (their size is the sprite's), shared mask, box computed.
    std::vector<uint8_t> now;
    for (uint32_t w : {800u, 1u, 0u, 1u}) PutWord(now, w);
    // Pixels 0 and 2 carry 0xFF123456 and pixel 1 is zero, matching the computed box that runs
    // from 0 to 2.
    PutBitmap(now, 3, 1, 0xFF123456u);
    PutWord(now, 0); // one mask for all frames
    // The mask record: tag, width 3, height 1, more words, then the bits 0, 1, 1 that the loaded
    // mask reproduces; the box still spans 0 to 2 from the bitmap, not from these bits.
    for (uint32_t w : {800u, 3u, 1u, 0u, 0u, 0u, 0u, 0u, 1u, 1u}) PutWord(now, w);
    ASSERT_TRUE(sprite.LoadFromStream(now.data(), now.size()));
    EXPECT_EQ(sprite.m_width, 3);
    EXPECT_EQ(sprite.m_height, 1);
    EXPECT_EQ(sprite.m_xorigin, 1);
    EXPECT_EQ(sprite.m_bbox.left, 0);
    EXPECT_EQ(sprite.m_bbox.right, 2);
    EXPECT_EQ(sprite.m_masks[0].bits, (std::vector<uint8_t>{0, 1, 1}));

    // A mask of another size, a cut stream and an unknown version are refused.
    std::vector<uint8_t> wrongMask = now;
    // The mask record is the last ten 4-byte words, so 36 bytes before the end is its second word,
    // the width 3, which is set here to 2.
    wrongMask[wrongMask.size() - 36] = 2; // mask width 2
    std::vector<uint8_t> cut(now.begin(), now.end() - 1);
    std::vector<uint8_t> unknown = now;
    // Changes the first byte of the version word, so the version is no longer 800.
    unknown[0] = 0x21;
    for (const std::vector<uint8_t>* bad : {&wrongMask, &cut, &unknown}) {
        EXPECT_FALSE(sprite.LoadFromStream(bad->data(), bad->size()));
        // A refused stream leaves the sprite emptied, even though the previous load into it
        // succeeded.
        EXPECT_EQ(sprite.m_numb, 0);
        EXPECT_FALSE(sprite.m_maskCreated);
    }
}

TEST_F(SpriteRecord, CopiesOfDataFileSpritesShareEntriesAndHaveNoMasks) {
    SpriteFile file({ThreeFrames()});
    CSprite source;
    file.Load(0, source);
    source.m_playbackSpeed = 5.0f;
    CSprite copy;
    // Assign copies the frame count, entry offsets and box from source, while m_playbackSpeed
    // stays at the copy's own 30.
    copy.Assign(&source);
    EXPECT_EQ(copy.m_numb, 3);
    EXPECT_EQ(copy.m_pageEntryOffsets, source.m_pageEntryOffsets);
    EXPECT_EQ(copy.m_bbox.right, 7);
    EXPECT_EQ(copy.m_playbackSpeed, 30.0f) << "the speed is not copied";
    // Unpacking on the copy creates no mask.
    copy.UnpackWADMask();
    EXPECT_FALSE(copy.m_maskCreated);
    EXPECT_TRUE(copy.PreciseCollisionPoint(0, {0, 0, 8, 1}, 4, 1, 1, 1, 0, 0, 0))
        << "a copy without masks is solid over its box";
}
