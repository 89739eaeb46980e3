// The game options and language chunks on writer-made data files: every flag
// and word in both layouts, the named constants and their "@@" settings,
// language choice, and damaged chunks refused without changing anything.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/game_image.h"
#include "core/base/memory_manager.h"
#include "core/os/timing.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "model/datafile/language.h"
#include "model/datafile/options.h"
#include "options_chunk.h"

namespace {

// A data file with a header of format version `version` and the chunks that
// `add` writes after it.
template <typename Add>
std::vector<uint8_t> File(Add&& add, uint8_t version = 14) {
    // The header takes the writer's default fields apart from its format version, and `add` runs
    // only after it is written, so every chunk the caller adds follows the header in the built
    // image.
    wad::GameDataWriter w;
    wad::HeaderFields h;
    h.version = version;
    wad::WriteHeader(w, h);
    add(w);
    return w.Build();
}

// Both walks, as at start-up.
bool Load(std::vector<uint8_t>& image) {
    // Header_Reset clears what an earlier load left in the header globals. The && skips the second
    // walk when the first refuses the image, so a false result can come from either walk.
    Header_Reset();
    return GetResolution(image.data(), image.size()) && LoadGameData(image.data(), image.size());
}

// A reader over the payload of the first chunk with this tag.
ImageReader ChunkOf(std::vector<uint8_t>& image, const char* tag) {
    // The walk starts at 8, past the container's tag and size word. Each chunk is a 4-byte tag, a
    // 4-byte size and then its payload. For example, a chunk at 8 with size 12 puts the next chunk
    // at 28. Sizes are read in host byte order, and the loop stops once fewer than 8 bytes remain.
    for (size_t at = 8; at + 8 <= image.size();) {
        uint32_t size;
        std::memcpy(&size, image.data() + at + 4, 4);
        // The reader spans the whole image, but only the chunk's payload is its window: from at +
        // 8 up to at + 8 + size.
        if (std::memcmp(image.data() + at, tag, 4) == 0)
            return ImageReader(image.data(), image.size(), at + 8, at + 8 + size, tag);
        at += 8 + size;
    }
    // A missing tag records a non-fatal failure, so the test keeps running. The returned reader
    // has an empty window that starts and ends at 0.
    ADD_FAILURE() << "no chunk " << tag;
    return ImageReader(image.data(), image.size(), 0, 0, tag);
}

// Overwrites word `word` of the first chunk with this tag in a built file
// (string offsets are only known once the file is built).
void PatchChunkWord(std::vector<uint8_t>& image, const char* tag, size_t word, uint32_t value) {
    // Position() is the payload's start as an offset into the image, so word n sits at Position()
    // + 4n. For example, word 16 of a payload at 100 is bytes 164 to 167. The ASSERT returns from
    // this helper only, leaving the image untouched when the word would cross the chunk's limit.
    ImageReader chunk = ChunkOf(image, tag);
    ASSERT_LE(chunk.Position() + 4 * word + 4, chunk.Limit());
    std::memcpy(image.data() + chunk.Position() + 4 * word, &value, 4);
}

// One row links a writer flag to the runtime global it should land in. newLayoutOnly marks flags
// the old layout does not carry, and the loops skip those rows for that layout.
struct FlagRow {
    const char* name;
    bool wad::OptionFields::*field;
    bool* setting;
    bool newLayoutOnly;
};

// Rows are told apart by their setting pointer, so every row needs a distinct global, or the
// one-flag-at-a-time test below could not tell two flags apart.
const FlagRow kFlags[] = {
    {"fullscreen", &wad::OptionFields::fullscreen, &option_fullscreen, false},
    {"interpolate", &wad::OptionFields::interpolate, &option_interpolate, false},
    {"newAudio", &wad::OptionFields::newAudio, &g_UseNewAudio, false},
    {"noBorder", &wad::OptionFields::noBorder, &option_noborder, false},
    {"showCursor", &wad::OptionFields::showCursor, &option_showcursor, false},
    {"sizeable", &wad::OptionFields::sizeable, &option_sizeable, false},
    {"stayOnTop", &wad::OptionFields::stayOnTop, &option_stayontop, false},
    {"changeResolution", &wad::OptionFields::changeResolution, &option_changeresolution, false},
    {"noButtons", &wad::OptionFields::noButtons, &option_nobuttons, false},
    {"screenKey", &wad::OptionFields::screenKey, &option_screenkey, false},
    {"helpKey", &wad::OptionFields::helpKey, &option_helpkey, false},
    {"quitKey", &wad::OptionFields::quitKey, &option_quitkey, false},
    {"saveKey", &wad::OptionFields::saveKey, &option_savekey, false},
    {"screenshotKey", &wad::OptionFields::screenshotKey, &option_screenshotkey, false},
    {"closeEsc", &wad::OptionFields::closeEsc, &option_closeesc, false},
    {"freeze", &wad::OptionFields::freeze, &option_freeze, false},
    {"showProgress", &wad::OptionFields::showProgress, &option_showprogress, false},
    {"loadTransparent", &wad::OptionFields::loadTransparent, &option_loadtransparent, false},
    {"scaleProgress", &wad::OptionFields::scaleProgress, &option_scaleprogress, false},
    {"writeErrors", &wad::OptionFields::writeErrors, &option_writeerrors, false},
    {"abortErrors", &wad::OptionFields::abortErrors, &option_aborterrors, false},
    {"variableErrors", &wad::OptionFields::variableErrors, &option_variableerrors, false},
    {"creationEventOrder", &wad::OptionFields::creationEventOrder, &option_CreationEventOrder, false},
    {"useFrontTouch", &wad::OptionFields::useFrontTouch, &option_use_front_touch, true},
    {"useRearTouch", &wad::OptionFields::useRearTouch, &option_use_rear_touch, true},
    {"useFastCollision", &wad::OptionFields::useFastCollision, &option_use_fast_collision, true},
    {"fastCollisionCompatibility", &wad::OptionFields::fastCollisionCompatibility,
     &option_fast_collision_compatibility, true},
};

// All flags clear.
wad::OptionFields NoFlags(bool newLayout) {
    // Clears each flag in the table through its member pointer. The words and the remaining fields
    // keep the writer's defaults.
    wad::OptionFields f;
    f.newLayout = newLayout;
    for (const FlagRow& row : kFlags) f.*row.field = false;
    return f;
}

class Options : public testing::Test {
protected:
    // Puts back every global these tests change: the command-line switches, the sleep margin, the
    // header, the options and the language tables. option_aborterrors is also cleared by hand
    // after Option_Init.
    void TearDown() override {
        g_fInAWindow = false;
        g_fCommandLineNoErrors = false;
        Timing_ResetSleepMargin();
        Header_Reset();
        Option_Init();
        option_aborterrors = false;
        CLangMan::Clear();
    }
};

} // namespace

