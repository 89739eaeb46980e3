// Opening a decoder channel's stream and decoding it block by block, shared
// by the voices' decoder threads and the sync-group threads; and the error
// log those threads fill for the main thread to print.
#include "audio/ogg_decode.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "audio/ogg_memory.h"
#include "audio/sound_assets.h"
#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "mixer/mixer_api.h"

namespace {

// Upper bound on the log's text. LogError appends only up to this size, so m_text.size() never
// exceeds it and the subtraction in LogError stays non-negative.
constexpr size_t kLogCapacity = 2047;

// Atomic so that a test can set or clear the hook while decoding threads read it without a lock.
std::atomic<OggDecodeHook> s_decodeHook{nullptr};

} // namespace

// The message is formatted before the mutex is taken, so the lock covers only the append.
// vsnprintf cuts a line longer than 255 characters. Once the log holds kLogCapacity characters,
// later messages append nothing but still mark the log pending.
void OggLog::LogError(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    MutexLock lock(m_mutex);
    m_pending = true;
    m_text.append(line, std::min(std::strlen(line), kLogCapacity - m_text.size()));
}

void OggLog::Show(int number) {
    MutexLock lock(m_mutex);
    if (!m_pending) return;
    if (number >= 0) dbg_csol->Output("(%d): ", number);
    dbg_csol->Output("%s", m_text.c_str());
    // The lock is held through the print and the clear. A LogError arriving meanwhile waits, and
    // its text goes to the next Show instead of being wiped.
    m_text.clear();
    m_pending = false;
}

void OggPasses::WaitSuspended() const {
    // The started count is read once. Passes that begin after this read see the request and do
    // nothing, so only the earlier passes are waited for, polling every millisecond until done
    // catches up.
    const int64_t begun = m_started.load();
    while (m_done.load() < begun) CThread::Sleep(1);
}

void OggSource_StopAndUnqueue(unsigned source) {
    alSourceStop(source);
    int queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    while (queued-- > 0) {
        unsigned id = 0;
        alSourceUnqueueBuffers(source, 1, &id);
    }
    alSourcei(source, AL_BUFFER, 0);
}

int OggSource_QueuedUnplayed(unsigned source) {
    int queued = 0, processed = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // For example, 3 queued with 1 processed gives 2.
    return queued - processed;
}

bool OggChannel_Open(SOggChannel& c, OggLog& log) {
    const cAudio_Sound* s = c.sound;
    if (s == nullptr) return false;
    if (s->streamed) {
        const char* path = s->bundlePath ? s->bundlePath->c_str() : "";
        FILE* fp = std::fopen(path, "rb");
        if (fp == nullptr) {
            log.LogError("Could not open Ogg file %s\n", path);
            return false;
        }
        // On success the decoder holds fp and ov_clear closes it, so fp is closed here only when
        // the open fails.
        if (const int code = ov_open(fp, &c.vorbisFile, nullptr, 0); code != 0) {
            std::fclose(fp);
            log.LogError("ov_open error %d\n", code);
            return false;
        }
    } else {
        // The memory source lives inside c, so it lasts as long as the stream reading it. A
        // negative length becomes an empty source, and reading starts at 0.
        c.memory =
            OggMemorySource{s->compressedData, static_cast<uint32_t>(std::max(s->compressedLength, 0)), 0};
        if (const int code = ov_open_callbacks(&c.memory, &c.vorbisFile, nullptr, 0, Ogg_ov_callbacks);
            code != 0) {
            log.LogError("ov_open_callbacks error %d\n", code);
            return false;
        }
    }
    // Set before the format check so that OggChannel_Close below clears the decoder when the
    // stream is rejected.
    c.streamOpen = true;
    c.info = ov_info(&c.vorbisFile, -1);
    // The mixer takes mono or stereo blocks; more channels would play
    // garbled at the wrong speed.
    if (c.info == nullptr || c.info->channels < 1 || c.info->channels > 2 || c.info->rate <= 0) {
        log.LogError("Ogg stream with %d channels not played\n", c.info != nullptr ? c.info->channels : 0);
        OggChannel_Close(c);
        return false;
    }
    return true;
}

void OggChannel_Close(SOggChannel& c) {
    if (c.streamOpen) ov_clear(&c.vorbisFile);
    c.streamOpen = false;
}

void OggDecode_SetHook(OggDecodeHook hook) {
    s_decodeHook.store(hook);
}

void OggDecode_RunHook() {
    // The hook is loaded once, so a hook cleared between the test and the call is never called as
    // null.
    if (const OggDecodeHook hook = s_decodeHook.load()) hook();
}

int OggChannel_DecodeBlock(SOggChannel& c, bool loop, OggLog& log, const char** half) {
    // Takes the current half, then flips halfIndex by XOR with 1. Successive calls therefore
    // alternate halves, and the half just returned is not the target of the next decode.
    char* out = c.halves[c.halfIndex];
    c.halfIndex ^= 1;
    *half = out;
    return OggChannel_DecodeInto(c, loop, log, out);
}

int OggChannel_DecodeInto(SOggChannel& c, bool loop, OggLog& log, char* out) {
    OggDecode_RunHook();
    int got = 0;
    // Bytes since the last wrap to the start, -1 before any: a looping
    // stream that yields nothing after a wrap has no samples at all, and
    // wrapping again would never end.
    int sinceWrap = -1;
    // Stops when the block is full, at the end of a non-looping stream, or after a wrap that
    // yielded no bytes. Example: a looping 1,000-byte stream reads 1,000, wraps, and reads 1,000
    // more until the block is full. An empty looping stream wraps once, reads 0 again and returns
    // 0.
    while (got < OGG_BLOCK_BYTES) {
        int bitstream = 0;
        const long n = ov_read(&c.vorbisFile, out + got, OGG_BLOCK_BYTES - got, &bitstream);
        if (n < 0) {
            log.LogError("ov_read error: %ld\n", n);
            // Any bytes already decoded into this block are discarded, and the caller sees 0.
            return 0;
        }
        if (n == 0) {
            if (!loop || sinceWrap == 0) break;
            sinceWrap = 0;
            if (const int code = ov_raw_seek(&c.vorbisFile, 0); code != 0) {
                log.LogError("ov_raw_seek error %d\n", code);
                break;
            }
            continue;
        }
        got += static_cast<int>(n);
        if (sinceWrap >= 0) sinceWrap += static_cast<int>(n);
    }
    return got;
}
