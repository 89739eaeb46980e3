// What the voices' decoder threads and the sync-group threads share: the
// error log a decoder thread fills and the main thread prints, opening a
// channel's stream, and decoding one block into the channel's next half.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "audio/ogg_audio.h"
#include "core/base/console.h"

class Mutex;

// Messages of a decoder thread, printed by the main thread at the next frame
// (a thread never prints itself). Guarded by the owning thread's command
// mutex; at most 2,047 characters are kept, the rest is dropped.
class OggLog {
public:
    explicit OggLog(Mutex& mutex) : m_mutex(mutex) {}
    ZQ_PRINTF_LIKE(2, 3) void LogError(const char* format, ...);
    // Prints "(number): " and the text when anything was logged since the
    // last call (no prefix when number < 0), then empties the log.
    void Show(int number);

private:
    Mutex& m_mutex;
    std::string m_text;
    bool m_pending = false;
};

// The passes of a decoder or sync-group thread, so that a suspend is
// acknowledged by passes rather than by a flag the thread may store late. A
// pass counts itself started before it reads the suspend request, and the
// main thread reads the started count after setting the request: every pass
// that may have read the request as clear has started by then, and once those
// have ended no pass touches a channel or the mixer until the request clears.
class OggPasses {
public:
    // Thread, at the start of a pass: true when the pass is to do nothing.
    bool Begin() {
        m_started.fetch_add(1);
        return g_bOggSuspendRequest.load();
    }
    // Thread, at the end of every pass, also one that leaves the thread.
    void End() { m_done.fetch_add(1); }
    // Main thread, with g_bOggSuspendRequest set: waits for the passes that
    // may have begun before the request was seen.
    void WaitSuspended() const;
    int64_t Done() const { return m_done.load(); }

private:
    std::atomic<int64_t> m_started{0};
    std::atomic<int64_t> m_done{0};
};

// Stops the source and takes every buffer off its queue.
void OggSource_StopAndUnqueue(unsigned source);
// Blocks queued on the source that it has not played to their end yet.
int OggSource_QueuedUnplayed(unsigned source);

// Opens the stream of c.sound: a streamed sound from its bundle file, any
// other from its compressed bytes. Only mono and stereo streams are taken
// (the mixer's formats). False, logged, when it cannot be opened.
bool OggChannel_Open(SOggChannel& c, OggLog& log);
// Closes the decoder state when a stream is open.
void OggChannel_Close(SOggChannel& c);
// For tests: called on the decoding thread (a voice's decoder thread, a
// sync group's or the music player's) before each block is decoded, with no
// lock held; null for none. A refill calls it while the block's buffer is
// off the queue.
using OggDecodeHook = void (*)();
void OggDecode_SetHook(OggDecodeHook hook);
// Calls the hook, when one is set.
void OggDecode_RunHook();

// Decodes up to one block into the half halfIndex selects and toggles
// halfIndex. At the end of the stream a looping decode wraps to the start.
// Returns the bytes decoded (0: none, or a read error, logged) and the half.
int OggChannel_DecodeBlock(SOggChannel& c, bool loop, OggLog& log, const char** half);
// The same into `out` (OGG_BLOCK_BYTES long), leaving the halves alone.
int OggChannel_DecodeInto(SOggChannel& c, bool loop, OggLog& log, char* out);