// Each flag set alone reads back into its own setting and no other: a bit or
// word read into the wrong place shows up here.
TEST_F(Options, EachFlagReachesItsOwnSettingInBothLayouts) {
    // Each pass builds a file with one flag set and all others clear, so a flag read from the
    // wrong bit or word shows up as a stray true.
    for (bool newLayout : {true, false}) {
        for (const FlagRow& set : kFlags) {
            if (set.newLayoutOnly && !newLayout) continue;
            wad::OptionFields f = NoFlags(newLayout);
            f.*set.field = true;
            auto image = File([&](wad::GameDataWriter& w) { wad::WriteOptions(w, f); });
            ASSERT_TRUE(Load(image)) << GameData_LastError();
            for (const FlagRow& row : kFlags) {
                if (row.newLayoutOnly && !newLayout) continue;
                // True only for the row whose flag was set, matched by comparing setting pointers.
                EXPECT_EQ(*row.setting, row.setting == set.setting)
                    << row.name << " with only " << set.name << " set, new layout " << newLayout;
            }
        }
    }
}

TEST_F(Options, WordsReadBackInBothLayouts) {
    for (bool newLayout : {true, false}) {
        wad::OptionFields f;
        f.newLayout = newLayout;
        // A negative scale checks that the word is read as signed.
        f.scale = -1;
        f.windowColour = 0x123456;
        f.colourDepth = 32;
        f.resolution = 5;
        f.frequency = 60;
        f.syncVertex = 2;
        f.priority = -3;
        f.loadImageOffset = 16;
        f.loadAlpha = 200; // any non-zero value reads as 1
        auto image = File([&](wad::GameDataWriter& w) { wad::WriteOptions(w, f); });
        ASSERT_TRUE(Load(image)) << GameData_LastError();
        EXPECT_EQ(option_scale, -1);
        EXPECT_EQ(option_windowcolor, 0x123456u);
        EXPECT_EQ(option_colordepth, 32);
        EXPECT_EQ(option_resolution, 5);
        EXPECT_EQ(option_frequency, 60);
        EXPECT_EQ(option_sync_vertex, 2);
        EXPECT_EQ(option_priority, -3);
        EXPECT_EQ(option_WADloadimage, 16u);
        EXPECT_EQ(option_loadalpha, 1);
    }
}

