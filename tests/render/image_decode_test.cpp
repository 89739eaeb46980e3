// Image decoding: PNG through our own writer and libpng's forms, JPEG and GIF
// made here, the texture-scale reduction, and hostile data refused.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <cstdlib>
#include <filesystem>

#include "console_capture.h"
#include "core/base/memory_manager.h"
#include "core/os/load_save.h"
#include "image_fixtures.h"
#include "render/image_decode.h"

namespace {

using Pixels = std::vector<uint32_t>;

// Pixel words as the decoders lay them out: bytes r, g, b, a.
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // Red sits in the low byte, so on a little-endian machine the word's bytes in memory are r, g,
    // b, a; Rgba(1, 2, 3, 4) is 0x04030201.
    return r | g << 8 | b << 16 | a << 24;
}

// Copies width × height four-byte pixels, so the source must hold at least that many bytes.
Pixels Words(const uint8_t* pixels, int width, int height) {
    Pixels out(static_cast<size_t>(width) * height);
    std::memcpy(out.data(), pixels, out.size() * 4);
    return out;
}

// The encoder allocates its output; the bytes are copied into the vector and the buffer is then
// released with ZQ_Free.
std::vector<uint8_t> EncodeOurs(const Pixels& pixels, int width, int height) {
    uint8_t* bytes = nullptr;
    size_t length = 0;
    EXPECT_TRUE(PNG_EncodeRGBA(pixels.data(), width, height, &bytes, &length));
    std::vector<uint8_t> out(bytes, bytes + length);
    ZQ_Free(bytes);
    return out;
}

// Decodes into an owned image and copies the result out.
Pixels DecodePng(const std::vector<uint8_t>& png, int* width, int* height, bool reduce = false) {
    // A refused decode gives an empty vector, while the -1 sizes still come from the image.
    const PNGImage image = DecodePNG(png.data(), png.size(), reduce);
    *width = image.Width();
    *height = image.Height();
    return image.Pixels() != nullptr ? Words(image.Pixels(), *width, *height) : Pixels{};
}

// True when the decode refused the data: no pixels, width and height -1.
bool Refused(const void* data, size_t length) {
    const PNGImage image = DecodePNG(data, length, false);
    // All four must hold, so a failed decode that still left a stride or a size set does not count
    // as refused.
    return image.Pixels() == nullptr && image.Width() == -1 && image.Height() == -1 && image.Stride() == 0;
}

