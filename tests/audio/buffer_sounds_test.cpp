// Buffer sounds from script buffers and play queues: format checks that
// refuse without leaving anything behind, lengths, and the order in which a
// queue plays and reports its finished buffers.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/buffer_sounds.h"
#include "audio_events_capture.h"
#include "core/values/buffer_table.h"
#include "error_capture.h"
#include "mixer/mixer_api.h"
#include "sound_fixture.h"

namespace {

// Loads the standard sounds before each test; MakeBuffer and Records give the script buffers and
// the leak count that the tests check.
class BufferSounds : public SoundSystemTest {
protected:
    void SetUp() override {
        SoundSystemTest::SetUp();
        LoadStandard();
    }
    // A fixed buffer of `bytes` used bytes, each byte its index (mod 256).
    static int MakeBuffer(int bytes) {
        // A fixed-size buffer, so the later Resize in one test is a deliberate change made to the
        // buffer after the sound was built.
        const int id = CreateBuffer(bytes, eBuffer_Format_Fixed, 1);
        for (int i = 0; i < bytes; ++i) GetIBuffer(id)->Data()[i] = static_cast<unsigned char>(i);
        return id;
    }
    // Counts the live buffer-sound records; a refused or freed request must bring this back to 0.
    static int Records() {
        int n = 0;
        for (auto& s : g_BufferSounds) n += s != nullptr;
        return n;
    }
};

TEST_F(BufferSounds, LengthsFollowFormatChannelsAndClampedRate) {
    const int buffer = MakeBuffer(32000);
    // From 32000 bytes: 16-bit mono at 16000 Hz is 16000 frames, 1.0 s; 16-bit stereo uses 4 bytes
    // a frame, 8000 frames, 0.5 s; 8-bit stereo 2 bytes, 1.0 s; 8-bit mono at 1000 Hz is 32 s; at
    // 48000 Hz it is 2/3 s.
    struct Case {
        int type, rate, channels;
        float seconds;
    } const cases[] = {
        {4, 16000, 0, 1.0f},                // mono 16-bit
        {4, 16000, 1, 0.5f},                // stereo 16-bit
        {1, 16000, 1, 1.0f},                // stereo 8-bit
        {4, 16000, 2, 1.0f},                // 3D plays as mono
        {1, 500, 0, 32.0f},                 // the rate is raised to 1000
        {1, 96000, 0, 32000.0f / 48000.0f}, // and lowered to 48000
    };
    for (const Case& c : cases) {
        const int sound = Audio_CreateBufferSound(buffer, c.type, c.rate, 0, 0, c.channels);
        // Buffer sound ids start at 100000, which keeps them apart from asset sound indices.
        ASSERT_GE(sound, 100000);
        EXPECT_FLOAT_EQ(Audio_SoundLength(sound), c.seconds) << c.type << " " << c.rate << " " << c.channels;
    }
    // Each of the six sounds holds one use of the buffer, so it cannot be deleted while any of
    // them exists.
    EXPECT_EQ(GetIBuffer(buffer)->UseCount(), 6);
    EXPECT_FALSE(DeleteBufferIfUnused(buffer)) << "in use by its sounds";
}

TEST_F(BufferSounds, OffsetWithoutLengthTakesTheRestAndSamplesAreCopied) {
    const int buffer = MakeBuffer(1000);
    const int sound = Audio_CreateBufferSound(buffer, 1, 1000, 100, 0, 0);
    // 1000 bytes of 8-bit mono at 1000 Hz, offset 100 and length 0: the remaining 900 bytes give
    // 0.9 s.
    EXPECT_FLOAT_EQ(Audio_SoundLength(sound), 0.9f);
    EXPECT_EQ(Audio_CreateBufferSound(buffer, 1, 1000, -50, 10, 0), sound + 1) << "a negative offset is 0";
    // The buffer may grow or be rewritten: the sound keeps its own samples.
    std::memset(GetIBuffer(buffer)->Data(), 0, 1000);
    GetIBuffer(buffer)->Resize(1 << 20);
    // The sound is played after the buffer was zeroed and resized; the mix must still contain a
    // non-zero sample.
    const int handle = Audio_PlaySound(sound, 1, 0);
    const std::vector<int16_t> out = Mix(64);
    bool heard = false;
    for (int16_t s : out) heard |= s != 0;
    EXPECT_TRUE(heard) << handle;

    EXPECT_TRUE(Audio_FreeBufferSound(sound));
    // Freeing a second time finds nothing and returns false; the first free also stopped the
    // playing voice.
    EXPECT_FALSE(Audio_FreeBufferSound(sound));
    EXPECT_FALSE(Audio_SoundIsPlaying(handle));
    EXPECT_TRUE(Audio_FreeBufferSound(sound + 1));
    // Once both sounds are freed the buffer has no uses left and can be deleted.
    EXPECT_EQ(GetIBuffer(buffer)->UseCount(), 0);
    EXPECT_TRUE(DeleteBufferIfUnused(buffer));
}

TEST_F(BufferSounds, BadRequestsAreRefusedAndMakeNothing) {
    const int buffer = MakeBuffer(100);
    // A buffer with no used bytes, to be refused as empty rather than read.
    const int empty = CreateBuffer(0, eBuffer_Format_Grow, 1);
    struct Case {
        int buffer, type, offset, length, channels;
        const char* console; // what the debug console shows
        const char* error;   // the non-fatal error report, if any
    } const cases[] = {
        {buffer, 2, 0, 0, 0, "", "audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)"},
        {77, 4, 0, 0, 0, "audio_create_buffer_sound: Invalid buffer id: 77\n", nullptr},
        {empty, 4, 0, 0, 0, "audio_create_buffer_sound: not queueing data, buffer 1 is empty\n", nullptr},
        {buffer, 4, 0, 0, 3, "",
         "audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d"},
        {buffer, 4, 60, 50, 0,
         "audio_create_buffer_sound: not enough data in buffer to create sound with offset 60 length 50",
         nullptr},
        {buffer, 4, 100, 0, 0,
         "audio_create_buffer_sound: not enough data in buffer to create sound with offset 100 length 0",
         nullptr},
        {buffer, 4, 10, -4, 0,
         "audio_create_buffer_sound: not enough data in buffer to create sound with offset 10 length -4",
         nullptr},
        {buffer, 4, 2147483600, 100, 0,
         "audio_create_buffer_sound: not enough data in buffer to create sound with offset 2147483600 length "
         "100",
         nullptr},
        {buffer, 4, 0, 7, 0, "audio_create_buffer_sound: 7 bytes is not a whole number of 2-byte samples\n",
         nullptr},
        {buffer, 4, 0, 98, 1, "audio_create_buffer_sound: 98 bytes is not a whole number of 4-byte samples\n",
         nullptr},
    };
    for (const Case& c : cases) {
        m_console.text.clear();
        // ErrorCapture records the non-fatal error reports; some refusals write only there and
        // leave the console empty, others only on the console, so both are compared exactly.
        ErrorCapture errors;
        // The large offset case would pass the int range if offset and length were added, and must
        // still be refused; a length of 7 is not a whole number of 2-byte mono samples, and 98
        // bytes is not a whole number of 4-byte stereo frames (98 / 4 = 24.5).
        EXPECT_EQ(Audio_CreateBufferSound(c.buffer, c.type, 16000, c.offset, c.length, c.channels), -1)
            << c.console;
        EXPECT_EQ(m_console.text, c.console);
        EXPECT_EQ(errors.LastShown(), c.error != nullptr ? c.error : "");
    }
    // After all ten refusals no record exists and the buffer holds no use, so a refusal leaves
    // nothing behind.
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(GetIBuffer(buffer)->UseCount(), 0);
}

TEST_F(BufferSounds, AQueuePlaysItsBuffersInOrderAndReportsEach) {
    const int queue = Audio_CreatePlayQueue(4, 16000, 0);
    // The first queue of a test gets id 200000, a range apart from sounds (100000) and voice
    // handles (400001).
    EXPECT_EQ(queue, 200000);
    EXPECT_NE(m_console.text.find("create queue 200000\n"), std::string::npos);
    const int parts[3] = {MakeBuffer(1600), MakeBuffer(1600), MakeBuffer(1600)};
    int handle = -1;
    for (int part : parts) {
        // Every part queued on the same queue returns the same handle, the queue's single voice.
        const int h = Audio_QueueBufferSound(queue, part, 0, 0);
        if (handle != -1) {
            EXPECT_EQ(h, handle) << "one voice for the queue";
        }
        handle = h;
    }
    EXPECT_GE(handle, 400001);
    EXPECT_FALSE(Audio_SoundIsPlaying(queue)) << "queueing does not start it";
    ASSERT_GE(Audio_PlaySound(queue, 10, 0), 400001);
    EXPECT_EQ(Audio_PlaySound(queue, 10, 0), -1) << "already playing";

    // 0.05 s a part: 2400 frames of the 48000 Hz output each.
    Mix(2400 + 100);
    Tick(1);
    std::vector<PostedEvent> events = TakePostedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, 74);
    EXPECT_EQ(events[0].values, (std::map<std::string, std::string>{
                                    {"queue_id", "200000"}, {"buffer_id", "0"}, {"queue_shutdown", "0"}}));
    // 4800 more frames make 7300 in all, past the end of all three parts at 7200, so both
    // remaining buffers are reported, in queue order.
    Mix(2 * 2400);
    Tick(1);
    events = TakePostedEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].values.at("buffer_id"), "1");
    EXPECT_EQ(events[1].values.at("buffer_id"), "2");
    EXPECT_EQ(events[1].values.at("queue_shutdown"), "0");
    EXPECT_EQ(Records(), 0) << "finished parts are freed";
    // The finished part's sound released its use of the buffer, so the buffer can now be deleted.
    EXPECT_TRUE(DeleteBufferIfUnused(parts[0]));
}