// After an old-layout load, fast collision keeps the value set here while front touch is cleared.
TEST_F(Options, OldLayoutLeavesFastCollisionAndClearsTouch) {
    option_use_fast_collision = true;
    option_use_front_touch = true;
    auto image = File([](wad::GameDataWriter& w) { wad::WriteOptions(w, NoFlags(false)); });
    ASSERT_TRUE(Load(image)) << GameData_LastError();
    EXPECT_TRUE(option_use_fast_collision);
    EXPECT_FALSE(option_use_front_touch);
    // Resets the flag set above by hand.
    option_use_fast_collision = false;
}

// Fullscreen is written as set, so a false after the first load can come only from g_fInAWindow.
TEST_F(Options, WindowedModeAndCreationOrderNeedTheirConditions) {
    wad::OptionFields f;
    f.fullscreen = true;
    f.creationEventOrder = true;
    g_fInAWindow = true;
    auto image = File([&](wad::GameDataWriter& w) { wad::WriteOptions(w, f); });
    ASSERT_TRUE(Load(image));
    EXPECT_FALSE(option_fullscreen) << "\"-inawindow\" forces a window";

    g_fInAWindow = false;
    // Cleared first, so a value left over from the first load cannot make the check below pass.
    option_CreationEventOrder = false;
    auto version4 = File([&](wad::GameDataWriter& w) { wad::WriteOptions(w, f); }, 4);
    ASSERT_TRUE(Load(version4)) << GameData_LastError();
    EXPECT_TRUE(option_fullscreen);
    EXPECT_FALSE(option_CreationEventOrder) << "format version 4 has no creation order";
}

// Option version 3 is not one the reader takes. The load still succeeds, but the defaults stay:
// scale 100, cursor shown and no constants.
TEST_F(Options, UnknownVersionStoresNothingAndTheLoadGoesOn) {
    wad::OptionFields f = NoFlags(true);
    f.version = 3;
    f.scale = 7;
    f.constants = {{"A", "1"}};
    auto image = File([&](wad::GameDataWriter& w) { wad::WriteOptions(w, f); });
    EXPECT_TRUE(Load(image));
    EXPECT_EQ(option_scale, 100);
    EXPECT_TRUE(option_showcursor);
    EXPECT_EQ(option_const_numb, 0);

    // Called directly, the chunk with the unknown version returns false instead of throwing,
    // unlike the damaged chunks below.
    ImageReader chunk = ChunkOf(image, "OPTN");
    EXPECT_FALSE(Option_LoadChunk(chunk));
}

