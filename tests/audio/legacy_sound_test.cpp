// The legacy sound system on the mixer's silent device: a data file that does
// not select the newer sound system loads its sounds into the legacy table
// (and refuses bad audio entries), preparation makes the slots, a sound plays
// on its four sources in turn and fades over frames, music whose file is
// missing answers as without a player, and the table's run-time operations keep their indices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_builtins.h"
#include "audio/legacy_playback.h"
#include "audio/legacy_sound.h"
#include "audio/sound_system.h"
#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_settings.h"
#include "function_call.h"
#include "mixer/mixer_api.h"
#include "model/datafile/game_file.h"
#include "model/datafile/options.h"
#include "room/room.h"
#include "sound_fixture.h"

namespace {

class LegacySounds : public SoundSystemTest {
protected:
    void SetUp() override {
        SoundSystemTest::SetUp();
        g_UseNewAudio = false;
    }
    void TearDown() override {
        SND_ResetLegacy();
        SoundSystemTest::TearDown();
    }

    // Loads the file as the program does, then starts audio and prepares the
    // sounds; false (with the loader's error) when the file is refused.
    bool LoadFile(std::vector<uint8_t> file) {
        m_image = std::move(file);
        if (!GetResolution(m_image.data(), m_image.size()) || !LoadGameData(m_image.data(), m_image.size()))
            return false;
        SND_Init();
        return Sound_Prepare();
    }
    // Five sounds: 0 a preloaded half-second WAV, 1 MIDI music, 2 an MP3 of
    // kind 2, 3 none, 4 an AU sound made on first use.
    void LoadStandardLegacy() {
        wad::SoundFields blip = wad::LegacySound("snd_blip", 0, "blip.wav", 0);
        blip.gain = 0.5f;
        ASSERT_TRUE(
            LoadFile(wad::BuildLegacySoundFile({blip, wad::LegacySound("snd_theme", 3, "theme.mid", 1),
                                                wad::LegacySound("snd_odd", 2, "odd.mp3", 1), std::nullopt,
                                                wad::LegacySound("snd_later", 0, "later.au", 2, false)},
                                               {ConstantWav(11025, 8000), std::nullopt,
                                                wad::AuImage(3, 1, 8000, std::vector<uint8_t>(800, 0x10))})))
            << GameData_LastError();
    }
    LegacySoundRecord* SoundOfAsset(int index) { return SND_Sound(Sound_Data(index)->slot); }
    static int SampleOffset(unsigned source) {
        int offset = -1;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        return offset;
    }

