// Recorders over a capture device the test drives: the device list and its
// information maps, starting and stopping, and the tick's capture pass that
// hands a tenth of a second or more to scripts at a time.
#include <gtest/gtest.h>

#include "audio/recording.h"
#include "audio_events_capture.h"
#include "core/values/buffer_table.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "mixer/mixer_device.h"
#include "sound_fixture.h"
#include "world/step/async_events.h"

namespace {

// Captured samples waiting: `waiting` frames, each sample its frame number.
struct FakeCapture final : ALCdevice_struct {
    // Both counters are static so the test can drive and read them without the pointer the factory
    // hands out.
    static inline int waiting = 0;
    static inline int starts = 0;
    int getRecordingDataLen() override { return waiting; }
    // Sample i of each read is i, so after reading 1601 frames at once the sample at index 1600
    // holds 1600.
    void getRecordingData(void* out, int count) override {
        auto* samples = static_cast<int16_t*>(out);
        for (int i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(i);
        // Each read removes what it delivered, so a tick that reads everything leaves `waiting` at
        // 0.
        waiting -= count;
    }
    // Counts device starts, letting the test see that a refused start never reaches the device.
    void startRecording() override { ++starts; }
};

class Recording : public SoundSystemTest {
protected:
    void SetUp() override {
        SoundSystemTest::SetUp();
        // Counters are reset first because static members keep their values from one test to the
        // next.
        FakeCapture::waiting = 0;
        FakeCapture::starts = 0;
        // Any capture device left from an earlier test is dropped before the factory is installed,
        // and LoadStandard runs only after both.
        Mixer_ResetCaptureDevice();
        Mixer_SetCaptureDeviceFactory([]() noexcept -> ALCdevice_struct* { return new FakeCapture(); });
        LoadStandard();
    }
    void TearDown() override {
        // Recorders are reset before the device goes, then the factory is cleared so no later test
        // receives a fake.
        Recording_Reset();
        Mixer_ResetCaptureDevice();
        Mixer_SetCaptureDeviceFactory(nullptr);
        SoundSystemTest::TearDown();
    }
};

TEST_F(Recording, TheDeviceListAndItsInformation) {
    EXPECT_EQ(Audio_GetRecorderCount(), 1);
    EXPECT_EQ(MapValues(Audio_GetRecorderInfo(0)),
              (std::map<std::string, std::string>{{"name", "default"},
                                                  {"index", "0"},
                                                  {"data_format", "4"},
                                                  {"sample_rate", "16000"},
                                                  {"channels", "0"}}));
    // Index 1 and index -1 both give -1 but log different messages, "no longer attached" against
    // "not available".
    EXPECT_EQ(Audio_GetRecorderInfo(1), -1);
    EXPECT_EQ(m_console.text, "audio_get_recorder_info: device 1 no longer attached\n");
    m_console.text.clear();
    EXPECT_EQ(Audio_GetRecorderInfo(-1), -1);
    EXPECT_EQ(m_console.text, "audio_get_recorder_info: device -1 not available\n");
}

TEST_F(Recording, StartingAndStopping) {
    // The device count is read first, as in every test here that starts a recorder.
    Audio_GetRecorderCount();
    struct Case {
        int device, result;
        const char* message;
    } const cases[] = {
        {-1, -1, "audio_start_recording: device -1 out of range\n"},
        {2, -1, "audio_start_recording: device 2 out of range\n"},
        {1, -1, "audio_start_recording: device 1 not available\n"},
        {0, 0, ""},
        {0, -1, "audio_start_recording: device 0 already recording\n"},
    };
    // Cases run in order and share state: the fourth starts device 0, so the fifth finds it
    // already recording.
    for (const Case& c : cases) {
        m_console.text.clear();
        EXPECT_EQ(Audio_StartRecording(c.device), c.result) << c.device;
        EXPECT_EQ(m_console.text, c.message);
    }
    // Of the five attempts only the successful one reached the device.
    EXPECT_EQ(FakeCapture::starts, 1);
    m_console.text.clear();
    EXPECT_EQ(Audio_StopRecording(3), -1);
    EXPECT_EQ(m_console.text, "audio_stop_recording : recorder 3 is not currently recording\n");
    // Stopping works once; a second stop finds nothing recording and answers -1.
    EXPECT_EQ(Audio_StopRecording(0), 0);
    EXPECT_EQ(Audio_StopRecording(0), -1);
    EXPECT_EQ(Audio_StartRecording(0), 0) << "the slot is reused";
}

TEST_F(Recording, TheTickHandsOverMoreThanATenthOfASecond) {
    Audio_GetRecorderCount();
    ASSERT_EQ(Audio_StartRecording(0), 0);
    // At the listed sample rate of 16000, 1600 frames is exactly 0.1 s, which must not trigger a
    // hand-over.
    FakeCapture::waiting = 1600; // exactly 0.1 s: not yet
    Tick(1);
    EXPECT_TRUE(TakePostedEvents().empty());
    FakeCapture::waiting = 1601;
    // One frame past the threshold, and a single tick reads all 1601 frames.
    Tick(1);
    EXPECT_EQ(FakeCapture::waiting, 0);
    {
        // The buffer is freed after delivery: read it before.
        DS_AutoMutex lock;
        // The pending list is read under DS_AutoMutex, the lock that guards it.
        ASSERT_NE(g_pHttpHead, nullptr);
    }
    IBuffer* buffer = GetIBuffer(0);
    ASSERT_NE(buffer, nullptr);
    // 1601 frames of 16-bit samples make 3202 bytes.
    EXPECT_EQ(buffer->UsedSize(), 3202);
    // The last frame read holds its own index, 1600, so nothing was dropped or reordered.
    EXPECT_EQ(reinterpret_cast<int16_t*>(buffer->Data())[1600], 1600);
    const std::vector<PostedEvent> events = TakePostedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, 73);
    // The map names buffer 0 on channel 0 and repeats the 3202-byte length.
    EXPECT_EQ(events[0].values, (std::map<std::string, std::string>{
                                    {"buffer_id", "0"}, {"channel_index", "0"}, {"data_len", "3202"}}));
    // Taking the events delivered them, and delivery freed buffer 0.
    EXPECT_EQ(GetIBuffer(0), nullptr) << "freed with the event";
}

} // namespace

namespace {

TEST_F(Recording, AnEventFreesOnlyItsOwnBufferAndMap) {
    Audio_GetRecorderCount();
    ASSERT_EQ(Audio_StartRecording(0), 0);
    // 2000 frames is over the threshold, so one tick leaves buffer 0 and an undelivered event.
    FakeCapture::waiting = 2000;
    Tick(1);
    ASSERT_NE(GetIBuffer(0), nullptr);
    // The script deleted the buffer, and another took its slot.
    FreeIBuffer(0);
    // The new buffer reuses id 0, the slot the recorder's buffer had.
    ASSERT_EQ(CreateBuffer(4, eBuffer_Format_Grow, 1), 0);
    // Clearing the requests without delivering them must free only what the request still owns.
    Async_ClearRequests();
    EXPECT_NE(GetIBuffer(0), nullptr) << "another's buffer stays";
    // The map built for the event goes with the request, while buffer 0 now belongs to someone
    // else and stays.
    EXPECT_EQ(GetDsMap(0), nullptr) << "the undelivered map is destroyed";
}

} // namespace
