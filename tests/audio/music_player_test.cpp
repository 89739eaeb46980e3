// The legacy music player on the mixer's silent device: an MP3 from the
// bundle streams through its own source and loops, a MIDI name plays the MP3
// of the same name, the music fade, pause and stop reach the source, and a
// missing or damaged file is refused with "MP3 error - <path>" and nothing
// else.
//
// tests/audio/fixtures/tone.mp3 was made once with Debian's lame 3.100 from
// half a second of a 440 Hz sine (amplitude 12000, 48000 Hz, 16-bit mono,
// written by a few lines of Python):
//   lame --quiet -r -s 48 --bitwidth 16 --signed --little-endian -m m -b 64 tone.raw tone.mp3
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/legacy_playback.h"
#include "audio/legacy_sound.h"
#include "audio/mp3_decode.h"
#include "audio/music_player.h"
#include "audio/sound_system.h"
#include "core/os/load_save.h"
#include "core/settings/run_settings.h"
#include "mixer/mixer_api.h"
#include "model/datafile/options.h"
#include "ogg_fixture.h"
#include "sound_fixture.h"
#include "wait_event.h"

namespace {

const std::string kTone = std::string(ZQ_SOURCE_DIR) + "/tests/audio/fixtures/tone.mp3";

// MP3 bytes decoded whole: 16-bit samples (mono for the fixture).
std::vector<int16_t> Decoded(const std::vector<uint8_t>& mp3) {
    auto bytes = std::make_shared<std::vector<uint8_t>>(mp3);
    Mp3Decoder decoder;
    std::string error;
    EXPECT_TRUE(decoder.Open(bytes, &error)) << error;
    std::vector<int16_t> pcm(48000 * 4);
    const int got =
        decoder.Decode(reinterpret_cast<char*>(pcm.data()), static_cast<int>(pcm.size() * 2), false, &error);
    EXPECT_EQ(error, "");
    pcm.resize(static_cast<size_t>(got) / 2);
    return pcm;
}

// The fixture decoded whole: 16-bit mono samples at 48000 Hz.
std::vector<int16_t> DecodedTone() {
    return Decoded(ReadAll(kTone));
}

// ID3v2 tags stacked before the audio are stepped over by their sizes:
// libmpg123 reads none of their bytes, so opening costs the same however
// many there are, and the audio after them decodes as without them.
TEST(Mp3Tags, TagsBeforeTheAudioAreSteppedOverUnread) {
    const std::vector<uint8_t> tone = ReadAll(kTone);
    const std::vector<int16_t> pcm = DecodedTone();
    const auto tag = [](uint8_t flags, size_t body) {
        std::vector<uint8_t> t = {'I',
                                  'D',
                                  '3',
                                  4,
                                  0,
                                  flags,
                                  static_cast<uint8_t>(body >> 21 & 0x7F),
                                  static_cast<uint8_t>(body >> 14 & 0x7F),
                                  static_cast<uint8_t>(body >> 7 & 0x7F),
                                  static_cast<uint8_t>(body & 0x7F)};
        t.resize(t.size() + body + ((flags & 0x10) != 0 ? 10 : 0), 0);
        return t;
    };
    std::vector<uint8_t> empty;
    for (int i = 0; i < 200000; ++i) {
        const std::vector<uint8_t> t = tag(0, 0);
        empty.insert(empty.end(), t.begin(), t.end());
    }
    std::vector<uint8_t> mixed = tag(0x10, 300);
    const std::vector<uint8_t> second = tag(0, 70000);
    mixed.insert(mixed.end(), second.begin(), second.end());
    std::vector<uint8_t> malformed = tag(0, 0);
    malformed[9] = 0x80; // not a 7-bit size byte: no tag, the walk stops
    const struct {
        const char* name;
        std::vector<uint8_t> tags;
        size_t start;
        int64_t count;
    } cases[] = {
        {"no tag", {}, 0, 0},
        {"200,000 empty tags", empty, 2000000, 200000},
        {"a tag with a footer, then a large one", mixed, 320 + 70010, 2},
        {"a malformed header", malformed, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = std::make_shared<std::vector<uint8_t>>(c.tags);
        bytes->insert(bytes->end(), tone.begin(), tone.end());
        int64_t count = -1;
        ASSERT_EQ(Mp3_AudioStart(*bytes, &count), c.start);
        EXPECT_EQ(count, c.count);
        if (c.start == 0 && !c.tags.empty()) continue; // libmpg123's own business
        Mp3Decoder decoder;
        std::string error;
        ASSERT_TRUE(decoder.Open(bytes, &error)) << error;
        EXPECT_LE(decoder.BytesRead(), static_cast<int64_t>(tone.size())) << "only the audio is read";
        std::vector<int16_t> out(pcm.size() + 100);
        const int got = decoder.Decode(reinterpret_cast<char*>(out.data()), static_cast<int>(out.size() * 2),
                                       false, &error);
        out.resize(static_cast<size_t>(got) / 2);
        EXPECT_EQ(out, pcm);
    }

    // A tag that claims more than the file holds leaves no audio.
    auto cut = std::make_shared<std::vector<uint8_t>>(tag(0, 1000));
    cut->resize(500);
    EXPECT_EQ(Mp3_AudioStart(*cut), 500u);
    Mp3Decoder decoder;
    std::string error;
    EXPECT_FALSE(decoder.Open(cut, &error));
}

class MusicPlayer : public SoundSystemTest {
protected:
    void SetUp() override {
        SoundSystemTest::SetUp();
        g_UseNewAudio = false;
        char folder[] = "/tmp/corvane-mp3-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        LoadSave_SetGameName((m_folder + "/game.ios").c_str());
        WriteAll(m_folder + "/theme.mp3", ReadAll(kTone));
        SND_Init();
    }
    void TearDown() override {
        SND_ResetLegacy();
        SoundSystemTest::TearDown();
        LoadSave_SetGameName(nullptr);
        std::filesystem::remove_all(m_folder);
    }
    static int Queued() {
        int n = 0;
        alGetSourcei(MusicPlayer_Source(), AL_BUFFERS_QUEUED, &n);
        return n;
    }
    static int Processed() {
        int n = 0;
        alGetSourcei(MusicPlayer_Source(), AL_BUFFERS_PROCESSED, &n);
        return n;
    }
    // Mixes `frames` frames in pieces, letting the thread put every block
    // that played back on the queue before the next piece.
    std::vector<int16_t> MixStreamed(int frames) {
        std::vector<int16_t> out;
        while (static_cast<int>(out.size()) < 2 * frames) {
            EXPECT_TRUE(WaitForEvent("the music's blocks refilled", [] { return Processed() == 0; }));
            const std::vector<int16_t> piece = Mix(2048);
            out.insert(out.end(), piece.begin(), piece.end());
        }
        out.resize(static_cast<size_t>(2 * frames));
        return out;
    }

    std::string m_folder;
};

TEST_F(MusicPlayer, TheFixtureDecodesToTheTone) {
    const std::vector<int16_t> pcm = DecodedTone();
    // The encoder's delay and padding are trimmed: the length is the tone's.
    ASSERT_EQ(pcm.size(), 24000u);
    int crossings = 0, peak = 0;
    for (size_t i = 1; i < pcm.size(); ++i) {
        crossings += (pcm[i - 1] < 0) != (pcm[i] < 0);
        peak = std::max(peak, std::abs(static_cast<int>(pcm[i])));
    }
    EXPECT_NEAR(crossings, 440, 4); // 220 periods in half a second
    EXPECT_NEAR(peak, 12000, 800);
}

TEST_F(MusicPlayer, AMidiNamePlaysTheMp3OfItsNameAndLoops) {
    const std::vector<int16_t> pcm = DecodedTone();
    SND_Play("theme.midi", -1, true);
    EXPECT_STREQ(LegacyMusic_Name(), "theme.mp3");
    EXPECT_EQ(std::string(MusicPlayer_File()), m_folder + "/theme.mp3");
    EXPECT_TRUE(SND_IsPlaying("theme.midi", -1)) << "playing from the request on";
    ASSERT_TRUE(WaitForEvent("the music queued", [] { return Queued() > 0; }));

    // One and a half times the file: the loop joins its end to its start.
    const std::vector<int16_t> out = MixStreamed(36000);
    const float gain = static_cast<float>(out[2 * 100]) / pcm[100];
    EXPECT_GT(gain, 0.5f);
    EXPECT_LE(gain, 1.0f);
    for (size_t i = 0; i < 36000; ++i) {
        ASSERT_NEAR(out[2 * i], gain * pcm[i % pcm.size()], 2.0f) << i;
        ASSERT_EQ(out[2 * i], out[2 * i + 1]) << i;
    }
    EXPECT_TRUE(SND_IsPlaying("theme.midi", -1));
    EXPECT_EQ(m_console.text.find("MP3"), std::string::npos) << m_console.text;

    // Played once, the stream ends by itself after the file's samples.
    SND_Play("theme.mp3", -1, false);
    int frames = 0;
    ASSERT_TRUE(WaitForEvent(
        "the music's end", [&] { return !SND_IsPlaying("theme.mp3", -1); },
        [&] {
            if (Processed() != 0) return;
            const std::vector<int16_t> piece = Mix(2048);
            for (size_t i = 0; i < piece.size(); i += 2) frames += piece[i] != 0;
            Tick(1);
        }));
    EXPECT_NEAR(frames, 24000, 200);
}

// Music whose decoder falls behind the mixer: the queue runs dry, the music
// waits in silence and goes on where it stopped, never replaying a block
// or skipping one, and ends after its last sample.
TEST_F(MusicPlayer, StarvedMusicIsHeardOnceWholeAndInOrder) {
    // The fixture three times over: 1.5 s, far more than the blocks the
    // player keeps queued.
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> once = ReadAll(kTone);
        bytes.insert(bytes.end(), once.begin(), once.end());
    }
    WriteAll(m_folder + "/long.mp3", bytes);
    const std::vector<int16_t> file = Decoded(bytes);
    ASSERT_GT(file.size(), 72000u);
    const struct {
        int blockFrames;
        int framesPerDecode;
    } cases[] = {{2048, 12288}, {20000, 3000}, {512, 30000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "blocks of " << c.blockFrames << ", " << c.framesPerDecode << " frames a decode");
        SND_Play("long.mp3", -1, false);
        const unsigned source = MusicPlayer_Source();
        // The right speaker only, at full gain: each frame heard is one of the file.
        alSourcei(source, AL_SOURCE_RELATIVE, 1);
        alSource3f(source, AL_POSITION, 1, 0, 0);
        StarvingMixer mixer(c.framesPerDecode);
        ASSERT_TRUE(WaitForEvent(
            "the music's end", [] { return !SND_IsPlaying("long.mp3", -1); },
            [&] {
                if (Processed() == 0) mixer.Render(c.blockFrames);
            }));
        EXPECT_EQ(StarvingMixer::HeardOnce(mixer.Right(), file), "");
    }
}

TEST_F(MusicPlayer, TheMusicFadePauseAndStopReachTheSource) {
    const int slot = SND_AddEmpty(3);
    SND_Play("theme.mp3", slot, true);
    const unsigned source = MusicPlayer_Source();
    ASSERT_TRUE(WaitForEvent("the music playing", [&] { return SourceState(source) == AL_PLAYING; }));

    // 100 ms at 30 frames a second: three steps, the last one to silence
    // however the steps round.
    SND_Set_Volume(slot, 0.0, 100);
    Tick(1);
    EXPECT_FLOAT_EQ(SourceFloat(source, AL_GAIN), 2.0f / 3.0f);
    Tick(2);
    EXPECT_EQ(SourceFloat(source, AL_GAIN), 0.0f);
    SND_Set_Volume(slot, 0.5, 0);
    Tick(1);
    EXPECT_FLOAT_EQ(SourceFloat(source, AL_GAIN), 0.5f);

    Sound_Hardware()->PauseMusic();
    EXPECT_EQ(SourceState(source), AL_PAUSED);
    EXPECT_FALSE(SND_IsPlaying("theme.mp3", slot));
    Sound_Hardware()->ResumeMusic();
    EXPECT_EQ(SourceState(source), AL_PLAYING);
    EXPECT_TRUE(SND_IsPlaying("theme.mp3", slot));

    // A pause that comes before the thread has started the stream holds.
    SND_Play("theme.mp3", slot, true);
    Sound_Hardware()->PauseMusic();
    const int64_t passes = MusicPlayer_Passes();
    ASSERT_TRUE(WaitForEvent("two passes", [&] { return MusicPlayer_Passes() >= passes + 2; }));
    EXPECT_EQ(SourceState(source), AL_PAUSED);
    Sound_Hardware()->ResumeMusic();

    SND_Stop("theme.mp3", slot);
    EXPECT_EQ(SourceState(source), AL_STOPPED) << "silent at once";
    EXPECT_FALSE(SND_IsPlaying("theme.mp3", slot));
    ASSERT_TRUE(WaitForEvent("the blocks off the queue", [] { return Queued() == 0; }));
}

TEST_F(MusicPlayer, MissingOrDamagedFilesAreRefusedAndNothingElseHappens) {
    std::vector<uint8_t> id3Only = {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
    std::vector<uint8_t> truncated = ReadAll(kTone);
    truncated.resize(3);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool write;
    } cases[] = {
        {"nowhere.mp3", {}, false},
        {"empty.mp3", {}, true},
        {"noise.mp3", std::vector<uint8_t>(4096, 0x55), true},
        {"tag_only.mp3", id3Only, true},
        {"cut.mp3", truncated, true},
    };
    for (const auto& c : cases) {
        if (c.write) WriteAll(m_folder + "/" + c.name, c.bytes);
        m_console.text.clear();
        SND_Play(c.name, -1, true);
        const std::string path =
            c.write ? m_folder + "/" + c.name
                    : (g_pWorkingDirectory != nullptr ? g_pWorkingDirectory : "") + std::string(c.name);
        EXPECT_NE(m_console.text.find("MP3 error - " + path + "\n"), std::string::npos)
            << c.name << m_console.text;
        EXPECT_FALSE(SND_IsPlaying(c.name, -1)) << c.name;
        EXPECT_STREQ(MusicPlayer_File(), "") << c.name;
        EXPECT_EQ(MusicPlayer_Source(), 0u) << c.name << ": no thread or mixer source was made";
    }

    // A file larger than the player reads is refused unread.
    const std::string big = m_folder + "/big.mp3";
    WriteAll(big, {});
    ASSERT_EQ(truncate(big.c_str(), kMp3MaxFileBytes + 1), 0);
    m_console.text.clear();
    SND_Play("big.mp3", -1, true);
    EXPECT_NE(m_console.text.find("MP3 error - " + big + "\n"), std::string::npos) << m_console.text;

    // Refused while other music plays: that music ends and no player is left.
    SND_Play("theme.mp3", -1, true);
    EXPECT_TRUE(SND_IsPlaying("theme.mp3", -1));
    SND_Play("noise.mp3", -1, true);
    EXPECT_FALSE(SND_IsPlaying("noise.mp3", -1));
    EXPECT_EQ(SourceState(MusicPlayer_Source()), AL_STOPPED);
    EXPECT_STREQ(MusicPlayer_File(), "");
}

} // namespace