// "@@SleepMargin" is applied to its setting and left out of the constant list. VersionMajor and
// VersionMinor are also parsed into globals, with "x" giving 0, yet they stay in the list, which
// keeps the file's order with 3 entries.
TEST_F(Options, ConstantsAndTheirSettings) {
    {
        wad::OptionFields f;
        f.constants = {{"@@SleepMargin", "4"}, {"VersionMajor", "2"}, {"A", "1"}, {"VersionMinor", "x"}};
        auto image = File([&](wad::GameDataWriter& w) { wad::WriteOptions(w, f); });
        ASSERT_TRUE(Load(image)) << GameData_LastError();
    }
    // The image is gone: the constants are copies.
    EXPECT_EQ(g_SleepMargin, 4);
    // The globals are checked after the block closes, so they must hold copies and cannot point
    // into the freed image.
    EXPECT_EQ(g_GameVersionMajor, 2);
    EXPECT_EQ(g_GameVersionMinor, 0);
    ASSERT_EQ(option_const_numb, 3);
    EXPECT_STREQ(option_const_name[0], "VersionMajor");
    EXPECT_STREQ(option_const_val[0], "2");
    EXPECT_STREQ(option_const_name[1], "A");
    EXPECT_STREQ(option_const_name[2], "VersionMinor");

    // The cases cover hex "0x1F" as 31, decimal "255", a leading zero read as octal ("010" as 8),
    // a full 32-bit value, and "junk" as 0.
    struct {
        const char* text;
        uint32_t colour;
    } colours[] = {{"0x1F", 31}, {"255", 255}, {"010", 8}, {"0xFF00FF00", 0xFF00FF00}, {"junk", 0}};
    for (const auto& c : colours) {
        wad::OptionFields g;
        g.constants = {{"@@DrawColour", c.text}};
        auto colourImage = File([&](wad::GameDataWriter& w) { wad::WriteOptions(w, g); });
        ASSERT_TRUE(Load(colourImage));
        EXPECT_EQ(Draw_Color, c.colour) << c.text;
        EXPECT_EQ(g_InitialDrawColor, c.colour) << c.text;
        // With only "@@" constants, the list is empty and its name array is null.
        EXPECT_EQ(option_const_numb, 0);
        EXPECT_EQ(option_const_name, nullptr);
    }

    // A value beyond int32 range is clamped to INT32_MAX instead of wrapping.
    wad::OptionFields huge;
    huge.constants = {{"@@SleepMargin", "99999999999"}};
    auto hugeImage = File([&](wad::GameDataWriter& w) { wad::WriteOptions(w, huge); });
    ASSERT_TRUE(Load(hugeImage));
    EXPECT_EQ(g_SleepMargin, INT32_MAX) << "out-of-range numbers saturate";
}

// The command-line switch keeps error display off even though loading the options resets the
// settings. Without it, the same file turns display back on.
TEST_F(Options, NoErrorsFromTheCommandLineOutlastsTheReset) {
    auto image = File([](wad::GameDataWriter& w) { wad::WriteOptions(w, wad::OptionFields{}); });
    g_fCommandLineNoErrors = true;
    option_displayerrors = false;
    ASSERT_TRUE(Load(image));
    EXPECT_FALSE(option_displayerrors);
    g_fCommandLineNoErrors = false;
    ASSERT_TRUE(Load(image));
    EXPECT_TRUE(option_displayerrors);
}

