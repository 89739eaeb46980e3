// Hostile data files for the sprite, font, shader, sound and texture-page
// chunks, made by the writer and spoiled in one place each: every one is
// refused by the load with its chunk and an offset, and leaves nothing
// loaded. The damage is of the kinds that once loaded as if sound: offsets
// naming no record of the kind they should, records read from their own
// table slot, texts running off their chunk, page images their bytes do not
// hold. PNG pages whose sizes their bytes cannot hold are refused by the
// decoder before it allocates.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "audio/sound_assets.h"
#include "console_capture.h"
#include "core/base/memory_manager.h"
#include "font_chunk.h"
#include "game_data_writer.h"
#include "gl_device_fixture.h"
#include "header_chunk.h"
#include "image_fixtures.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "options_chunk.h"
#include "render/image_decode.h"
#include "render/page_entry.h"
#include "render/splash.h"
#include "render/user_shader.h"
#include "shader_chunk.h"
#include "sound_chunks.h"
#include "sprite_chunk.h"
#include "sprites/font_table.h"
#include "sprites/sprite_table.h"
#include "texture_chunks.h"

namespace {

// A 2 × 2 "RAW " page: the 16-byte header, then 16 bytes of pixels.
std::vector<uint8_t> RawPage() {
    std::vector<uint8_t> raw = {'R', 'A', 'W', ' ', 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    raw.resize(32, 0xFF);
    return raw;
}

wad::PageEntryFields Entry() {
    wad::PageEntryFields e;
    e.width = e.height = e.cropWidth = e.cropHeight = e.untrimmedWidth = e.untrimmedHeight = 1;
    return e;
}

// One of each: two page entries on a raw page, a sprite of two frames, a
// font, a shader with an attribute, a sound with its audio entry, an
// embedded image, and a chunk of four letters without a terminator (a text
// pointed at it runs on into the next chunk's header, whose size holds
// zeros). `rawBytes` cuts the page's data.
std::vector<uint8_t> BuildGame(size_t rawBytes = 32) {
    wad::GameDataWriter w;
    wad::WriteHeader(w, wad::HeaderFields{});
    wad::OptionFields options;
    options.newAudio = true;
    wad::WriteOptions(w, options);
    wad::TexturePagesFields pages;
    pages.entries = {Entry(), Entry()};
    wad::WriteTexturePages(w, pages); // "TPAG", and a "TXTR" without pages
    // The page written by hand, unpadded, so that a page cut short ends
    // where its chunk ends.
    const std::vector<uint8_t> raw = RawPage();
    w.AddChunk("TXTR")
        .U32(1)
        .Offset("raw.record")
        .Label("raw.record")
        .U32(0)
        .U32(0)
        .Offset("raw.data")
        .Label("raw.data")
        .Raw(raw.data(), rawBytes);
    wad::SpriteFields sprite;
    sprite.pageEntries = {"TPAG.0", "TPAG.1"};
    wad::WriteSprites(w, {sprite});
    wad::FontFields font;
    font.entryLabel = "TPAG.1";
    wad::WriteFonts(w, {font});
    wad::ShaderFields shader;
    shader.name = "sh_test";
    shader.vertex = "void main() { gl_Position = vec4(0.0); }";
    shader.fragment = "void main() { gl_FragColor = vec4(1.0); }";
    shader.attributes = {"in_Position"};
    wad::WriteShaders(w, {shader});
    wad::SoundFields sound;
    sound.name = "snd_test";
    wad::WriteSounds(w, {sound});
    wad::WriteAudioData(w, {wad::WavImage(1, 16, 22050, {0, 0, 0, 0})});
    wad::WriteEmbeddedImages(w, {{"shape", std::string("TPAG.0")}});
    w.AddChunk("HELP").Raw("abcd", 4);
    w.AddStringChunk();
    return w.Build();
}

// The payload of the first chunk tagged `tag`, and the first record of a
// chunk of the form {count, offsets...}.
size_t Payload(const std::vector<uint8_t>& file, const char* tag) {
    return wad::ChunkPayload(file, tag);
}
size_t FirstRecord(const std::vector<uint8_t>& file, const char* tag) {
    return wad::WordAt(file, Payload(file, tag) + 4);
}
uint32_t At(size_t offset) {
    return static_cast<uint32_t>(offset);
}

// The word at `field` bytes into the first record of `tag` becomes `value`
// (computed from the built file).
std::function<std::vector<uint8_t>()> Spoil(const char* tag, size_t field,
                                            std::function<uint32_t(const std::vector<uint8_t>&)> value) {
    return [=] {
        std::vector<uint8_t> file = BuildGame();
        wad::PutWord(file, FirstRecord(file, tag) + field, value(file));
        return file;
    };
}

// The first slot of `tag`'s record table names the slot itself.
std::function<std::vector<uint8_t>()> SlotAtItself(const char* tag) {
    return [=] {
        std::vector<uint8_t> file = BuildGame();
        const size_t slot = Payload(file, tag) + 4;
        wad::PutWord(file, slot, At(slot));
        return file;
    };
}

uint32_t Help(const std::vector<uint8_t>& file) {
    return At(Payload(file, "HELP"));
}

class DamagedResources : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        Header_Reset();
    }
    void TearDown() override {
        Sprite_Init();
        Font_Init();
        FreeUserShaders();
        Audio_ClearSounds();
        TexturePages_Init();
        GameData_ForgetImage();
        TexturePages_Reset();
        GLDeviceTest::TearDown();
    }