// Rewrites the big-endian word at `offset` and the CRC of the chunk it lies in
// (the chunk's type starts at `chunkType`, its data is `dataLength` bytes).
void Patch(std::vector<uint8_t>& bytes, size_t offset, uint32_t value, size_t chunkType, size_t dataLength) {
    // Writes the value big-endian, most significant byte first. The CRC covers the four type bytes
    // and the data and is stored right after the data. For IHDR, with its type at 12 and 13 data
    // bytes, the CRC sits at bytes 29 to 32.
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    uint32_t crc =
        static_cast<uint32_t>(crc32(0, bytes.data() + chunkType, static_cast<uInt>(4 + dataLength)));
    for (int i = 0; i < 4; ++i)
        bytes[chunkType + 4 + dataLength + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}

// Builds a spec whose height the caller sets when it needs more than the default; palette and trns
// stay empty unless given.
PngSpec Png(int width, int colourType, int bitDepth, std::vector<uint8_t> raw,
            std::vector<uint8_t> palette = {}, std::vector<uint8_t> trns = {}) {
    PngSpec spec;
    spec.width = width;
    spec.colourType = colourType;
    spec.bitDepth = bitDepth;
    spec.raw = std::move(raw);
    spec.palette = std::move(palette);
    spec.trns = std::move(trns);
    return spec;
}

class PngImage : public QuietTest {};
class JpegImage : public QuietTest {};
class GifImage : public QuietTest {};

// Sets the global texture scale for one scope and puts back 1 on destruction. A failed assertion's
// early return therefore still leaves later tests at scale 1.
class ScaleGuard {
public:
    explicit ScaleGuard(int scale) { g_TextureScale = scale; }
    ~ScaleGuard() { g_TextureScale = 1; }
};

// ---------------------------------------------------------------------------
// PNG

TEST_F(PngImage, OurWriterRoundTripsThroughTheReader) {
    // Colours with alpha 0 and alpha 128 come back unchanged, so neither the writer nor the reader
    // scales colour by alpha.
    const Pixels pixels = {Rgba(255, 0, 0, 255), Rgba(0, 255, 0, 128), Rgba(0, 0, 255, 0), Rgba(1, 2, 3, 4)};
    std::vector<uint8_t> png = EncodeOurs(pixels, 2, 2);
    int w = 0, h = 0;
    EXPECT_EQ(DecodePng(png, &w, &h), pixels);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
}

TEST_F(PngImage, WritePNG32StoresAFileInTheSaveArea) {
    // mkdtemp makes a fresh directory, so the save area cannot collide with other runs; the game
    // name and working directory both point into it.
    char pattern[] = "/tmp/zq_png_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string root = pattern;
    LoadSave_SetGameName((root + "/game.ios").c_str());
    LoadSave_SetWorkingDirectory((root + "/").c_str());
    // Its destructor resets the save paths and removes the directory, even when an ASSERT returns
    // early.
    struct Cleanup {
        std::string root;
        ~Cleanup() {
            LoadSave_SetGameName(nullptr);
            LoadSave_SetWorkingDirectory(nullptr);
            std::filesystem::remove_all(root);
        }
    } cleanup{root};

    const Pixels pixels = {Rgba(10, 20, 30, 255), Rgba(40, 50, 60, 70)};
    ASSERT_TRUE(WritePNG32("shots/pair.png", pixels.data(), 2, 1));
    int length = 0;
    char* file = LoadSave::ReadSaveFile("shots/pair.png", &length);
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> png(file, file + length);
    ZQ_Free(file);
    int w = 0, h = 0;
    EXPECT_EQ(DecodePng(png, &w, &h), pixels);
    // Null pixels or a zero width are refused, and no file is left behind.
    EXPECT_FALSE(WritePNG32("shots/none.png", nullptr, 2, 1));
    EXPECT_FALSE(WritePNG32("shots/none.png", pixels.data(), 0, 1));
    EXPECT_FALSE(LoadSave::SaveFileExists("shots/none.png"));
}

struct PngFormCase {
    const char* name;
    PngSpec spec;
    Pixels expected;
};

TEST_F(PngImage, EveryFormBecomesEightBitRgba) {
    // With trns, index 0 gets alpha 0, index 1 gets 128, and index 2 has no trns entry and is
    // opaque. Without trns, indices 1, 0 read the second palette entry first. In one-bit grey,
    // byte 0x40 holds the bits 0 then 1, giving 0 and 255. 16-bit samples are big-endian, so {1,
    // 0} keeps the high byte 1.
    const PngFormCase cases[] = {
        {"palette with transparency",
         Png(3, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}, {255, 0, 0, 0, 255, 0, 0, 0, 255}, {0, 128}),
         {Rgba(255, 0, 0, 0), Rgba(0, 255, 0, 128), Rgba(0, 0, 255, 255)}},
        {"palette without transparency",
         Png(2, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {9, 8, 7, 6, 5, 4}),
         {Rgba(6, 5, 4, 255), Rgba(9, 8, 7, 255)}},
        {"grey", Png(2, PNG_COLOR_TYPE_GRAY, 8, {0, 200}), {Rgba(0, 0, 0, 255), Rgba(200, 200, 200, 255)}},
        {"one-bit grey",
         Png(2, PNG_COLOR_TYPE_GRAY, 1, {0x40}),
         {Rgba(0, 0, 0, 255), Rgba(255, 255, 255, 255)}},
        {"grey with alpha", Png(1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {90, 30}), {Rgba(90, 90, 90, 30)}},
        {"rgb", Png(1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}), {Rgba(1, 2, 3, 255)}},
        {"16-bit rgba", Png(1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {1, 0, 2, 0, 3, 0, 4, 0}), {Rgba(1, 2, 3, 4)}},
    };
    for (const PngFormCase& c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(DecodePng(MakePng(c.spec), &w, &h), c.expected) << c.name;
        // Each case is a single row, so the width equals the pixel count.
        EXPECT_EQ(w, static_cast<int>(c.expected.size())) << c.name;
    }
}

