// The mixer's SDL devices on SDL's disk driver: a 440 Hz tone mixed through
// the output device lands in the driver's file sample for sample, a capture
// fed from a file comes back resampled to 16000 Hz, and a legacy sound and
// legacy music (an MP3 file, looping) played by their built-ins reach the
// file; without a sound device standard error says so in one line, and a
// headless run opens none.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "audio/audio_builtins.h"
#include "audio/legacy_sound.h"
#include "audio/mp3_decode.h"
#include "audio/sound_assets.h"
#include "audio/sound_system.h"
#include "core/os/load_save.h"
#include "core/settings/run_settings.h"
#include "function_call.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "headless_game.h"
#include "mixer/mixer_api.h"
#include "mixer/mixer_capture.h"
#include "mixer/mixer_context.h"
#include "mixer/mixer_device.h"
#include "model/datafile/game_file.h"
#include "model/datafile/options.h"
#include "platform/sdl_audio_devices.h"
#include "room_chunk.h"
#include "run_program.h"
#include "sound_chunks.h"
#include "temp_path.h"
#include "wait_event.h"

namespace {

namespace fs = std::filesystem;

// SDL's disk driver with its files in a fresh folder, for one test.
class DiskAudio : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("corvane_disk_audio_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (m_dir / "out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", (m_dir / "in.raw").c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);
        Platform_InstallAudioDevices();
    }
    void TearDown() override {
        Mixer_SetOutputDeviceFactory(nullptr);
        Mixer_ResetCaptureDevice();
        Mixer_SetCaptureDeviceFactory(nullptr);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        fs::remove_all(m_dir);
    }
    fs::path m_dir;
};

} // namespace

TEST_F(DiskAudio, ToneMixedThroughTheOutputDeviceReachesTheFile) {
    ALCdevice_struct* device = alcOpenDevice(nullptr);
    ASSERT_EQ(device->format, AL_FORMAT_STEREO_FLOAT32);
    ASSERT_EQ(device->frequency, 48000);
    ALCcontext_struct* context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);

    // One second of 440 Hz, starting at its peak so the start is found.
    std::vector<int16_t> tone(48000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(
            std::lround(16000 * std::cos(2 * M_PI * 440 * static_cast<double>(i) / 48000)));
    unsigned buffer = 0;
    unsigned source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), static_cast<int>(tone.size() * 2), 48000);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, static_cast<int>(buffer));
    alSourcei(source, AL_LOOPING, 1);
    alSourcei(source, AL_SOURCE_RELATIVE, 1);
    alSource3f(source, AL_POSITION, 1, 0, 0); // right speaker only, at full gain
    alSourcePlay(source);

    const fs::path file = m_dir / "out.raw";
    constexpr size_t kCompared = 60000; // frames: more than the buffer, so the loop shows
    std::vector<float> samples;
    size_t start = 0;
    // A loaded machine may write silence for a while before the source's first
    // block, so wait for enough frames after the tone's start, not after the file's.
    const auto toneWritten = [&] {
        std::error_code error;
        const auto bytes = fs::file_size(file, error);
        if (error) return false;
        samples.assign(bytes / 8 * 2, 0.0f);
        std::ifstream in(file, std::ios::binary);
        in.read(reinterpret_cast<char*>(samples.data()),
                static_cast<std::streamsize>(samples.size() * sizeof(float)));
        samples.resize(static_cast<size_t>(in.gcount()) / (2 * sizeof(float)) * 2);
        start = 0;
        while (start < samples.size() / 2 && samples[2 * start + 1] == 0.0f) ++start;
        return start + kCompared <= samples.size() / 2;
    };
    ASSERT_TRUE(WaitForEvent("tone in the disk driver's file", toneWritten))
        << samples.size() / 2 << " frames written, tone from " << start;
    alcMakeContextCurrent(nullptr);
    alcCloseDevice(device);
    alcDestroyContext(context);

    EXPECT_EQ(start % 512, 0u) << "the source starts on a block boundary";
    for (size_t i = 0; i < kCompared; ++i) {
        ASSERT_EQ(samples[2 * (start + i)], 0.0f) << i;
        ASSERT_EQ(samples[2 * (start + i) + 1], tone[i % tone.size()] / 32768.0f) << i;
    }
}

