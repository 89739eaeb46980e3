// Voices: handles, the choice by priority with stealing, soft and immediate
// stops, pausing, the channel count, the mixed output and "-noaudio".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "audio/sound_system.h"
#include "audio/voices.h"
#include "core/settings/run_settings.h"
#include "mixer/mixer_api.h"
#include "mixer/mixer_context.h"
#include "model/datafile/options.h"
#include "sound_fixture.h"

namespace {

using Voices = SoundSystemTest;

// The sample is widened to int before std::abs, so -32768 gives 32768 instead of overflowing
// int16_t; the result is the peak magnitude, 0 for silence or an empty buffer.
int Loudest(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// Handles come from one counter that advances for every play that gets a voice, even when the
// voice then fails to start (400002). A missing or negative sound index returns 0 and takes no
// handle, so the next good play gets 400004.
TEST_F(Voices, HandlesCountUpFrom400001IncludingPlaysThatCannotStart) {
    LoadStandard();
    EXPECT_EQ(Audio_PlaySound(0, 1, 0), 400001);
    EXPECT_EQ(Audio_PlaySound(3, 1, 0), 400002) << "the streamed sound's decoder start fails";
    EXPECT_FALSE(Audio_SoundIsPlaying(400002));
    EXPECT_EQ(Audio_PlaySound(2, 1, 1), 400003);
    EXPECT_TRUE(Audio_SoundIsPlaying(400001));
    EXPECT_TRUE(Audio_Exists(400003));
    EXPECT_STREQ(Audio_GetName(400003), "blip");
    EXPECT_EQ(Audio_PlaySound(1, 1, 0), 0) << "no sound at the index";
    EXPECT_NE(m_console.text.find("Error: no sound exists for soundid 1\n"), std::string::npos);
    EXPECT_EQ(Audio_PlaySound(-4, 1, 0), 0);
    EXPECT_EQ(Audio_PlaySound(0, 1, 0), 400004);
}

TEST_F(Voices, PlayedSoundReachesTheMixedOutputUntilStopped) {
    LoadStandard();
    EXPECT_EQ(Loudest(Mix(64)), 0);
    const int handle = Audio_PlaySound(0, 1, 0);
    // 64 mixed frames carry the sound at a peak above 1000 and move its track position past 0.
    EXPECT_GT(Loudest(Mix(64)), 1000);
    EXPECT_GT(Audio_GetTrackPos(handle), 0.0f);
    Audio_StopSound(handle);
    EXPECT_EQ(Loudest(Mix(64)), 0) << "a soft stop silences the source at once";
}

TEST_F(Voices, FullPoolStealsOnlyAStrictlyLowerPriority) {
    LoadStandard();
    // 128 plays at priority 5 fill every voice, with handles 400001 to 400128 in voice order.
    for (int i = 0; i < 128; ++i) ASSERT_EQ(Audio_PlaySound(0, 5, 1), 400001 + i);
    EXPECT_EQ(Audio_PlaySound(0, 5, 0), -1) << "equal priority is never stolen";
    // After 128 handles the counter reads 400129, the next handle to give, and the refused play
    // leaves it there.
    EXPECT_EQ(g_NoiseHandleIndex, 400129) << "a play without a voice takes no handle";
    // Priority 6 beats 5, so voice 0 is taken over and its old handle 400001 no longer plays.
    const int stolen = Audio_PlaySound(2, 6, 0);
    EXPECT_EQ(stolen, 400129);
    EXPECT_EQ(playingsounds[0]->handle, stolen) << "the first voice of the lowest priority";
    EXPECT_FALSE(Audio_SoundIsPlaying(400001));

    // A soft-stopped voice goes first, whatever the new sound's priority.
    Audio_StopSound(400050);
    // Handle 400050 belongs to voice 49; once soft-stopped, that voice is chosen even for priority
    // -100, and it gets the next handle, 400130.
    EXPECT_EQ(Audio_PlaySound(0, -100, 0), 400130);
    EXPECT_EQ(playingsounds[49]->handle, 400130);
}

TEST_F(Voices, BufferSoundsNeverStealADecoderVoice) {
    LoadStandard();
    for (int i = 0; i < 128; ++i) Audio_PlaySound(0, 5, 1);
    // Voices 0 to 127 play sound 0; make voice 3 a decoder voice of low priority.
    CNoise& decoded = *playingsounds[3];
    decoded.decoded = true;
    decoded.sound = 3;
    decoded.priority = 0;
    const int handle = Audio_PlaySound(0, 6, 0);
    EXPECT_EQ(playingsounds[0]->handle, handle) << "voice 3 was passed over";
    EXPECT_TRUE(decoded.active);
    // The flag is put back so voice 3 is again a buffer voice when the test ends.
    decoded.decoded = false;
}

TEST_F(Voices, SoftStopHidesTheHandleAtOnceAndEndsTheVoiceTwoTicksLater) {
    LoadStandard();
    const int handle = Audio_PlaySound(0, 1, 1);
    // Asked by handle, the voice stops at once. Asked by sound index 0, it still plays through one
    // Tick and ends on the second.
    Audio_StopSound(handle);
    EXPECT_FALSE(Audio_SoundIsPlaying(handle));
    EXPECT_TRUE(Audio_SoundIsPlaying(0));
    Tick(1);
    EXPECT_TRUE(Audio_SoundIsPlaying(0));
    Tick(1);
    EXPECT_FALSE(Audio_SoundIsPlaying(0));
    EXPECT_FALSE(playingsounds[0]->active);
}

TEST_F(Voices, FinishedVoiceIsReusedAndPausedVoicesResume) {
    LoadStandard();
    const int first = Audio_PlaySound(0, 1, 0);
    Mix(5000); // past the sound's 2205 frames at 22050 Hz: 4800 frames at 48000 Hz
    EXPECT_FALSE(Audio_SoundIsPlaying(first));
    // Playing again reuses the finished slot instead of adding one, so the pool still holds a
    // single voice.
    const int second = Audio_PlaySound(0, 1, 1);
    EXPECT_EQ(playingsounds.size(), 1u) << "the finished voice was taken again";

    // A paused voice reports both paused and playing, but it mixes to silence until
    // Audio_ResumeAll.
    Audio_PauseSound(second);
    EXPECT_TRUE(Audio_SoundIsPaused(second));
    EXPECT_TRUE(Audio_SoundIsPlaying(second)) << "paused counts as playing";
    EXPECT_EQ(Loudest(Mix(64)), 0);
    Audio_ResumeAll();
    EXPECT_FALSE(Audio_SoundIsPaused(second));
    EXPECT_GT(Loudest(Mix(64)), 0);
    Audio_StopAll(true);
    EXPECT_FALSE(Audio_SoundIsPlaying(0));
}

TEST_F(Voices, ChannelCountFollowsItsFormula) {
    LoadStandard();
    // Each pair maps an asked count to the count of sources made: 1 and 2 both give 4, and 1 << 30
    // is held to 1024.
    const std::pair<int, int> rows[] = {{5, 6}, {1, 4}, {2, 4}, {3, 6}, {7, 10}, {8, 8}, {1 << 30, 1024}};
    for (auto [asked, made] : rows) {
        Audio_SetNumChannels(asked);
        EXPECT_EQ(g_NumSources, made) << asked;
        EXPECT_EQ(g_pAudioSources.size(), static_cast<size_t>(made));
    }
    Audio_SetNumChannels(4);
    m_console.text.clear();
    // Asking again for the count already in force prints nothing to the console.
    Audio_SetNumChannels(4);
    EXPECT_EQ(m_console.text, "") << "the current count changes nothing";
    // With four sources, four equal-priority plays fill the pool and a fifth is refused with -1.
    for (int i = 0; i < 4; ++i) Audio_PlaySound(0, 1, 1);
    EXPECT_EQ(Audio_PlaySound(0, 1, 1), -1);
}

TEST_F(Voices, NoAudioRunsWithoutADevice) {
    // g_fNoAudio is set before loading, so no mixer context is opened. Sounds still load, but a
    // play returns -1 and a length query returns -1.
    g_fNoAudio = true;
    LoadStandard();
    EXPECT_EQ(alcGetCurrentContext(), nullptr) << "no mixer was opened";
    EXPECT_FALSE(g_UseNewAudio);
    EXPECT_EQ(Audio_Number(), 4) << "the sounds still load";
    EXPECT_EQ(Audio_PlaySound(0, 1, 0), -1);
    EXPECT_FALSE(Audio_Exists(0));
    EXPECT_FLOAT_EQ(Audio_SoundLength(0), -1.0f);
    Tick(3);
    Audio_StopAll(true);
    SND_End();
}

} // namespace