TEST_F(PngImage, InterlacedImagesDecodeWhole) {
    // A 9 × 9 image is large enough that each of the seven Adam7 passes holds pixels, so every
    // pass's placement is checked.
    PngSpec spec = Png(9, PNG_COLOR_TYPE_RGB_ALPHA, 8, {});
    spec.height = 9;
    spec.interlaced = true;
    Pixels expected;
    for (int i = 0; i < 81; ++i) {
        uint32_t word = Rgba(i, 255 - i, i * 3 % 256, 200);
        expected.push_back(word);
        // Raw bytes are appended low byte first, matching the decoder's r, g, b, a order.
        for (int b = 0; b < 4; ++b) spec.raw.push_back(static_cast<uint8_t>(word >> (8 * b)));
    }
    int w = 0, h = 0;
    EXPECT_EQ(DecodePng(MakePng(spec), &w, &h), expected);
}

TEST_F(PngImage, ReductionHalvesByTheTextureScale) {
    // Each doubling of the scale halves once more: scale 8 halves three times, taking 256 × 128 to
    // 32 × 16. The header read with reduce set reports the same reduced size as the decode.
    Pixels big(256 * 128, Rgba(10, 20, 30, 255));
    std::vector<uint8_t> png = EncodeOurs(big, 256, 128);
    struct {
        int scale, width, height;
    } const cases[] = {{1, 256, 128}, {2, 128, 64}, {4, 64, 32}, {8, 32, 16}};
    for (const auto& c : cases) {
        ScaleGuard guard(c.scale);
        int w = 0, h = 0;
        Pixels out = DecodePng(png, &w, &h, true);
        EXPECT_EQ(w, c.width) << "scale " << c.scale;
        EXPECT_EQ(h, c.height) << "scale " << c.scale;
        EXPECT_EQ(out.size(), static_cast<size_t>(c.width * c.height));
        // The uniform colour survives averaging, so the last pixel still holds it.
        EXPECT_EQ(out.back(), Rgba(10, 20, 30, 255));
        int hw = 0, hh = 0;
        EXPECT_TRUE(ReadPNGFileHeader(png.data(), static_cast<int>(png.size()), &hw, &hh, true));
        EXPECT_EQ(hw, c.width);
        EXPECT_EQ(hh, c.height);
    }
    // A 3 × 3 image halves once to 1 × 1, the average of its top-left 2 × 2.
    ScaleGuard guard(2);
    Pixels small = {
        Rgba(0, 0, 0, 0), Rgba(100, 4, 8, 255), 0, Rgba(200, 8, 16, 255), Rgba(100, 0, 0, 1), 0, 0, 0, 0};
    int w = 0, h = 0;
    // Odd sides round down, 3 to 1, so the third row and column are dropped. Averaging pixels 0,
    // 1, 3 and 4 gives red (0 + 100 + 200 + 100) / 4 = 100, green 12 / 4 = 3 and blue 24 / 4 = 6.
    // Alpha is 511 / 4 = 127 with the fraction dropped.
    EXPECT_EQ(DecodePng(EncodeOurs(small, 3, 3), &w, &h, true), Pixels{Rgba(100, 3, 6, 127)});
    EXPECT_EQ(w, 1);
    // A single pixel cannot halve; the header read says so too.
    std::vector<uint8_t> dot = EncodeOurs({Rgba(1, 2, 3, 4)}, 1, 1);
    // A 1 × 1 image stays 1 × 1 at scale 2.
    EXPECT_TRUE(ReadPNGFileHeader(dot.data(), static_cast<int>(dot.size()), &w, &h, true));
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
}

