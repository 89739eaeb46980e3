// The sound system's chunks: "SOND" (sound records), "AGRP" (audio group
// names) and "AUDO" (sound file images), and the audio group files
// "audiogroup%d.dat" that carry an "AUDO" payload of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game_data_writer.h"

namespace wad {

// One "SOND" record: nine 32-bit words {name, kind, extension, file name,
// effects, gain, pan, group, audio entry}. For the newer sound system kind
// 101 is an uncompressed sound image, 100 a streamed Ogg file, 102 Ogg kept
// compressed, 103 Ogg decoded on load; it reads neither the extension, the
// effects nor the pan. The legacy sound system reads every word, with kinds
// 0 to 3 (0 and 2 sounds, 1 and 3 music), the gain as the volume and word 7
// as the preload flag (non-zero preloads).
struct SoundFields {
    std::optional<std::string> name;
    int32_t kind = 101;
    std::optional<std::string> extension;
    std::optional<std::string> fileName;
    int32_t effects = 0;
    float gain = 1.0f;
    float pan = 0.0f;
    int32_t group = 0;
    // Written in word 7 in place of the group when set (legacy records).
    std::optional<bool> preload;
    int32_t audioIndex = 0;
};

// Index by index; an empty entry writes offset 0. Records are labelled
// "<labelPrefix>.<index>".
Chunk& WriteSounds(GameDataWriter& writer, const std::vector<std::optional<SoundFields>>& sounds,
                   const std::string& labelPrefix = "SOND");
// A legacy record: `fileName`'s extension (from its last dot) as the
// extension, volume 1, no effects, centred.
SoundFields LegacySound(const std::string& name, int32_t kind, const std::string& fileName,
                        int32_t audioIndex, bool preload = true);
// A whole data file whose sounds belong to the legacy sound system: a
// header, options that leave the newer sound system off, "SOND" with
// `sounds` and "AUDO" with `entries`.
std::vector<uint8_t> BuildLegacySoundFile(const std::vector<std::optional<SoundFields>>& sounds,
                                          const std::vector<std::optional<std::vector<uint8_t>>>& entries);

// One record per group holding the offset of its name.
Chunk& WriteAudioGroups(GameDataWriter& writer, const std::vector<std::optional<std::string>>& names,
                        const std::string& labelPrefix = "AGRP");
// Entries of {byte count, bytes}; an empty entry writes offset 0.
Chunk& WriteAudioData(GameDataWriter& writer, const std::vector<std::optional<std::vector<uint8_t>>>& entries,
                      const std::string& labelPrefix = "AUDO");

// A whole audio group file: 8 bytes the runtime does not read, "AUDO", the
// payload's length, then the payload, whose entry offsets count from the
// file's first byte.
std::vector<uint8_t> BuildAudioGroupFile(const std::vector<std::optional<std::vector<uint8_t>>>& entries);

// A PCM WAV image of interleaved little-endian samples.
std::vector<uint8_t> WavImage(int channels, int bitsPerSample, int rate, const std::vector<uint8_t>& samples);
// A 16-bit mono WAV image of the given samples.
std::vector<uint8_t> WavImage16(int rate, const std::vector<int16_t>& samples);
// A Sun AU image: the 24-byte big-endian header (samples at offset 24, their
// length given) and the samples as they are stored (encoding 2: 8-bit
// linear, 3: 16-bit big-endian linear, 1: mu-law).
std::vector<uint8_t> AuImage(int encoding, int channels, int rate, const std::vector<uint8_t>& samples);

} // namespace wad