TEST_F(BufferSounds, FreeingAQueueReportsItsUnplayedBuffers) {
    // A first queue is created and left alone so that the freed queue is the second one, id
    // 200001.
    Audio_CreatePlayQueue(1, 8000, 0);
    const int queue = Audio_CreatePlayQueue(1, 8000, 1);
    ASSERT_EQ(queue, 200001);
    Audio_QueueBufferSound(queue, MakeBuffer(400), 0, 0);
    Audio_QueueBufferSound(queue, MakeBuffer(400), 0, 200);
    EXPECT_TRUE(Audio_FreePlayQueue(queue));
    EXPECT_FALSE(Audio_FreePlayQueue(queue));
    const std::vector<PostedEvent> events = TakePostedEvents();
    ASSERT_EQ(events.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(events[i].values.at("queue_id"), "1") << "the slot number";
        EXPECT_EQ(events[i].values.at("buffer_id"), std::to_string(i));
        EXPECT_EQ(events[i].values.at("queue_shutdown"), "1");
    }
    EXPECT_EQ(Records(), 0);
    // The next queue gets 200002 although 200001 was freed, so a stale id can never name a new
    // queue.
    EXPECT_EQ(Audio_CreatePlayQueue(1, 8000, 0), 200002) << "a freed queue's id is never given again";
    EXPECT_FALSE(Audio_FreePlayQueue(queue)) << "the stale id names nothing";
}

