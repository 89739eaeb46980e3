// The music player (see music_player.h): the main thread's player record and
// the decoder thread that streams it.
//
// The thread queues kBlocks blocks on the player's source, each decoded into
// memory of its own that the mixer reads without a copy; a block is decoded
// again only after its buffer came off the queue. Lock order, as for the Ogg
// voices (ogg_audio.h): the mixer context's lock, then the thread's command
// mutex. A play, a stop, the pause flag and `active` are shared under the
// mutex; everything else belongs to one thread.
#include "audio/music_player.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/decoder_worker.h"
#include "audio/mp3_decode.h"
#include "audio/ogg_audio.h"
#include "audio/ogg_decode.h"
#include "audio/sound_assets.h"
#include "core/base/console.h"
#include "core/os/file_paths.h"
#include "core/os/load_save.h"
#include "core/os/mutex.h"
#include "mixer/mixer_api.h"

namespace {

constexpr int kBlocks = 4;
constexpr int kBlockBytes = 16384;

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class MusicThread final : private DecoderWorker::Job {
public:
    // Main thread, with the mixer open: the source and buffers, then the thread.
    bool Create() {
        alGenSources(1, &m_source);
        alGenBuffers(kBlocks, m_buffers);
        checkAL("MusicThread::Create");
        if (m_source == 0 || std::count(std::begin(m_buffers), std::end(m_buffers), 0u) != 0) {
            DeleteMixerObjects();
            return false;
        }
        m_memory = std::make_unique<char[]>(static_cast<size_t>(kBlocks) * kBlockBytes);
        if (!m_worker.Create(*this)) {
            DeleteMixerObjects();
            return false;
        }
        return true;
    }
    // Main thread: the thread ends (its stream with it), then the mixer objects.
    ~MusicThread() {
        m_worker.Quit();
        DeleteMixerObjects();
    }
    MusicThread() = default;
    MusicThread(const MusicThread&) = delete;
    MusicThread& operator=(const MusicThread&) = delete;

    unsigned Source() const { return m_source; }
    int64_t Passes() const { return m_worker.Passes(); }
    void ShowLog() { m_log.Show(-1); }

    void PostPlay(std::unique_ptr<Mp3Decoder> decoder, bool loop) {
        std::unique_ptr<Mp3Decoder> replaced;
        MutexLock lock(m_mutex);
        replaced = std::exchange(m_pending, std::move(decoder));
        m_command = kPlay;
        m_loop = loop;
        m_paused = false;
        m_active = true;
    }
    // Silent at once; the thread takes the blocks off the queue at its next pass.
    void Stop() {
        MixerBatch batch;
        std::unique_ptr<Mp3Decoder> replaced;
        MutexLock lock(m_mutex);
        replaced = std::move(m_pending);
        m_command = kStop;
        m_active = false;
        m_paused = false;
        alSourceStop(m_source);
    }
    // A source not playing yet (its start pending or in flight) is paused by
    // the thread as it plays it.
    void PauseResume(bool paused) {
        MixerBatch batch;
        MutexLock lock(m_mutex);
        m_paused = paused;
        int state = AL_INITIAL;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        if (paused && state == AL_PLAYING) alSourcePause(m_source);
        if (!paused && state == AL_PAUSED) alSourcePlay(m_source);
    }
    bool Playing() {
        MutexLock lock(m_mutex);
        return m_active && !m_paused;
    }

private:
    enum Command { kNone, kPlay, kStop };
    enum StreamState { kIdle, kStreaming, kEndOfData };

    bool Pass(bool suspended) override {
        Command command = kNone;
        std::unique_ptr<Mp3Decoder> decoder;
        {
            MutexLock lock(m_mutex);
            if (m_worker.QuitPosted()) return false;
            if (suspended) return true;
            command = std::exchange(m_command, kNone);
            decoder = std::move(m_pending);
            m_streamLoops = m_loop;
        }
        if (command != kNone && m_state != kIdle) {
            MixerBatch batch;
            EndStream();
        }
        if (command == kPlay && decoder) Start(std::move(decoder));
        if (m_state != kIdle) Refill();
        return true;
    }

    void Finish() override {
        if (m_state != kIdle) {
            MixerBatch batch;
            EndStream();
        }
    }

    void DeleteMixerObjects() {
        if (m_source != 0) alDeleteSources(1, &m_source);
        alDeleteBuffers(kBlocks, m_buffers);
        m_source = 0;
        std::fill(std::begin(m_buffers), std::end(m_buffers), 0u);
    }

    // Called inside a MixerBatch.
    void EndStream() {
        OggSource_StopAndUnqueue(m_source);
        m_decoder.reset();
        m_state = kIdle;
    }

    void SetInactive() {
        MutexLock lock(m_mutex);
        m_active = false;
    }

    char* Block(int i) { return m_memory.get() + static_cast<size_t>(i) * kBlockBytes; }

    // Decodes block `i` and hands it to its buffer; the bytes handed over.
    int Fill(int i) {
        std::string error;
        OggDecode_RunHook();
        const int got = m_decoder->Decode(Block(i), kBlockBytes, m_streamLoops, &error);
        if (!error.empty()) m_log.LogError("MP3 decode error: %s\n", error.c_str());
        if (got > 0)
            alBufferDataNoCopy(m_buffers[i],
                               m_decoder->Channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, Block(i),
                               got, m_decoder->Rate());
        if (got < kBlockBytes) m_state = kEndOfData;
        return got;
    }

    // Plays the source unless a new command waits (it would end this stream)
    // and pauses it again when the game paused the music meanwhile. Called
    // inside a MixerBatch.
    void PlaySource() {
        MutexLock lock(m_mutex);
        if (m_command != kNone) return;
        alSourcePlay(m_source);
        if (m_paused) alSourcePause(m_source);
    }

    // The source has no queue (a stream still open was ended first), so the
    // blocks are decoded before the mixer's lock is taken.
    void Start(std::unique_ptr<Mp3Decoder> decoder) {
        m_decoder = std::move(decoder);
        m_state = kStreaming;
        int filled = 0;
        while (filled < kBlocks && m_state == kStreaming) {
            if (Fill(filled) == 0) break;
            ++filled;
        }
        MixerBatch batch;
        if (filled == 0) {
            EndStream();
            SetInactive();
            return;
        }
        alSourcei(m_source, AL_BUFFER, 0);
        alSourcei(m_source, AL_LOOPING, AL_FALSE);
        alSourceQueueBuffers(m_source, filled, m_buffers);
        PlaySource();
    }

    int IndexOf(unsigned buffer) const {
        return static_cast<int>(std::find(std::begin(m_buffers), std::end(m_buffers), buffer) -
                                std::begin(m_buffers));
    }

    void Refill() {
        int processed = 0;
        alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0) {
            unsigned id = 0;
            {
                MixerBatch batch;
                alSourceUnqueueBuffers(m_source, 1, &id);
            }
            const int i = IndexOf(id);
            if (i >= kBlocks || m_state != kStreaming) continue;
            if (Fill(i) > 0) alSourceQueueBuffers(m_source, 1, &id);
        }
        MixerBatch batch;
        int state = AL_INITIAL;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        if (state != AL_STOPPED) return;
        // A source that ran dry goes on with the blocks queued since; the
        // stream ends only once every block is heard.
        if (OggSource_QueuedUnplayed(m_source) > 0) {
            PlaySource();
        } else if (m_state == kEndOfData) {
            EndStream();
            SetInactive();
        }
    }

