// One scene mixed twice, each time from a fresh device and context, block by
// block through the mixer's own entry points with no render thread: the
// samples must be the same to the bit. The scene covers every path that
// keeps state from block to block (fixed-point positions at several steps,
// loops, a queue, a source that runs out, 3D gains, doppler and cone, starts
// delayed within a block by the sound system's timestamps) on a test clock
// that moves by each block's length, as a real-time device would see it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/os/timing.h"
#include "mixer/mixer_api.h"
#include "mixer/mixer_context.h"
#include "mixer/mixer_device.h"
#include "mixer/mixer_mix.h"

namespace {

// The test's clock: the system's at the start of the test, moved only by the
// test itself.
int64_t g_clockBase = 0;
int64_t g_clock = 0;
int64_t TestNow() {
    return g_clockBase + g_clock;
}
void TestSleep(int64_t us) {
    g_clock += us;
}

// What the sound system's tick does with the mixer's times each frame.
void Tick() {
    const int64_t now = Timing_Time();
    int64_t unmixed = 0;
    g_mixerTimestamp.compare_exchange_strong(unmixed, now);
    g_audioTimestamp.store(now);
}

constexpr int kBlock = 509; // not a power of two: runs end mid-block

template <typename T>
std::vector<T> Wave(size_t count, double period, double amplitude, double centre = 0.0) {
    std::vector<T> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<T>(centre + amplitude * std::sin(static_cast<double>(i) * 6.283185307 / period));
    return out;
}

class Scene {
public:
    Scene(int format, int rate) {
        m_device = alcOpenDevice(nullptr);
        m_device->format = format;
        m_device->frequency = rate;
        m_context = alcCreateContext(m_device, nullptr);
        alcMakeContextCurrent(m_context);
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        alListener3f(AL_VELOCITY, 0.5f, 0, 0);
    }
    ~Scene() {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
        alcCloseDevice(m_device);
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene's sources: five start now, two more while it mixes.
    void Build() {
        m16 = Wave<int16_t>(44100, 97.3, 12000);
        s8 = Wave<uint8_t>(2 * 3001, 41.0, 100, 128);
        f32 = Wave<float>(20000, 13.7, 0.4);
        q1 = Wave<int16_t>(1500, 23.0, 9000);
        q2 = Wave<int16_t>(2500, 61.0, 7000);

        const unsigned mono = Buffer(AL_FORMAT_MONO16, m16.data(), m16.size() * 2, 44100);
        const unsigned stereo = Buffer(AL_FORMAT_STEREO8, s8.data(), s8.size(), 11025);
        const unsigned flt = Buffer(AL_FORMAT_MONO_FLOAT32, f32.data(), f32.size() * 4, 48000);
        const unsigned a = Buffer(AL_FORMAT_MONO16, q1.data(), q1.size() * 2, 22050);
        const unsigned b = Buffer(AL_FORMAT_MONO16, q2.data(), q2.size() * 2, 22050);

        // A looping voice ahead and to the right, moving: distance, doppler.
        const unsigned s1 = Source(mono, 1.0f, 0.7f, true);
        alSource3f(s1, AL_POSITION, 3, 0, -2);
        alSource3f(s1, AL_VELOCITY, -4, 0, 1);
        // Pitched up, beside the listener, with a cone facing away.
        const unsigned s2 = Source(mono, 1.37f, 0.9f, true);
        alSource3f(s2, AL_POSITION, -1.5f, 0.5f, 0.5f);
        alSource3f(s2, AL_DIRECTION, 0, 0, -1);
        alSourcef(s2, AL_CONE_INNER_ANGLE, 60);
        alSourcef(s2, AL_CONE_OUTER_ANGLE, 200);
        alSourcef(s2, AL_CONE_OUTER_GAIN, 0.3f);
        // Stereo 8-bit, pitched down, panned by its stored position.
        const unsigned s3 = Source(stereo, 0.75f, 0.8f, true);
        alSource3f(s3, AL_POSITION, 0.3f, 0, -1);
        // Float samples that run out mid-scene, relative to the listener.
        const unsigned s4 = Source(flt, 1.1f, 0.6f, false);
        alSourcei(s4, AL_SOURCE_RELATIVE, 1);
        alSource3f(s4, AL_POSITION, 0.8f, 0, 0.2f);
        // A queue of two buffers played through once.
        const unsigned s5 = Source(0, 0.93f, 1.0f, false);
        const unsigned queue[] = {a, b};
        alSourceQueueBuffers(s5, 2, queue);
        alSource3f(s5, AL_POSITION, 0, 0, 4);

        Tick();
        const unsigned now[] = {s1, s2, s3, s4, s5};
        alSourcePlayv(5, now);

        // Started by later ticks that fall within a block: their starts are
        // delayed into it.
        m_late1 = Source(mono, 0.61f, 0.5f, true);
        alSource3f(m_late1, AL_POSITION, -2, 0, -2);
        m_late2 = Source(flt, 2.3f, 0.4f, false);
        alSource3f(m_late2, AL_POSITION, 1, 0, 1);
    }

    // The whole mix, block by block, with the clock at each block's end.
    std::vector<unsigned char> Mix(int blocks) {
        const int channels =
            m_device->format == AL_FORMAT_STEREO_FLOAT32 || m_device->format == AL_FORMAT_STEREO16 ? 2 : 1;
        const int bytes =
            m_device->format == AL_FORMAT_STEREO16 || m_device->format == AL_FORMAT_MONO16 ? 2 : 4;
        const size_t blockBytes = static_cast<size_t>(kBlock * channels * bytes);
        std::vector<unsigned char> out(blockBytes * static_cast<size_t>(blocks), 0xA5);
        const int64_t blockMicros = int64_t{kBlock} * 1000000 / m_device->frequency;
        for (int i = 0; i < blocks; ++i) {
            if (i == 3 || i == 7) {
                // A frame's tick a few milliseconds after the last block ended.
                g_clock += 3100 + 900 * i;
                Tick();
                alSourcePlay(i == 3 ? m_late1 : m_late2);
            }
            aluMixAndAdvance(m_device, out.data() + blockBytes * static_cast<size_t>(i), kBlock);
            g_clock += blockMicros;
        }
        return out;
    }

private:
    unsigned Buffer(int format, const void* data, size_t size, int rate) {
        unsigned id = 0;
        alGenBuffers(1, &id);
        alBufferDataNoCopy(id, format, data, static_cast<int>(size), rate);
        return id;
    }
    unsigned Source(unsigned buffer, float pitch, float gain, bool looping) {
        unsigned id = 0;
        alGenSources(1, &id);
        if (buffer != 0) alSourcei(id, AL_BUFFER, static_cast<int>(buffer));
        alSourcef(id, AL_PITCH, pitch);
        alSourcef(id, AL_GAIN, gain);
        alSourcei(id, AL_LOOPING, looping ? 1 : 0);
        return id;
    }

    ALCdevice_struct* m_device;
    ALCcontext_struct* m_context;
    unsigned m_late1 = 0, m_late2 = 0;
    std::vector<int16_t> m16, q1, q2;
    std::vector<uint8_t> s8;
    std::vector<float> f32;
};

class MixerDeterminismTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_clockBase = Timing_MonotonicMicros();
        g_clock = 0;
        Timing_SetClock(&TestNow, &TestSleep);
    }
    void TearDown() override { Timing_SetClock(nullptr, nullptr); }