// Each decode owns its pixels: a later decode (or a header read) leaves an
// earlier one whole, and an image keeps its pixels through a move.
TEST_F(PngImage, EachDecodeOwnsItsPixels) {
    std::vector<uint8_t> first = EncodeOurs({Rgba(1, 1, 1, 1)}, 1, 1);
    std::vector<uint8_t> second = EncodeOurs({Rgba(2, 2, 2, 2), Rgba(3, 3, 3, 3)}, 2, 1);
    PNGImage one = DecodePNG(first.data(), first.size(), false);
    const PNGImage two = DecodePNG(second.data(), second.size(), false);
    int w = 0, h = 0;
    // The header read between decodes must not touch either image's pixels.
    EXPECT_TRUE(ReadPNGFileHeader(second.data(), static_cast<int>(second.size()), &w, &h, false));
    ASSERT_NE(one.Pixels(), nullptr);
    EXPECT_EQ(Words(one.Pixels(), 1, 1), Pixels{Rgba(1, 1, 1, 1)});
    EXPECT_EQ(two.Width(), 2);
    // Stride is bytes per row: 2 pixels × 4 bytes = 8.
    EXPECT_EQ(two.Stride(), 8u);
    EXPECT_EQ(Words(two.Pixels(), 2, 1), (Pixels{Rgba(2, 2, 2, 2), Rgba(3, 3, 3, 3)}));
    const uint8_t* kept = one.Pixels();
    // The move hands over the same pixel pointer and leaves the source with null pixels and width
    // -1.
    const PNGImage moved = std::move(one);
    EXPECT_EQ(moved.Pixels(), kept);
    EXPECT_EQ(one.Pixels(), nullptr);
    EXPECT_EQ(one.Width(), -1);
}

TEST_F(PngImage, PreallocatedDecodeChecksTheBuffer) {
    std::vector<uint8_t> png = EncodeOurs({Rgba(5, 6, 7, 8), Rgba(9, 10, 11, 12)}, 2, 1);
    uint32_t buffer[2] = {};
    int w = 0, h = 0;
    // A 4-byte buffer is too small for 2 × 1 × 4 = 8 bytes, so the decode returns null and sets
    // the width to -1. With 8 bytes it fills the buffer and returns the caller's own pointer.
    EXPECT_EQ(ReadPNGFilePreallocated(png.data(), static_cast<int>(png.size()), &w, &h, buffer, 4, false),
              nullptr);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(ReadPNGFilePreallocated(png.data(), static_cast<int>(png.size()), &w, &h, buffer, 8, false),
              reinterpret_cast<uint8_t*>(buffer));
    EXPECT_EQ(buffer[1], Rgba(9, 10, 11, 12));
}