TEST_F(BufferSounds, QueueRequestsAreChecked) {
    ErrorCapture errors;
    EXPECT_EQ(Audio_CreatePlayQueue(4, 16000, 3), -1);
    EXPECT_EQ(errors.LastShown(),
              "audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d");
    EXPECT_EQ(Audio_CreatePlayQueue(5, 16000, 0), -1);
    EXPECT_EQ(errors.LastShown(), "audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)");
    // No queue exists yet in this test, so 200000 is an invalid queue id.
    EXPECT_EQ(Audio_QueueBufferSound(200000, MakeBuffer(10), 0, 0), -1);
    EXPECT_NE(m_console.text.find("audio_queue_buffer_sound : Invalid queue id: 200000\n"),
              std::string::npos);
    EXPECT_EQ(Audio_QueueBufferSound(0, MakeBuffer(10), 0, 0), -1) << "an asset is no queue";
    const int queue = Audio_CreatePlayQueue(4, 16000, 0);
    // A length of 3 bytes is not a whole number of 2-byte samples, so the part's buffer sound is
    // refused and the queue reports buffer sound id -1.
    EXPECT_EQ(Audio_QueueBufferSound(queue, MakeBuffer(10), 0, 3), -1);
    EXPECT_NE(m_console.text.find("audio_queue_buffer_sound : Invalid buffer sound id: -1\n"),
              std::string::npos);
    EXPECT_EQ(Audio_GetNoiseFromQueuedSoundID(queue), nullptr) << "a refused part chooses no voice";
}

} // namespace

