// Scripts' text, binary and legacy files through their built-ins, under a
// save area and bundle of the test's own.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "comma_locale.h"
#include "console_capture.h"
#include "core/os/file_paths.h"
#include "core/registries/function_table.h"
#include "data/ds_tables.h"
#include "error_capture.h"
#include "function_call.h"
#include "io/file_builtins.h"
#include "library/library_builtins.h"
#include "temp_save_area.h"
#include "test_values.h"

namespace {

// Drives the script file built-ins by name through Call and checks three things: their answers,
// the bytes left in a temporary save area and bundle, and the messages caught by ErrorCapture or
// the console capture. Each test registers the built-ins in SetUp and calls FileBuiltins_Reset in
// TearDown, and the tests expect the first handle of a fresh test to be 1. Handles come back as
// doubles and are passed into later calls. Many checks depend on order: bytes written through a
// handle are looked for on disk only after the close or FINALIZE_Function_File that writes them
// out.
class FileBuiltins : public QuietTest {
protected:
    // Registers the file built-ins so that Call and Function_Find can reach them by name in every
    // test.
    void SetUp() override { InitFileFunctions(); }
    // The handle numbers asserted in later tests, starting at 1, assume that nothing opened by an
    // earlier test is still holding a slot.
    void TearDown() override { FileBuiltins_Reset(); }

