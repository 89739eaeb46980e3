// The one place the sound system calls freealut (see sound_images.h). The
// bytes of a sound image come from the data file or an audio group file, so
// their header is walked through the checked reader first: freealut only sees
// an image whose chunks lie inside it and whose format the mixer can play.
#include "audio/sound_images.h"

#include <AL/alut.h>

#include <cstdint>
#include <cstring>

#include "core/base/game_image.h"
#include "core/os/mutex.h"

namespace {

Mutex& AlutMutex() {
    static Mutex mutex("ALUT");
    return mutex;
}

std::string TakeAlutError() {
    const ALenum code = alutGetError();
    return code == ALUT_ERROR_NO_ERROR ? std::string() : std::string(alutGetErrorString(code));
}

// The stream's format, as the mixer sees it: a rate it can step through and
// one or two channels.
void CheckRateAndChannels(const ImageReader& reader, uint32_t rate, uint32_t channels) {
    if (rate == 0 || rate > INT32_MAX) reader.Fail("sample rate out of range");
    if (channels < 1 || channels > 2) reader.Fail("neither mono nor stereo");
}

// RIFF "WAVE": chunks of {tag, length, bytes}; "fmt " (PCM 8 or 16 bits, or
// 8-bit mu-law) must come before "data", and every chunk must lie inside
// the image (freealut reads them in this order and takes these formats).
void CheckWav(ImageReader& r) {
    r.Skip(4); // "RIFF"
    r.Skip(4); // the RIFF length, which freealut does not read either
    if (r.U32() != GameData_Tag("WAVE")) r.Fail("not a WAVE image");
    bool formatSeen = false;
    for (;;) {
        const uint32_t tag = r.U32();
        const uint32_t length = r.U32();
        if (length > r.Remaining()) r.Fail("chunk runs past the image");
        if (tag == GameData_Tag("fmt ")) {
            if (length < 16) r.Fail("format chunk too short");
            const uint16_t encoding = r.U16();
            const uint16_t channels = r.U16();
            const uint32_t rate = r.U32();
            r.Skip(6); // byte rate and block alignment
            const uint16_t bits = r.U16();
            r.Skip(length - 16);
            if (!((encoding == 1 && (bits == 8 || bits == 16)) || (encoding == 7 && bits == 8)))
                r.Fail("sample encoding the mixer cannot play");
            CheckRateAndChannels(r, rate, channels);
            formatSeen = true;
        } else if (tag == GameData_Tag("data")) {
            if (!formatSeen) r.Fail("samples before their format");
            return;
        } else {
            r.Skip(length);
        }
    }
}

uint32_t BigEndian32(ImageReader& r) {
    const uint8_t* b = r.Bytes(4);
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | uint32_t{b[3]};
}

// Sun ".snd": six big-endian words (magic, data offset, data length or
// 0xFFFFFFFF for "to the end", encoding, rate, channels), the samples at the
// offset. Encodings freealut decodes: 1 mu-law, 2 and 3 linear 8 and 16 bits,
// 27 A-law.
void CheckAu(ImageReader& r) {
    r.Skip(4); // ".snd"
    const uint32_t offset = BigEndian32(r);
    const uint32_t length = BigEndian32(r);
    const uint32_t encoding = BigEndian32(r);
    const uint32_t rate = BigEndian32(r);
    const uint32_t channels = BigEndian32(r);
    if (offset < 24 || offset > r.ImageLength()) r.Fail("samples offset outside the image");
    if (length != 0xFFFFFFFFu && length > r.ImageLength() - offset) r.Fail("samples run past the image");
    if (encoding != 1 && encoding != 2 && encoding != 3 && encoding != 27)
        r.Fail("sample encoding the mixer cannot play");
    CheckRateAndChannels(r, rate, channels);
}

// Empty when the image may go to freealut, else why not.
std::string CheckImage(const void* image, int size) {
    if (image == nullptr || size < 4) return "sound image too short";
    auto* bytes = const_cast<uint8_t*>(static_cast<const uint8_t*>(image)); // read only
    const auto length = static_cast<size_t>(size);
    try {
        if (std::memcmp(bytes, "RIFF", 4) == 0) {
            ImageReader reader(bytes, length, 0, length, "WAV");
            CheckWav(reader);
        } else if (std::memcmp(bytes, ".snd", 4) == 0) {
            ImageReader reader(bytes, length, 0, length, "AU");
            CheckAu(reader);
        } else {
            return "neither a WAV nor an AU image";
        }
    } catch (const GameDataError& e) {
        return e.what();
    }
    return {};
}

} // namespace

bool SoundImage_OpenMixer(std::string* error) {
    MutexLock lock(AlutMutex());
    if (alutInit(nullptr, nullptr) == AL_TRUE) return true;
    if (error != nullptr) *error = TakeAlutError();
    return false;
}

void SoundImage_CloseMixer() {
    MutexLock lock(AlutMutex());
    alutExit();
    TakeAlutError();
}

unsigned SoundImage_CreateBuffer(const void* image, int size, std::string* error) {
    if (std::string fault = CheckImage(image, size); !fault.empty()) {
        if (error != nullptr) *error = std::move(fault);
        return 0;
    }
    MutexLock lock(AlutMutex());
    TakeAlutError();
    const ALuint id = alutCreateBufferFromFileImage(image, size);
    std::string text = TakeAlutError();
    if (id != AL_NONE && text.empty()) {
        // The mixer's refusals reach no error freealut reads (alGetError
        // answers none), so a refused buffer comes back empty: an odd number
        // of 16-bit bytes, or no samples at all.
        ALint bytes = 0;
        alGetBufferi(id, AL_SIZE, &bytes);
        if (bytes > 0) return id;
        alDeleteBuffers(1, &id);
        text = "the mixer refused the samples";
    }
    if (error != nullptr) *error = text.empty() ? "no buffer" : text;
    return 0;
}
