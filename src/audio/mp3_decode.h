// MP3 data held in memory, decoded by libmpg123 into 16-bit samples, mono or
// stereo at the file's own rate: the music player's decoder and the fuzz
// target's.
//
// What a file can make the program hold is bounded: the player reads at most
// kMp3MaxFileBytes of it, the decoder reads from those bytes alone (clamped
// reads and seeks), ID3v2 tags are skipped rather than parsed and kept, and
// libmpg123 never prints. The ID3v2 tags that open the data are stepped
// over by the sizes their headers give before libmpg123 sees anything, so
// opening (on the main thread) and each loop back to the start cost no
// decoding work however many tags a file stacks there. A stream whose
// format changes part-way (another rate or channel count) ends there: the
// mixer's queue holds one format.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct mpg123_handle_struct;

// Larger music files are refused rather than read.
inline constexpr int64_t kMp3MaxFileBytes = int64_t{64} << 20;

// The file at `path` read whole; false (with `error` set) when it cannot be
// read, is not a regular file or is larger than kMp3MaxFileBytes.
bool Mp3_ReadFile(const char* path, std::vector<uint8_t>* bytes, std::string* error);

// Where the data after the ID3v2 tags that open `bytes` begins: each tag is
// stepped over by its header's size (and its footer, when it has one); a
// tag that claims more than the data holds ends the data. A header that is
// not a well-formed ID3v2 header ends the walk there. `tags`, when given,
// receives the number of tags stepped over.
size_t Mp3_AudioStart(const std::vector<uint8_t>& bytes, int64_t* tags = nullptr);

class Mp3Decoder {
public:
    Mp3Decoder() = default;
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    // Opens the bytes (shared, never copied) and reads up to the first
    // frame's format; false (with `error` set) when no MPEG audio frame is
    // found or it is not mono or stereo.
    bool Open(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string* error);
    int Rate() const { return m_rate; }
    int Channels() const { return m_channels; }

    // Fills `out` with up to `capacity` bytes (a multiple of 4) of samples;
    // with `loop`, the end of the data wraps to its start. Returns the bytes
    // written: fewer than `capacity` only at the end of the data or on an
    // error (then `error` is set and the decoder reads nothing more).
    int Decode(char* out, int capacity, bool loop, std::string* error);

    // For tests: the bytes libmpg123 has read so far.
    int64_t BytesRead() const { return m_source.bytesRead; }

    // The decoder's data source: the shared bytes from `start` on (libmpg123
    // sees them as the whole stream), a read position from `start`, and the
    // bytes read.
    struct Source {
        std::shared_ptr<const std::vector<uint8_t>> bytes;
        size_t start = 0;
        size_t position = 0;
        int64_t bytesRead = 0;
    };

private:
    // One read of libmpg123; 0 at the end of the data, -1 on an error.
    long ReadSome(char* out, int capacity, std::string* error);

    mpg123_handle_struct* m_handle = nullptr;
    Source m_source;
    int m_rate = 0;
    int m_channels = 0;
    bool m_failed = false;
};