TEST_F(DiskAudio, CaptureFedFromAFileComesBackAtSixteenThousandHertz) {
    // A ramp of 16-bit mono input at the device's 48000 Hz: in[k] = 6k.
    std::vector<int16_t> input(5400);
    for (size_t k = 0; k < input.size(); ++k) input[k] = static_cast<int16_t>(6 * k);
    {
        std::ofstream out(m_dir / "in.raw", std::ios::binary);
        out.write(reinterpret_cast<const char*>(input.data()),
                  static_cast<std::streamsize>(input.size() * 2));
    }
    ALCdevice_struct* capture = alcCaptureOpenDevice(nullptr, 16000, AL_FORMAT_MONO16, 32000);
    alcCaptureStart(capture);
    auto* ring = dynamic_cast<MixerCaptureDevice*>(capture);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->frequency, 16000);
    EXPECT_EQ(ring->HardwareRate(), 48000);
    EXPECT_EQ(ring->Ratio(), 3.0f);

    const auto available = [&] {
        int n = 0;
        alcGetIntegerv(capture, ALC_CAPTURE_SAMPLES, 1, &n);
        return n;
    };
    ASSERT_TRUE(WaitForEvent("1600 frames captured", [&] { return available() >= 1600; })) << available();
    std::vector<int16_t> out(1600);
    alcCaptureSamples(capture, out.data(), 1600);
    alcCaptureStop(capture);
    alcCaptureCloseDevice(capture);
    EXPECT_EQ(out[0], 0);
    for (int i = 1; i < 1600; ++i) ASSERT_EQ(out[i], 18 * i - 11) << i;
}

