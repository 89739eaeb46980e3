// Preparation around the data file: INI documents, the "Mac" section of
// "options.ini", and the two-state random generator. The debug-information
// file is tests/world/run/debug_info_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/os/ini_file.h"
#include "core/settings/graphics_perf.h"
#include "core/settings/run_settings.h"
#include "engine/game_prepare.h"

namespace {

TEST(IniFile, ParsesSectionsKeysQuotesAndComments) {
    IniFile ini;
    // The text mixes CRLF line ends, quoted values holding spaces or a semicolon, trailing
    // comments, a key before any section, an empty value, a duplicate key and a section differing
    // only by case.
    ini.SetText("\xEF\xBB\xBF"
                "lost=1\r\n[a]\r\nx=1\r\ny = 'two words' ; note\r\nk=  value  ; c\r\nq='a;b'\r\nempty=\r\n"
                "dup=1\r\ndup=2\r\n[A]\r\nx=upper\r\n");
    EXPECT_STREQ(ini.ReadString("a", "x", nullptr), "1");
    EXPECT_STREQ(ini.ReadString("a", "y", nullptr), "two words");
    EXPECT_STREQ(ini.ReadString("a", "k", nullptr), "value");
    EXPECT_STREQ(ini.ReadString("a", "q", nullptr), "a;b");
    EXPECT_EQ(ini.ReadString("a", "empty", nullptr), nullptr) << "a key without a value is dropped";
    EXPECT_STREQ(ini.ReadString("a", "dup", nullptr), "2") << "the later duplicate answers";
    EXPECT_STREQ(ini.ReadString("A", "x", nullptr), "upper") << "names are case-sensitive";
    EXPECT_EQ(ini.GetKey("a", "lost"), nullptr) << "keys before the first section are ignored";
    // ReadInt parses the stored "1"; a missing key or a missing section both fall back to the
    // default given, here 7.
    EXPECT_EQ(ini.ReadInt("a", "x", 7), 1);
    EXPECT_EQ(ini.ReadInt("a", "missing", 7), 7);
    EXPECT_EQ(ini.ReadInt("nosection", "x", 7), 7);
}

TEST(IniFile, UnterminatedSectionEndsTheParseKeepingWhatWasRead) {
    IniFile ini;
    // The unclosed "[broken" stops the parse, so "z=1" after it is never read, while "[s]" read
    // before it stays.
    ini.SetText("[s]\nk=v\n[broken\nz=1\n");
    EXPECT_STREQ(ini.ReadString("s", "k", nullptr), "v");
    EXPECT_EQ(ini.GetSection("broken"), nullptr);
}

TEST(PlatformSetup, MacSectionSettingsAndTruthValues) {
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {{"True", true}, {"False", false}, {"false", false}, {"yes", false},
                 {"2", true},    {"0", false},     {"-1", true},     {"true", false}};
    // Going by these cases, only the exact spelling "True" or a nonzero number reads true; "true",
    // "yes" and "0" read false.
    for (const Case& c : cases) EXPECT_EQ(Platform_ReadBool(c.text), c.expected) << c.text;

    // These globals are saved first because Platform_Setup writes them and later tests share the
    // same process.
    const bool debugMode = DebugMode, trace = g_fVMTrace;
    const int flags = GraphicsPerf::ms_DisplayFlags;
    IniFile ini;
    // Only the "Mac" section is read: BuildVersion sits under "Other", so g_BuildVersion keeps the
    // 5 set below, and MinorVersion "x" reads as 0.
    ini.SetText("[Mac]\nMajorVersion=3\nMinorVersion=x\nOrientPortrait=false\nOrientLandscape=2\nDebug=1\n"
                "[Other]\nBuildVersion=9\n");
    g_BuildVersion = 5;
    g_DefaultOrient_portrait = true;
    g_DefaultOrient_landscape = false;
    Platform_Setup(&ini);
    EXPECT_EQ(g_MajorVersion, 3);
    EXPECT_EQ(g_MinorVersion, 0) << "text that is no number reads 0";
    EXPECT_EQ(g_BuildVersion, 5) << "an absent key leaves its setting";
    EXPECT_FALSE(g_DefaultOrient_portrait);
    EXPECT_TRUE(g_DefaultOrient_landscape);
    EXPECT_TRUE(DebugMode);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 2);
    EXPECT_EQ(g_fVMTrace, trace) << "no Trace key";
    DebugMode = debugMode;
    GraphicsPerf::ms_DisplayFlags = flags;
    g_MajorVersion = 1;
}

// Each state steps as multiplier times its low 16 bits plus its high 16 bits: a=1 gives 36969*1+0,
// b=1 gives 18000*1+0, and the result joins a's low half above b's.
TEST(LocalRandom, MultiplyWithCarrySteps) {
    unsigned a = 1, b = 1;
    EXPECT_EQ(LocalRandom(a, b), (36969u << 16) | 18000u);
    EXPECT_EQ(a, 36969u);
    EXPECT_EQ(b, 18000u);
    // c has low 2 and high 1, giving 36969*2+1; d has low 0 and high 0xFFFF, giving
    // 18000*0+0xFFFF.
    unsigned c = 0x00010002u, d = 0xFFFF0000u;
    LocalRandom(c, d);
    EXPECT_EQ(c, 36969u * 2 + 1);
    EXPECT_EQ(d, 0xFFFFu);
}

} // namespace
