// The sound resource built-ins through the function table: their rows for
// either sound system, and a WAV file added at run time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_builtins.h"
#include "audio/legacy_sound.h"
#include "audio/sound_system.h"
#include "builtin_call.h"
#include "console_capture.h"
#include "core/base/error.h"
#include "core/settings/run_settings.h"
#include "core/settings/run_state.h"
#include "error_capture.h"
#include "function_call.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "model/datafile/options.h"
#include "resource_fixture.h"
#include "sound_chunks.h"
#include "temp_save_area.h"

namespace {

class SoundBuiltins : public QuietResourceTest {
protected:
    void TearDown() override {
        g_UseNewAudio = false;
        QuietResourceTest::TearDown();
    }
};

TEST_F(SoundBuiltins, RowsFollowTheSoundSystemInUse) {
    // The audio system first: a legacy sound added below stays in the table.
    for (bool audio : {true, false}) {
        SCOPED_TRACE(audio ? "audio system" : "legacy sounds");
        g_UseNewAudio = audio;
        EXPECT_EQ(Num("sound_exists", {N(0)}), 0);
        EXPECT_EQ(Text(CallBuiltin("sound_get_name", {N(0)})), "<undefined>");
        EXPECT_EQ(Num("sound_get_kind", {N(0)}), -1);
        EXPECT_EQ(Num("sound_get_preload", {N(0)}), 0);
        const ZQRValue added = CallBuiltin("sound_add", {ZQRValue("boom.wav"), N(0), N(1)});
        const ZQRValue deleted = CallBuiltin("audio_delete", {N(3)});
        if (audio) {
            EXPECT_EQ(added.Kind(), VALUE_UNDEFINED);
            EXPECT_EQ(deleted.Kind(), VALUE_UNDEFINED);
            EXPECT_EQ(CallBuiltin("sound_replace", {N(0), ZQRValue("x.wav"), N(0), N(1)}).Kind(),
                      VALUE_UNDEFINED);
            EXPECT_EQ(errors.Shown().size(), 0u);
        } else {
            EXPECT_EQ(added.val, -1) << "no such file";
            EXPECT_EQ(deleted.val, 0);
            EXPECT_EQ(TakeError(), "Trying to delete non-existing sound.");
            EXPECT_EQ(Num("sound_replace", {N(0), ZQRValue("x.wav"), N(0), N(1)}), 0);
        }
    }
}

// A WAV file added at run time through the legacy rows: its index plays,
// is discarded and restored, replaced, and deleted.
TEST_F(SoundBuiltins, AWavFileAddedAtRunTimePlays) {
    TempSaveArea area;
    const std::vector<uint8_t> wav = wad::WavImage16(22050, std::vector<int16_t>(4410, 5000));
    area.PutBundleFile("boom.wav", std::string(wav.begin(), wav.end()));
    g_fNoAudio = false;
    SND_Init();
    // The legacy sound_* rows belong to the audio module's registration.
    if (Function_Find("sound_play") < 0) InitSoundFunctions();

    const int boom = static_cast<int>(Num("sound_add", {ZQRValue("boom.wav"), N(0), N(1)}));
    ASSERT_EQ(boom, 0);
    EXPECT_EQ(Num("sound_exists", {N(boom)}), 1);
    EXPECT_EQ(Text(CallBuiltin("sound_get_name", {N(boom)})), "boom.wav");
    EXPECT_EQ(Num("sound_get_kind", {N(boom)}), 0);
    EXPECT_EQ(Num("sound_get_preload", {N(boom)}), 1);
    EXPECT_GE(Sound_Data(boom)->slot, 0) << "preloaded: the slot is made at once";
    Call("sound_play", {N(boom)});
    EXPECT_EQ(::Num(Call("sound_isplaying", {N(boom)})), 1);
    Call("sound_stop", {N(boom)});
    EXPECT_EQ(::Num(Call("sound_isplaying", {N(boom)})), 0);

    // Discarding forgets the slot; restoring (or the next play) makes another.
    const int slot = Sound_Data(boom)->slot;
    CallBuiltin("sound_discard", {N(boom)});
    EXPECT_EQ(Sound_Data(boom)->slot, -1);
    CallBuiltin("sound_restore", {N(boom)});
    EXPECT_GT(Sound_Data(boom)->slot, slot);

    // Added without preload, as music: the slot waits for the first use.
    const int later = static_cast<int>(Num("sound_add", {ZQRValue("boom.wav"), N(1), N(0)}));
    EXPECT_EQ(later, 1);
    EXPECT_EQ(Num("sound_get_preload", {N(later)}), 0);
    EXPECT_EQ(Sound_Data(later)->slot, -1);
    EXPECT_EQ(Num("sound_replace", {N(later), ZQRValue("boom.wav"), N(0), N(1)}), 1);
    EXPECT_EQ(Num("sound_get_kind", {N(later)}), 0);
    EXPECT_EQ(Num("sound_replace", {N(later), ZQRValue("gone.wav"), N(0), N(1)}), 0);

    EXPECT_EQ(Num("sound_delete", {N(boom)}), 1);
    EXPECT_EQ(Num("sound_exists", {N(boom)}), 0);
    EXPECT_EQ(Num("sound_delete", {N(boom)}), 0);
    EXPECT_EQ(TakeError(), "Trying to delete non-existing sound.");
    SND_End();
}

} // namespace
