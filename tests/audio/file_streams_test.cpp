// File streams: made from the save area or the bundle, played and looped like
// streamed sounds, and destroyed while playing without the decoder thread
// ever reading a freed record.
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "audio/file_streams.h"
#include "audio/ogg_audio.h"
#include "audio/sync_groups.h"
#include "core/os/file_paths.h"
#include "core/os/load_save.h"
#include "mixer/mixer_api.h"
#include "ogg_fixture.h"

namespace {

// Fixture that points XDG_DATA_HOME at a data folder inside the test folder and sets the game name
// and working directory there, so the save-area lookup resolves into the test folder. TearDown
// undoes these steps in reverse and runs the base teardown last.
class FileStreams : public OggSounds {
protected:
    // A save area of the test's own inside its bundle folder.
    void SetUp() override {
        OggSounds::SetUp();
        // The caller's value is saved before it is overwritten, so TearDown can put it back; if
        // the variable was absent, m_oldXdg stays empty and TearDown unsets it instead.
        if (const char* xdg = std::getenv("XDG_DATA_HOME")) m_oldXdg = xdg;
        // The final argument of 1 makes setenv replace any existing value.
        setenv("XDG_DATA_HOME", (m_folder + "/data").c_str(), 1);
        LoadSave_SetGameName((m_folder + "/game.ios").c_str());
        LoadSave_SetWorkingDirectory((m_folder + "/").c_str());
    }
    void TearDown() override {
        if (m_oldXdg.has_value())
            setenv("XDG_DATA_HOME", m_oldXdg->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        // The working directory is cleared before the data folder is removed, so it does not go on
        // naming a folder that has been deleted.
        LoadSave_SetWorkingDirectory(nullptr);
        DestroyDir((m_folder + "/data").c_str());
        OggSounds::TearDown();
    }
    // The XDG_DATA_HOME value seen before SetUp; nullopt means the variable was not set.
    std::optional<std::string> m_oldXdg;
};

TEST_F(FileStreams, AStreamPlaysLoopsAndIsFreedOnlyOnceItsChannelHasEnded) {
    LoadDecoded();
    WriteBundleFile("theme.ogg", m_stereo);
    const int stream = Audio_CreateStream("theme.ogg");
    // The first stream takes STREAM_SOUND_BASE, which the console line below shows as 300000.
    ASSERT_EQ(stream, STREAM_SOUND_BASE);
    EXPECT_NE(m_console.text.find("create stream 300000\n"), std::string::npos);
    const cAudio_Sound* record = Audio_GetSound(stream);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(*record->bundlePath, m_folder + "/theme.ogg");

    const int handle = Audio_PlaySound(stream, 1, 1);
    ASSERT_TRUE(RunUntil([&] { return SourceStateOf(handle) == AL_PLAYING; }));
    int frames = 0;
    // The predicate adds 512 on each call and first returns true on the 71st call (71 × 512 =
    // 36352 > 36000).
    ASSERT_TRUE(RunUntil([&] { return (frames += 512) > 36000; })); // past its half second
    EXPECT_TRUE(Audio_SoundIsPlaying(handle)) << "a looping stream goes on";
    // Its length is learnt with its first position query.
    EXPECT_EQ(Audio_SoundLength(stream), 0.0f);
    // This position query is what fills in the length checked on the next line; on a looping
    // stream the position stays below the half-second length.
    EXPECT_LT(Audio_GetTrackPos(handle), 0.5f);
    EXPECT_NEAR(Audio_SoundLength(stream), 0.5f, 1e-4);

    // The reference is taken while the id still resolves, so the voice's active flag can be
    // watched after the stream is destroyed.
    const CNoise& voice = *Audio_GetNoiseFromID(handle);
    // Destroy answers 1 for as long as the record exists, even when called again, and -1 only
    // after the record is freed.
    EXPECT_EQ(Audio_DestroyStream(stream), 1);
    EXPECT_EQ(Audio_GetSound(stream), nullptr) << "a destroyed stream names nothing";
    // Playing a destroyed stream answers 0 and starts no voice.
    EXPECT_EQ(Audio_PlaySound(stream, 1, 0), 0);
    EXPECT_EQ(Audio_DestroyStream(stream), 1) << "until the record is freed";
    ASSERT_NE(g_StreamSounds[0], nullptr) << "its channel may still read it";
    // A tick frees the voices whose channels had ended before it frees the
    // streams no channel plays: a channel that ends in between frees its
    // stream a tick before its voice, so the wait is for both.
    ASSERT_TRUE(RunUntil([&] { return g_StreamSounds[0] == nullptr && !voice.active; }));
    EXPECT_EQ(Audio_DestroyStream(stream), -1);
    const int next = Audio_CreateStream("theme.ogg");
    EXPECT_EQ(next, stream + 1) << "a destroyed stream's id is never given again";
    EXPECT_EQ(Audio_GetSound(stream), nullptr) << "the stale id names nothing";
    EXPECT_EQ(Audio_DestroyStream(stream), -1);
    EXPECT_NE(Audio_GetSound(next), nullptr);
}

TEST_F(FileStreams, TheSaveAreaComesBeforeTheBundle) {
    LoadDecoded();
    WriteBundleFile("both.ogg", m_stereo);
    ASSERT_TRUE(LoadSave::WriteFile("both.ogg", m_mono.data(), static_cast<int>(m_mono.size())));
    const int stream = Audio_CreateStream("both.ogg");
    ASSERT_GE(stream, STREAM_SOUND_BASE);
    char savePath[1024];
    ASSERT_TRUE(LoadSave::_GetSaveFileName(savePath, sizeof savePath, "both.ogg"));
    // fileName holds the resolved save-area path, which is compared with the path LoadSave builds
    // for the same name.
    EXPECT_EQ(*Audio_GetSound(stream)->fileName, savePath);
    // CalcSoundInfo reads the chosen file, so the channel count shows which copy was opened: the
    // mono save copy or the stereo bundle file.
    COggAudio::CalcSoundInfo(Audio_GetSound(stream));
    EXPECT_EQ(Audio_GetSound(stream)->channels, 1) << "the mono file of the save area";
}

TEST_F(FileStreams, MissingFilesAndIdsThatNameNoStream) {
    LoadDecoded();
    EXPECT_EQ(Audio_CreateStream("nowhere.ogg"), -1);
    EXPECT_NE(m_console.text.find("audio_create_stream : could not find file 'nowhere.ogg'\n"),
              std::string::npos);
    // Each of these ids lies outside the stream range and prints the invalid-id message; 300007
    // lies inside the range, but its slot is empty, so it answers -1 without a message.
    for (int bad : {299999, 400000, -1}) {
        m_console.text.clear();
        EXPECT_EQ(Audio_DestroyStream(bad), -1) << bad;
        EXPECT_EQ(m_console.text, "audio_destroy_stream : Invalid stream id: " + std::to_string(bad) + "\n");
    }
    m_console.text.clear();
    EXPECT_EQ(Audio_DestroyStream(300007), -1);
    EXPECT_EQ(m_console.text, "") << "an empty slot is no error message";
}

TEST_F(FileStreams, AStreamAGroupStillPlaysLivesUntilTheGroupEnds) {
    LoadDecoded();
    WriteBundleFile("layer.ogg", m_mono);
    const int stream = Audio_CreateStream("layer.ogg");
    const int group = Audio_CreateSyncGroup(true);
    EXPECT_EQ(Audio_PlayInSyncGroup(group, stream), 0);
    Audio_StartSyncGroup(group);
    ASSERT_TRUE(RunUntil([&] { return Audio_SyncGroupGetTrackPos(group) > 0.2f; }));
    // Destroy answers 1, but the record stays while the group's channel plays it; it is still
    // there three ticks later and is freed one tick after the group is destroyed.
    EXPECT_EQ(Audio_DestroyStream(stream), 1);
    Tick(3);
    EXPECT_NE(g_StreamSounds[0], nullptr);
    Audio_DestroySyncGroup(group);
    Tick(1);
    EXPECT_EQ(g_StreamSounds[0], nullptr);
}

} // namespace
