// The file built-ins that work on names, and the INI built-ins, under a save
// area and bundle of the test's own.
#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "comma_locale.h"
#include "console_capture.h"
#include "core/base/memory_manager.h"
#include "error_capture.h"
#include "function_call.h"
#include "io/file_builtins.h"
#include "temp_save_area.h"
#include "test_values.h"
#include "zip_damage.h"

namespace {

// Exercises the built-ins that work on file and folder names, along with zip_unzip and the INI
// document built-ins, against a temporary save area and bundle. Each test registers the file
// built-ins in SetUp, calls FileBuiltins_Reset in TearDown and calls built-ins by name through
// Call. Answers are checked directly, disk effects through TempSaveArea or std::filesystem, and
// failures in ErrorCapture or in the console text. The INI tests depend on call order, because one
// document is open at a time and opening another closes the first, as the test's own comment
// notes.
class FileSystemBuiltins : public QuietTest {
protected:
    void SetUp() override { InitFileFunctions(); }
    void TearDown() override { FileBuiltins_Reset(); }

    // The full save area path with its trailing separator, so relative names can be appended to it
    // directly.
    std::string SaveRoot() const { return area.SavePath(""); }

    TempSaveArea area;
    ErrorCapture errors;
};

TEST_F(FileSystemBuiltins, FindListsSaveAreaNamesFirstAndOnce) {
    area.PutSaveFile("a.txt", "s");
    area.PutBundleFile("a.txt", "b");
    area.PutBundleFile("b.txt", "b");
    area.PutBundleFile("c.png", "b");
    // a.txt is in both places but is listed once. b.txt comes from the bundle, and c.png does not
    // match the pattern.
    EXPECT_EQ(Text(Call("file_find_first", {"*.txt", 0.0})), "a.txt");
    EXPECT_EQ(Text(Call("file_find_next")), "b.txt");
    EXPECT_EQ(Text(Call("file_find_next")), "");
    Call("file_find_close");
    // Once the search is closed, find_next answers empty text.
    EXPECT_EQ(Text(Call("file_find_next")), "");
    EXPECT_EQ(Text(Call("file_find_first", {"*.none", 0.0})), "");
}

TEST_F(FileSystemBuiltins, FindGivesDecomposedNamesComposed) {
    area.PutSaveFile("caf\x65\xCC\x81.txt", "x"); // e + combining acute
    // The name stored decomposed is answered in composed form.
    EXPECT_EQ(Text(Call("file_find_first", {"caf*", 0.0})), "caf\xC3\xA9.txt");
}

TEST_F(FileSystemBuiltins, ExistsDeleteRenameCopy) {
    area.PutSaveFile("s.txt", "save");
    area.PutBundleFile("b.txt", "bundle");
    EXPECT_EQ(Num(Call("file_exists", {"s.txt"})), 1);
    EXPECT_EQ(Num(Call("file_exists", {"b.txt"})), 1);
    EXPECT_EQ(Num(Call("file_exists", {"n.txt"})), 0);

    // The source exists only in the bundle, and the missing folders new/deeper are created in the
    // save area.
    EXPECT_EQ(Num(Call("file_copy", {"b.txt", "new/deeper/c.txt"})), 0);
    EXPECT_EQ(area.SavedFile("new/deeper/c.txt"), "bundle");
    // A missing source answers -1 and names the file on the console.
    EXPECT_EQ(Num(Call("file_copy", {"n.txt", "d.txt"})), -1);
    EXPECT_NE(std::string(console.Text()).find("Unable to open source file n.txt"), std::string::npos);
    // A file outside both places is not copied in, by its full path or by climbing to it.
    const std::string outside = area.Bundle() + "../outside.txt";
    std::FILE* file = std::fopen(outside.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("outside", file);
    std::fclose(file);
    // Both the full path and the relative climb must answer -1 and write no e.txt.
    for (const std::string& name : {outside, std::string("../outside.txt")}) {
        EXPECT_EQ(Num(Call("file_copy", {name.c_str(), "e.txt"})), -1) << name;
        EXPECT_FALSE(area.SavedFile("e.txt").has_value()) << name;
    }

    // rename answers 1 on success, and delete answers 1 for a save-area file.
    EXPECT_EQ(Num(Call("file_rename", {"s.txt", "t.txt"})), 1);
    EXPECT_EQ(area.SavedFile("t.txt"), "save");
    EXPECT_FALSE(area.SavedFile("s.txt").has_value());
    EXPECT_EQ(Num(Call("file_delete", {"t.txt"})), 1);
    EXPECT_FALSE(area.SavedFile("t.txt").has_value());
    // delete answers 0 for a file found only in the bundle, and that file is still found
    // afterwards.
    EXPECT_EQ(Num(Call("file_delete", {"b.txt"})), 0) << "bundle files are never deleted";
    EXPECT_EQ(Num(Call("file_exists", {"b.txt"})), 1);
}

TEST_F(FileSystemBuiltins, Directories) {
    EXPECT_EQ(Num(Call("directory_exists", {"d"})), 0);
    // Creating d/e makes both levels and answers 1.
    EXPECT_EQ(Num(Call("directory_create", {"d/e"})), 1);
    EXPECT_EQ(Num(Call("directory_exists", {"d/e"})), 1);
    area.PutSaveFile("d/e/f.txt", "f");
    // A link inside the folder is removed, not followed.
    area.PutSaveFile("keep/k.txt", "k");
    // d/link points at keep, outside the folder being destroyed.
    ASSERT_EQ(symlink((SaveRoot() + "keep").c_str(), (SaveRoot() + "d/link").c_str()), 0);
    Call("directory_destroy", {"d"});
    EXPECT_EQ(Num(Call("directory_exists", {"d"})), 0);
    // keep/k.txt surviving shows that the link was removed without being followed.
    EXPECT_EQ(area.SavedFile("keep/k.txt"), "k");
}

TEST_F(FileSystemBuiltins, DestroyingTheSaveAreaIsRefused) {
    area.PutSaveFile("precious.txt", "p");
    const std::string root = SaveRoot();
    // The empty name, ".", a path that climbs back to the root, and the root's full path each name
    // the save area itself, so each must be refused.
    for (const char* name : {"", ".", "sub/..", root.c_str()}) {
        errors.Clear();
        Call("directory_destroy", {name});
        EXPECT_TRUE(errors.ShownContains("directory_destroy")) << name;
        EXPECT_EQ(area.SavedFile("precious.txt"), "p") << name;
    }
}

TEST_F(FileSystemBuiltins, FileNames) {
    struct Case {
        const char* builtin;
        const char* path;
        const char* extra;
        const char* expected;
    } const cases[] = {
        {"filename_name", "a/b\\c.txt", nullptr, "c.txt"}, {"filename_name", "plain", nullptr, "plain"},
        {"filename_path", "a/b/c.txt", nullptr, "a/b/"},   {"filename_dir", "a/b/c.txt", nullptr, "a/b"},
        {"filename_path", "unknown.txt", nullptr, ""},     {"filename_drive", "a/b.txt", nullptr, "a/b.txt"},
        {"filename_ext", "a.b/c.txt", nullptr, ".txt"},    {"filename_ext", "noext", nullptr, ""},
        {"filename_change_ext", "a.txt", ".png", "a.png"}, {"filename_change_ext", "a", "png", "a.png"},
        {"filename_change_ext", "a", ".png", "a.png"},     {"filename_change_ext", "a", "", "a"},
        {"filename_change_ext", "a.txt", "png", "apng"},
    };
    for (const Case& c : cases) {
        // A non-null extra selects the two-argument call.
        const ZQRValue result =
            c.extra != nullptr ? Call(c.builtin, {c.path, c.extra}) : Call(c.builtin, {c.path});
        EXPECT_EQ(Text(result), c.expected) << c.builtin << " " << c.path;
    }
    area.PutSaveFile("here.txt", "h");
    const std::string root = SaveRoot();
    // For an existing save file given by bare name, filename_path answers the save root, and
    // filename_dir answers the same without the trailing separator.
    EXPECT_EQ(Text(Call("filename_path", {"here.txt"})), root);
    EXPECT_EQ(Text(Call("filename_dir", {"here.txt"})), root.substr(0, root.size() - 1));
}

TEST_F(FileSystemBuiltins, ProgramsParametersEnvironment) {
    // execute_program answers -1 and writes "Cannot execute" with the program name on the console,
    // and execute_shell answers -1 too.
    EXPECT_EQ(Num(Call("execute_program", {"ls", "-l", 1.0})), -1);
    EXPECT_NE(std::string(console.Text()).find("Cannot execute ls"), std::string::npos);
    EXPECT_EQ(Num(Call("execute_shell", {"ls", ""})), -1);
    EXPECT_EQ(Num(Call("file_attributes", {"x", 0.0})), 0);
    setenv("ZQ_FILE_TEST_VARIABLE", "value", 1);
    EXPECT_EQ(Text(Call("environment_get_variable", {"ZQ_FILE_TEST_VARIABLE"})), "value");
    unsetenv("ZQ_FILE_TEST_VARIABLE");
    EXPECT_EQ(Text(Call("environment_get_variable", {"ZQ_FILE_TEST_VARIABLE"})), "");
    EXPECT_EQ(Text(Call("parameter_string", {-1.0})), "");
    // MyStrToFloat takes a comma as the decimal point, and a 64-digit string answers 0.
    EXPECT_EQ(MyStrToFloat("1,5"), 1.5);
    EXPECT_EQ(MyStrToFloat(std::string(64, '1').c_str()), 0);
}

// zip_unzip answers the number of entries it expanded, and 0 for an archive
// it refuses, which writes nothing at all: one whose entries together pass
// the bound (five entries forged to declare 250 MiB each, small on disk), a
// damaged entry beside a good one, a name leaving the folder.
TEST_F(FileSystemBuiltins, ZipUnzipAnswersItsEntriesOrZeroForARefusedArchive) {
    struct Entry {
        const char* name; // ending in "/": a folder
        const char* bytes;
    };
    const struct {
        const char* what;
        std::vector<Entry> entries;
        // Runs on the written archive before zip_unzip, when set.
        void (*damage)(const std::string& path);
        double answer;
    } kCases[] = {
        {"a good archive", {{"ok.txt", "fine"}, {"sub/two.txt", "two"}, {"three.txt", "3"}}, nullptr, 3},
        {"a file of size 0 and an empty folder",
         {{"e/empty.txt", ""}, {"e/full.txt", "full"}, {"e/none/", ""}},
         nullptr,
         3},
        {"past the bound",
         {{"ok.txt", "1"}, {"b.bin", "2"}, {"c.bin", "3"}, {"d.bin", "4"}, {"e.bin", "5"}},
         [](const std::string& path) { ForgeZipSizes(path, 250u << 20); },
         0},
        {"a damaged entry", {{"ok.txt", "fine fine fine"}}, DamageZipCrcs, 0},
        {"a name leaving the folder", {{"ok.txt", "fine"}, {"../escaped.txt", "bad"}}, nullptr, 0},
        {"an absolute name", {{"ok.txt", "fine"}, {"/abs.txt", "bad"}}, nullptr, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // out is removed first, so files left by an earlier case cannot satisfy the checks of this
        // one.
        std::filesystem::remove_all(SaveRoot() + "out");
        const std::string archive = SaveRoot() + "case.zip";
        int error = 0;
        zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(zip, nullptr);
        // Names ending in "/" are added as folders, and the others as files whose bytes are copied
        // from the entry.
        for (const Entry& e : c.entries)
            ASSERT_GE(std::string(e.name).back() == '/'
                          ? zip_dir_add(zip, e.name, ZIP_FL_ENC_UTF_8)
                          : zip_file_add(zip, e.name,
                                         zip_source_buffer(zip, e.bytes, std::strlen(e.bytes), 0),
                                         ZIP_FL_ENC_UTF_8),
                      0);
        ASSERT_EQ(zip_close(zip), 0);
        if (c.damage != nullptr) c.damage(archive);
        EXPECT_EQ(Num(Call("zip_unzip", {"case.zip", "out"})), c.answer);
        for (const Entry& e : c.entries) {
            // A refused archive has no contents to check, and the check below that out does not
            // exist covers it.
            if (c.answer == 0) break;
            const std::string path = SaveRoot() + "out/" + e.name;
            if (std::string(e.name).back() == '/')
                EXPECT_TRUE(std::filesystem::is_directory(path)) << e.name;
            else
                EXPECT_EQ(area.SavedFile(std::string("out/") + e.name), e.bytes) << e.name;
        }
        if (c.answer == 0) {
            EXPECT_FALSE(std::filesystem::exists(SaveRoot() + "out")) << "nothing written";
        }
        // Nothing named escaped.txt may appear in the save root or the folder above it.
        EXPECT_FALSE(std::filesystem::exists(SaveRoot() + "escaped.txt"));
        EXPECT_FALSE(std::filesystem::exists(SaveRoot() + "../escaped.txt"));
    }
    // A missing archive answers 0.
    EXPECT_EQ(Num(Call("zip_unzip", {"none.zip", "out"})), 0);
}

// ---- INI documents

TEST_F(FileSystemBuiltins, IniNumbersAndDefaults) {
    CommaDecimalLocale comma;
    Call("ini_open_from_string", {"[s]\nk=\"12.5x\"\n"});
    Call("ini_write_real", {"s", "r", 1.5});
    // A written real reads back as text with six decimals and a point, even under the comma
    // locale.
    EXPECT_EQ(Text(Call("ini_read_string", {"s", "r", ""})), "1.500000");
    EXPECT_EQ(Num(Call("ini_read_real", {"s", "r", 0.0})), 1.5);
    // read_real takes the leading number 12.5 from "12.5x".
    EXPECT_EQ(Num(Call("ini_read_real", {"s", "k", 0.0})), 12.5);
    EXPECT_EQ(Num(Call("ini_read_real", {"s", "none", 4.0})), 4);
    // A numeric default given to read_string comes back as the text "3".
    EXPECT_EQ(Text(Call("ini_read_string", {"s", "none", 3.0})), "3");
    EXPECT_EQ(Num(Call("ini_key_exists", {"s", "k"})), 1);
    Call("ini_key_delete", {"s", "k"});
    EXPECT_EQ(Num(Call("ini_key_exists", {"s", "k"})), 0);
    EXPECT_EQ(Num(Call("ini_section_exists", {"s"})), 1);
    Call("ini_section_delete", {"s"});
    EXPECT_EQ(Num(Call("ini_section_exists", {"s"})), 0);
    Call("ini_write_string", {"t", "a", "b"});
    // ini_close answers the document's text. A second close with no document answers empty text.
    const std::string text = Text(Call("ini_close"));
    EXPECT_NE(text.find("[t]"), std::string::npos);
    EXPECT_EQ(Text(Call("ini_close")), "");
}

TEST_F(FileSystemBuiltins, IniDocumentIsWrittenOnceWhenChanged) {
    Call("ini_open", {"opts.ini"});
    Call("ini_write_string", {"a", "b", "c"});
    EXPECT_FALSE(area.SavedFile("opts.ini").has_value()) << "not before closing";
    Call("ini_open", {"other.ini"}); // closes (and writes) the first
    EXPECT_TRUE(area.SavedFile("opts.ini").has_value());
    Call("ini_close");
    // other.ini was never changed, so closing it writes nothing.
    EXPECT_FALSE(area.SavedFile("other.ini").has_value()) << "an unchanged document is not written";

    area.PutSaveFile("opts.ini", "[a]\r\nb=\"disk\"\r\n");
    Call("ini_open", {"opts.ini"});
    // The value is read from the file on disk.
    EXPECT_EQ(Text(Call("ini_read_string", {"a", "b", ""})), "disk");
    Call("ini_close");

    Call("ini_open_from_string", {"[x]\r\ny=\"1\"\r\n"});
    Call("ini_write_string", {"x", "y", "2"});
    // A document opened from a string is not written anywhere, and its changed text comes back
    // from ini_close.
    EXPECT_NE(Text(Call("ini_close")).find("2"), std::string::npos);
}

TEST_F(FileSystemBuiltins, IniWithoutADocumentReports) {
    // With no document open, a write shows an error and a read answers its default, 7 here.
    Call("ini_write_string", {"a", "b", "c"});
    EXPECT_TRUE(errors.ShownContains("Trying to read from undefined INI file"));
    EXPECT_EQ(Num(Call("ini_read_real", {"a", "b", 7.0})), 7);
    errors.Clear();
    Call("ini_section_delete", {"a"});
    EXPECT_TRUE(errors.ShownContains("Trying to change undefined INI file"));
    // The ZQVTL_ functions are called directly with plain strings. ini_close's char* result is
    // released with ZQ_Free after use.
    ZQVTL_ini_open_from_string("[q]\r\nv=\"2.5\"\r\n");
    EXPECT_EQ(ZQVTL_ini_read_real("q", "v", 0), 2.5);
    ZQVTL_ini_write_real("q", "w", 0.25);
    char* text = ZQVTL_ini_close();
    EXPECT_NE(std::string(text).find("0.250000"), std::string::npos);
    ZQ_Free(text);
}

} // namespace