// Damaged chunks are refused with the chunk named, and a refused chunk leaves
// the settings of the last good one.
TEST_F(Options, DamagedChunksAreRefusedAndChangeNothing) {
    // damage edits the writer's fields before the build. patchWord, when non-zero, overwrites one
    // word of the built OPTN payload.
    struct Case {
        const char* what;
        void (*damage)(wad::OptionFields&);
        size_t patchWord; // word of the chunk to overwrite (0: none)
        uint32_t patchValue;
    } cases[] = {
        {"count past the chunk", [](wad::OptionFields& f) { f.constantCount = 1000; }, 0, 0},
        {"huge count", [](wad::OptionFields& f) { f.constantCount = INT32_MAX; }, 0, 0},
        {"null name",
         [](wad::OptionFields& f) {
             // A constant with no name string.
             f.constants = {{std::nullopt, "1"}};
         },
         0, 0},
        {"null value",
         [](wad::OptionFields& f) {
             // A constant with no value string.
             f.constants = {{"A", std::nullopt}};
         },
         0, 0},
        {"name past the file",
         [](wad::OptionFields& f) {
             // After the build, word 16 is overwritten with an offset far past the file's end.
             f.constants = {{"A", "1"}};
         },
         16, 0x7FFFFFF0},
        {"load image past the file", [](wad::OptionFields&) {}, 13, 0x7FFFFFF0},
        {"old layout cut short", [](wad::OptionFields& f) { f.newLayout = false; }, 0, 0},
    };
    for (const Case& c : cases) {
        wad::OptionFields f;
        c.damage(f);
        wad::GameDataWriter w;
        wad::WriteHeader(w, wad::HeaderFields{});
        // The chunk reference is kept so the old-layout case can copy its first bytes.
        wad::Chunk& chunk = wad::WriteOptions(w, f);
        std::vector<uint8_t> image = w.Build();
        if (c.patchWord != 0) PatchChunkWord(image, "OPTN", c.patchWord, c.patchValue);
        // A fresh writer is used so that the shortened chunk's size and the container's size both
        // agree with the 40 bytes kept.
        if (std::string(c.what) == "old layout cut short") {
            // Keep the first ten words only, with the chunk and container sizes fixed up.
            wad::GameDataWriter s;
            wad::WriteHeader(s, wad::HeaderFields{});
            wad::Chunk& cut = s.AddChunk("OPTN");
            cut.Raw(chunk.Bytes().data(), 40);
            image = s.Build();
        }
        // Through both walks, the load fails and the error text names OPTN.
        EXPECT_FALSE(Load(image)) << c.what;
        EXPECT_NE(std::string(GameData_LastError()).find("OPTN"), std::string::npos) << GameData_LastError();

        // Directly over good settings: nothing changes.
        Option_Init();
        wad::OptionFields good;
        good.scale = 55;
        good.constants = {{"Kept", "1"}};
        auto goodImage = File([&](wad::GameDataWriter& gw) { wad::WriteOptions(gw, good); });
        ImageReader goodChunk = ChunkOf(goodImage, "OPTN");
        ASSERT_TRUE(Option_LoadChunk(goodChunk));
        ImageReader bad = ChunkOf(image, "OPTN");
        // The damaged chunk throws GameDataError. Scale 55 and the single "Kept" constant must
        // still be there afterwards, which shows the chunk is refused before any setting is
        // stored.
        EXPECT_THROW(Option_LoadChunk(bad), GameDataError) << c.what;
        EXPECT_EQ(option_scale, 55) << c.what;
        ASSERT_EQ(option_const_numb, 1) << c.what;
        EXPECT_STREQ(option_const_name[0], "Kept") << c.what;
    }

    // A negative constant count is not damage: the file loads with no constants.
    wad::OptionFields negative;
    negative.constantCount = -5;
    auto image = File([&](wad::GameDataWriter& w) { wad::WriteOptions(w, negative); });
    EXPECT_TRUE(Load(image)) << "a count below 0 is an empty list";
    EXPECT_EQ(option_const_numb, 0);
}

namespace {

// Two string ids across three languages: en with region US, en with an empty region, and fr with
// region FR.
wad::LanguageFields ThreeLanguages() {
    wad::LanguageFields f;
    f.ids = {"hello", "bye"};
    f.languages = {
        {"en", "US", {"Hello", "Bye"}}, {"en", "", {"Hullo", "Cheerio"}}, {"fr", "FR", {"Salut", "Adieu"}}};
    return f;
}

} // namespace

