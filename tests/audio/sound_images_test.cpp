// Sound images on their way to freealut: WAV and AU images the mixer can
// play become buffers; damaged headers and formats it cannot play are
// refused by the checked header walk, naming the fault, before freealut
// reads a byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound_images.h"
#include "mixer/mixer_api.h"
#include "sound_chunks.h"

namespace {

class SoundImages : public ::testing::Test {
protected:
    // Each test opens its own mixer, and TearDown closes it.
    void SetUp() override { ASSERT_TRUE(SoundImage_OpenMixer(nullptr)); }
    void TearDown() override { SoundImage_CloseMixer(); }

    // The buffer made from `image` (0 when refused, with the reason in m_error).
    unsigned Create(const std::vector<uint8_t>& image) {
        // Cleared so a reason from an earlier call is never read.
        m_error.clear();
        return SoundImage_CreateBuffer(image.data(), static_cast<int>(image.size()), &m_error);
    }
    int BufferInt(unsigned id, int param) {
        // Stays -1 if the query does not write a value.
        int value = -1;
        alGetBufferi(id, param, &value);
        return value;
    }
    std::string m_error;
};

// Writes a little-endian 32-bit word at `at`.
void Poke32(std::vector<uint8_t>& image, size_t at, uint32_t v) {
    // Byte i gets bits 8i to 8i+7 of v, lowest byte first.
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Eight bytes make four frames of 8-bit stereo or four samples of 16-bit mono.
const std::vector<uint8_t> kSamples = {0, 64, 128, 192, 255, 1, 2, 3};

TEST_F(SoundImages, PlayableWavAndAuImagesBecomeBuffers) {
    struct Row {
        const char* what;
        std::vector<uint8_t> image;
        int rate, channels, bits;
    } const rows[] = {
        {"8-bit stereo WAV", wad::WavImage(2, 8, 8000, kSamples), 8000, 2, 8},
        {"16-bit mono WAV", wad::WavImage(1, 16, 22050, kSamples), 22050, 1, 16},
        {"8-bit linear AU", wad::AuImage(2, 1, 11025, kSamples), 11025, 1, 8},
        {"16-bit stereo AU", wad::AuImage(3, 2, 44100, kSamples), 44100, 2, 16},
    };
    for (const Row& row : rows) {
        const unsigned id = Create(row.image);
        ASSERT_NE(id, 0u) << row.what << ": " << m_error;
        EXPECT_EQ(BufferInt(id, AL_FREQUENCY), row.rate) << row.what;
        EXPECT_EQ(BufferInt(id, AL_CHANNELS), row.channels) << row.what;
        EXPECT_EQ(BufferInt(id, AL_BITS), row.bits) << row.what;
        alDeleteBuffers(1, &id);
    }
}

TEST_F(SoundImages, DamagedHeadersAndUnplayableFormatsAreRefusedBeforeFreealut) {
    const std::vector<uint8_t> wav = wad::WavImage(1, 16, 22050, kSamples);
    // Takes the image by value, so each row changes its own copy.
    const auto changed = [](std::vector<uint8_t> image, size_t at, uint32_t v) {
        Poke32(image, at, v);
        return image;
    };
    // WAV: "RIFF" 4, "WAVE" 8, "fmt " 12, its length 16, encoding and
    // channels 20, rate 24, bits 34, "data" 36, its length 40.
    std::vector<uint8_t> cut = wav;
    // Cut at 30 bytes, after the rate but before the bits field at 34.
    cut.resize(30);
    std::vector<uint8_t> dataFirst = wad::WavImage(1, 16, 22050, kSamples);
    Poke32(dataFirst, 12, 0x61746164); // "data" where "fmt " was
    std::vector<uint8_t> au = wad::AuImage(3, 1, 8000, kSamples);
    std::vector<uint8_t> auRateZero = au, auFarOffset = au, auEncoding = au;
    // Bytes 16 to 19 hold the AU sample rate.
    auRateZero[16] = auRateZero[17] = auRateZero[18] = auRateZero[19] = 0;
    // Byte 4 is the top byte of the big-endian samples offset.
    auFarOffset[4] = 0x10; // samples at 0x10000018
    // Byte 15 is the low byte of the big-endian encoding word at 12.
    auEncoding[15] = 23;   // G.721 ADPCM
    struct Row {
        const char* what;
        std::vector<uint8_t> image;
        const char* reason;
    } const rows[] = {
        {"WAV at rate 0", changed(wav, 24, 0), "sample rate out of range"},
        {"WAV at a rate beyond int", changed(wav, 24, 0x80000000u), "sample rate out of range"},
        {"three channels", changed(wav, 20, 1 | 3 << 16), "neither mono nor stereo"},
        {"24-bit samples", wad::WavImage(1, 24, 22050, kSamples), "sample encoding the mixer cannot play"},
        {"float samples", changed(wav, 20, 3 | 1 << 16), "sample encoding the mixer cannot play"},
        {"format chunk past the end", changed(wav, 16, 1000), "chunk runs past the image"},
        {"data chunk past the end", changed(wav, 40, 9), "chunk runs past the image"},
        {"cut inside the format", cut, "chunk runs past the image"},
        {"samples before their format", dataFirst, "samples before their format"},
        {"no WAVE", changed(wav, 8, 0), "not a WAVE image"},
        {"AU at rate 0", auRateZero, "sample rate out of range"},
        {"AU samples far away", auFarOffset, "samples offset outside the image"},
        {"AU encoding", auEncoding, "sample encoding the mixer cannot play"},
        {"neither", {'O', 'g', 'g', 'S', 0, 0}, "neither a WAV nor an AU image"},
        {"half a 16-bit sample", wad::WavImage(1, 16, 22050, {1, 2, 3}), "the mixer refused the samples"},
        {"no samples", wad::WavImage(1, 16, 22050, {}), "the mixer refused the samples"},
        {"three bytes", {'R', 'I', 'F'}, "sound image too short"},
    };
    for (const Row& row : rows) {
        // A refused image must give buffer 0, and the reason must contain the row's text.
        EXPECT_EQ(Create(row.image), 0u) << row.what;
        EXPECT_NE(m_error.find(row.reason), std::string::npos) << row.what << ": " << m_error;
    }
}

} // namespace
