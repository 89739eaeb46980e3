// The file service's in-memory files: modes, the byte-order mark, line ends
// written by fputs, number parsing, reads at the end and the write-back.
#include <gtest/gtest.h>

#include <string>

#include "comma_locale.h"
#include "core/os/load_save.h"
#include "core/os/memory_file.h"
#include "temp_save_area.h"

namespace {

// Takes size bytes from the start of the buffer, zeros included, regardless of the cursor.
std::string Contents(_ZQFILE* file) {
    return std::string(reinterpret_cast<const char*>(file->bytes), static_cast<size_t>(file->size));
}

TEST(MemoryFile, ByteOrderMarkIsSteppedOverInTextModeOnly) {
    TempSaveArea area;
    area.PutSaveFile("bom.txt", "\xEF\xBB\xBFhi");
    const std::string path = area.SavePath("bom.txt");
    struct Case {
        const char* mode;
        int first;
    } const cases[] = {
        {"rt", 'h'}, {"rb", static_cast<signed char>(0xEF)}, {"r", static_cast<signed char>(0xEF)}};
    for (const Case& c : cases) {
        _ZQFILE* file = LoadSave::fopen(path.c_str(), c.mode);
        ASSERT_NE(file, nullptr) << c.mode;
        EXPECT_EQ(LoadSave::fgetc(file), c.first) << c.mode;
        // Three mark bytes plus "hi". Text mode moves the cursor past the mark but keeps it in the
        // buffer.
        EXPECT_EQ(file->size, 5) << "the mark stays in the buffer";
        LoadSave::fclose(file);
    }
}

TEST(MemoryFile, ModesDecideReadingAndWriteBack) {
    TempSaveArea area;
    area.PutSaveFile("m.txt", "abc");
    const std::string path = area.SavePath("m.txt");
    // Reading a file that does not exist gives no handle.
    EXPECT_EQ(LoadSave::fopen(area.SavePath("missing.txt").c_str(), "rb"), nullptr);

    _ZQFILE* append = LoadSave::fopen(path.c_str(), "a");
    // Append mode starts the cursor at the end of the three existing bytes.
    EXPECT_EQ(append->cursor, 3);
    LoadSave::fputs(append, "d");
    EXPECT_EQ(LoadSave::fclose(append), 0);
    EXPECT_EQ(area.SavedFile("m.txt"), "abcd");

    _ZQFILE* update = LoadSave::fopen(path.c_str(), "r+");
    // "r+" keeps the old contents and starts at 0, so the write replaces the first byte.
    EXPECT_EQ(update->cursor, 0);
    LoadSave::fwrite("X", 1, 1, update);
    LoadSave::fclose(update);
    EXPECT_EQ(area.SavedFile("m.txt"), "Xbcd");

    // "w" never reads the old contents; closing without writes empties the file.
    LoadSave::fclose(LoadSave::fopen(path.c_str(), "w"));
    EXPECT_EQ(area.SavedFile("m.txt"), "");

    // Reading only: nothing written back.
    _ZQFILE* read = LoadSave::fopen(path.c_str(), "rb");
    LoadSave::fwrite("zz", 1, 2, read);
    LoadSave::fclose(read);
    EXPECT_EQ(area.SavedFile("m.txt"), "");
}

TEST(MemoryFile, FailedWriteBackIsReported) {
    TempSaveArea area;
    // Opening a path outside the save area still succeeds. The failure only shows when the
    // write-back at close fails and returns -1.
    _ZQFILE* file = LoadSave::fopen("/proc/not-a-save-place.txt", "w");
    ASSERT_NE(file, nullptr);
    LoadSave::fputs(file, "data");
    EXPECT_EQ(LoadSave::fclose(file), -1);
}

TEST(MemoryFile, FputsWritesLoneLineFeedsAsCrLf) {
    _ZQFILE* file = LoadSave::OpenFromBytes(nullptr, 0);
    // Returns the bytes written. The two lone line feeds gain a carriage return and the "\r\n"
    // stays as is, so 7 characters become 9.
    EXPECT_EQ(LoadSave::fputs(file, "a\nb\r\nc\n"), 9);
    EXPECT_EQ(Contents(file), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(LoadSave::fputs(file, ""), 0);
    EXPECT_EQ(LoadSave::fputs(file, "\n"), 2) << "a line feed at the very start is not preceded";
    // 9 from the first call plus 2 from the lone "\n".
    EXPECT_EQ(file->used, 11);
    LoadSave::fclose(file);
}

TEST(MemoryFile, FreadrealSkipsBlanksAndStopsAfterTheNumber) {
    struct Case {
        const char* text;
        double value;
        int consumed;
        char next; // the byte at the cursor afterwards, or 0 at the end
    } const cases[] = {
        {"  \r\n 12.5e1xyz", 125, 6, 'x'},
        {"-3", -3, 2, 0},
        {"x", 0, 0, 'x'},
        {"   ", 0, 0, 0},
        {"1.5,2", 1.5, 3, ','},
    };
    // A comma-decimal locale is active, yet "1.5,2" still reads as 1.5 and stops at the comma.
    CommaDecimalLocale comma; // "." whatever the locale
    for (const Case& c : cases) {
        _ZQFILE* file = LoadSave::OpenFromBytes(c.text, static_cast<int>(std::string(c.text).size()));
        double value = -1;
        // The count covers only the number's own characters. For "  \r\n 12.5e1xyz", the five
        // blanks are skipped uncounted and "12.5e1" gives 6 and 125. With no number, 0 is returned
        // and value is set to 0.
        EXPECT_EQ(LoadSave::freadreal(file, &value), c.consumed) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(file->cursor < file->size ? static_cast<char>(file->bytes[file->cursor]) : 0, c.next)
            << c.text;
        LoadSave::fclose(file);
    }
}

TEST(MemoryFile, ReadsStopAtTheEnd) {
    _ZQFILE* file = LoadSave::OpenFromBytes("\xFF", 1);
    EXPECT_EQ(LoadSave::fgetc(file), -1) << "0xFF reads as -1";
    EXPECT_EQ(LoadSave::zqfeof(file), 1);
    EXPECT_EQ(LoadSave::fgetc(file), -1);
    EXPECT_EQ(LoadSave::fgetc(file), -1);
    EXPECT_EQ(LoadSave::zqfeof(file), 1);
    EXPECT_EQ(LoadSave::zqfeoln(file), 1);
    char out[4] = {};
    EXPECT_EQ(LoadSave::fread(out, 1, 4, file), 0);
    // A write past the end fills the gap with zeros.
    LoadSave::fwrite("z", 1, 1, file);
    // Three fgetc calls moved the cursor to 3, past the one-byte end. The write lands at offset 3,
    // and offsets 1 and 2 are filled with zeros.
    EXPECT_EQ(Contents(file), std::string("\xFF\0\0z", 4));
    LoadSave::fclose(file);
}

TEST(MemoryFile, SeekAndReadStayInsideTheFile) {
    _ZQFILE* file = LoadSave::OpenFromBytes("abcdef", 6);
    struct Case {
        long offset;
        int whence;
        int cursor;
    } const cases[] = {{2, 0, 2}, {-10, 0, 0}, {99, 0, 6}, {-1, 1, 5},
                       {2, 2, 4}, {-5, 2, 6},  {9, 2, 0},  {1, 7, 0}};
    for (const Case& c : cases) EXPECT_EQ(LoadSave::fseek(file, c.offset, c.whence), c.cursor) << c.offset;
    LoadSave::fseek(file, 4, 0);
    char out[8] = {};
    // Only "ef" remains after offset 4, so two bytes are copied and 2 is returned.
    EXPECT_EQ(LoadSave::fread(out, 2, 4, file), 2);
    EXPECT_STREQ(out, "ef");
    // The product of the two sizes would overflow an unsigned long; nothing is read.
    EXPECT_EQ(LoadSave::fread(out, ~0UL, ~0UL, file), 0) << "no overflow in item size times count";
    LoadSave::fclose(file);
}

TEST(MemoryFile, Whitelist) {
    // A directory entry, reached from the file entry through its last field.
    SaveWhitelistEntry dir{const_cast<char*>("/Volumes/Data/Mods"), true, nullptr};
    SaveWhitelistEntry file{const_cast<char*>("/tmp/A.TXT"), false, &dir};
    struct Case {
        const char* path;
        bool file;
        bool directory;
    } const cases[] = {
        {"/Volumes/Data/Mods/a.txt", true, true},
        {"/volumes/data/mods/a.txt", false, false},
        {"/tmp/a.txt", true, false},
        {"/tmp/a.txt2", false, false},
    };
    for (const Case& c : cases) {
        // The file entry matches "/tmp/a.txt" despite the case difference. The lower-cased
        // directory path matches nothing, and "/tmp/a.txt2" is not the listed file.
        EXPECT_EQ(IsFilenameInWhiteList(&file, c.path), c.file) << c.path;
        EXPECT_EQ(IsDirectoryInWhitelist(&file, c.path), c.directory) << c.path;
    }
}

} // namespace