namespace {

TEST_F(BufferSounds, RebuiltVoicesLeaveNoQueueOrEmitterPointingAtThem) {
    const int queue = Audio_CreatePlayQueue(4, 16000, 0);
    const int first = Audio_QueueBufferSound(queue, MakeBuffer(1600), 0, 0);
    ASSERT_GE(first, 400001);
    // Changing the channel count rebuilds the voices, and the queue's pointer to its old voice
    // must be cleared, not left dangling.
    Audio_SetNumChannels(8);
    EXPECT_EQ(g_QueueSounds[0]->queueVoice, nullptr);
    const int again = Audio_QueueBufferSound(queue, MakeBuffer(1600), 0, 0);
    EXPECT_GT(again, first) << "a new voice for the queue";
    // Two ticks then run the passes over the rebuilt voices and the re-queued part.
    Tick(2);
}

TEST_F(BufferSounds, AQueueWhoseVoiceWasTakenGetsAnotherVoice) {
    Audio_SetNumChannels(4);
    const int queue = Audio_CreatePlayQueue(4, 16000, 0);
    const int handle = Audio_QueueBufferSound(queue, MakeBuffer(1600), 0, 0);
    // The queue's voice is the first playing voice, as the assertion on its handle confirms.
    CNoise* v = playingsounds[0].get();
    ASSERT_EQ(v->handle, handle);
    // The voice is stopped and handed to another sound.
    Audio_StopSoundNoise(v, true);
    // A sound at priority 100 takes the stopped voice, as the next assertion checks, so the
    // queue's old voice now belongs to another sound.
    const int other = Audio_PlaySound(0, 100, 1);
    ASSERT_EQ(Audio_GetNoiseFromID(other), v);
    const int next = Audio_QueueBufferSound(queue, MakeBuffer(1600), 0, 0);
    ASSERT_GE(next, 400001);
    ASSERT_NE(g_QueueSounds[0]->queueVoice, v);
    EXPECT_EQ(g_QueueSounds[0]->queueVoice->sound, queue);
    int queued = -1;
    // The other sound's source must have no buffers queued, so the queue's new part went only to
    // the queue's own voice.
    alGetSourcei(Audio_SourceOf(*v), AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 0) << "nothing queued on the other sound's voice";
    EXPECT_TRUE(Audio_SoundIsPlaying(other));
}

} // namespace

namespace {

TEST_F(BufferSounds, AQueueThatFindsNoVoiceQueuesNothing) {
    Audio_SetNumChannels(4);
    // Four plays at priority 20 fill all four channels, leaving no voice the queue can take.
    for (int i = 0; i < 4; ++i) ASSERT_GE(Audio_PlaySound(0, 20, 1), 400001);
    const int queue = Audio_CreatePlayQueue(4, 16000, 0);
    const int buffer = MakeBuffer(1600);
    m_console.text.clear();
    EXPECT_EQ(Audio_QueueBufferSound(queue, buffer, 0, 0), -1);
    EXPECT_EQ(m_console.text, "audio_queue_buffer_sound : no voice free for queue 200000\n");
    EXPECT_EQ(Records(), 0);
    // The refusal creates no record and takes no use of the buffer.
    EXPECT_EQ(GetIBuffer(buffer)->UseCount(), 0);
}

} // namespace
