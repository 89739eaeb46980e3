// The sound, font and script resource built-ins through the function table:
// sound rows for either sound system, font queries and the sprite-font
// reports, and script_execute with no, some and too many arguments and on a
// callable object.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_builtins.h"
#include "audio/legacy_sound.h"
#include "audio/sound_system.h"
#include "builtin_call.h"
#include "code_chunks.h"
#include "console_capture.h"
#include "core/base/error.h"
#include "core/settings/run_settings.h"
#include "core/settings/run_state.h"
#include "core/values/code.h"
#include "core/values/object_base.h"
#include "core/values/script.h"
#include "error_capture.h"
#include "function_call.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "model/assets/sprite.h"
#include "model/datafile/code_binding.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "model/datafile/options.h"
#include "one_script_game.h"
#include "resource_fixture.h"
#include "sound_chunks.h"
#include "sprites/font.h"
#include "sprites/font_table.h"
#include "sprites/sprite_table.h"
#include "temp_save_area.h"

namespace {

// Quiet base for the sound, font and script fixtures. Its TearDown resets three run-state globals
// that the tests change: aborterror, New_Room and Code_Error_Occured.
class ResourceTest : public ResourceFixture<QuietTest> {
protected:
    void TearDown() override {
        aborterror = false;
        New_Room = ROOM_NONE;
        // OnlyAnErrorOfThisCallIsReported sets this flag on purpose. Clearing it keeps that state
        // out of later tests.
        Code_Error_Occured = false;
    }
};

// ---- sounds

class SoundBuiltins : public ResourceTest {
protected:
    void TearDown() override {
        // The sound test switches between both systems; putting the flag back to false leaves the
        // legacy system selected for whatever runs next.
        g_UseNewAudio = false;
        ResourceTest::TearDown();
    }
};

TEST_F(SoundBuiltins, RowsFollowTheSoundSystemInUse) {
    // The audio system first: a legacy sound added below stays in the table.
    for (bool audio : {true, false}) {
        SCOPED_TRACE(audio ? "audio system" : "legacy sounds");
        // Each built-in below reads g_UseNewAudio at call time, so the same rows take the
        // audio-system path and then the legacy path.
        g_UseNewAudio = audio;
        // Index 0 does not exist yet. Each getter answers its default: 0 for existence and
        // preload, "<undefined>" for the name, -1 for the kind.
        EXPECT_EQ(Num("sound_exists", {N(0)}), 0);
        EXPECT_EQ(Text(CallBuiltin("sound_get_name", {N(0)})), "<undefined>");
        EXPECT_EQ(Num("sound_get_kind", {N(0)}), -1);
        EXPECT_EQ(Num("sound_get_preload", {N(0)}), 0);
        // No boom.wav is provided in this test, so the legacy add fails.
        const ZQRValue added = CallBuiltin("sound_add", {ZQRValue("boom.wav"), N(0), N(1)});
        const ZQRValue deleted = CallBuiltin("audio_delete", {N(3)});
        if (audio) {
            // Under the audio system, sound_add, audio_delete and sound_replace answer undefined
            // without any message.
            EXPECT_EQ(added.Kind(), VALUE_UNDEFINED);
            EXPECT_EQ(deleted.Kind(), VALUE_UNDEFINED);
            EXPECT_EQ(CallBuiltin("sound_replace", {N(0), ZQRValue("x.wav"), N(0), N(1)}).Kind(),
                      VALUE_UNDEFINED);
            EXPECT_EQ(errors.Shown().size(), 0u);
        } else {
            EXPECT_EQ(added.val, -1) << "no such file";
            // The legacy path answers 0 for a missing sound and reports; sound_replace on the
            // missing index 0 answers 0.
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
    // 4410 samples of the constant 5000 at 22050 Hz make a 0.2-second 16-bit clip, placed where
    // sound_add looks for bundle files.
    const std::vector<uint8_t> wav = wad::WavImage16(22050, std::vector<int16_t>(4410, 5000));
    area.PutBundleFile("boom.wav", std::string(wav.begin(), wav.end()));
    // Audio is enabled before SND_Init, so sounds get real slots. SND_End at the end of the test
    // closes what SND_Init opened.
    g_fNoAudio = false;
    SND_Init();
    // The legacy sound_* rows belong to the audio module's registration.
    if (Function_Find("sound_play") < 0) InitSoundFunctions();

    // The first sound in an empty table gets index 0. Its second argument, 0, becomes the kind and
    // its third, 1, the preload flag.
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
    // Restoring makes a new slot with a higher number than the discarded one.
    EXPECT_GT(Sound_Data(boom)->slot, slot);

    // Added without preload, as music: the slot waits for the first use.
    const int later = static_cast<int>(Num("sound_add", {ZQRValue("boom.wav"), N(1), N(0)}));
    EXPECT_EQ(later, 1);
    EXPECT_EQ(Num("sound_get_preload", {N(later)}), 0);
    EXPECT_EQ(Sound_Data(later)->slot, -1);
    // Replacing with kind 0 and preload 1 answers 1 and changes the kind. A missing file answers
    // 0.
    EXPECT_EQ(Num("sound_replace", {N(later), ZQRValue("boom.wav"), N(0), N(1)}), 1);
    EXPECT_EQ(Num("sound_get_kind", {N(later)}), 0);
    EXPECT_EQ(Num("sound_replace", {N(later), ZQRValue("gone.wav"), N(0), N(1)}), 0);

    // After the first delete the index no longer exists, so a second delete answers 0 and reports.
    EXPECT_EQ(Num("sound_delete", {N(boom)}), 1);
    EXPECT_EQ(Num("sound_exists", {N(boom)}), 0);
    EXPECT_EQ(Num("sound_delete", {N(boom)}), 0);
    EXPECT_EQ(TakeError(), "Trying to delete non-existing sound.");
    SND_End();
}

// ---- fonts

class FontBuiltins : public ResourceTest {
protected:
    void TearDown() override {
        // The font table and sprite table are emptied, and the anti-alias setting changed by
        // SettingsForRunTimeFonts goes back to true.
        Font_Reset();
        Sprite_Init();
        g_FontAntialias = true;
        ResourceTest::TearDown();
    }
};

TEST_F(FontBuiltins, MissingFontsAndSpriteFontReports) {
    // Font 5 is absent from the empty table. Each query answers its own default: 0, "<undefined>",
    // "" or -1.
    const ZQRValue missing(5.0);
    EXPECT_EQ(Num("font_exists", {missing}), 0);
    EXPECT_EQ(Text(CallBuiltin("font_get_name", {missing})), "<undefined>");
    EXPECT_EQ(Text(CallBuiltin("font_get_fontname", {missing})), "");
    EXPECT_EQ(Num("font_get_size", {missing}), 0);
    EXPECT_EQ(Num("font_get_bold", {missing}), 0);
    EXPECT_EQ(Num("font_get_first", {missing}), -1);
    EXPECT_EQ(Num("font_get_last", {missing}), -1);

    // Sprite 9 does not exist. font_add_sprite answers -1 and reports before any font is made.
    EXPECT_EQ(Num("font_add_sprite", {N(9), N(32), N(1), N(0)}), -1);
    EXPECT_EQ(TakeError(), "Trying to create font from non-existing sprite.");
    EXPECT_EQ(Num("font_delete", {missing}), 0);
    EXPECT_EQ(TakeError(), "Trying to delete non-existing font.");

    // An existing font and a missing sprite: reported, 0. A missing font
    // and an existing sprite: reported, and the replace still runs (0 for a
    // font index outside the table).
    const int sprite = Sprite_AddRecord(std::make_unique<CSprite>(), "spr_font");
    EXPECT_EQ(Num("font_replace_sprite", {missing, N(sprite), N(32), N(1), N(0)}), 0);
    EXPECT_EQ(TakeError(), "Trying to replace non-existing font.");
    // With both the font and sprite 9 missing, the message taken is the one about the sprite.
    EXPECT_EQ(Num("font_replace_sprite_ext", {missing, N(9), ZQRValue("ab"), N(1), N(0)}), 0);
    EXPECT_EQ(TakeError(), "Trying to replace font from non-existing sprite.");
    // None of the failed calls added a font.
    EXPECT_EQ(Font_Number(), 0) << "nothing was added";
}

TEST_F(FontBuiltins, SettingsForRunTimeFonts) {
    // Each setter is read back at once by its getter; 512 is stored as given.
    CallBuiltin("font_add_enable_aa", {N(0)});
    EXPECT_EQ(Num("font_add_get_enable_aa"), 0);
    CallBuiltin("font_add_enable_aa", {N(1)});
    EXPECT_EQ(Num("font_add_get_enable_aa"), 1);
    CallBuiltin("font_set_dynamic_texture_size", {N(512)});
    EXPECT_EQ(Num("font_get_dynamic_texture_size"), 512);
}

// ---- scripts

// What the script saw on its last call.
std::vector<std::string> g_seen;

// Compiled body bound to scr_record. It records each argument as text, with strings as they are
// and numbers truncated to int, so 4.0 becomes "4". It answers "done", which script_execute passes
// back.
ZQRValue& RecordArguments(CInstance*, CInstance*, ZQRValue& result, int argc, ZQRValue** args) {
    g_seen.clear();
    for (int i = 0; i < argc; ++i)
        g_seen.push_back(args[i]->Kind() == VALUE_STRING ? Text(*args[i])
                                                         : std::to_string(static_cast<int>(args[i]->val)));
    result = ZQRValue("done");
    return result;
}

// The single compiled entry. FillRecord and LoadOneScriptGame both take this table, so the
// script's code binds to RecordArguments.
const SCompiledFunction kCode[] = {
    {"vtl_Script_scr_record", RecordArguments, nullptr},
};

// Fills the compiled record: the entry count comes from sizeof, 1 here, and the code table is
// kCode.
void FillRecord(SLLVMVars* v) {
    // A one-element null list, kept static so it outlives the call, serves as both the variable
    // and function name tables.
    static SNameIdRecord* none[] = {nullptr};
    v->nCodeEntries = sizeof kCode / sizeof kCode[0];
    v->ppVars = none;
    v->ppFuncs = none;
    v->pCodeFunctions = kCode;
}

class ScriptBuiltins : public ResourceTest {
protected:
    void SetUp() override {
        Header_Reset();
        // A sentinel: a test that still sees "not called" knows RecordArguments never ran.
        g_seen = {"not called"};
        // The compiled record must be installed before LoadOneScriptGame binds the game's code,
        // and Script_Prepare runs last. TearDown undoes these steps in reverse.
        Code_LoadCompiledRecord(FillRecord);
        std::string why;
        ASSERT_TRUE(LoadOneScriptGame("scr_record", kCode, &m_image, &why)) << why;
        ASSERT_TRUE(Script_Prepare());
    }
    void TearDown() override {
        Code_UnbindGameData();
        Script_Init();
        Code_LoadCompiledRecord(nullptr);
        ResourceTest::TearDown();
    }
    std::vector<uint8_t> m_image;
};

TEST_F(ScriptBuiltins, QueriesByIndex) {
    // scr_record sits at index 1, and index 0 holds no script.
    EXPECT_EQ(Num("script_exists", {N(1)}), 1);
    EXPECT_EQ(Num("script_exists", {N(0)}), 0);
    EXPECT_EQ(Text(CallBuiltin("script_get_name", {N(1)})), "scr_record");
    // Index 7 is outside the table. Its name reads "<undefined>" and its text reads "".
    EXPECT_EQ(Text(CallBuiltin("script_name", {N(7)})), "<undefined>");
    EXPECT_EQ(Text(CallBuiltin("script_get_text", {N(7)})), "");
}

TEST_F(ScriptBuiltins, ExecuteWithNoSomeAndTooManyArguments) {
    // g_ArgumentCount is global. Its value before the calls is checked again after the 20-argument
    // call.
    const int savedCount = g_ArgumentCount;
    ZQRValue result = CallBuiltin("script_execute", {N(1)});
    EXPECT_EQ(Text(result), "done");
    EXPECT_TRUE(g_seen.empty()) << "no arguments";

    CallBuiltin("script_execute", {N(1), N(4), ZQRValue("two")});
    EXPECT_EQ(g_seen, (std::vector<std::string>{"4", "two"}));

    // Index 1 followed by 20 arguments. The script sees only the first 15, "1" through "15".
    std::vector<ZQRValue> many = {N(1)};
    for (int i = 1; i <= 20; ++i) many.push_back(N(i));
    CallBuiltin("script_execute", many);
    ASSERT_EQ(g_seen.size(), 15u) << "at most 15 reach the script";
    EXPECT_EQ(g_seen.front(), "1");
    EXPECT_EQ(g_seen.back(), "15");
    EXPECT_EQ(g_ArgumentCount, savedCount) << "restored after the call";
    EXPECT_EQ(errors.Shown().size(), 0u);
}

// A callable object (a method or function object, with the script object
// runtime on) stands in for the script index: it runs once, with the
// arguments after it, and its answer is the call's.
int g_objectCalls = 0;
std::vector<std::string> g_objectSaw;

// C++ body of the callable object. Each call is counted, each argument's text is recorded, and the
// answer is the string "answered".
BUILTIN(CalledObject) {
    ++g_objectCalls;
    g_objectSaw.clear();
    for (int i = 0; i < argc; ++i) g_objectSaw.push_back(Text(ZQRValue(args[i])));
    ZQCreateString(&result, "answered");
}

TEST_F(ScriptBuiltins, ExecuteCallsACallableObjectOnce) {
    // The object runtime flag is on only for this test and is switched off again before the object
    // is freed.
    g_fJSGarbageCollection = true;
    g_objectCalls = 0;
    // A function object with no script behind it. Its m_callCpp is what script_execute must call.
    auto* function = new CScriptRef(0, VALUE_UNSET);
    function->m_callCpp = CalledObject;
    function->m_className = "Function";
    // The object is wrapped in a raw RValue with kind VALUE_OBJECT; kAdopt hands those bits to the
    // ZQRValue.
    RValue bits = RValue_Undefined();
    bits.pObj = function;
    bits.flags = 0;
    bits.kind = VALUE_OBJECT;
    const ZQRValue callable(ZQRValue::kAdopt, bits);

    const ZQRValue result = CallBuiltin("script_execute", {callable, ZQRValue("one"), ZQRValue("two")});
    EXPECT_EQ(g_objectCalls, 1);
    EXPECT_EQ(g_objectSaw, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Text(result), "answered");
    EXPECT_EQ(g_seen, (std::vector<std::string>{"not called"})) << "no script by index";
    EXPECT_EQ(errors.Shown().size(), 0u);
    g_fJSGarbageCollection = false;
    // The wrapper stays alive until here, and the object is freed explicitly afterwards.
    ZQObjectBase::Free(function); // a value does not own the object it names
}

TEST_F(ScriptBuiltins, OnlyAnErrorOfThisCallIsReported) {
    // The flag is set beforehand, and a clean call must neither report it nor lose the script's
    // answer.
    Code_Error_Occured = true; // left by an earlier error
    EXPECT_EQ(Text(CallBuiltin("script_execute", {N(1)})), "done");
    EXPECT_EQ(errors.Shown().size(), 0u);
}

TEST_F(ScriptBuiltins, MissingScriptOrNoTargetReportsAndLeavesUndefined) {
    // Index 0 names no script. The call answers undefined and reports, and its argument 5 is never
    // passed on.
    EXPECT_EQ(CallBuiltin("script_execute", {N(0), N(5)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(TakeError(), "Trying to execute non-existing script.");
    // No target at all: argument 0 is not read.
    EXPECT_EQ(CallBuiltin("script_execute", {}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(TakeError(), "Trying to execute non-existing script.");
    // The sentinel is unchanged, so RecordArguments never ran in either failed call.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"not called"}));
}

} // namespace
