// INI documents: parsing edge cases, changes in memory, the written layout,
// round trips of awkward values and the write into the save area.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/base/memory_manager.h"
#include "core/os/file_paths.h"
#include "core/os/ini_file.h"
#include "core/os/load_save.h"

namespace {

std::string Written(IniFile& ini) {
    // WriteIniFile returns a ZQ_Alloc'd block. Its text is copied out and the block is freed.
    char* text = ini.WriteIniFile();
    std::string out = text != nullptr ? text : "(null)";
    ZQ_Free(text);
    return out;
}

std::string Read(const IniFile& ini, const char* section, const char* key) {
    // "(none)" is the default, and it shows that a key is missing.
    return ini.ReadString(section, key, "(none)");
}

} // namespace

TEST(IniFile, ParsesCommentsQuotesAndWritesBackReversed) {
    IniFile ini;
    ini.SetText("[a]\r\nx=1\r\ny = 'two words' ; note\r\n");
    EXPECT_EQ(Read(ini, "a", "x"), "1");
    EXPECT_EQ(Read(ini, "a", "y"), "two words");
    EXPECT_EQ(ini.ReadInt("a", "x", 7), 1);
    EXPECT_EQ(ini.ReadInt("a", "z", 7), 7);
    // On output every value is in double quotes, lines end with CR LF, and the keys come in the
    // reverse of the order they were read.
    EXPECT_EQ(Written(ini), "[a]\r\ny=\"two words\"\r\nx=\"1\"\r\n");
}

TEST(IniFile, LineCases) {
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        const char* expected;
    };
    // Points to note in these cases: an empty value, or one that is only a comment, leaves the key
    // unset. The last duplicate wins. A BOM is skipped. Section names match by case. A key before
    // any section is outside [s]. An unclosed "[t" at the end does not harm the section before it.
    const Case cases[] = {
        {"[s]\nk=  value  ; c\n", "s", "k", "value"},
        {"[s]\nk='a;b'\n", "s", "k", "a;b"},
        {"[s]\nk=\"say 'hi'\" rest\n", "s", "k", "say 'hi'"},
        {"[s]\nk=\nj=2\n", "s", "k", "(none)"},
        {"[s]\nk=\nj=2\n", "s", "j", "2"},
        {"[s]\nk= # only a comment\n", "s", "k", "(none)"},
        {"k=0\n[s]\nk=1\n", "s", "k", "1"},
        {"[s]\nk=1\nk=2\n", "s", "k", "2"},
        {"\xEF\xBB\xBF[s]\nk=1\n", "s", "k", "1"},
        {"[A]\nk=1\n[a]\nk=2\n", "A", "k", "1"},
        {"[A]\nk=1\n[a]\nk=2\n", "a", "k", "2"},
        {"# c\n; c\n[s]\n; k=9\nk=3\n", "s", "k", "3"},
        {"[s]\nk=1\n[t", "s", "k", "1"},
        // A line without "=" is passed over: it neither stalls the parse nor
        // joins the next line or section header into a key name.
        {"[a]\nfoo", "a", "foo", "(none)"},
        {"[a]\nfoo\nk=1\n", "a", "k", "1"},
        {"[a]\nfoo\n[b]\nk=1\n", "b", "k", "1"},
        {"[a]\nfoo\n[b]\nk=1\n", "a", "foo\n[b]\nk", "(none)"},
        {"[a]\r\nno equals here\r\n[b]\r\nx = 5\r\n", "b", "x", "5"},
    };
    for (const Case& c : cases) {
        IniFile ini;
        // Each case parses into a new document, so no keys carry over from one case to the next.
        ini.SetText(c.text);
        EXPECT_EQ(Read(ini, c.section, c.key), c.expected) << c.text;
    }
}

TEST(IniFile, EmptySectionsAndDuplicatesAreWrittenBack) {
    IniFile ini;
    ini.SetText("[e]\n[s]\nk=1\nk=2\n");
    // The empty section [e] is kept, and it is written back after [s]. Both duplicate keys are
    // written, newest first.
    ASSERT_NE(ini.GetSection("e"), nullptr);
    EXPECT_EQ(Written(ini), "[s]\r\nk=\"2\"\r\nk=\"1\"\r\n[e]\r\n");
}