    bool Load(std::vector<uint8_t> file) {
        m_image = std::move(file);
        Header_Reset();
        return GetResolution(m_image.data(), m_image.size()) && LoadGameData(m_image.data(), m_image.size());
    }

    std::vector<uint8_t> m_image;
};

} // namespace

TEST_F(DamagedResources, TheSoundFileLoads) {
    ASSERT_TRUE(Load(BuildGame())) << GameData_LastError();
    EXPECT_EQ(Sprite_Number(), 1);
    EXPECT_EQ(Font_Number(), 1);
    EXPECT_EQ(Shader_Find("sh_test"), 0);
    EXPECT_EQ(Audio_Find("snd_test"), 0);
    EXPECT_EQ(g_NumZQTextures, 1);
    EXPECT_EQ(g_NumEmbeddedImages, 1);
}

TEST_F(DamagedResources, EachDamageIsRefusedWithItsChunkAndOffsetAndLeavesNothingLoaded) {
    // The short form's first frame offset stands 60 bytes into the record,
    // its frame count at 56.
    constexpr size_t kFrame = 60, kFrameCount = 56;
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> make;
        const char* chunk;
        const char* reason;
    } cases[] = {
        // Sprite frames must name an entry the "TPAG" index lists.
        {"frame past the end of the file", Spoil("SPRT", kFrame, [](auto& f) { return At(f.size() + 16); }),
         "SPRT", "not a page entry listed in TPAG"},
        {"frame offset -1", Spoil("SPRT", kFrame, [](auto&) { return 0xFFFFFFFFu; }), "SPRT",
         "not a page entry listed in TPAG"},
        {"frame offset the largest", Spoil("SPRT", kFrame, [](auto&) { return 0x7FFFFFFFu; }), "SPRT",
         "not a page entry listed in TPAG"},
        {"frame on the file's last byte", Spoil("SPRT", kFrame, [](auto& f) { return At(f.size() - 1); }),
         "SPRT", "not a page entry listed in TPAG"},
        {"frame inside the form header", Spoil("SPRT", kFrame, [](auto&) { return 4u; }), "SPRT",
         "not a page entry listed in TPAG"},
        {"frame on the entry table",
         Spoil("SPRT", kFrame, [](auto& f) { return At(Payload(f, "TPAG") + 4); }), "SPRT",
         "not a page entry listed in TPAG"},
        {"frame on a page record", Spoil("SPRT", kFrame, [](auto& f) { return At(FirstRecord(f, "TXTR")); }),
         "SPRT", "not a page entry listed in TPAG"},
        {"frame on the sprite record itself",
         Spoil("SPRT", kFrame, [](auto& f) { return At(FirstRecord(f, "SPRT")); }), "SPRT",
         "not a page entry listed in TPAG"},
        {"frame one byte into an entry",
         Spoil("SPRT", kFrame, [](auto& f) { return At(FirstRecord(f, "TPAG") + 1); }), "SPRT",
         "not a page entry listed in TPAG"},
        {"frame count -1 before frames that are offsets",
         Spoil("SPRT", kFrameCount, [](auto&) { return 0xFFFFFFFFu; }), "SPRT", "sprite kind is unknown"},
        {"unknown sprite kind",
         [] {
             std::vector<uint8_t> file = BuildGame();
             const size_t record = FirstRecord(file, "SPRT");
             wad::PutWord(file, record + kFrameCount, 0xFFFFFFFFu);
             wad::PutWord(file, record + kFrameCount + 8, 7); // the kind, after the version
             return file;
         },
         "SPRT", "sprite kind is unknown"},
        {"sprite record at its own slot", SlotAtItself("SPRT"), "SPRT", "inside its record table"},
        // Texts end inside the chunk they start in, in every chunk.
        {"font face name running off its chunk", Spoil("FONT", 4, Help), "FONT",
         "no terminator inside its chunk"},
        {"shader name running off its chunk", Spoil("SHDR", 0, Help), "SHDR",
         "no terminator inside its chunk"},
        {"vertex source running off its chunk", Spoil("SHDR", 16, Help), "SHDR",
         "no terminator inside its chunk"},
        {"fragment source running off its chunk", Spoil("SHDR", 20, Help), "SHDR",
         "no terminator inside its chunk"},
        {"attribute name running off its chunk", Spoil("SHDR", 44, Help), "SHDR",
         "no terminator inside its chunk"},
        {"font record at its own slot", SlotAtItself("FONT"), "FONT", "inside its record table"},
        {"shader record at its own slot", SlotAtItself("SHDR"), "SHDR", "inside its record table"},
        // Sound records never stand in their own table.
        {"sound record at its own slot", SlotAtItself("SOND"), "SOND", "inside its record table"},
        {"audio entry at its own slot", SlotAtItself("AUDO"), "AUDO", "inside its record table"},
        // Page images must be whole; embedded images of a known version.
        {"raw page one byte short", [] { return BuildGame(31); }, "TXTR", "pixels its bytes do not hold"},
        {"embedded images of 0xFF bytes",
         [] {
             std::vector<uint8_t> file = BuildGame();
             const size_t payload = Payload(file, "EMBI");
             std::memset(file.data() + payload, 0xFF, wad::WordAt(file, payload - 4));
             return file;
         },
         "EMBI", "only version 1 is known"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Load(c.make()));
        const std::string error = GameData_LastError();
        EXPECT_NE(error.find(std::string("(chunk ") + c.chunk + ")"), std::string::npos) << error;
        EXPECT_NE(error.find("offset"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(Sprite_Number(), 0);
        EXPECT_EQ(Font_Number(), 0);
        EXPECT_EQ(Shader_Find("sh_test"), -1);
        EXPECT_EQ(Audio_Number(), 0);
        EXPECT_EQ(g_NumZQTextures, 0);
        EXPECT_EQ(g_NumEmbeddedImages, 0);
    }
}

namespace {

// A PNG of `width` × `height` with a chunk of `type` inserted after its
// header, whose length field says `length` (the chunk holds 4 bytes).
std::vector<uint8_t> PngWith(int width, int height, const char* type, uint32_t length) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF00FF00u);
    uint8_t* out = nullptr;
    size_t size = 0;
    EXPECT_TRUE(PNG_EncodeRGBA(pixels.data(), width, height, &out, &size));
    std::vector<uint8_t> png(out, out + size);
    ZQ_Free(out);
    if (type == nullptr) return png;
    return WithChunkAfterHeader(png, type, length);
}