    unsigned m_source = 0;
    unsigned m_buffers[kBlocks] = {};
    std::unique_ptr<char[]> m_memory;
    DecoderWorker m_worker;
    Mutex& m_mutex = m_worker.CommandMutex();
    OggLog& m_log = m_worker.Log();

    // Under m_mutex.
    Command m_command = kNone;
    std::unique_ptr<Mp3Decoder> m_pending;
    bool m_loop = false;
    bool m_paused = false;
    bool m_active = false;

    // The thread's own.
    std::unique_ptr<Mp3Decoder> m_decoder;
    StreamState m_state = kIdle;
    bool m_streamLoops = false;
};

// The player: the file it was made from and its bytes (none: no player), the
// music volume, and the thread (made with the first player, kept until the
// audio ends).
struct MusicPlayer {
    std::string file;
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    float volume = 1.0f;
    float masterFactor = 1.0f; // no call changes it
    std::unique_ptr<MusicThread> thread;
};

MusicPlayer s_player;

void ApplyVolume() {
    if (s_player.thread)
        alSourcef(s_player.thread->Source(), AL_GAIN,
                  std::max(0.0f, s_player.volume * s_player.masterFactor));
}

void ReleasePlayer() {
    if (s_player.thread) s_player.thread->Stop();
    s_player.bytes.reset();
    s_player.file.clear();
}