    static std::vector<unsigned char> MixScene(int format, int rate) {
        Scene scene(format, rate);
        scene.Build();
        return scene.Mix(40);
    }
};

// The second scene starts later on the clock, after the first has left its
// last block's time behind: a fresh context has mixed nothing yet, so its
// starts are placed as the first scene's were.
TEST_F(MixerDeterminismTest, OneSceneMixedTwiceFromFreshContextsGivesTheSameSamples) {
    const struct {
        int format;
        int rate;
    } outputs[] = {{AL_FORMAT_STEREO_FLOAT32, 48000}, {AL_FORMAT_STEREO16, 44100}, {AL_FORMAT_MONO16, 22050}};
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.format);
        g_mixerTimestamp = 0;
        g_audioTimestamp = 0;
        const std::vector<unsigned char> first = MixScene(output.format, output.rate);
        g_clock += 250000; // the harness's own work between scenes
        const std::vector<unsigned char> second = MixScene(output.format, output.rate);
        ASSERT_EQ(first.size(), second.size());
        size_t differ = 0;
        while (differ < first.size() && first[differ] == second[differ]) ++differ;
        EXPECT_EQ(differ, first.size()) << "first differing byte";
        // The scene is still heard at its end: silence would be the same
        // twice over.
        const size_t last = first.size() - first.size() / 40;
        bool heard = false;
        for (size_t i = last; i < first.size(); ++i) heard = heard || first[i] != 0;
        EXPECT_TRUE(heard);
    }
}

} // namespace
