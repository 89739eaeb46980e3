// The emitter, listener, falloff, mask, buffer-sound, queue and recording
// built-ins through the function table: their places in the registration
// order with counts and flags, result conversions, and "-noaudio".
#include <gtest/gtest.h>

#include <vector>

#include "audio/audio_builtins.h"
#include "audio/emitters.h"
#include "core/registries/function_table.h"
#include "core/settings/run_settings.h"
#include "core/values/rvalue.h"
#include "sound_fixture.h"

namespace {

// Fixture that registers the sound built-ins and calls them by name through the global function
// table, as a script call would.
class PositionalBuiltins : public SoundSystemTest {
protected:
    void SetUp() override {
        SoundSystemTest::SetUp();
        // Registers only when audio_play_sound is not yet in the table, so a table that already
        // holds these rows is not filled a second time.
        if (Function_Find("audio_play_sound") < 0) InitSoundFunctions();
    }
    // Looks the name up and calls its routine with the vector's size as the argument count;
    // whatever `result` starts as comes back unless the routine writes it, so a default such as
    // real 77 shows whether a routine touched it.
    RValue Call(const char* name, std::vector<RValue> args, RValue result = RValue_Undefined()) {
        const int id = Function_Find(name);
        EXPECT_GE(id, 0) << name;
        // An unknown name records a failure above and returns the default untouched instead of
        // indexing the table with -1.
        if (id < 0) return result;
        // The two pointer parameters are passed as null, so these calls run with no instance
        // context.
        the_functions[id].f_routine(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return result;
    }
};

// One expected registration; `flag` is compared only as zero or non-zero against the table's
// f_flag.
struct Row {
    const char* name;
    int argc;
    bool flag;
    bool ours; // added with emitters, buffer sounds and recording
};

// Built-ins 43 to 122 in registration order: no other built-in stands between.
const Row kRows[] = {
    {"audio_listener_position", 3, true, true},
    {"audio_listener_velocity", 3, true, true},
    {"audio_listener_orientation", 6, true, true},
    {"audio_emitter_position", 4, true, true},
    {"audio_emitter_velocity", 4, true, true},
    {"audio_system", 0, true, false},
    {"audio_emitter_create", 0, true, true},
    {"audio_emitter_free", 1, true, true},
    {"audio_play_sound", 3, true, false},
    {"audio_play_sound_on", 4, true, true},
    {"audio_play_sound_at", 9, true, false},
    {"audio_falloff_set_model", 1, true, true},
    {"audio_stop_sound", 1, true, false},
    {"audio_pause_sound", 1, true, false},
    {"audio_resume_sound", 1, true, false},
    {"audio_pause_all", 0, true, false},
    {"audio_resume_all", 0, true, false},
    {"audio_is_playing", 1, true, false},
    {"audio_is_paused", 1, true, false},
    {"audio_exists", 1, true, false},
    {"audio_master_gain", 1, true, true},
    {"audio_emitter_exists", 1, true, true},
    {"audio_get_type", 1, true, false},
    {"audio_emitter_gain", 2, true, true},
    {"audio_emitter_pitch", 2, true, true},
    {"audio_emitter_falloff", 4, true, true},
    {"audio_channel_num", 1, true, false},
    {"audio_play_music", 2, false, false},
    {"audio_stop_music", 0, true, false},
    {"audio_pause_music", 0, true, false},
    {"audio_resume_music", 0, true, false},
    {"audio_music_is_playing", 0, true, false},
    {"audio_music_gain", 2, true, false},
    {"audio_sound_gain", 3, true, false},
    {"audio_sound_pitch", 2, true, false},
    {"audio_stop_all", 0, true, false},
    {"audio_sound_length", 1, true, false},
    {"audio_emitter_get_gain", 1, true, true},
    {"audio_emitter_get_pitch", 1, true, true},
    {"audio_emitter_get_x", 1, true, true},
    {"audio_emitter_get_y", 1, true, true},
    {"audio_emitter_get_z", 1, true, true},
    {"audio_emitter_get_vx", 1, true, true},
    {"audio_emitter_get_vy", 1, true, true},
    {"audio_emitter_get_vz", 1, true, true},
    {"audio_listener_set_position", 4, true, true},
    {"audio_listener_set_velocity", 4, true, true},
    {"audio_listener_set_orientation", 7, true, true},
    {"audio_listener_get_data", 1, true, true},
    {"audio_set_master_gain", 2, true, true},
    {"audio_get_master_gain", 1, true, true},
    {"audio_sound_get_gain", 1, true, false},
    {"audio_sound_get_pitch", 1, true, false},
    {"audio_get_name", 1, true, false},
    {"audio_sound_set_track_position", 2, true, false},
    {"audio_sound_get_track_position", 1, true, false},
    {"audio_group_load", 1, false, false},
    {"audio_group_unload", 1, false, false},
    {"audio_group_is_loaded", 1, false, false},
    {"audio_group_load_progress", 1, false, false},
    {"audio_group_name", 1, false, false},
    {"audio_group_stop_all", 1, false, false},
    {"audio_group_set_gain", 3, false, false},
    {"audio_create_buffer_sound", 6, false, true},
    {"audio_free_buffer_sound", 1, false, true},
    {"audio_create_play_queue", 3, false, true},
    {"audio_free_play_queue", 1, false, true},
    {"audio_queue_sound", 4, false, true},
    {"audio_start_recording", 1, false, true},
    {"audio_stop_recording", 1, false, true},
    {"audio_get_recorder_count", 0, false, true},
    {"audio_get_recorder_info", 1, false, true},
    {"audio_sound_get_listener_mask", 1, true, true},
    {"audio_sound_set_listener_mask", 2, true, true},
    {"audio_emitter_get_listener_mask", 1, true, true},
    {"audio_emitter_set_listener_mask", 2, true, true},
    {"audio_get_listener_mask", 0, true, true},
    {"audio_set_listener_mask", 1, true, true},
    {"audio_get_listener_info", 1, true, true},
    {"audio_get_listener_count", 0, true, true},
};

// The rows must occupy consecutive ids with their listed counts and flags.
TEST_F(PositionalBuiltins, RegisteredInPlaceWithTheirCountsAndFlags) {
    // 122 - 43 + 1 is 80, so adding or dropping a row without changing the range stops the build.
    static_assert(sizeof kRows / sizeof kRows[0] == 122 - 43 + 1);
    // Only positions relative to the first row are checked; the first row's own id anchors the
    // rest.
    const int first = Function_Find(kRows[0].name);
    ASSERT_GE(first, 0);
    for (size_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i) {
        const Row& row = kRows[i];
        const int id = Function_Find(row.name);
        // Row i must sit at first + i; audio_emitter_create, the seventh row, must be first + 6.
        EXPECT_EQ(id, first + static_cast<int>(i)) << row.name;
        // A missing name already failed above; skipping it keeps `id` from indexing the table at
        // -1.
        if (id < 0) continue;
        EXPECT_EQ(the_functions[id].f_argnumb, row.argc) << row.name;
        EXPECT_EQ(the_functions[id].f_flag != 0, row.flag) << row.name;
    }
}

// g_fNoAudio is set before loading, so the whole load runs without audio.
TEST_F(PositionalBuiltins, NoAudioLeavesEveryResultButStoppingARecorder) {
    g_fNoAudio = true;
    LoadStandard();
    for (const Row& row : kRows) {
        // Only rows marked `ours` are called; audio_stop_recording is checked on its own below
        // because it writes a result here.
        if (!row.ours || std::string(row.name) == "audio_stop_recording") continue;
        // Nine zeros are at least as many as any called row needs; the largest count among them is
        // 7, for audio_listener_set_orientation.
        std::vector<RValue> args(9, RValue_Real(0));
        // The result starts as real 77, so finding it still 77 and still real shows the routine
        // wrote nothing.
        const RValue result = Call(row.name, args, RValue_Real(77));
        EXPECT_EQ(result.Kind(), VALUE_REAL) << row.name;
        EXPECT_EQ(result.val, 77.0) << row.name;
    }
    // audio_emitter_create was among the calls, yet no emitter exists afterwards.
    EXPECT_TRUE(emitters.empty()) << "nothing was created";
    // Cleared so the comparison below sees only the stop-recording message.
    m_console.text.clear();
    // Even without audio this answers -1 and logs, because recorder 0 was never started.
    EXPECT_EQ(Call("audio_stop_recording", {RValue_Real(0)}, RValue_Real(77)).val, -1.0);
    EXPECT_EQ(m_console.text, "audio_stop_recording : recorder 0 is not currently recording\n");
}

TEST_F(PositionalBuiltins, ResultsAsTheScriptsSeeThem) {
    LoadStandard();
    // The first emitter after a fresh load gets id 0.
    const double e = Call("audio_emitter_create", {}).val;
    EXPECT_EQ(e, 0.0);
    Call("audio_emitter_position", {RValue_Real(e), RValue_Real(1), RValue_Real(2), RValue_Real(3)});
    Call("audio_emitter_velocity", {RValue_Real(e), RValue_Real(4), RValue_Real(5), RValue_Real(6)});
    const char* getters[] = {"audio_emitter_get_x",  "audio_emitter_get_y",  "audio_emitter_get_z",
                             "audio_emitter_get_vx", "audio_emitter_get_vy", "audio_emitter_get_vz"};
    // Position 1, 2, 3 then velocity 4, 5, 6 were set, so getter i must return i + 1; get_vx, at i
    // = 3, returns 4.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Call(getters[i], {RValue_Real(e)}).val, i + 1.0) << getters[i];
    EXPECT_EQ(Call("audio_emitter_exists", {RValue_Real(e)}).val, 1.0);
    // The play handle is checked only against a lower bound.
    EXPECT_GE(
        Call("audio_play_sound_on", {RValue_Real(e), RValue_Real(0), RValue_Real(0), RValue_Real(1)}).val,
        400001.0);

    // Masks are unsigned 32-bit numbers.
    Call("audio_set_listener_mask", {RValue_Real(2147483649.0)});
    // 2147483649 is 2^31 + 1, above the largest signed 32-bit value, so reading it back unchanged
    // shows the mask is not narrowed to a signed int.
    EXPECT_EQ(Call("audio_get_listener_mask", {}).val, 2147483649.0);
    Call("audio_emitter_set_listener_mask", {RValue_Real(e), RValue_Real(4294967295.0)});
    // 4294967295 is 2^32 - 1, every bit set, the top of the unsigned range.
    EXPECT_EQ(Call("audio_emitter_get_listener_mask", {RValue_Real(e)}).val, 4294967295.0);
    const double handle = Call("audio_play_sound", {RValue_Real(0), RValue_Real(1), RValue_Real(0)}).val;
    // A sound started after the global mask was set carries that mask, 2147483649, not the
    // emitter's all-ones mask.
    EXPECT_EQ(Call("audio_sound_get_listener_mask", {RValue_Real(handle)}).val, 2147483649.0);

    // With one listener, asking audio_listener_get_data for index 1 gives -1.
    EXPECT_EQ(Call("audio_get_listener_count", {}).val, 1.0);
    EXPECT_EQ(Call("audio_listener_get_data", {RValue_Real(1)}).val, -1.0);
    Call("audio_master_gain", {RValue_Real(0.25)});
    // The gain set through audio_master_gain reads back through audio_get_master_gain with
    // argument 0.
    EXPECT_EQ(Call("audio_get_master_gain", {RValue_Real(0)}).val, 0.25);
    // The queue handle is compared exactly, and freeing that same handle must return 1.
    EXPECT_EQ(Call("audio_create_play_queue", {RValue_Real(4), RValue_Real(16000), RValue_Real(0)}).val,
              200000.0);
    EXPECT_EQ(Call("audio_free_play_queue", {RValue_Real(200000)}).val, 1.0);
    // No buffer sound was created, so freeing handle 100000 returns 0.
    EXPECT_EQ(Call("audio_free_buffer_sound", {RValue_Real(100000)}).val, 0.0);
    // The default capture device counts as one recorder.
    EXPECT_EQ(Call("audio_get_recorder_count", {}).val, 1.0);
}

} // namespace