// A decoder on the player's bytes; null (the reason logged) when they hold
// no MP3 audio.
std::unique_ptr<Mp3Decoder> OpenDecoder() {
    auto decoder = std::make_unique<Mp3Decoder>();
    std::string error;
    if (!decoder->Open(s_player.bytes, &error)) {
        dbg_csol->Output("MP3 data refused: %s\n", error.c_str());
        return nullptr;
    }
    return decoder;
}

// Reads the file and checks it holds MP3 audio; its decoder, or null.
std::unique_ptr<Mp3Decoder> MakePlayer(const std::string& path) {
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    std::string error;
    if (!RegularFileExists(path.c_str())) return nullptr;
    if (!Mp3_ReadFile(path.c_str(), bytes.get(), &error)) {
        dbg_csol->Output("MP3 file not read: %s\n", error.c_str());
        return nullptr;
    }
    s_player.bytes = std::move(bytes);
    std::unique_ptr<Mp3Decoder> decoder = OpenDecoder();
    if (!decoder) return nullptr;
    if (!s_player.thread) {
        auto thread = std::make_unique<MusicThread>();
        if (!thread->Create()) return nullptr;
        s_player.thread = std::move(thread);
    }
    s_player.file = path;
    return decoder;
}

} // namespace

void Mac_InitAudio() {
    Mac_QuitAudio();
}

void Mac_QuitAudio() {
    s_player = MusicPlayer{};
}

void Mac_Tick() {
    if (s_player.thread) s_player.thread->ShowLog();
}

void Mac_PlayMP3(const char* name, bool loop) {
    const std::string lower = Lower(name != nullptr ? name : "");
    std::string path = std::string(GetFilePrePend()) + lower;
    if (!RegularFileExists(path.c_str()))
        path = std::string(g_pWorkingDirectory != nullptr ? g_pWorkingDirectory : "") + lower;
    std::unique_ptr<Mp3Decoder> decoder;
    if (Lower(path) != Lower(s_player.file)) {
        ReleasePlayer();
        decoder = MakePlayer(path);
    } else if (s_player.bytes) {
        decoder = OpenDecoder();
    }
    if (!decoder) {
        // No player is left: nothing plays, and the next play reads the file again.
        ReleasePlayer();
        dbg_csol->Output("MP3 error - %s\n", path.c_str());
        return;
    }
    ApplyVolume();
    s_player.thread->PostPlay(std::move(decoder), loop);
}

void Mac_MP3_SetVolume(float volume) {
    s_player.volume = volume;
    ApplyVolume();
}

void Mac_StopMP3() {
    if (s_player.thread) s_player.thread->Stop();
}

void Mac_PauseMP3() {
    if (s_player.thread && s_player.bytes) s_player.thread->PauseResume(true);
}

void Mac_ResumeMP3() {
    if (s_player.thread && s_player.bytes) s_player.thread->PauseResume(false);
}

bool Mac_PlayingMP3() {
    return s_player.bytes && s_player.thread && s_player.thread->Playing();
}

unsigned MusicPlayer_Source() {
    return s_player.thread ? s_player.thread->Source() : 0;
}

const char* MusicPlayer_File() {
    return s_player.file.c_str();
}

int64_t MusicPlayer_Passes() {
    return s_player.thread ? s_player.thread->Passes() : 0;
}
