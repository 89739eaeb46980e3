// Decoding MP3 data in memory through libmpg123 (see mp3_decode.h).
#include "audio/mp3_decode.h"

#include <mpg123.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Forces 16-bit output at any rate libmpg123 offers, mono or stereo.
bool SetOutputFormat(mpg123_handle* handle) {
    if (mpg123_format_none(handle) != MPG123_OK) return false;
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        if (mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK)
            return false;
    return true;
}

// The stream libmpg123 reads: the bytes from the source's start on.
size_t StreamLength(const Mp3Decoder::Source& s) {
    return s.bytes->size() - std::min(s.start, s.bytes->size());
}

// The reader libmpg123 calls: copies from the shared bytes, never past them.
ssize_t ReadBytes(void* handle, void* out, size_t count) {
    auto* s = static_cast<Mp3Decoder::Source*>(handle);
    const size_t length = StreamLength(*s);
    const size_t n = std::min(count, length - std::min(s->position, length));
    if (n > 0) std::memcpy(out, s->bytes->data() + s->start + s->position, n);
    s->position += n;
    s->bytesRead += static_cast<int64_t>(n);
    return static_cast<ssize_t>(n);
}

// A target outside the bytes is refused without moving.
off_t SeekBytes(void* handle, off_t offset, int whence) {
    auto* s = static_cast<Mp3Decoder::Source*>(handle);
    const auto length = static_cast<off_t>(StreamLength(*s));
    off_t base = 0;
    switch (whence) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = static_cast<off_t>(s->position); break;
        case SEEK_END: base = length; break;
        default: return -1;
    }
    if (offset > length || offset < -length) return -1;
    const off_t target = base + offset;
    if (target < 0 || target > length) return -1;
    s->position = static_cast<size_t>(target);
    return target;
}

constexpr size_t kTagHeaderBytes = 10;

} // namespace

size_t Mp3_AudioStart(const std::vector<uint8_t>& bytes, int64_t* tags) {
    size_t at = 0;
    int64_t count = 0;
    // A header: "ID3", a version and revision below 0xFF, flags, and a size
    // of four 7-bit bytes (the bytes after the header, footer excluded).
    while (bytes.size() - at >= kTagHeaderBytes) {
        const uint8_t* h = bytes.data() + at;
        if (h[0] != 'I' || h[1] != 'D' || h[2] != '3' || h[3] == 0xFF || h[4] == 0xFF ||
            ((h[6] | h[7] | h[8] | h[9]) & 0x80) != 0)
            break;
        const size_t size = (size_t{h[6]} << 21) | (size_t{h[7]} << 14) | (size_t{h[8]} << 7) | h[9];
        const size_t footer = (h[5] & 0x10) != 0 ? kTagHeaderBytes : 0;
        ++count;
        at += std::min(kTagHeaderBytes + size + footer, bytes.size() - at);
    }
    if (tags != nullptr) *tags = count;
    return at;
}

bool Mp3_ReadFile(const char* path, std::vector<uint8_t>* bytes, std::string* error) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        *error = std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode);
    if (!ok)
        *error = "not a regular file";
    else if (info.st_size > kMp3MaxFileBytes) {
        *error = "larger than the music player takes";
        ok = false;
    }
    if (ok) {
        bytes->resize(static_cast<size_t>(info.st_size));
        // A file that shrank while read keeps what was read.
        bytes->resize(std::fread(bytes->data(), 1, bytes->size(), f));
    }
    std::fclose(f);
    return ok;
}

Mp3Decoder::~Mp3Decoder() {
    if (m_handle != nullptr) mpg123_delete(m_handle); // closes the stream too
}

bool Mp3Decoder::Open(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string* error) {
    // Without effect since libmpg123 1.27; earlier ones need it once.
    static std::once_flag s_init;
    std::call_once(s_init, [] { mpg123_init(); });
    int code = MPG123_OK;
    m_handle = mpg123_new(nullptr, &code);
    if (m_handle == nullptr) {
        *error = mpg123_plain_strerror(code);
        return false;
    }
    m_source.bytes = std::move(bytes);
    m_source.start = Mp3_AudioStart(*m_source.bytes);
    m_source.position = 0;
    m_source.bytesRead = 0;
    long rate = 0;
    int channels = 0, encoding = 0;
    const bool opened =
        mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0.0) == MPG123_OK &&
        SetOutputFormat(m_handle) &&
        mpg123_replace_reader_handle(m_handle, ReadBytes, SeekBytes, nullptr) == MPG123_OK &&
        mpg123_open_handle(m_handle, &m_source) == MPG123_OK &&
        mpg123_getformat(m_handle, &rate, &channels, &encoding) == MPG123_OK;
    if (!opened) {
        *error = mpg123_strerror(m_handle);
        return false;
    }
    if (channels < 1 || channels > 2 || encoding != MPG123_ENC_SIGNED_16 || rate <= 0) {
        *error = "not 16-bit mono or stereo";
        return false;
    }
    m_rate = static_cast<int>(rate);
    m_channels = channels;
    return true;
}

long Mp3Decoder::ReadSome(char* out, int capacity, std::string* error) {
    for (;;) {
        size_t done = 0;
        const int code = mpg123_read(m_handle, reinterpret_cast<unsigned char*>(out),
                                     static_cast<size_t>(capacity), &done);
        if (code == MPG123_OK || (code == MPG123_DONE && done > 0)) return static_cast<long>(done);
        if (code == MPG123_DONE) return 0;
        if (code == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(m_handle, &rate, &channels, &encoding);
            if (rate == m_rate && channels == m_channels) {
                if (done > 0) return static_cast<long>(done);
                continue;
            }
            *error = "the format changes part-way";
            return -1;
        }
        *error = mpg123_strerror(m_handle);
        return -1;
    }
}

int Mp3Decoder::Decode(char* out, int capacity, bool loop, std::string* error) {
    if (m_handle == nullptr || m_failed) return 0;
    int got = 0;
    // Bytes since the last wrap to the start, -1 before any: data that yields
    // nothing after a wrap has no samples at all, and wrapping again would
    // never end.
    int sinceWrap = -1;
    while (got < capacity) {
        const long n = ReadSome(out + got, capacity - got, error);
        if (n < 0) {
            m_failed = true;
            break;
        }
        if (n == 0) {
            if (!loop || sinceWrap == 0) break;
            sinceWrap = 0;
            if (mpg123_seek(m_handle, 0, SEEK_SET) < 0) {
                *error = mpg123_strerror(m_handle);
                m_failed = true;
                break;
            }
            continue;
        }
        got += static_cast<int>(n);
        if (sinceWrap >= 0) sinceWrap += static_cast<int>(n);
    }
    return got;
}
