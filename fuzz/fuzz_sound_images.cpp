// Arbitrary bytes as the image of an uncompressed sound (WAV or AU): the
// checked header walk and, for what it lets through, freealut's parse into a
// mixer buffer. Either may refuse the bytes; neither may read outside them,
// and a buffer made must be one the mixer can play.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/sound_images.h"
#include "core/base/console.h"
#include "mixer/mixer_api.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool mixerOpen = [] {
        dbg_csol = &g_dummyConsole; // refusals are expected, not news
        return SoundImage_OpenMixer(nullptr);
    }();
    if (!mixerOpen || size > (1u << 20)) return 0;
    // A copy of exactly `size` bytes, so ASan sees any read past them.
    const std::vector<uint8_t> bytes(data, data + size);
    const unsigned id = SoundImage_CreateBuffer(bytes.data(), static_cast<int>(bytes.size()), nullptr);
    if (id == 0) return 0;
    int rate = 0, channels = 0;
    alGetBufferi(id, AL_FREQUENCY, &rate);
    alGetBufferi(id, AL_CHANNELS, &channels);
    if (rate <= 0 || channels < 1 || channels > 2) std::abort(); // a buffer the mixer cannot play
    alDeleteBuffers(1, &id);
    return 0;
}
