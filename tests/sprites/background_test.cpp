// Backgrounds and tilesets: "BGND" records from writer-made data files (the
// tileset fields by version and generation, damaged records refused whole),
// the table's operations, images from files sniffed by their first bytes,
// and backgrounds drawn on the headless context and probed pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "background_chunk.h"
#include "console_capture.h"
#include "core/base/memory_manager.h"
#include "core/os/load_save.h"
#include "core/settings/header_globals.h"
#include "game_data_writer.h"
#include "gl_device_fixture.h"
#include "header_chunk.h"
#include "image_fixtures.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "render/bitmap32.h"
#include "render/image_decode.h"
#include "render/page_entry.h"
#include "render/texture_draw.h"
#include "render/view.h"
#include "room/background_hooks.h"
#include "sprites/background.h"
#include "sprites/background_table.h"
#include "temp_path.h"
#include "texture_chunks.h"

namespace {

// RGBA pixels (0xAABBGGRR words) as a PNG.
std::vector<uint8_t> Png(int width, int height, const std::vector<uint32_t>& pixels) {
    uint8_t* out = nullptr;
    size_t length = 0;
    EXPECT_TRUE(PNG_EncodeRGBA(pixels.data(), width, height, &out, &length));
    // The encoder's buffer is copied into an owning vector so it can be released with ZQ_Free
    // before returning.
    std::vector<uint8_t> png(out, out + length);
    ZQ_Free(out);
    return png;
}

// A 4 × 4 page whose quadrants are red, green (top) and blue, white
// (bottom); entry 0 is the whole page, entry 1 its bottom-right quadrant
// trimmed out of a 4 × 4 image at offset (2, 2).
wad::TexturePagesFields Pages() {
    // Row-major 4 × 4 fill in 0xAABBGGRR order: 0xFF0000FF is red, 0xFF00FF00 green, 0xFFFF0000
    // blue. For example, (x 3, y 1) sits at index 7 and is green, because y < 2 and x ≥ 2.
    std::vector<uint32_t> rgba(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            rgba[y * 4 + x] =
                y < 2 ? (x < 2 ? 0xFF0000FFu : 0xFF00FF00u) : (x < 2 ? 0xFFFF0000u : 0xFFFFFFFFu);
    wad::TexturePagesFields f;
    f.pages = {wad::TexturePageFields{0, 0, Png(4, 4, rgba)}};
    wad::PageEntryFields whole;
    whole.width = whole.height = whole.cropWidth = whole.cropHeight = 4;
    whole.untrimmedWidth = whole.untrimmedHeight = 4;
    // The corner starts as a copy of the whole entry, so it keeps an untrimmed size of 4 × 4 while
    // its stored part shrinks to 2 × 2. The duplicate test checks that the read-back entry still
    // carries those untrimmed sizes.
    wad::PageEntryFields corner = whole;
    corner.x = corner.y = 2;
    corner.width = corner.height = corner.cropWidth = corner.cropHeight = 2;
    // Offsets of 2 place the stored 2 × 2 at the bottom right of the untrimmed 4 × 4, matching
    // where it sits on the page (x = y = 2).
    corner.xOffset = corner.yOffset = 2;
    f.entries = {whole, corner};
    return f;
}

// Every field gets a distinct value, so reading the wrong field back shows up as a wrong number
// rather than a coincidental match.
wad::BackgroundFields Tileset() {
    wad::BackgroundFields b;
    b.name = "ts_ground";
    b.entryLabel = wad::PageEntryLabel("TPAG", 0);
    b.tileWidth = 2;
    b.tileHeight = 3;
    b.borderX = 1;
    b.borderY = 4;
    b.columns = 5;
    b.framesPerTile = 2;
    b.tileCount = 3;
    b.frameTime = 250000;
    // Tile data is tileCount × framesPerTile = 3 × 2 = 6 entries, indexed as tile × 2 + frame. For
    // example, tile 2, frame 1 is tiles[5] = 4.
    b.tiles = {0, 0, 1, 2, 3, 4};
    return b;
}

// Chunks are written in the order header, texture pages, backgrounds. The page layout follows the
// generation: newerLayout is set only when editorMajor is above 1. An empty optional in the list
// loads as an index with no background.
std::vector<uint8_t> File(const std::vector<std::optional<wad::BackgroundFields>>& backgrounds,
                          int editorMajor = 2, const wad::TexturePagesFields& pages = Pages()) {
    wad::GameDataWriter w;
    wad::HeaderFields header;
    header.editorMajor = editorMajor;
    wad::WriteHeader(w, header);
    wad::TexturePagesFields layout = pages;
    layout.newerLayout = editorMajor > 1;
    wad::WriteTexturePages(w, layout);
    wad::WriteBackgrounds(w, backgrounds);
    return w.Build();
}

bool Load(std::vector<uint8_t>& image) {
    Header_Reset();
    // The && lets LoadGameData run only when GetResolution has accepted the same bytes.
    return GetResolution(image.data(), image.size()) && LoadGameData(image.data(), image.size());
}

// ---- records and the table, without drawing

class BackgroundRecords : public QuietTest {
protected:
    // The background table persists between tests, so each test frees it.
    void TearDown() override { Background_Free(); }
    // The file bytes are kept as a member so they stay alive for the whole test. Some checks read
    // offsets straight out of them after loading.
    std::vector<uint8_t> image;
};

TEST_F(BackgroundRecords, TilesetFieldsAndTileDataByVersionAndGeneration) {
    wad::BackgroundFields v1 = Tileset();
    v1.name = "bg_old_record";
    v1.version = 1;
    wad::BackgroundFields bare;
    bare.name = "bg_bare";
    // Four records: a full tileset, a version 1 copy of it, a gap and a record with no page entry.
    image = File({Tileset(), v1, std::nullopt, bare});
    ASSERT_TRUE(Load(image)) << GameData_LastError();
    ASSERT_EQ(Background_Number(), 4);

    const CBackground* t = Background_Data(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetWidth(), 4);
    EXPECT_EQ(t->GetHeight(), 4);
    // The background's entry must be the very entry the loader resolves for the offset stored 4
    // bytes into the TPAG payload. It is shared with the table and not owned, as the next check
    // states.
    EXPECT_EQ(t->GetTPE(), TPageEntry_AtOffset(wad::WordAt(image, wad::ChunkPayload(image, "TPAG") + 4)));
    EXPECT_FALSE(t->OwnsTPE());
    EXPECT_EQ(t->GetBitmap(), nullptr);
    EXPECT_EQ(t->TileWidth(), 2);
    EXPECT_EQ(t->TileHeight(), 3);
    EXPECT_EQ(t->BorderX(), 1);
    EXPECT_EQ(t->BorderY(), 4);
    EXPECT_EQ(t->Columns(), 5);
    EXPECT_EQ(t->FrameTime(), 250000);
    // Entry f + frames × t: tile 1 shows 1 then 2, tile 2 shows 3 then 4.
    EXPECT_EQ(t->TileImage(1, 0), 1u);
    EXPECT_EQ(t->TileImage(1, 1), 2u);
    EXPECT_EQ(t->TileImage(2, 1), 4u);
    EXPECT_EQ(t->TileImage(3, 0), 0u) << "outside the tile data: the empty tile";
    // Frame 2 is past framesPerTile = 2, so the result falls back to the empty tile, just as tile
    // 3 does with tileCount = 3.
    EXPECT_EQ(t->TileImage(0, 2), 0u);
    int frames = 0;
    double frameTime = 0;
    EXPECT_TRUE(Room_TilesetAnimation(0, &frames, &frameTime));
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(frameTime, 250000.0);

    const CBackground* old = Background_Data(1);
    ASSERT_NE(old, nullptr);
    // The version 1 record was written with the same tileset values but reads none of them. Its
    // size still comes from the page entry.
    EXPECT_EQ(old->TileCount(), 0);
    EXPECT_EQ(old->FramesPerTile(), 0);
    EXPECT_EQ(old->TileWidth(), 0);
    EXPECT_EQ(old->GetWidth(), 4);

    // The gap has no background: its name is the placeholder and both room queries fail without
    // writing their outputs.
    EXPECT_FALSE(Background_Exists(2));
    EXPECT_STREQ(Background_Name(2), "<undefined>");
    int w = -1, h = -1;
    EXPECT_FALSE(Room_BackgroundSize(2, &w, &h));
    EXPECT_FALSE(Room_TilesetAnimation(2, &frames, &frameTime));
    EXPECT_TRUE(Room_BackgroundSize(3, &w, &h));
    EXPECT_EQ(w, 0) << "no page entry: no size";

    EXPECT_EQ(Background_Find("ts_ground"), 0);
    EXPECT_EQ(Background_Find("bg_bare"), 3);
    // Name lookup is case sensitive, and a null name finds nothing rather than failing.
    EXPECT_EQ(Background_Find("BG_BARE"), -1);
    EXPECT_EQ(Background_Find(nullptr), -1);
}

TEST_F(BackgroundRecords, OldGenerationDataReadsNoTilesetFields) {
    // Editor major 1 writes the older page layout, and records of that generation carry no tileset
    // fields at all.
    image = File({Tileset()}, 1);
    ASSERT_TRUE(Load(image)) << GameData_LastError();
    ASSERT_FALSE(g_isNimbar);
    const CBackground* t = Background_Data(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->TileCount(), 0);
    EXPECT_EQ(t->TileImage(1, 0), 0u);
    EXPECT_EQ(t->GetWidth(), 4);
}

TEST_F(BackgroundRecords, DamagedRecordsAreRefusedWhole) {
    struct Case {
        const char* what;
        std::function<void(wad::BackgroundFields&)> damage;
    };
    const Case cases[] = {
        {"tile data cut short", [](wad::BackgroundFields& b) { b.tiles.resize(5); }},
        {"negative tile count", [](wad::BackgroundFields& b) { b.tileCount = -1; }},
        {"negative frames", [](wad::BackgroundFields& b) { b.framesPerTile = -2; }},
        {"count × frames beyond 32 bits",
         [](wad::BackgroundFields& b) { b.tileCount = b.framesPerTile = 0x10000; }},
        {"entry that is no page entry", [](wad::BackgroundFields& b) { b.entryLabel = "BGND.0"; }},
    };
    // Each case pairs a good record with one damaged record. A failure must name the BGND chunk
    // and drop the good record too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wad::BackgroundFields good = Tileset();
        good.name = "bg_good";
        wad::BackgroundFields bad = Tileset();
        c.damage(bad);
        image = File({good, bad});
        EXPECT_FALSE(Load(image));
        EXPECT_NE(std::strstr(GameData_LastError(), "BGND"), nullptr) << GameData_LastError();
        EXPECT_EQ(Background_Number(), 0) << "nothing of the chunk stays";
    }
}

TEST_F(BackgroundRecords, NamesBeyondTheLoadBudgetAreRefused) {
    // One long name from every record: a small file naming far more text
    // than it holds.
    wad::BackgroundFields b;
    // Version 1 keeps the records free of tileset fields, so only the names are being tested. The
    // 100 names total 10,000,000 characters from a file under 200,000 bytes, which the loader must
    // refuse before copying them.
    b.name = std::string(100000, 'n');
    b.version = 1;
    image = File(std::vector<std::optional<wad::BackgroundFields>>(100, b));
    ASSERT_LT(image.size(), size_t{200000}) << "the name is stored once";
    EXPECT_FALSE(Load(image));
    EXPECT_NE(std::strstr(GameData_LastError(), "names add up"), nullptr) << GameData_LastError();
    EXPECT_EQ(Background_Number(), 0);
}

TEST_F(BackgroundRecords, TableOperationsKeepIndexes) {
    wad::BackgroundFields second = Tileset();
    second.name = "bg_second";
    image = File({Tileset(), second});
    ASSERT_TRUE(Load(image)) << GameData_LastError();

    // Deleting leaves a hole at index 0 without shifting later indexes, so Background_Number stays
    // 2 and a second delete fails.
    EXPECT_TRUE(Background_Delete(0));
    EXPECT_FALSE(Background_Exists(0));
    EXPECT_FALSE(Background_Delete(0));
    EXPECT_EQ(Background_Number(), 2);
    EXPECT_EQ(Background_Find("ts_ground"), -1);

    EXPECT_FALSE(Background_Assign(0, 0)) << "the source is gone";
    EXPECT_FALSE(Background_Assign(5, 1));
    // Assigning into a hole creates a background with a generated name. It shares the source's
    // data-file page entry but copies no tileset fields.
    EXPECT_TRUE(Background_Assign(0, 1)) << "an empty index gets a new background";
    ASSERT_TRUE(Background_Exists(0));
    EXPECT_STREQ(Background_Name(0), "__newbackground0");
    EXPECT_EQ(Background_Data(0)->GetTPE(), Background_Data(1)->GetTPE()) << "a data-image entry is shared";
    EXPECT_EQ(Background_Data(0)->TileCount(), 0) << "tileset fields are not copied";
    EXPECT_TRUE(Background_Assign(1, 1)) << "itself: nothing changes";
    EXPECT_EQ(Background_Data(1)->GetWidth(), 4);

    // New backgrounds go to the end of the table, index 2, rather than filling the hole.
    EXPECT_EQ(Background_AddEmpty(), 2);
    EXPECT_STREQ(Background_Name(2), "__newbackground2");
    EXPECT_EQ(Background_Duplicate(7), -1);
}

TEST_F(BackgroundRecords, FilesAreSniffedByTheirFirstBytes) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case is either too short for the signature it starts with or matches no known
    // signature. None of them may produce a texture, and each must print the decode message.
    const Case cases[] = {
        {"empty", ""},
        {"JPEG signature cut short", std::string("\xFF\xD8", 2)},
        {"three PNG bytes", std::string("\x89PN", 3)},
        {"GIF7 is no GIF8", "GIF7a-------"},
        {"text", "hello, world"},
        {"PNG signature, nothing after", std::string("\x89PNG", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleCapture capture;
        CBackground b;
        EXPECT_FALSE(b.LoadFromFileData("pic.bin", reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                        c.bytes.size(), false, false, false, false));
        const std::string text = capture.Text();
        EXPECT_NE(text.find("Failed to decode background data in pic.bin\n"), std::string::npos) << text;
        EXPECT_EQ(b.GetTextureId(), -1);
    }
}

TEST_F(BackgroundRecords, MissingFilesAndURLsAddNothing) {
    // With empty hooks, a URL fails immediately instead of waiting on the network.
    g_httpHooks = HttpHooks{}; // no HTTP client: an address fails at once
    EXPECT_EQ(Background_Add(nullptr, false, false, false), -1);
    EXPECT_EQ(Background_Add("no_such_background.png", false, false, false), -1);
    EXPECT_EQ(Background_Add("https://example.com/a.png", true, false, true), -1) << "no HTTP client";
    EXPECT_EQ(Background_Number(), 0);
    EXPECT_EQ(Background_AddEmpty(), 0);
    EXPECT_FALSE(Background_Replace(0, "no_such_background.png", false, false, false));
    // Index 1 lies past the table's end, so replacing there fails, whereas index 0 exists after
    // AddEmpty.
    EXPECT_FALSE(Background_Replace(1, "x.png", false, false, false));
    EXPECT_FALSE(Background_Replace(0, nullptr, false, false, false));
    EXPECT_FALSE(Background_Replace_Alpha(0, "http://example.com/a.png", false));
}

TEST_F(BackgroundRecords, NoScaleToDivideByReadsNothingBack) {
    // Stored pixels drawn smaller than they are stored (a scale of 0), and
    // none stored at all.
    for (int16_t width : {int16_t{4}, int16_t{0}}) {
        SCOPED_TRACE(width);
        wad::TexturePagesFields pages = Pages();
        // With width 4 and crop width 2, the integer scale comes out as 0; with width 0, nothing
        // is stored. In both passes GenerateBitmapData has no scale to divide by and returns
        // false.
        pages.entries[0]->width = width;
        pages.entries[0]->cropWidth = 2;
        wad::BackgroundFields b;
        b.entryLabel = wad::PageEntryLabel("TPAG", 0);
        image = File({b}, 2, pages);
        ASSERT_TRUE(Load(image)) << GameData_LastError();
        CBackground copy;
        copy.Assign(Background_Data(0));
        EXPECT_FALSE(copy.GenerateBitmapData());
        EXPECT_EQ(copy.GetBitmap(), nullptr);
        // Each pass reloads the file, which replaces the table, so the duplicate lands at index 1
        // both times.
        EXPECT_EQ(Background_Duplicate(0), 1) << "the copy is made, without a bitmap";
    }
}

// ---- drawing on Mesa

class BackgroundOnScreen : public GLDeviceTest {
protected:
    void TearDown() override {
        Background_Free();
        // MAX_TEXTURE_SIZE is restored here because the oversized-image test lowers it, and later
        // tests would otherwise inherit 4.
        MAX_TEXTURE_SIZE = m_maxTexture;
        GLDeviceTest::TearDown();
    }

    // The pixel at (x, y) from the top left as 0xAABBGGRR.
    uint32_t Pixel(int x, int yFromTop) {
        uint32_t p = 0;
        // GL counts rows from the bottom, so the row is flipped: yFromTop 0 reads row kSize − 1.
        // The four RGBA bytes land in one word and are compared as 0xAABBGGRR.
        glReadPixels(x, kSize - 1 - yFromTop, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
        return p;
    }

    void StartFrame() {
        GR_D3D_Start_Frame();
        // Undrawn pixels read back as 0, so the frame starts fully transparent.
        Graphics::Clear(0, 1.0f, 0, eClear_Colour);
        // With blending off, drawn texels overwrite the cleared pixel exactly, which lets the
        // tests compare with EXPECT_EQ.
        g_States.SetRenderState(eRS_BlendEnable, 0);
    }

    std::vector<uint8_t> image;
    int m_maxTexture = MAX_TEXTURE_SIZE;
};

// These match the page quadrant colours in the same 0xAABBGGRR order that Pixel returns.
constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kWhite = 0xFFFFFFFFu;

TEST_F(BackgroundOnScreen, WriterMadeBackgroundDrawsItsPageRegion) {
    wad::BackgroundFields corner;
    corner.name = "bg_corner";
    corner.entryLabel = wad::PageEntryLabel("TPAG", 1);
    image = File({Tileset(), corner});
    ASSERT_TRUE(Load(image)) << GameData_LastError();
    Background_InitTextures();
    const CBackground* whole = Background_Data(0);
    ASSERT_NE(whole, nullptr);
    // A data background draws from its page entry on the shared texture page, so it has no texture
    // of its own.
    EXPECT_EQ(whole->GetTextureId(), -1) << "a data background has no texture of its own";

    StartFrame();
    // The 4 × 4 page is drawn doubled, so each 2 × 2 quadrant covers 4 × 4 pixels. The probes at
    // (1,1), (6,1), (1,6) and (7,7) each land in one quadrant, and (8,8) lies just outside the 8 ×
    // 8.
    ASSERT_TRUE(whole->Draw(0, 0, 2, 2, 0, 0xFFFFFF, 1));
    // The trimmed corner, stretched to 8 × 8 from (16, 16): its 4 × 4
    // untrimmed image at scale 2, of which only the stored quarter shows.
    ASSERT_TRUE(Background_Data(1)->DrawStretched(16, 16, 8, 8, 0xFFFFFF, 1));
    // A zero width draws nothing and reports failure.
    EXPECT_FALSE(Background_Data(1)->DrawStretched(16, 16, 0, 8, 0xFFFFFF, 1));
    GR_D3D_Finish_Frame(true);
    EXPECT_EQ(Pixel(1, 1), kRed);
    EXPECT_EQ(Pixel(6, 1), kGreen);
    EXPECT_EQ(Pixel(1, 6), kBlue);
    EXPECT_EQ(Pixel(7, 7), kWhite);
    EXPECT_EQ(Pixel(8, 8), 0u);
    // The untrimmed 4 × 4 at scale 2 spans 16 to 23, and the stored quarter starts at offset 2 × 2
    // = 4, covering 20 to 23. So 19 is empty, 21 is white and 24 is past the end.
    EXPECT_EQ(Pixel(19, 19), 0u) << "the trimmed part stays empty";
    EXPECT_EQ(Pixel(21, 21), kWhite);
    EXPECT_EQ(Pixel(24, 24), 0u);
}

TEST_F(BackgroundOnScreen, BackgroundsFromImageFilesOfEachKind) {
    // Left half red, right half blue, 4 × 2: PNG and GIF exactly, JPEG near.
    std::vector<uint32_t> rgba = {kRed, kRed, kBlue, kBlue, kRed, kRed, kBlue, kBlue};
    GifSpec gif;
    gif.screenWidth = gif.width = 4;
    gif.screenHeight = gif.height = 2;
    // The colour map is RGB triples, so index 0 is red and index 1 is blue.
    gif.globalMap = {255, 0, 0, 0, 0, 255};
    gif.indices = {0, 0, 1, 1, 0, 0, 1, 1};
    std::vector<uint8_t> samples;
    for (int i = 0; i < 8; ++i) {
        const bool red = i % 4 < 2;
        // The JPEG samples are 3-byte RGB per pixel, red for the first two columns of each 4-pixel
        // row.
        samples.insert(samples.end(), {uint8_t(red ? 255 : 0), 0, uint8_t(red ? 0 : 255)});
    }
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;
        int tolerance;
    };
    const Case cases[] = {{"bg_test.png", Png(4, 2, rgba), 0},
                          {"bg_test.gif", MakeGif(gif), 0},
                          {"bg_test.jpg", MakeJpeg(4, 2, 3, samples), 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string folder = TestTempPath("backgrounds");
        std::filesystem::create_directories(folder);
        // The relative file name given to Background_Add is resolved against this working
        // directory.
        LoadSave_SetGameName((folder + "/game.ios").c_str());
        LoadSave_SetWorkingDirectory((folder + "/").c_str());
        std::ofstream(folder + "/" + c.file, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        const int index = Background_Add(c.file, false, false, false);
        // The folder is removed straight after the add, so every later check works only on what
        // the add already read into memory.
        std::filesystem::remove_all(folder);
        ASSERT_GE(index, 0) << console.Text();
        const CBackground* b = Background_Data(index);
        EXPECT_EQ(b->GetWidth(), 4);
        EXPECT_EQ(b->GetHeight(), 2);
        ASSERT_NE(b->GetBitmap(), nullptr);
        EXPECT_TRUE(b->OwnsTPE());
        // A file background owns its entry, and that entry's page is the background's own texture.
        EXPECT_EQ(b->GetTPE()->page, b->GetTextureId());
        EXPECT_NE(TPageEntry_Handle(b->GetTPE()), -1) << "scripts can name its entry";

        StartFrame();
        // Drawn at scale 4, the 4 × 2 image covers 16 × 8. Column 2 is red, column 14 blue, and
        // column 17 lies past the right edge.
        ASSERT_TRUE(b->Draw(0, 0, 4, 4, 0, 0xFFFFFF, 1));
        GR_D3D_Finish_Frame(true);
        for (auto [x, y, want] : {std::tuple{2, 2, kRed}, std::tuple{14, 6, kBlue}}) {
            const uint32_t got = Pixel(x, y);
            for (int shift = 0; shift < 32; shift += 8)
                EXPECT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF), c.tolerance)
                    << std::hex << got << " at " << std::dec << x << ", " << y;
        }
        EXPECT_EQ(Pixel(17, 2), 0u);
    }
}

TEST_F(BackgroundOnScreen, OversizedImageBecomesTheClampedPlaceholder) {
    // With the limit at 4, the 8-wide image is too wide. Loading still succeeds: the error is
    // printed and the image is clamped to 4 × 2.
    MAX_TEXTURE_SIZE = 4;
    std::vector<uint32_t> rgba(8 * 2, kRed);
    std::vector<uint8_t> png = Png(8, 2, rgba);
    CBackground b;
    ASSERT_TRUE(b.LoadFromFileData("big.png", png.data(), png.size(), true, false, false, false));
    EXPECT_NE(std::strstr(console.Text(), "Error creating background: image width or height exceeds maximum "
                                          "texture size of 4\n"),
              nullptr);
    EXPECT_EQ(b.GetWidth(), 4);
    EXPECT_EQ(b.GetHeight(), 2);
    ASSERT_NE(b.GetBitmap(), nullptr);
    EXPECT_EQ(b.GetBitmap()->Pixels()[0], 0xFF0000FFu);
    EXPECT_EQ(b.GetBitmap()->Pixels()[7], 0xFF0000FFu) << "not keyed away by the transparent flag";
}

TEST_F(BackgroundOnScreen, DuplicateReadsTheImageBackFromItsPage) {
    wad::BackgroundFields corner;
    corner.name = "bg_corner";
    corner.entryLabel = wad::PageEntryLabel("TPAG", 1);
    image = File({corner});
    ASSERT_TRUE(Load(image)) << GameData_LastError();
    Background_InitTextures();

    const int copy = Background_Duplicate(0);
    ASSERT_EQ(copy, 1);
    const CBackground* d = Background_Data(copy);
    ASSERT_NE(d->GetBitmap(), nullptr);
    // A duplicate of a data background reads its pixels back from the page and gets its own entry
    // and texture.
    EXPECT_TRUE(d->OwnsTPE());
    EXPECT_GE(d->GetTextureId(), 0);
    EXPECT_EQ(d->GetTPE()->untrimmedWidth, Background_Data(0)->GetTPE()->untrimmedWidth);
    EXPECT_EQ(d->GetTPE()->untrimmedHeight, 4);
    // The stored white quarter lands where trimming took it from.
    const uint32_t* p = d->GetBitmap()->Pixels();
    // The copy rebuilds the full untrimmed 4 × 4. The area trimming removed comes back
    // transparent, and the stored white quarter fills indexes 10, 11, 14 and 15.
    EXPECT_EQ(p[0] >> 24, 0u) << "trimmed: transparent";
    EXPECT_EQ(p[3 * 4 + 3], 0xFFFFFFFFu);
    EXPECT_FALSE(Background_Data(copy)->GetBitmap() == nullptr);

    StartFrame();
    // The 2 × 2 part at (2, 2), the white quarter, is drawn at scale 3, so it covers 0 to 5. (1,1)
    // is white and (6,6) is outside.
    ASSERT_TRUE(d->DrawPart(2, 2, 2, 2, 0, 0, 3, 3, 0xFFFFFF, 1));
    GR_D3D_Finish_Frame(true);
    EXPECT_EQ(Pixel(1, 1), kWhite);
    EXPECT_EQ(Pixel(6, 6), 0u);
}

} // namespace

namespace {

TEST_F(BackgroundOnScreen, ColoursReplacementsAndAlphaFromAnother) {
    const int index = Background_AddEmpty();
    // Script colours are 0xBBGGRR, so 0x0000FF is red and 0xFF0000 blue.
    ASSERT_TRUE(Background_Data(index)->CreateColor(2, 2, 0x0000FF, false)); // script red
    CBackground gradient;
    ASSERT_TRUE(gradient.CreateGradient(4, 1, 0xFF0000, 0xFF0000, 0, false)); // script blue
    CBackground empty;
    // Taking alpha needs both backgrounds to hold their own bitmaps. The empty one has none, so
    // only the message is printed.
    empty.SetAlphaFromBackground(&gradient);
    EXPECT_NE(std::strstr(console.Text(), "Both bitmaps need to be duplicated first\n"), nullptr);

    // A replacement from a file into an empty index makes the background.
    const std::string folder = TestTempPath("replace");
    std::filesystem::create_directories(folder);
    LoadSave_SetGameName((folder + "/game.ios").c_str());
    LoadSave_SetWorkingDirectory((folder + "/").c_str());
    const std::vector<uint8_t> png = Png(1, 1, {kGreen});
    std::ofstream(folder + "/green.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    const int slot = Background_AddEmpty();
    // Deleting the new slot turns it into a hole, so the following replace has to create the
    // background there.
    ASSERT_TRUE(Background_Delete(slot));
    EXPECT_TRUE(Background_Replace(slot, "green.png", false, false, false));
    EXPECT_FALSE(Background_Replace(slot, "missing.png", false, false, false));
    std::ofstream(folder + "/bad.png", std::ios::binary) << "\x89PNG but nothing more";
    // A failed decode leaves the slot with the green 1 × 1 image it already had, as the final
    // probe shows.
    EXPECT_FALSE(Background_Replace(slot, "bad.png", false, false, false));
    EXPECT_NE(std::strstr(console.Text(), "Failed to decode background data in bad.png\n"), nullptr);
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(Background_Exists(slot));
    EXPECT_EQ(Background_Data(slot)->GetWidth(), 1);

    StartFrame();
    ASSERT_TRUE(Background_Data(index)->DrawSimple(0, 0));
    // The 4 × 1 blue gradient is stretched to 4 × 2 at y 4. Rows 4 and 5 are tiled across the
    // room, and row 6 stays empty.
    ASSERT_TRUE(gradient.DrawTiled(0, 4, 1, 2, true, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    // The 1 × 1 green is drawn at (30, 0) scaled by 2, covering 30 to 31, so (31, 1) is green.
    ASSERT_TRUE(Background_Data(slot)->DrawGeneral(0, 0, 1, 1, 30, 0, 2, 2, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                                   0xFFFFFF, 1));
    GR_D3D_Finish_Frame(true);
    EXPECT_EQ(Pixel(1, 1), kRed);
    EXPECT_EQ(Pixel(2, 1), 0u);
    EXPECT_EQ(Pixel(0, 5), kBlue);
    EXPECT_EQ(Pixel(29, 5), kBlue) << "tiled across the room";
    EXPECT_EQ(Pixel(0, 6), 0u) << "not tiled down";
    EXPECT_EQ(Pixel(31, 1), kGreen) << "a file that does not decode keeps the previous image";
}

} // namespace