    // Holds the temporary save area and bundle. PutSaveFile and PutBundleFile place files there,
    // and SavedFile reads one back or answers no value when it is absent.
    TempSaveArea area;
    // Collects shown error messages. ShownContains searches them, and Clear empties them so that a
    // later check sees only newer messages.
    ErrorCapture errors;
};

TEST_F(FileBuiltins, RegistersTheSeventyThreeRowsInOrder) {
    const auto rows = File_Builtins();
    // Exactly 73 rows are expected, so adding or removing a file built-in changes this count.
    ASSERT_EQ(rows.size(), 73u);
    const int first = Function_Find("file_bin_open");
    ASSERT_GE(first, 0);
    // Rows must sit in one contiguous run in table order, so row i is found at the index of
    // file_bin_open plus i. For example, the sixth row must be at first + 5.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(Function_Find(rows[i].name), first + static_cast<int>(i));
    // Each pair names two built-ins that must sit next to each other, the first directly before
    // the second.
    const char* const spots[][2] = {{"file_bin_open", "file_bin_rewrite"},
                                    {"environment_get_variable", "ini_open_from_string"},
                                    {"ini_section_delete", "http_post_string"},
                                    {"http_request", "json_encode"},
                                    {"zip_unzip", "load_csv"}};
    for (const auto& pair : spots) EXPECT_EQ(Function_Find(pair[0]) + 1, Function_Find(pair[1])) << pair[0];
    // the_functions is indexed by the position that Function_Find answers, so the flags and
    // argument count of single rows are read straight from the table.
    EXPECT_EQ(the_functions[Function_Find("load_csv")].f_flag, 1u);
    EXPECT_EQ(the_functions[Function_Find("zip_unzip")].f_flag, 0u);
    EXPECT_EQ(the_functions[Function_Find("http_request")].f_argnumb, 4);
}

TEST_F(FileBuiltins, ReadStringEolnReadlnEof) {
    // The text has no final line break, so the second read_string ends exactly at end of file.
    area.PutSaveFile("lines.txt", "ab\r\nc");
    const double f = Num(Call("file_text_open_read", {"lines.txt"}));
    ASSERT_EQ(f, 1);
    EXPECT_EQ(Text(Call("file_text_read_string", {f})), "ab");
    // Right after "ab", the next bytes are the line break, so eoln answers 1.
    EXPECT_EQ(Num(Call("file_text_eoln", {f})), 1);
    // readln answers the rest of the line together with its break, which here is only the \r\n
    // itself.
    EXPECT_EQ(Text(Call("file_text_readln", {f})), "\r\n");
    EXPECT_EQ(Text(Call("file_text_read_string", {f})), "c");
    EXPECT_EQ(Num(Call("file_text_eof", {f})), 1);
    // At end of file both readln and read_string answer empty text and do not fail.
    EXPECT_EQ(Text(Call("file_text_readln", {f})), "");
    EXPECT_EQ(Text(Call("file_text_read_string", {f})), "");
    Call("file_text_close", {f});
    // Once the handle is closed, eof answers 0 and shows the not-opened error instead of answering
    // 1.
    EXPECT_EQ(Num(Call("file_text_eof", {f})), 0);
    EXPECT_TRUE(errors.ShownContains("File is not opened for reading."));
}

TEST_F(FileBuiltins, ReadsFromStringsAndNumbers) {
    const double f = Num(Call("file_text_open_from_string", {"\xEF\xBB\xBF 2.5\n7 x\xFFy"}));
    // The three leading bytes stay in the text, because text read from a string keeps its first
    // bytes as they are.
    EXPECT_EQ(Text(Call("file_text_read_string", {f})), "\xEF\xBB\xBF 2.5")
        << "no mark skipped from a string";
    Call("file_text_close", {f});
    const double g = Num(Call("file_text_open_from_string", {" 2.5\n7 x\xFFy"}));
    // read_real skips the leading space and stops at 2.5. The next read_real crosses the line
    // break and answers 7.
    EXPECT_EQ(Num(Call("file_text_read_real", {g})), 2.5);
    EXPECT_EQ(Num(Call("file_text_read_real", {g})), 7);
    EXPECT_EQ(Text(Call("file_text_read_string", {g})), " xy") << "0xFF bytes are left out";
    // A number given where a file name is expected answers -1. The type error goes to the console,
    // not to ErrorCapture.
    EXPECT_EQ(Num(Call("file_text_open_from_string", {1.0})), -1);
    EXPECT_TRUE(std::string(console.Text()).find("ERROR!!! :: wrong type for filename") != std::string::npos);
}

TEST_F(FileBuiltins, WrittenTextReachesDiskOnlyAtClose) {
    // The comma locale is in force, yet 3.5 below must still be written with a point.
    CommaDecimalLocale comma;
    // The folder sub is never created by the test, so open_write must create it.
    const double f = Num(Call("file_text_open_write", {"sub/out.txt"}));
    ASSERT_GE(f, 1);
    Call("file_text_write_string", {f, "a\nb"});
    Call("file_text_writeln", {f});
    Call("file_text_write_real", {f, 3.5});
    // Text written through a handle stays off the disk until the close.
    EXPECT_FALSE(area.SavedFile("sub/out.txt").has_value());
    Call("file_text_close", {f});
    // The \n inside the string is written as \r\n, writeln adds another \r\n, and write_real
    // follows the number with a space.
    EXPECT_EQ(area.SavedFile("sub/out.txt"), "a\r\nb\r\n3.5 ");

    // Append keeps the existing bytes and adds "!" after the trailing space.
    const double g = Num(Call("file_text_open_append", {"sub/out.txt"}));
    Call("file_text_write_string", {g, "!"});
    Call("file_text_close", {g});
    EXPECT_EQ(area.SavedFile("sub/out.txt"), "a\r\nb\r\n3.5 !");

    // g is already closed, so this write shows an error and reopens nothing.
    Call("file_text_write_string", {g, "late"});
    EXPECT_TRUE(errors.ShownContains("File not opened for writing."));
}

TEST_F(FileBuiltins, AppendCarriesABundleFileIntoTheSaveArea) {
    area.PutBundleFile("log.txt", "old");
    // log.txt exists only in the bundle. Appending starts from the bundle's "old" and writes the
    // result into the save area.
    const double f = Num(Call("file_text_open_append", {"log.txt"}));
    Call("file_text_write_string", {f, "+new"});
    Call("file_text_close", {f});
    EXPECT_EQ(area.SavedFile("log.txt"), "old+new");
}

TEST_F(FileBuiltins, FilesStillOpenAreWrittenAtShutDown) {
    const double text = Num(Call("file_text_open_write", {"kept.txt"}));
    Call("file_text_write_string", {text, "kept"});
    const double bin = Num(Call("file_bin_open", {"kept.bin", 1.0}));
    Call("file_bin_write_byte", {bin, 65.0});
    // Shut-down writes out both files that were never closed. The binary file was opened in mode
    // 1, so byte 65 lands as "A".
    FINALIZE_Function_File();
    EXPECT_EQ(area.SavedFile("kept.txt"), "kept");
    EXPECT_EQ(area.SavedFile("kept.bin"), "A");
}

TEST_F(FileBuiltins, AThirtySecondOpenIsRefused) {
    area.PutSaveFile("x.txt", "x");
    // Text handles are handed out in order from 1 to 31, and the 32nd open answers -1.
    for (int i = 1; i <= 31; ++i) EXPECT_EQ(Num(Call("file_text_open_read", {"x.txt"})), i);
    EXPECT_EQ(Num(Call("file_text_open_read", {"x.txt"})), -1);
    EXPECT_TRUE(errors.ShownContains("Cannot open another file (maximum exceeded)."));
    errors.Clear();
    // Binary handles are counted apart from text handles. They too run from 1 to 31 while all 31
    // text files stay open.
    for (int i = 1; i <= 31; ++i) EXPECT_EQ(Num(Call("file_bin_open", {"x.txt", 0.0})), i);
    EXPECT_EQ(Num(Call("file_bin_open", {"x.txt", 0.0})), -1);
    EXPECT_TRUE(errors.ShownContains("Cannot open another file (maximum exceeded)."));
    // Closing text handle 7 frees that slot, and the next text open, even one from a string, takes
    // 7 as the lowest free handle.
    Call("file_text_close", {7.0});
    EXPECT_EQ(Num(Call("file_text_open_from_string", {"s"})), 7) << "the lowest free handle";
}

TEST_F(FileBuiltins, MissingFilesFailToOpen) {
    // A missing file answers -1 for both kinds, and each kind writes its own message to the
    // console.
    EXPECT_EQ(Num(Call("file_text_open_read", {"nowhere.txt"})), -1);
    EXPECT_EQ(Num(Call("file_bin_open", {"nowhere.bin", 0.0})), -1);
    const std::string text = console.Text();
    EXPECT_NE(text.find("ERROR!!! :: Failed to open file: nowhere.txt"), std::string::npos);
    EXPECT_NE(text.find("Error opening binary file nowhere.bin"), std::string::npos);
    // Handle 0 was never opened, so closing it shows an error.
    Call("file_text_close", {0.0});
    EXPECT_TRUE(errors.ShownContains("Trying to close text file that has not been opened."));
}

TEST_F(FileBuiltins, BinaryFiles) {
    // Mode 1 opens for writing only, and the folder d is created for it.
    const double w = Num(Call("file_bin_open", {"d/b.bin", 1.0}));
    // Bytes are kept modulo 256: 258 is stored as 2 and 255 stays 255, giving \x01\x02\xFF.
    for (double v : {1.0, 258.0, 255.0}) Call("file_bin_write_byte", {w, v});
    EXPECT_EQ(Num(Call("file_bin_size", {w})), 3);
    // A seek before the start leaves the position at 0.
    Call("file_bin_seek", {w, -4.0});
    EXPECT_EQ(Num(Call("file_bin_position", {w})), 0);
    EXPECT_EQ(Num(Call("file_bin_read_byte", {w})), 0) << "mode 1 does not read";
    EXPECT_TRUE(errors.ShownContains("Error reading byte."));
    Call("file_bin_close", {w});
    EXPECT_EQ(area.SavedFile("d/b.bin"), std::string("\x01\x02\xFF"));

    // Mode 2 reads and writes the existing bytes without emptying the file.
    const double rw = Num(Call("file_bin_open", {"d/b.bin", 2.0}));
    EXPECT_EQ(Num(Call("file_bin_read_byte", {rw})), 1);
    Call("file_bin_seek", {rw, 2.0});
    EXPECT_EQ(Num(Call("file_bin_read_byte", {rw})), 255);
    errors.Clear();
    // Reading past the last byte answers 0 with the same error. The position stays at the end, so
    // the write of 9 that follows appends.
    EXPECT_EQ(Num(Call("file_bin_read_byte", {rw})), 0);
    EXPECT_TRUE(errors.ShownContains("Error reading byte."));
    Call("file_bin_write_byte", {rw, 9.0});
    Call("file_bin_close", {rw});
    EXPECT_EQ(area.SavedFile("d/b.bin"), std::string("\x01\x02\xFF\x09"));

    // The file is opened in mode 0. rewrite empties it, and the single byte written after the
    // rewrite is all the file holds at close.
    const double r = Num(Call("file_bin_open", {"d/b.bin", 0.0}));
    Call("file_bin_write_byte", {r, 7.0});
    Call("file_bin_rewrite", {r});
    Call("file_bin_write_byte", {r, 7.0});
    Call("file_bin_close", {r});
    EXPECT_EQ(area.SavedFile("d/b.bin"), std::string("\x07"));
    // Closing the same handle a second time shows the unopened-file error.
    Call("file_bin_close", {r});
    EXPECT_TRUE(errors.ShownContains("Trying to close unopened file."));
}

TEST_F(FileBuiltins, LegacyFileStaysInTheSaveArea) {
    // Under a comma locale, the legacy write_real still writes a point, padded as "    2.5000".
    CommaDecimalLocale comma;
    Call("file_open_write", {"legacy.txt"});
    Call("file_write_string", {"one"});
    Call("file_write_real", {2.5});
    Call("file_writeln", {});
    Call("file_close", {});
    // Legacy writes end a line with a bare \n, unlike the \r\n of text handles.
    EXPECT_EQ(area.SavedFile("legacy.txt"), "one    2.5000\n");

    Call("file_open_read", {"legacy.txt"});
    EXPECT_EQ(Text(Call("file_read_string", {})), "one    2.5000");
    // Once read_string has taken the line, readln answers empty text. A readln from the start
    // answers the whole line with its \n.
    EXPECT_EQ(Text(Call("file_readln", {})), "");
    Call("file_close", {});
    Call("file_open_read", {"legacy.txt"});
    EXPECT_EQ(Text(Call("file_readln", {})), "one    2.5000\n");
    Call("file_close", {});
    area.PutSaveFile("n.txt", " 4.25 x");
    Call("file_open_read", {"n.txt"});
    // read_real skips the leading space and stops before " x".
    EXPECT_EQ(Num(Call("file_read_real", {})), 4.25);
    Call("file_close", {});

    // An absolute name outside the save area (and not whitelisted) is refused.
    const std::string outside = "/tmp/zq_legacy_outside_" + std::to_string(getpid()) + ".txt";
    // The absolute name is outside the save area, so opening it for writing is refused and later
    // writes show an error.
    Call("file_open_write", {outside.c_str()});
    EXPECT_TRUE(errors.ShownContains("Error opening file for writing."));
    Call("file_write_string", {"x"});
    EXPECT_TRUE(errors.ShownContains("File not opened for writing."));
    Call("file_close", {});
    struct stat info {};
    // stat failing shows that no file was created at the outside path.
    EXPECT_NE(stat(outside.c_str(), &info), 0);

    // file_close answers nothing, but a write that did not reach the disk (a
    // file-size limit here) is said in the one "Cannot write" line.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGXFSZ is ignored so that exceeding the limit makes the write fail instead of ending
        // the child.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
        Call("file_open_write", {"full.txt"});
        Call("file_write_string", {"x"});
        const std::string before = console.Text();
        Call("file_close", {});
        // Only the console text added by file_close is searched, so earlier lines cannot satisfy
        // the check.
        const std::string said = std::string(console.Text()).substr(before.size());
        // _exit ends the child without running the test framework's exit handlers, which belong to
        // the parent.
        _exit(said.find("Cannot write " + area.SavePath("full.txt")) != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no line for a failed legacy write";

    // A failed read open leaves nothing open.
    Call("file_open_read", {"nowhere.txt"});
    errors.Clear();
    Call("file_eof", {});
    EXPECT_TRUE(errors.ShownContains("File is not opened for reading."));
}

// A save area inside the game's folder (XDG_DATA_HOME there), or a game's
// folder inside the save area (a bundle expanded there): a name is mapped
// once, so every written file lands at its own name in the save area, and
// is found, listed and read back by that name.
TEST_F(FileBuiltins, WritesLandOnceWhateverTheFoldersNest) {
    // Registers the buffer built-ins that this test also calls.
    InitBufferFunctions();
    const std::string top = area.Bundle() + "nest";
    // Two layouts are tried: the save area inside the game folder, and the game folder inside the
    // save area.
    const struct {
        const char* how;
        std::string dataHome, game;
    } nestings[] = {
        {"save area in the game's folder", top + "/xdg", top + "/"},
        {"game's folder in the save area", top + "/home", top + "/home/corvane/game/assets/"},
    };
    for (const auto& nesting : nestings) {
        SCOPED_TRACE(nesting.how);
        ASSERT_TRUE(ForceDirectories(nesting.game.c_str()));
        // XDG_DATA_HOME decides the save path, which is expected to be dataHome followed by one
        // fixed folder.
        setenv("XDG_DATA_HOME", nesting.dataHome.c_str(), 1);
        // The game folder is passed without its trailing separator.
        UseAsBundle(nesting.game.substr(0, nesting.game.size() - 1));
        const std::string save = sysGetSavePrePend();
        ASSERT_EQ(save, nesting.dataHome + "/corvane/");

        double f = Num(Call("file_text_open_write", {"a.txt"}));
        Call("file_text_write_string", {f, "t"});
        EXPECT_EQ(Num(Call("file_text_close", {f})), 0);
        f = Num(Call("file_text_open_append", {"a.txt"}));
        Call("file_text_write_string", {f, "u"});
        EXPECT_EQ(Num(Call("file_text_close", {f})), 0);
        // Mode 2 creates b.txt, which does not exist yet.
        f = Num(Call("file_bin_open", {"b.txt", 2}));
        Call("file_bin_write_byte", {f, 'b'});
        EXPECT_EQ(Num(Call("file_bin_close", {f})), 0);
        const double buffer = Num(Call("buffer_create", {1, 1, 1}));
        Call("buffer_fill", {buffer, 0, 1, 'c', 1});
        EXPECT_EQ(Num(Call("buffer_save", {buffer, "c.txt"})), 0);
        Call("buffer_delete", {buffer});

        std::set<std::string> written;
        // Every regular file under dataHome is collected, so a file written at a doubly mapped
        // path would show up as an extra entry.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(nesting.dataHome))
            if (entry.is_regular_file()) written.insert(entry.path().string());
        EXPECT_EQ(written, (std::set<std::string>{save + "a.txt", save + "b.txt", save + "c.txt"}));
        EXPECT_EQ(area.SavedFile("a.txt"), "tu");
        EXPECT_EQ(area.SavedFile("b.txt"), "b");

        std::set<std::string> listed;
        // file_find_next answers empty text when the names run out, and that ends the loop.
        for (std::string name = Text(Call("file_find_first", {"*.txt", 0.0})); !name.empty();
             name = Text(Call("file_find_next")))
            listed.insert(name);
        Call("file_find_close");
        EXPECT_EQ(listed, (std::set<std::string>{"a.txt", "b.txt", "c.txt"}));
        EXPECT_EQ(Num(Call("file_exists", {"a.txt"})), 1);
        f = Num(Call("file_text_open_read", {"a.txt"}));
        EXPECT_EQ(Text(Call("file_text_read_string", {f})), "tu");
        Call("file_text_close", {f});
    }
}

// A write that does not reach the disk says so: each save built-in answers
// the failure in the form its result allows (-1 where it answers a number,
// 0 once the write succeeds; ini_close's text stays the document's), with
// one line on the debug console naming the file, and no temporary file is
// left behind. The save area fails two ways: read-only (not as root, who
// ignores a folder's bits) and with the file's place taken by a folder,
// which no rename can replace.
TEST_F(FileBuiltins, FailedWritesAreReportedOnce) {
    InitBufferFunctions();
    InitDataStructuresFunctions();
    struct Case {
        const char* name;
        std::function<double()> write;
        // failed is the answer expected while the failure is in place, and succeeded is the answer
        // expected after undo.
        double failed;
        double succeeded;
    } cases[] = {
        {"file_text_close",
         [] {
             const double f = Num(Call("file_text_open_write", {"zzz_out.txt"}));
             Call("file_text_write_string", {f, "x"});
             return Num(Call("file_text_close", {f}));
         },
         -1, 0},
        {"file_bin_close",
         [] {
             const double f = Num(Call("file_bin_open", {"zzz_out.txt", 1}));
             Call("file_bin_write_byte", {f, 7});
             return Num(Call("file_bin_close", {f}));
         },
         -1, 0},
        {"buffer_save",
         [] {
             const double b = Num(Call("buffer_create", {4, 1, 1}));
             const double answer = Num(Call("buffer_save", {b, "zzz_out.txt"}));
             Call("buffer_delete", {b});
             return answer;
         },
         -1, 0},
        {"buffer_save_ext",
         [] {
             const double b = Num(Call("buffer_create", {4, 1, 1}));
             const ZQRValue answer = Call("buffer_save_ext", {b, "zzz_out.txt", 1, 2});
             Call("buffer_delete", {b});
             // Any answer that is not a real is taken as a success, 0.
             return answer.Kind() == VALUE_REAL ? Num(answer) : 0.0; // nothing after a success
         },
         -1, 0},
        {"ds_map_secure_save",
         [] {
             const double m = Num(Call("ds_map_create"));
             Call("ds_map_add", {m, "k", 1});
             const double answer = Num(Call("ds_map_secure_save", {m, "zzz_out.txt"}));
             Call("ds_map_destroy", {m});
             return answer;
         },
         -1, 0},
        {"ini_close",
         [] {
             Call("ini_open", {"zzz_out.txt"});
             Call("ini_write_string", {"s", "k", "v"});
             // ini_close answers the document's text whether or not the write lands. The expected
             // text maps to 0 and anything else to 1, so both states expect 0.
             return Text(Call("ini_close", {})) == "[s]\r\nk=\"v\"\r\n" ? 0.0 : 1.0;
         },
         0, 0},
    };
    const std::string path = area.SavePath("zzz_out.txt");
    // The folder is the save area folder that holds zzz_out.txt, and both failures act on it.
    const std::string folder = path.substr(0, path.rfind('/'));
    struct Failure {
        const char* how;
        std::function<void()> make, undo;
    } failures[] = {
        {"a read-only save area", [&] { ASSERT_EQ(chmod(folder.c_str(), 0555), 0); },
         [&] { chmod(folder.c_str(), 0775); }},
        {"a folder in the file's place", [&] { ASSERT_TRUE(ForceDirectories(path.c_str())); },
         [&] { DestroyDir(path.c_str()); }},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.how);
        // root ignores a folder's permission bits, so the read-only case is skipped when running
        // as root.
        if (geteuid() == 0 && std::string(failure.how) == "a read-only save area") continue;
        failure.make();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Only the console text added by this call is searched, which lets the count below
            // catch a repeated line.
            const std::string before = console.Text();
            EXPECT_EQ(c.write(), c.failed);
            const std::string said = std::string(console.Text()).substr(before.size());
            size_t lines = 0;
            // Each search restarts one byte past the last match, so every "Cannot write " line is
            // counted once.
            for (size_t at = said.find("Cannot write "); at != std::string::npos;
                 at = said.find("Cannot write ", at + 1))
                ++lines;
            EXPECT_EQ(lines, 1u) << said;
            EXPECT_NE(said.find(path), std::string::npos) << said;
        }
        failure.undo();
        // With the failure undone, every case must succeed and leave the file on disk.
        for (const Case& c : cases) EXPECT_EQ(c.write(), c.succeeded) << c.name;
        EXPECT_TRUE(area.SavedFile("zzz_out.txt").has_value());
        // The file is removed so that the next failure can create its folder at this same path.
        std::remove(path.c_str());
    }
    DIR* dir = opendir(folder.c_str());
    ASSERT_NE(dir, nullptr);
    // No entry containing ".zqtmp-" may remain in the save folder after either failure.
    while (const dirent* entry = readdir(dir))
        EXPECT_EQ(std::string(entry->d_name).find(".zqtmp-"), std::string::npos) << entry->d_name;
    closedir(dir);
}

} // namespace