    CRoom m_room;
};

TEST_F(LegacySounds, TheDataFileFillsTheTableAndPreparationMakesTheSlots) {
    LoadStandardLegacy();
    EXPECT_NE(m_console.text.find("Sound_Init()\nWave_Init()\n"), std::string::npos) << m_console.text;
    ASSERT_EQ(Sound_Number(), 5);
    EXPECT_STREQ(Sound_Name(0), "snd_blip");
    EXPECT_STREQ(Sound_Name(3), "<undefined>");
    EXPECT_STREQ(Sound_Name(-1), "<undefined>");
    EXPECT_FALSE(Sound_Exists(3));
    EXPECT_EQ(Sound_Find("snd_later"), 4);

    const CSound& blip = *Sound_Data(0);
    EXPECT_EQ(blip.kind, 0);
    EXPECT_EQ(*blip.extension, ".wav");
    EXPECT_EQ(*blip.fileName, "blip.wav");
    EXPECT_DOUBLE_EQ(blip.volume, 0.5);
    ASSERT_NE(SoundOfAsset(0), nullptr) << "a preloaded WAV is loaded at preparation";
    // Its volume is set over 0 ms: applied by the next tick, not before.
    EXPECT_EQ(SoundOfAsset(0)->volume, 1.0f);
    Tick(1);
    EXPECT_EQ(SoundOfAsset(0)->volume, 0.5f);

    // Music and a kind-2 MP3 get slots without a sound.
    EXPECT_GE(Sound_Data(1)->slot, 0);
    EXPECT_EQ(SoundOfAsset(1), nullptr);
    EXPECT_GE(Sound_Data(2)->slot, 0);
    EXPECT_EQ(SoundOfAsset(2), nullptr);
    // A sound that is not preloaded gets its slot on first use.
    EXPECT_EQ(Sound_Data(4)->slot, -1);
    const int later = Sound_Data(4)->GetSoundId();
    EXPECT_GE(later, 0);
    EXPECT_NE(SND_Sound(later), nullptr);
    EXPECT_EQ(Sound_Data(4)->GetSoundId(), later) << "made once";
}

TEST_F(LegacySounds, BadAudioEntriesRefuseTheFile) {
    const std::vector<std::optional<std::vector<uint8_t>>> entries = {ConstantWav(16, 0), std::nullopt};
    struct Case {
        const char* what;
        int audioIndex;
        bool hugeEntryLength;
        const char* error;
    };
    const Case cases[] = {
        {"an index past the entries", 2, false, "names audio entry 2 of 2"},
        {"a negative index", -1, false, "names audio entry -1 of 2"},
        {"an entry longer than its chunk", 0, true, "AUDO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file =
            wad::BuildLegacySoundFile({wad::LegacySound("snd", 0, "a.wav", c.audioIndex)}, entries);
        if (c.hugeEntryLength) {
            const size_t entry = wad::WordAt(file, wad::ChunkPayload(file, "AUDO") + 4);
            const uint32_t huge = 0x7FFFFFF0u;
            std::memcpy(file.data() + entry, &huge, 4);
        }
        EXPECT_FALSE(LoadFile(std::move(file)));
        EXPECT_NE(std::string(GameData_LastError()).find(c.error), std::string::npos) << GameData_LastError();
        EXPECT_EQ(Sound_Number(), 0) << "nothing of the refused file stays";
    }
    // An entry offset of 0 is no data: the sound loads without one.
    ASSERT_TRUE(LoadFile(wad::BuildLegacySoundFile({wad::LegacySound("snd", 0, "a.wav", 1)}, entries)));
    EXPECT_EQ(Sound_Data(0)->slot, -1);
}

TEST_F(LegacySounds, FivePlaysUseTheFourSourcesInTurn) {
    LoadStandardLegacy();
    const int slot = Sound_Data(0)->slot;
    LegacySoundRecord* sound = SND_Sound(slot);
    ASSERT_NE(sound, nullptr);
    Tick(1); // the sound's volume of 0.5
    for (int play = 0; play < 4; ++play) {
        SND_Play("blip.wav", slot, false);
        EXPECT_EQ(SourceState(sound->sources[play]), AL_PLAYING) << play;
        if (play < 3) {
            EXPECT_EQ(SourceState(sound->sources[play + 1]), AL_INITIAL) << play;
        }
        Mix(512);
    }
    EXPECT_FLOAT_EQ(SourceFloat(sound->sources[0], AL_GAIN), 0.5f) << "the sound's volume";
    // The fifth play takes the first source again (with the gain of now),
    // playing on from where it is: a play does not rewind.
    SND_Set_Global_Volume(0.5f);
    const int offset = SampleOffset(sound->sources[0]);
    SND_Play("blip.wav", slot, false);
    EXPECT_FLOAT_EQ(SourceFloat(sound->sources[0], AL_GAIN), 0.25f);
    EXPECT_FLOAT_EQ(SourceFloat(sound->sources[1], AL_GAIN), 0.5f);
    EXPECT_EQ(SampleOffset(sound->sources[0]), offset);
    EXPECT_EQ(sound->nextSource, 1);
    EXPECT_TRUE(SND_IsPlaying("blip.wav", slot));
    SND_StopAll();
    EXPECT_FALSE(SND_IsPlaying("blip.wav", slot));
}

TEST_F(LegacySounds, VolumeFadesOverTheFramesOfTheRequest) {
    LoadStandardLegacy();
    // Older data fades at the room's speed (newer data at the game timer's).
    g_isNimbar = false;
    Run_Room = &m_room;
    const int slot = Sound_Data(4)->GetSoundId();
    LegacySoundRecord* sound = SND_Sound(slot);
    ASSERT_NE(sound, nullptr);
    Tick(1); // the volume set when the slot was made
    ASSERT_EQ(sound->volume, 1.0f);

    // Room speed 30: a frame is 33 ms, so 1000 ms is 30 steps.
    m_room.m_speed = 30;
    SND_Play(nullptr, slot, true);
    SND_Set_Volume(slot, 0.0, 1000);
    Tick(15);
    EXPECT_NEAR(sound->volume, 0.5f, 1e-5f);
    EXPECT_NEAR(SourceFloat(sound->sources[0], AL_GAIN), 0.5f, 1e-5f) << "applied to the playing source";
    Tick(14);
    EXPECT_GT(sound->volume, 0.0f);
    Tick(1);
    EXPECT_EQ(sound->volume, 0.0f) << "30 ticks, ending exactly at 0";
    Tick(5);
    EXPECT_EQ(sound->volume, 0.0f);

    struct Case {
        int speed;
        int ms;
        float target;
        int steps;
    };
    const Case cases[] = {
        {30, 0, 0.5f, 1},   // at once means the next tick
        {0, 1000, 1.0f, 1}, // a speed of 0 counts as one frame a second
        {60, 100, 0.2f, 6}, // 16 ms frames
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", " << c.ms << " ms");
        m_room.m_speed = c.speed;
        SND_Set_Volume(slot, c.target, c.ms);
        EXPECT_EQ(sound->fadeStepsLeft, c.steps);
        Tick(c.steps);
        EXPECT_NEAR(sound->volume, c.target, 1e-5f);
        EXPECT_EQ(sound->fadeStepsLeft, 0);
    }
    // A request below 0 stops there; the master volume scales the gain.
    SND_Set_Global_Volume(0.5f);
    SND_Set_Volume(slot, -3.0, 0);
    Tick(1);
    EXPECT_EQ(sound->volume, 0.0f);
    SND_Set_Volume(slot, 0.8, 0);
    Tick(1);
    EXPECT_FLOAT_EQ(SourceFloat(sound->sources[0], AL_GAIN), 0.4f);
}

TEST_F(LegacySounds, TheBuiltInsPlayAtTheAssetsVolume) {
    LoadStandardLegacy();
    g_isNimbar = false; // 30 frames a second without a room
    if (Function_Find("sound_play") < 0) InitSoundFunctions();
    LegacySoundRecord* sound = SoundOfAsset(0);
    ASSERT_NE(sound, nullptr);
    // sound_volume changes the asset's volume, which every play applies
    // again; sound_fade moves only the sound's volume of now.
    Call("sound_volume", {ZQRValue(0.0), ZQRValue(0.25)});
    Call("sound_fade", {ZQRValue(0.0), ZQRValue(1.0), ZQRValue(1000)});
    Tick(30);
    EXPECT_EQ(sound->volume, 1.0f);
    Call("sound_play", {ZQRValue(0.0)});
    EXPECT_EQ(Num(Call("sound_isplaying", {ZQRValue(0.0)})), 1.0);
    Tick(1);
    EXPECT_EQ(sound->volume, 0.25f);
    EXPECT_FLOAT_EQ(SourceFloat(sound->sources[0], AL_GAIN), 0.25f);
    Call("sound_stop", {ZQRValue(0.0)});
    EXPECT_EQ(Num(Call("sound_isplaying", {ZQRValue(0.0)})), 0.0);
}

TEST_F(LegacySounds, MusicIsNamedMappedAndFadedWithoutAPlayer) {
    LoadStandardLegacy();
    const int blip = Sound_Data(0)->slot;
    const int theme = Sound_Data(1)->slot;

    // The caller's text is copied: a buffer reused afterwards still stops it.
    char name[] = "theme.midi";
    SND_Play(name, theme, true);
    EXPECT_STREQ(LegacyMusic_Name(), "theme.mp3");
    EXPECT_NE(m_console.text.find("MP3 error - "), std::string::npos);
    EXPECT_NE(m_console.text.find("theme.mp3\n"), std::string::npos) << m_console.text;
    EXPECT_FALSE(SND_IsPlaying("theme.midi", theme)) << "no player, no music";
    std::strcpy(name, "other.mid");
    SND_Stop("blip.wav", blip);
    EXPECT_STREQ(LegacyMusic_Name(), "theme.mp3") << "another text stops the slot's sound instead";
    SND_Stop("theme.midi", theme);
    EXPECT_STREQ(LegacyMusic_Name(), "");

    // The ending compares in lower case: Theme.MP3 plays the slot's sound.
    SND_Play("Theme.MP3", blip, false);
    EXPECT_STREQ(LegacyMusic_Name(), "");
    EXPECT_TRUE(SND_IsPlaying("Theme.MP3", blip));

    // A music slot's volume fades the music.
    SND_Set_Volume(theme, 0.25, 0);
    Tick(1);
    EXPECT_EQ(LegacyMusic_Volume(), 0.25f);

    // A name longer than the music name holds is cut, and still matches.
    const std::string longName = std::string(300, 'a') + ".mp3";
    SND_Play(longName.c_str(), theme, false);
    EXPECT_EQ(std::strlen(LegacyMusic_Name()), kMusicNameMax);
    SND_Stop(longName.c_str(), theme);
    EXPECT_STREQ(LegacyMusic_Name(), "");
}

TEST_F(LegacySounds, TheTableKeepsItsIndicesThroughAddReplaceAndDelete) {
    LoadStandardLegacy();
    // A missing file: -1, but the entry and its name stay.
    EXPECT_EQ(Sound_Add("missing.wav", 0, true), -1);
    EXPECT_EQ(Sound_Number(), 6);
    EXPECT_STREQ(Sound_Name(5), "missing.wav");
    EXPECT_EQ(Sound_Data(5)->kind, -1);

    // Two sounds of one name: the lower index.
    EXPECT_EQ(Sound_Add("snd_blip", 0, true), -1);
    EXPECT_EQ(Sound_Find("snd_blip"), 0);

    EXPECT_FALSE(Sound_Replace(7, "missing.wav", 0, true));
    EXPECT_FALSE(Sound_Replace(-1, "missing.wav", 0, true));
    EXPECT_TRUE(Sound_Delete(0));
    EXPECT_FALSE(Sound_Delete(0));
    EXPECT_FALSE(Sound_Exists(0));
    EXPECT_EQ(Sound_Find("snd_blip"), 6);
    EXPECT_EQ(Sound_Number(), 7);
}

TEST_F(LegacySounds, AnMp3OfKindZeroIsHandedToTheParserAndRefused) {
    ASSERT_TRUE(LoadFile(wad::BuildLegacySoundFile({wad::LegacySound("snd_mp3", 0, "song.mp3", 0)},
                                                   {std::vector<uint8_t>{'I', 'D', '3', 3, 0, 0, 0, 0}})));
    EXPECT_GE(Sound_Data(0)->slot, 0);
    EXPECT_EQ(SoundOfAsset(0), nullptr);
    EXPECT_NE(m_console.text.find("ALUT error on load"), std::string::npos) << m_console.text;
    SND_Play("song.mp3x", Sound_Data(0)->slot, false); // a slot without a sound plays nothing
    EXPECT_FALSE(SND_IsPlaying(nullptr, Sound_Data(0)->slot));
}

} // namespace