// The legacy sound system end to end: a writer-made data file that leaves
// the newer sound system off, loaded as the program loads it; sound_play of
// its WAV reaches the driver's file, the same samples at one gain.
TEST_F(DiskAudio, ALegacySoundPlayedByTheBuiltInReachesTheFile) {
    std::vector<int16_t> tone(24000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(
            std::lround(12000 * std::cos(2 * M_PI * 330 * static_cast<double>(i) / 48000)));
    std::vector<uint8_t> image = wad::BuildLegacySoundFile({wad::LegacySound("snd_tone", 0, "tone.wav", 0)},
                                                           {wad::WavImage16(48000, tone)});
    ASSERT_TRUE(GetResolution(image.data(), image.size()) && LoadGameData(image.data(), image.size()))
        << GameData_LastError();
    ASSERT_FALSE(g_UseNewAudio);
    g_fNoAudio = false;
    SND_Init();
    ASSERT_TRUE(Sound_Prepare());
    if (Function_Find("sound_play") < 0) InitSoundFunctions();
    {
        // The disk driver writes a block a millisecond, many times faster
        // than the sound is heard: half a second of tone is over in a few
        // dozen milliseconds, which a loaded machine may let pass between
        // two calls. Held off the device, the sound just started is playing.
        CurrentContextLock heldOffTheDevice;
        Call("sound_play", {ZQRValue(0.0)});
        EXPECT_EQ(Num(Call("sound_isplaying", {ZQRValue(0.0)})), 1.0);
    }

    const fs::path file = m_dir / "out.raw";
    constexpr size_t kCompared = 20000;
    std::vector<float> samples;
    size_t start = 0;
    const auto toneWritten = [&] {
        std::error_code error;
        const auto bytes = fs::file_size(file, error);
        if (error) return false;
        samples.assign(bytes / 8 * 2, 0.0f);
        std::ifstream in(file, std::ios::binary);
        in.read(reinterpret_cast<char*>(samples.data()),
                static_cast<std::streamsize>(samples.size() * sizeof(float)));
        samples.resize(static_cast<size_t>(in.gcount()) / (2 * sizeof(float)) * 2);
        start = 0;
        while (start < samples.size() / 2 && samples[2 * start] == 0.0f) ++start;
        return start + kCompared <= samples.size() / 2;
    };
    ASSERT_TRUE(WaitForEvent("tone in the disk driver's file", toneWritten))
        << samples.size() / 2 << " frames written, tone from " << start;
    SND_End();
    SND_ResetLegacy();

    // A centred mono sound: both channels carry the tone at one gain.
    const float gain = samples[2 * start] / (tone[0] / 32768.0f);
    EXPECT_GT(gain, 0.5f);
    EXPECT_LE(gain, 1.0f);
    for (size_t i = 0; i < kCompared; ++i) {
        ASSERT_NEAR(samples[2 * (start + i)], gain * tone[i] / 32768.0f, 1e-4f) << i;
        ASSERT_EQ(samples[2 * (start + i)], samples[2 * (start + i) + 1]) << i;
    }
}

// Legacy music end to end: a music asset naming the MP3 fixture (made by
// lame, see tests/audio/music_player_test.cpp), looped by its built-in,
// reaches the file as the decoder's samples at one gain, the end of the file
// joined to its start. On a loaded machine the driver may drain the queue
// before the decoder thread refills it, which writes silence between blocks
// but loses none: the comparison skips silent frames on both sides.
TEST_F(DiskAudio, LegacyMusicLoopedByTheBuiltInReachesTheFile) {
    const std::string fixture = std::string(ZQ_SOURCE_DIR) + "/tests/audio/fixtures/tone.mp3";
    std::vector<uint8_t> mp3;
    std::string error;
    ASSERT_TRUE(Mp3_ReadFile(fixture.c_str(), &mp3, &error)) << error;
    {
        std::ofstream out(m_dir / "tone.mp3", std::ios::binary);
        out.write(reinterpret_cast<const char*>(mp3.data()), static_cast<std::streamsize>(mp3.size()));
    }
    std::vector<int16_t> pcm(48000);
    {
        Mp3Decoder decoder;
        ASSERT_TRUE(decoder.Open(std::make_shared<const std::vector<uint8_t>>(mp3), &error)) << error;
        ASSERT_EQ(decoder.Rate(), 48000);
        pcm.resize(static_cast<size_t>(decoder.Decode(reinterpret_cast<char*>(pcm.data()),
                                                      static_cast<int>(pcm.size() * 2), false, &error)) /
                   2);
    }
    std::vector<int16_t> heard; // the samples that are not silent, in order
    for (int16_t v : pcm)
        if (v != 0) heard.push_back(v);

    std::vector<uint8_t> image =
        wad::BuildLegacySoundFile({wad::LegacySound("snd_theme", 1, "tone.mp3", 0)}, {std::nullopt});
    ASSERT_TRUE(GetResolution(image.data(), image.size()) && LoadGameData(image.data(), image.size()))
        << GameData_LastError();
    LoadSave_SetGameName((m_dir / "game.ios").c_str());
    g_fNoAudio = false;
    SND_Init();
    ASSERT_TRUE(Sound_Prepare());
    if (Function_Find("sound_loop") < 0) InitSoundFunctions();
    Call("sound_loop", {ZQRValue(0.0)});
    EXPECT_EQ(Num(Call("sound_isplaying", {ZQRValue(0.0)})), 1.0);

    const fs::path file = m_dir / "out.raw";
    const size_t compared = heard.size() * 3 / 2; // across the loop
    std::vector<float> left, right;
    const auto musicWritten = [&] {
        std::error_code failed;
        const auto bytes = fs::file_size(file, failed);
        if (failed) return false;
        std::vector<float> samples(bytes / 8 * 2);
        std::ifstream in(file, std::ios::binary);
        in.read(reinterpret_cast<char*>(samples.data()),
                static_cast<std::streamsize>(samples.size() * sizeof(float)));
        samples.resize(static_cast<size_t>(in.gcount()) / (2 * sizeof(float)) * 2);
        left.clear();
        right.clear();
        for (size_t i = 0; i + 1 < samples.size(); i += 2) {
            if (samples[i] == 0.0f && samples[i + 1] == 0.0f) continue;
            left.push_back(samples[i]);
            right.push_back(samples[i + 1]);
        }
        return left.size() >= compared;
    };
    // Frames go on being written while the test reads the file, so the
    // frame counts are the ones read, whatever the thread did meanwhile.
    ASSERT_TRUE(WaitForEvent("music in the disk driver's file", musicWritten, [] { Sound_Tick(); }))
        << left.size() << " frames of music written";
    Call("sound_stop", {ZQRValue(0.0)});
    EXPECT_EQ(Num(Call("sound_isplaying", {ZQRValue(0.0)})), 0.0);
    SND_End();
    SND_ResetLegacy();
    LoadSave_SetGameName(nullptr);

    // A centred mono sound: both channels carry the music at one gain.
    const float gain = left[0] / (heard[0] / 32768.0f);
    EXPECT_GT(gain, 0.5f);
    EXPECT_LE(gain, 1.0f);
    for (size_t i = 0; i < compared; ++i) {
        ASSERT_NEAR(left[i], gain * heard[i % heard.size()] / 32768.0f, 1e-4f) << i;
        ASSERT_EQ(left[i], right[i]) << i;
    }
}

namespace {

// Standard error's bytes while `body` runs.
std::string StandardErrorOf(const std::function<void()>& body) {
    const std::string path = TestTempPath("stderr.txt");
    std::fflush(stderr);
    const int saved = dup(2);
    const int file = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    dup2(file, 2);
    close(file);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::remove(path.c_str());
    return text;
}

} // namespace

// Without a sound device the mixer plays into nothing and standard error
// says so in one line; ALSA's own lines about every configuration step that
// failed on the way are not printed. An empty ALSA configuration fails as a
// machine without a sound card does, whatever this one has.
TEST_F(DiskAudio, NoSoundDeviceIsOneLineOnStandardError) {
    const fs::path config = m_dir / "empty.conf";
    std::ofstream(config).close();
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    ALCdevice_struct* device = nullptr;
    const std::string said = StandardErrorOf([&] { device = alcOpenDevice(nullptr); });
    unsetenv("ALSA_CONFIG_PATH");
    EXPECT_NE(device, nullptr) << "the mixer still has its device";
    alcCloseDevice(device);
    EXPECT_EQ(said, "no audio device: sound is off\n");
}

// "-headless" runs without audio: no sound device is opened (SDL's disk
// driver would make its file on opening one).
TEST_F(DiskAudio, AHeadlessRunOpensNoSoundDevice) {
    wad::GameDataWriter w = HeadlessGame();
    const std::string game = (m_dir / "game.ios").string();
    ASSERT_TRUE(w.WriteFile(game));
    const ProgramOutcome run =
        RunProgram("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + (m_dir / "out.raw").string() + " " +
                   CORVANE_RUNNER_BINARY + " -headless -game " + game);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(fs::exists(m_dir / "out.raw")) << "a sound device was opened";
}
