// The audio built-ins through the function table: registration order and
// counts, results, and "-noaudio" leaving the prepared result alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "audio/audio_builtins.h"
#include "core/registries/function_table.h"
#include "core/settings/run_settings.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "sound_fixture.h"

namespace {

// Builds on SoundSystemTest, whose set-up and captured console (m_console) these tests read, and
// adds a way to call a built-in by name through the function table.
class AudioBuiltins : public SoundSystemTest {
protected:
    // Every test starts from an empty function table, so each registers anew.
    void SetUp() override {
        SoundSystemTest::SetUp();
        // Function_Find gives a negative index for a name that is not registered, so
        // InitSoundFunctions runs only when audio_play_sound is absent, and a table that already
        // holds it is not filled a second time.
        if (Function_Find("audio_play_sound") < 0) InitSoundFunctions();
    }
    // Calls the built-in as compiled code does; `result` comes in prepared.
    RValue Call(const char* name, std::vector<RValue> args, RValue result = RValue_Undefined()) {
        // A missing name fails the test through EXPECT_GE and then returns the prepared result
        // untouched, so the_functions is never indexed with -1.
        const int id = Function_Find(name);
        EXPECT_GE(id, 0) << name;
        if (id < 0) return result;
        // The routine writes its answer into `result` by reference, with null self and other; an
        // empty argument vector passes argc 0, as for audio_stop_all.
        the_functions[id].f_routine(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return result;
    }
};

TEST_F(AudioBuiltins, RegisteredInOrderWithTheirCountsAndFlags) {
    struct Row {
        const char* name;
        int argc;
        bool flag;
    } const rows[] = {
        {"audio_system", 0, true},        {"audio_play_sound", 3, true},
        {"audio_play_sound_at", 9, true}, {"audio_stop_sound", 1, true},
        {"audio_channel_num", 1, true},   {"audio_play_music", 2, false},
        {"audio_music_gain", 2, true},    {"audio_sound_gain", 3, true},
        {"audio_stop_all", 0, true},      {"audio_sound_get_track_position", 1, true},
        {"audio_group_load", 1, false},   {"audio_group_set_gain", 3, false},
        {"audio_debug", 1, false},
    };
    // Starting from -1, each row's index must exceed the one before, so the names must be
    // registered in the listed order, with others allowed between them; a missing name gives a
    // negative index and stops the test at that row.
    int previous = -1;
    for (const Row& row : rows) {
        const int id = Function_Find(row.name);
        ASSERT_GT(id, previous) << row.name;
        EXPECT_EQ(the_functions[id].f_argnumb, row.argc) << row.name;
        // Only whether f_flag is zero or not is compared, not its exact value.
        EXPECT_EQ(the_functions[id].f_flag != 0, row.flag) << row.name;
        previous = id;
    }
}

TEST_F(AudioBuiltins, PlaySoundThroughTheTableReturnsHandlesFrom400001) {
    LoadStandard();
    RValue first = Call("audio_play_sound", {RValue_Real(0), RValue_Real(10), RValue_Real(0)});
    EXPECT_EQ(first.Kind(), VALUE_REAL);
    EXPECT_EQ(first.val, 400001.0);
    EXPECT_EQ(Call("audio_play_sound", {RValue_Real(2), RValue_Real(10), RValue_Real(1)}).val, 400002.0);
    EXPECT_EQ(Call("audio_is_playing", {RValue_Real(400002)}).val, 1.0);
    // Sound 2's length is a float widened to double, so the expected value is 0.2f cast to double
    // and not the double 0.2.
    EXPECT_EQ(Call("audio_sound_length", {RValue_Real(2)}).val, static_cast<double>(0.2f));
    RValue name = Call("audio_get_name", {RValue_Real(400001)});
    ASSERT_EQ(name.Kind(), VALUE_STRING);
    EXPECT_STREQ(name.pRefString->Get(), "blip");
    // The name result holds a reference-counted string, so it is freed here after the check.
    FREE_RValue(&name);
    Call("audio_stop_all", {});
    EXPECT_EQ(Call("audio_is_playing", {RValue_Real(400002)}).val, 0.0) << "soft-stopped at once";
    EXPECT_EQ(Call("audio_music_is_playing", {}).val, 0.0);
    EXPECT_NE(m_console.text.find("audio_music_is_playing :: deprecated function\n"), std::string::npos);
}

TEST_F(AudioBuiltins, NoAudioLeavesThePreparedResult) {
    g_fNoAudio = true;
    LoadStandard();
    for (const char* name : {"audio_play_sound", "audio_exists", "audio_sound_length", "audio_system"}) {
        // Every built-in gets the same three arguments and a result prepared as 77; the check that
        // it still reads 77 afterwards shows that with g_fNoAudio set the routine never wrote it.
        const RValue result = Call(name, {RValue_Real(0), RValue_Real(1), RValue_Real(0)}, RValue_Real(77));
        EXPECT_EQ(result.val, 77.0) << name;
    }
}

} // namespace