TEST_F(Options, LanguagesReadBackAndChooseTheActiveOne) {
    auto image = File([](wad::GameDataWriter& w) { wad::WriteLanguages(w, ThreeLanguages()); });
    ASSERT_TRUE(Load(image)) << GameData_LastError();
    ASSERT_EQ(CLangMan::m_NumLanguages, 3);
    ASSERT_EQ(CLangMan::m_NumStrings, 2);
    EXPECT_EQ(CLangMan::m_nActiveLanguage, 0);
    EXPECT_STREQ(CLangMan::m_StringIDs[1], "bye");
    EXPECT_STREQ(CLangMan::m_pLanguages[2].name, "fr");
    EXPECT_STREQ(CLangMan::m_pLanguages[1].region, "");
    EXPECT_STREQ(CLangMan::m_pLanguages[1].strings[1], "Cheerio");

    // en-GB falls to the en entry with the empty region, and en-US matches exactly. de-DE matches
    // nothing and gets 0. fr matches its entry whether or not a region is given.
    struct {
        const char* name;
        const char* region;
        int chosen;
    } choices[] = {{"en", "GB", 1}, {"en", "US", 0}, {"de", "DE", 0}, {"fr", "", 2}, {"fr", "FR", 2}};
    for (const auto& c : choices) {
        // Reset to -1 before each call, so the result must come from this call and not the
        // previous one.
        CLangMan::m_nActiveLanguage = -1;
        CLangMan::SetActiveLanguage(c.name, c.region);
        EXPECT_EQ(CLangMan::m_nActiveLanguage, c.chosen) << c.name << "-" << c.region;
    }
    // With a null name, the index stays at 2, left by the last choice.
    CLangMan::SetActiveLanguage(nullptr, "US");
    EXPECT_EQ(CLangMan::m_nActiveLanguage, 2) << "a null argument changes nothing";

    // GetActiveLanguage hands out separate strings that the caller frees with ZQ_Free.
    char* name = nullptr;
    char* region = nullptr;
    CLangMan::GetActiveLanguage(&name, &region);
    EXPECT_STREQ(name, "fr");
    EXPECT_STREQ(region, "FR");
    ZQ_Free(name);
    ZQ_Free(region);

    // Neither language has an empty region, so en-AU falls back to the first en entry.
    wad::LanguageFields two;
    two.ids = {"x"};
    two.languages = {{"en", "US", {"a"}}, {"en", "GB", {"b"}}};
    auto twoImage = File([&](wad::GameDataWriter& w) { wad::WriteLanguages(w, two); });
    ASSERT_TRUE(Load(twoImage));
    CLangMan::SetActiveLanguage("en", "AU");
    EXPECT_EQ(CLangMan::m_nActiveLanguage, 0) << "the first name match when no region is empty";
}

// A file without a language chunk must clear the tables an earlier file filled.
TEST_F(Options, EmptyLanguageTablesAndReloadsWithoutOne) {
    auto image = File([](wad::GameDataWriter& w) { wad::WriteLanguages(w, ThreeLanguages()); });
    ASSERT_TRUE(Load(image));
    auto none = File([](wad::GameDataWriter&) {});
    ASSERT_TRUE(Load(none));
    EXPECT_EQ(CLangMan::m_NumLanguages, 0) << "no text of an earlier file survives a new load";
    EXPECT_EQ(CLangMan::m_pLanguages, nullptr);

    // A zero or negative count on either side gives empty tables and no active language, even
    // though the writer still stores the three languages.
    for (auto counts : {std::pair{0, 2}, std::pair{3, 0}, std::pair{-1, 2}, std::pair{3, -7}}) {
        wad::LanguageFields f = ThreeLanguages();
        f.languageCount = counts.first;
        f.stringCount = counts.second;
        auto empty = File([&](wad::GameDataWriter& w) { wad::WriteLanguages(w, f); });
        ASSERT_TRUE(Load(empty)) << GameData_LastError();
        EXPECT_EQ(CLangMan::m_NumLanguages, 0);
        EXPECT_EQ(CLangMan::m_NumStrings, 0);
        EXPECT_EQ(CLangMan::m_nActiveLanguage, -1);
        // The pointers start non-null, so the check below sees GetActiveLanguage write null
        // through them.
        char* name = reinterpret_cast<char*>(1);
        char* region = reinterpret_cast<char*>(1);
        CLangMan::GetActiveLanguage(&name, &region);
        EXPECT_EQ(name, nullptr);
        EXPECT_EQ(region, nullptr);
        CLangMan::SetActiveLanguage("en", "US");
        EXPECT_EQ(CLangMan::m_nActiveLanguage, -1);
    }
}