// Patches the header's width and height (and leaves its CRC: the decoder
// must refuse by size, not by a CRC it might skip).
void SetSize(std::vector<uint8_t>& png, uint32_t width, uint32_t height) {
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
}

} // namespace

// The decoder is handed only the page's bytes and refuses what they cannot
// hold before it allocates for it: a chunk length beyond them, or pixels no
// deflate stream of their size can expand to. Counted on the memory manager,
// which the pixel block comes from, and on every allocator (libpng's own
// blocks come from malloc).
TEST_F(DamagedResources, ThePngDecoderRefusesImpossibleLengthsBeforeItAllocates) {
    struct Case {
        const char* name;
        std::vector<uint8_t> png;
    };
    std::vector<Case> cases;
    cases.push_back({"an ancillary chunk's length near 2 GB", PngWith(2, 2, "tEXt", 0x7FFFFFF0u)});
    cases.push_back({"an unknown chunk's length near 2 GB", PngWith(2, 2, "zqHg", 0x7FFFFFF0u)});
    std::vector<uint8_t> large = PngWith(2, 2, nullptr, 0);
    SetSize(large, 4096, 4096); // 64 MB of pixels from about 70 bytes
    cases.push_back({"a header far larger than the data", large});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t before = MemoryManager::m_Total;
        const AllocationWatch watch;
        const PNGImage image = DecodePNG(c.png.data(), c.png.size(), false);
        EXPECT_EQ(image.Pixels(), nullptr);
        EXPECT_LT(MemoryManager::m_Total - before, int64_t{1} << 20);
        EXPECT_LT(watch.Largest(), size_t{1} << 20) << "libpng's own blocks count too";
    }
    // The same image whole decodes.
    std::vector<uint8_t> good = PngWith(2, 2, nullptr, 0);
    const PNGImage image = DecodePNG(good.data(), good.size(), false);
    EXPECT_NE(image.Pixels(), nullptr);
    EXPECT_EQ(image.Width(), 2);
}