TEST_F(PngImage, HostileDataIsRefused) {
    // A 16 × 16 image gives enough bytes to cut at many points.
    std::vector<uint8_t> png = EncodeOurs(Pixels(16 * 16, Rgba(1, 2, 3, 4)), 16, 16);
    int w = 0, h = 0;
    // Every truncation: refused, never read past the end.
    for (size_t length = 0; length + 12 < png.size(); ++length) {
        // Cut lengths run up to the size less 13, so every cut lacks all twelve bytes of the
        // closing IEND chunk plus at least one more.
        std::vector<uint8_t> cut(png.begin(), png.begin() + length);
        EXPECT_TRUE(Refused(cut.data(), cut.size())) << length;
    }
    std::vector<uint8_t> notPng(png);
    // Byte 1 lies inside the eight-byte signature, so the data no longer starts as PNG.
    notPng[1] = 'Q';
    EXPECT_TRUE(Refused(notPng.data(), notPng.size()));
    // IHDR (type at byte 12, data from 16): declared sizes far too large, with valid CRCs.
    for (uint32_t side : {20000u, 0x7FFFFFFFu}) {
        std::vector<uint8_t> huge(png);
        // Width at 16 and height at 20 are both rewritten with fresh CRCs, so the refusal must
        // come from the size check rather than a checksum mismatch. The decode and the header read
        // both refuse.
        Patch(huge, 16, side, 12, 13);
        Patch(huge, 20, side, 12, 13);
        EXPECT_TRUE(Refused(huge.data(), huge.size())) << side;
        EXPECT_FALSE(ReadPNGFileHeader(huge.data(), static_cast<int>(huge.size()), &w, &h, false));
    }
    // Both sides allowed, the pixel count not.
    std::vector<uint8_t> wide(png);
    // 16384 × 16384 is 268,435,456 pixels, over 1 GiB at four bytes each; each side passes alone
    // but the product is refused.
    Patch(wide, 16, 16384, 12, 13);
    Patch(wide, 20, 16384, 12, 13);
    EXPECT_TRUE(Refused(wide.data(), wide.size()));
    // A palette image whose indices run past its palette.
    Pixels out = DecodePng(MakePng(Png(2, PNG_COLOR_TYPE_PALETTE, 8, {0, 200}, {1, 2, 3})), &w, &h);
    // The palette has one entry and index 200 runs past it; the test accepts either a refusal or a
    // two-pixel image.
    EXPECT_TRUE(out.empty() || out.size() == 2u);
    // Null data with a non-zero length is refused.
    EXPECT_TRUE(Refused(nullptr, 100));
}

TEST(HalfTexture, AveragesEachTwoByTwoBlockInPlace) {
    Pixels pixels = {Rgba(0, 0, 0, 0),   Rgba(4, 8, 12, 255), Rgba(1, 1, 1, 1), Rgba(3, 3, 3, 3),
                     Rgba(8, 8, 8, 255), Rgba(4, 0, 0, 255),  Rgba(1, 1, 1, 1), Rgba(3, 3, 3, 3)};
    // A 4 × 2 block of eight pixels becomes two averaged pixels, written over the start of the
    // same buffer. The first block, pixels 0, 1, 4 and 5, gives red (0 + 4 + 8 + 4) / 4 = 4 and
    // blue 20 / 4 = 5. Its alpha is 765 / 4 = 191 with the fraction dropped. The second block
    // averages 1 and 3 to 2.
    HalfTextureRGBA(2, 1, pixels.data(), 4, 2, pixels.data());
    EXPECT_EQ(pixels[0], Rgba(4, 4, 5, 191));
    EXPECT_EQ(pixels[1], Rgba(2, 2, 2, 2));
}

// ---------------------------------------------------------------------------
// JPEG

TEST_F(JpegImage, GreyDecodesToOpaqueGrey) {
    std::vector<uint8_t> samples(8 * 8, 0);
    // The first 32 samples, the top four rows, are 40 and the bottom four rows are 220.
    for (int i = 0; i < 64; ++i) samples[i] = static_cast<uint8_t>(i < 32 ? 40 : 220);
    std::vector<uint8_t> jpeg = MakeJpeg(8, 8, 1, samples);
    int w = 0, h = 0;
    uint8_t* pixels = ReadJPEGFile(jpeg.data(), static_cast<int>(jpeg.size()), &w, &h, false);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    for (int i = 0; i < 64; ++i) {
        const uint8_t* p = pixels + 4 * i;
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[1], p[2]);
        EXPECT_EQ(p[3], 255);
        // JPEG is lossy, so values need only land within 6 of the samples; the three channels stay
        // equal and alpha is opaque.
        EXPECT_NEAR(p[0], samples[i], 6) << i;
    }
    ZQ_Free(pixels);
}