// Each case makes the chunk inconsistent. Both walks must refuse it, and a direct load must leave
// the tables of the last good chunk in place.
TEST_F(Options, DamagedLanguageChunksAreRefusedAndChangeNothing) {
    struct Case {
        const char* what;
        void (*damage)(wad::LanguageFields&);
    } cases[] = {
        {"more languages than the chunk holds", [](wad::LanguageFields& f) { f.languageCount = 4; }},
        {"more strings than the chunk holds", [](wad::LanguageFields& f) { f.stringCount = 3; }},
        {"counts whose product overflows 32 bits",
         [](wad::LanguageFields& f) {
             // 0x10000 times 0x10000 is 2^32, which wraps to 0 in 32 bits.
             f.languageCount = 0x10000;
             f.stringCount = 0x10000;
         }},
        {"null identifier", [](wad::LanguageFields& f) { f.ids[0] = std::nullopt; }},
        {"null name", [](wad::LanguageFields& f) { f.languages[1].name = std::nullopt; }},
        {"null region", [](wad::LanguageFields& f) { f.languages[2].region = std::nullopt; }},
        {"null string", [](wad::LanguageFields& f) { f.languages[0].strings[1] = std::nullopt; }},
    };
    // A good chunk with one language (de, AT) and one string, loaded directly before each bad
    // chunk.
    auto goodImage = File([](wad::GameDataWriter& w) {
        wad::LanguageFields f;
        f.ids = {"k"};
        f.languages = {{"de", "AT", {"Servus"}}};
        wad::WriteLanguages(w, f);
    });
    for (const Case& c : cases) {
        wad::LanguageFields f = ThreeLanguages();
        c.damage(f);
        auto image = File([&](wad::GameDataWriter& w) { wad::WriteLanguages(w, f); });
        EXPECT_FALSE(Load(image)) << c.what;
        EXPECT_NE(std::string(GameData_LastError()).find("LANG"), std::string::npos) << GameData_LastError();

        ImageReader good = ChunkOf(goodImage, "LANG");
        CLangMan::Language_Load(good);
        ImageReader bad = ChunkOf(image, "LANG");
        // The bad chunk throws, and the single "Servus" language from the good chunk must remain.
        EXPECT_THROW(CLangMan::Language_Load(bad), GameDataError) << c.what;
        ASSERT_EQ(CLangMan::m_NumLanguages, 1) << c.what;
        EXPECT_STREQ(CLangMan::m_pLanguages[0].strings[0], "Servus") << c.what;
    }

    // An offset past the end of the file.
    wad::GameDataWriter w;
    wad::WriteHeader(w, wad::HeaderFields{});
    wad::WriteLanguages(w, ThreeLanguages());
    std::vector<uint8_t> far = w.Build();
    // 3 + 2 + 1 is word 6: past three leading words and the two identifier offsets, and one past
    // language 0's name.
    PatchChunkWord(far, "LANG", 3 + 2 + 1, 0x7FFFFFF0); // language 0's region
    EXPECT_FALSE(Load(far));
    EXPECT_NE(std::string(GameData_LastError()).find("LANG"), std::string::npos) << GameData_LastError();
}