TEST(IniFile, ChangesGoToTheFrontAndDeletionsUnlink) {
    IniFile ini;
    ini.SetText("[a]\nx=1\n");
    // Parsing text does not make the document dirty. Only changes through SetKey do.
    EXPECT_FALSE(ini.IsDirty());
    EXPECT_TRUE(ini.SetKey("a", "y", "2"));
    EXPECT_TRUE(ini.SetKey("a", "x", "3"));
    // A null value is stored as an empty string, and a missing section is made.
    EXPECT_TRUE(ini.SetKey("b", "z", nullptr));
    EXPECT_TRUE(ini.IsDirty());
    // The new section [b] comes out before [a], and y comes out before x.
    EXPECT_EQ(Written(ini), "[b]\r\nz=\"\"\r\n[a]\r\ny=\"2\"\r\nx=\"3\"\r\n");
    EXPECT_FALSE(ini.SetKey(nullptr, "k", "v"));
    EXPECT_FALSE(ini.SetKey("a", nullptr, "v"));
    EXPECT_TRUE(ini.DeleteKey("a", "y"));
    // A second delete reports false because the key or section is already gone.
    EXPECT_FALSE(ini.DeleteKey("a", "y"));
    EXPECT_TRUE(ini.DeleteSection("b"));
    EXPECT_FALSE(ini.DeleteSection("b"));
    EXPECT_EQ(Written(ini), "[a]\r\nx=\"3\"\r\n");
    // The command section stores nothing (no path: the flush writes no file).
    EXPECT_TRUE(ini.SetKey("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_EQ(ini.GetSection("SYSTEM_COMMAND"), nullptr);
}

// Whatever a value holds, writing and reading back cannot make a new key or
// section out of it; values that the layout can hold come back unchanged.
TEST(IniFile, ValuesRoundTripWithoutInjection) {
    // Each CR and each LF becomes one blank, so "[evil]" stays inside the value. A '"' inside a
    // value that also holds a '\'' comes back as '\''. Blanks around a value are kept by the
    // quotes.
    const struct {
        const char* value;
        const char* back;
    } cases[] = {
        {"plain", "plain"},
        {"  padded  ", "  padded  "},
        {"a;b#c", "a;b#c"},
        {"say \"hi\"", "say \"hi\""},
        {"it's", "it's"},
        {"both \" and '", "both ' and '"},
        {"x\"\r\n[evil]\r\nk=\"1", "x\"  [evil]  k=\"1"},
        {"line\nbreak", "line break"},
        {"", ""},
    };
    for (const auto& c : cases) {
        IniFile ini;
        ASSERT_TRUE(ini.SetKey("s", "k", c.value));
        IniFile again;
        again.SetText(Written(ini).c_str());
        EXPECT_EQ(Read(again, "s", "k"), c.back) << c.value;
        EXPECT_EQ(again.GetSection("evil"), nullptr);
        ASSERT_NE(again.GetSection("s"), nullptr);
        // Having no second key shows that nothing in the value became a key of its own.
        EXPECT_EQ(again.GetSection("s")->keys->next, nullptr) << c.value;
    }
    // Names the layout could not give back are refused.
    IniFile ini;
    // These are refused: a name with '=', a newline or '[', a leading or trailing blank, ';', or a
    // leading '#'.
    for (const char* key : {"a=b", "a\nb", "[x", " k", "k ", "k;", "#k"})
        EXPECT_FALSE(ini.SetKey("s", key, "v")) << key;
    EXPECT_FALSE(ini.SetKey("s]\r\n[t", "k", "v"));
    // The refused section name stored nothing, not even the [s] part of it.
    EXPECT_EQ(ini.GetSection("s"), nullptr);
}

// A document with a path writes itself into the save area when dirty, and
// the flush command writes at once.
class IniFileSaveArea : public ::testing::Test {
protected:
    // XDG_DATA_HOME is pointed inside the temporary root so the save area is made there. The game
    // name and the working folder tell LoadSave where the game is.
    void SetUp() override {
        char pattern[] = "/tmp/zq_ini_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        const char* old = std::getenv("XDG_DATA_HOME");
        // nullopt records that the variable was unset, so TearDown unsets it instead of setting it
        // empty.
        savedXdg = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ASSERT_TRUE(ForceDirectories((root + "/game/").c_str()));
        LoadSave_SetGameName((root + "/game/game.ios").c_str());
        LoadSave_SetWorkingDirectory((root + "/game/").c_str());
    }
    void TearDown() override {
        if (savedXdg.has_value())
            setenv("XDG_DATA_HOME", savedXdg->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        LoadSave_SetGameName(nullptr);
        LoadSave_SetWorkingDirectory(nullptr);
        DestroyDir(root.c_str());
    }
    static std::string SaveText(const char* name) {
        int length = 0;
        // ReadSaveFile reports the length, so the text is copied by that length. A missing file
        // gives "(missing)".
        char* bytes = LoadSave::ReadSaveFile(name, &length);
        if (bytes == nullptr) return "(missing)";
        std::string out(bytes, static_cast<size_t>(length));
        ZQ_Free(bytes);
        return out;
    }
    std::string root;
    std::optional<std::string> savedXdg;
};

TEST_F(IniFileSaveArea, WritesWhenDirtyAndFlushesOnCommand) {
    {
        IniFile ini("sub/opts.ini", true);
        // The file does not exist yet, so the document starts empty.
        EXPECT_EQ(ini.GetSection("s"), nullptr);
        ASSERT_TRUE(ini.SetKey("s", "k", "v"));
        EXPECT_TRUE(ini.SetKey("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
        // The flush wrote the file, so the document is no longer dirty.
        EXPECT_FALSE(ini.IsDirty());
    }
    // The file was written by the flush, before the document left scope.
    EXPECT_EQ(SaveText("sub/opts.ini"), "[s]\r\nk=\"v\"\r\n");
    IniFile again("sub/opts.ini", false);
    EXPECT_EQ(Read(again, "s", "k"), "v");
    // WriteIniFile still returns the text, which is freed here.
    ZQ_Free(again.WriteIniFile()); // not dirty: the file stays as it is
    ASSERT_TRUE(again.SetKey("s", "k", "w"));
    // This time the document is dirty, so the same call also rewrites the file.
    ZQ_Free(again.WriteIniFile());
    EXPECT_EQ(SaveText("sub/opts.ini"), "[s]\r\nk=\"w\"\r\n");
}