TEST_F(JpegImage, RgbDecodesToItsColours) {
    std::vector<uint8_t> samples;
    for (int i = 0; i < 16 * 16; ++i) samples.insert(samples.end(), {200, 40, 90});
    std::vector<uint8_t> jpeg = MakeJpeg(16, 16, 3, samples);
    int w = 0, h = 0;
    uint8_t* pixels = ReadJPEGFile(jpeg.data(), static_cast<int>(jpeg.size()), &w, &h, false);
    ASSERT_NE(pixels, nullptr);
    // This is the pixel at row 8, column 8, away from the image edges.
    const uint8_t* p = pixels + 4 * (16 * 8 + 8);
    EXPECT_NEAR(p[0], 200, 4);
    EXPECT_NEAR(p[1], 40, 4);
    EXPECT_NEAR(p[2], 90, 4);
    EXPECT_EQ(p[3], 255);
    ZQ_Free(pixels);
}

// libjpeg's fatal errors come back as a refusal: the process goes on.
TEST_F(JpegImage, HostileDataIsRefusedWithoutEndingTheProcess) {
    std::vector<uint8_t> samples(16 * 16 * 3, 77);
    std::vector<uint8_t> jpeg = MakeJpeg(16, 16, 3, samples);
    int w = 0, h = 0;
    // Every seventh cut length is tried, and each refusal also sets the width to -1.
    for (size_t length = 0; length + 2 < jpeg.size(); length += 7) {
        std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + length);
        uint8_t* pixels = ReadJPEGFile(cut.data(), static_cast<int>(cut.size()), &w, &h, false);
        EXPECT_EQ(pixels, nullptr) << length;
        EXPECT_EQ(w, -1);
    }
    std::vector<uint8_t> garbage(300, 0xAB);
    EXPECT_EQ(ReadJPEGFile(garbage.data(), static_cast<int>(garbage.size()), &w, &h, false), nullptr);
    // The frame header's height and width (after FF C0, length, precision).
    std::vector<uint8_t> huge(jpeg);
    // In a frame header the marker FF C0 is followed by a two-byte length and a precision byte, so
    // bytes 5 to 8 after the marker are the height and width. Both become 0xFFFF, and only the
    // first such header is changed.
    for (size_t i = 0; i + 8 < huge.size(); ++i) {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = huge[i + 6] = huge[i + 7] = huge[i + 8] = 0xFF;
            break;
        }
    }
    EXPECT_EQ(ReadJPEGFile(huge.data(), static_cast<int>(huge.size()), &w, &h, false), nullptr);
}

// ---------------------------------------------------------------------------
// GIF

GifSpec TwoByTwo() {
    // A 2 × 2 image fills its screen, with indices 0 to 3 into a four-colour global map.
    GifSpec spec;
    spec.screenWidth = spec.screenHeight = spec.width = spec.height = 2;
    spec.globalMap = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    spec.indices = {0, 1, 2, 3};
    return spec;
}

// Builds the GIF, decodes it and copies out the words; a refusal gives an empty vector.
Pixels DecodeGif(const GifSpec& spec, int* w, int* h) {
    std::vector<uint8_t> gif = MakeGif(spec);
    uint8_t* pixels = ReadGIFFile(gif.data(), static_cast<int>(gif.size()), w, h, false);
    Pixels out = pixels != nullptr ? Words(pixels, *w, *h) : Pixels{};
    ZQ_Free(pixels);
    return out;
}

TEST_F(GifImage, TransparencyComesFromTheControlExtension) {
    const Pixels opaque = {Rgba(255, 0, 0, 255), Rgba(0, 255, 0, 255), Rgba(0, 0, 255, 255),
                           Rgba(9, 9, 9, 255)};
    struct {
        const char* name;
        int flags;
        Pixels expected;
    } const cases[] = {
        {"no extension", -1, opaque},
        {"bit 0 clear", 0, opaque},
        {"index 1 transparent", 1, {opaque[0], 0, opaque[2], opaque[3]}},
    };
    for (const auto& c : cases) {
        GifSpec spec = TwoByTwo();
        spec.gceFlags = c.flags;
        // transparentIndex is 1 in every case, so only the flags decide. With -1 the extension is
        // left out, 0 has bit 0 clear, and 1 turns index 1 into an all-zero word.
        spec.transparentIndex = 1;
        int w = 0, h = 0;
        EXPECT_EQ(DecodeGif(spec, &w, &h), c.expected) << c.name;
        EXPECT_EQ(w, 2);
    }
}

