// Arbitrary bytes as a music file: the player's decoder opens them (reading
// to the first frame's format) and decodes them through, once and then
// looping. The decoder may refuse the bytes; it must never read outside them,
// hold more than the bytes and its own fixed state, or hand back a count
// larger than the room it was given.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/mp3_decode.h"

namespace {

// Output looked at per input: a small file can decode to minutes of samples,
// and a looping one never ends.
constexpr int kBlockBytes = 16384;
constexpr int kBlocksPerPass = 64;

void DecodeThrough(const std::shared_ptr<const std::vector<uint8_t>>& bytes, bool loop) {
    Mp3Decoder decoder;
    std::string error;
    if (!decoder.Open(bytes, &error)) return;
    if (decoder.Channels() < 1 || decoder.Channels() > 2 || decoder.Rate() <= 0) __builtin_trap();
    std::vector<char> block(kBlockBytes);
    for (int i = 0; i < kBlocksPerPass; ++i) {
        const int got = decoder.Decode(block.data(), kBlockBytes, loop, &error);
        if (got < 0 || got > kBlockBytes || got % (2 * decoder.Channels()) != 0) __builtin_trap();
        if (got < kBlockBytes) break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    DecodeThrough(bytes, false);
    DecodeThrough(bytes, true);
    return 0;
}