// A chunk whose length field claims more than the bytes after it is refused
// before libpng sees the image, by every way a PNG comes in: a texture page
// of the data file, the splash and the decoder itself. libpng would take the
// declared length (2 GB here) for a chunk it keeps before finding the bytes
// missing. The refusal names the chunk and its offset.
TEST_F(DamagedResources, PngChunkLengthsBeyondTheDataAreRefusedBeforeAnyAllocation) {
    if (!AllocationWatch::Available()) GTEST_SKIP() << "needs the sanitizer build's allocation hook";
    for (const char* type : {"tEXt", "zTXt", "iCCP", "zqHg"}) {
        SCOPED_TRACE(type);
        const std::vector<uint8_t> png = PngWith(2, 2, type, 0x7FFFFFF0u);
        const std::string reason = std::string("chunk ") + type + " at offset 33 declares 2147483632 bytes";
        {
            ConsoleCapture console;
            const AllocationWatch watch;
            int width = 0, height = 0;
            EXPECT_FALSE(ReadPNGFileHeader(png.data(), static_cast<int>(png.size()), &width, &height, false));
            EXPECT_EQ(width, -1);
            EXPECT_LT(watch.Largest(), size_t{1} << 20);
            EXPECT_NE(std::string(console.Text()).find(reason), std::string::npos) << console.Text();
        }
        {
            wad::GameDataWriter w;
            wad::WriteHeader(w, wad::HeaderFields{});
            wad::TexturePagesFields pages;
            pages.entries = {Entry()};
            pages.pages = {wad::TexturePageFields{0, 0, png}};
            wad::WriteTexturePages(w, pages);
            ConsoleCapture console;
            const AllocationWatch watch;
            EXPECT_FALSE(Load(w.Build()));
            EXPECT_LT(watch.Largest(), size_t{1} << 20);
            EXPECT_NE(std::string(GameData_LastError()).find("(chunk TXTR)"), std::string::npos)
                << GameData_LastError();
            EXPECT_NE(std::string(console.Text()).find(reason), std::string::npos) << console.Text();
            EXPECT_EQ(g_NumZQTextures, 0);
        }
        {
            const AllocationWatch watch;
            Splash_SetImage(png.data(), png.size());
            EXPECT_EQ(Splash_Width(), 0);
            EXPECT_LT(watch.Largest(), size_t{1} << 20);
        }
    }
    // A length that fits is no damage: the same page whole still loads.
    int width = 0, height = 0;
    const std::vector<uint8_t> fits = PngWith(2, 2, "zqHg", 4);
    EXPECT_TRUE(ReadPNGFileHeader(fits.data(), static_cast<int>(fits.size()), &width, &height, false));
    EXPECT_EQ(width, 2);
}