TEST_F(GifImage, LocalMapsOffsetsAndInterlacingAreHonoured) {
    GifSpec local = TwoByTwo();
    local.localMap = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    int w = 0, h = 0;
    // A local map replaces the global one, so index 3 reads the fourth local entry, 10, 11, 12.
    EXPECT_EQ(DecodeGif(local, &w, &h)[3], Rgba(10, 11, 12, 255));

    GifSpec placed = TwoByTwo();
    // The 2 × 2 image sits at (1, 1) on a 3 × 3 screen. The output covers the screen, so index 4
    // is the image's first pixel and index 8 its last.
    placed.screenWidth = 3;
    placed.screenHeight = 3;
    placed.left = 1;
    placed.top = 1;
    Pixels out = DecodeGif(placed, &w, &h);
    ASSERT_EQ(out.size(), 9u);
    EXPECT_EQ(out[0], 0u) << "outside the image stays transparent";
    EXPECT_EQ(out[4], Rgba(255, 0, 0, 255));
    EXPECT_EQ(out[8], Rgba(9, 9, 9, 255));

    GifSpec interlaced;
    // The image is ten one-pixel rows, with row i using colour i. Interlaced rows are stored in
    // pass order, and the loop below checks that each is put back in its own row.
    interlaced.screenHeight = interlaced.height = 10;
    interlaced.interlaced = true;
    for (int i = 0; i < 10; ++i) {
        interlaced.globalMap.insert(interlaced.globalMap.end(), {static_cast<uint8_t>(i), 0, 0});
        interlaced.indices.push_back(static_cast<uint8_t>(i));
    }
    out = DecodeGif(interlaced, &w, &h);
    ASSERT_EQ(out.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], Rgba(i, 0, 0, 255)) << "row " << i;
}

TEST_F(GifImage, HostileDataIsRefused) {
    int w = 0, h = 0;
    GifSpec noMap = TwoByTwo();
    noMap.globalMap.clear();
    // A file with no colour map is refused and the width set to -1.
    EXPECT_TRUE(DecodeGif(noMap, &w, &h).empty());
    EXPECT_EQ(w, -1);

    GifSpec shortMap = TwoByTwo();
    shortMap.globalMap.resize(6); // two colours: indices 2 and 3 run past it
    // Index 1 is in the two-colour map and decodes, while index 3 past it becomes an all-zero word
    // rather than a refusal.
    Pixels out = DecodeGif(shortMap, &w, &h);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1], Rgba(0, 255, 0, 255));
    EXPECT_EQ(out[3], 0u);

    std::vector<uint8_t> gif = MakeGif(TwoByTwo());
    // Every cut that lacks at least the last two bytes is refused.
    for (size_t length = 0; length + 1 < gif.size(); ++length) {
        std::vector<uint8_t> cut(gif.begin(), gif.begin() + length);
        uint8_t* pixels = ReadGIFFile(cut.data(), static_cast<int>(cut.size()), &w, &h, false);
        EXPECT_EQ(pixels, nullptr) << length;
        ZQ_Free(pixels);
    }
    // Screen and image sizes at bytes 6 and 8 of the header; 65535 × 65535.
    std::vector<uint8_t> huge(gif);
    // Screen width and height are little-endian at bytes 6 and 8, so four 0xFF bytes declare 65535
    // × 65535, which must be refused.
    huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;
    EXPECT_EQ(ReadGIFFile(huge.data(), static_cast<int>(huge.size()), &w, &h, false), nullptr);
}

} // namespace
