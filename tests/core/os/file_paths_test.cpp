// Path-name helpers, lexical standardisation and folder making.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/base/memory_manager.h"
#include "core/os/file_paths.h"

namespace {

// A null result becomes "(null)", so a failed call shows up as a failed comparison instead of a
// crash. Each result is ZQ_Alloc'd, and the block is freed here.
std::string Take(char* block) {
    std::string text = block != nullptr ? block : "(null)";
    ZQ_Free(block);
    return text;
}

// Each test gets a new folder under /tmp, and DestroyDir removes it with its contents afterwards.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zq_paths_XXXXXX";
        // mkdtemp replaces the XXXXXX in pattern in place, so pattern then names the new folder.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { DestroyDir(root.c_str()); }
    std::string root;
};

} // namespace

TEST(FilePaths, ExtractsPathNameExtensionAndDrive) {
    struct Case {
        const char* name;
        const char* path;
        const char* file;
        const char* ext;
    };
    // Either kind of separator ends the path, and the last one is dropped. In "/file" the path
    // becomes "", not "/". The extension runs from the last '.', even past a separator.
    const Case cases[] = {
        {"a/b/c.txt", "a/b", "c.txt", ".txt"},
        {"/file", "", "file", ""},
        {"a.b/c", "a.b", "c", ".b/c"}, // the extension search does not stop at separators
        {"dir\\sub\\x.tar.gz", "dir\\sub", "x.tar.gz", ".gz"},
        {"mixed/a\\b.png", "mixed/a", "b.png", ".png"},
        {"plain", "", "plain", ""},
        {"trailing/", "trailing", "", ""},
        {"", "", "", ""},
        {"caf\xC3\xA9/n\xC3\xB8.d\xC3\xA5t", "caf\xC3\xA9", "n\xC3\xB8.d\xC3\xA5t", ".d\xC3\xA5t"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Take(ExtractFilePath(c.name)), c.path) << c.name;
        EXPECT_EQ(Take(ExtractFileName(c.name)), c.file) << c.name;
        EXPECT_EQ(Take(ExtractFileExt(c.name)), c.ext) << c.name;
        // For every case shown, ExtractFileDrive returns the whole name unchanged.
        EXPECT_EQ(Take(ExtractFileDrive(c.name)), c.name) << c.name;
    }
    // A null name gives an empty string, not null.
    EXPECT_EQ(Take(ExtractFileName(nullptr)), "");
}

TEST(FilePaths, StandardisesLexically) {
    const char* home = std::getenv("HOME");
    const std::string savedHome = home != nullptr ? home : "";
    // HOME is given a fixed value so that "~/save" expands to a known path. The old value is
    // restored after the cases.
    setenv("HOME", "/home/someone", 1);
    struct Case {
        const char* in;
        const char* out;
    };
    // ".." at the root stays at the root, and backslashes become '/'. Empty and "." parts and a
    // trailing '/' are dropped. '~' expands only at the start. Names such as "..b" and ".c" are
    // kept as they are.
    const Case cases[] = {
        {"/a/b/../c", "/a/c"},
        {"/a/./b//c/", "/a/b/c"},
        {"/../..", "/"},
        {"/", "/"},
        {"\\a\\b\\..\\c", "/a/c"},
        {"/a/b/../../../x", "/x"},
        {"/Caps And Blanks/X", "/Caps And Blanks/X"},
        {"~/save", "/home/someone/save"},
        {"/a/~/b", "/a/~/b"},
        {"/a/..b/.c", "/a/..b/.c"},
    };
    for (const Case& c : cases) EXPECT_EQ(FilePath_Standardise(c.in), c.out) << c.in;
    if (home != nullptr)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    char* cwd = GetCurrentDir();
    ASSERT_NE(cwd, nullptr);
    // A relative path is resolved against the current folder.
    EXPECT_EQ(FilePath_Standardise("rel/x"), FilePath_Standardise(std::string(cwd) + "/rel/x"));
    ZQ_Free(cwd);
}

TEST(FilePaths, ExecutableNameIsThisProgram) {
    const std::string exe = GetExeName();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe[0], '/');
    EXPECT_NE(exe.find("test_core"), std::string::npos);
}

TEST_F(TempFolder, ForceDirectoriesMakesEveryMissingFolder) {
    const std::string deep = root + "/One/Two Words/three/";
    // A copy is kept so the test can check that ForceDirectories did not write into the caller's
    // text.
    const std::string given = deep; // the caller's text is left as it was
    EXPECT_TRUE(ForceDirectories(deep.c_str()));
    EXPECT_EQ(deep, given);
    EXPECT_TRUE(DirectoryExists((root + "/One/Two Words/three").c_str()));
    struct stat info {};
    ASSERT_EQ(stat((root + "/One").c_str(), &info), 0);
    // umask can only be read by setting it, so it is set to 0 and then straight back.
    const mode_t mask = umask(0);
    umask(mask);
    // New folders get 0775 less the umask, so a mask of 022 gives 0755.
    EXPECT_EQ(info.st_mode & 0777, 0775u & ~mask);

    // An existing folder and the root count as success. Empty and null names fail.
    EXPECT_TRUE(ForceDirectories(deep.c_str())) << "an existing folder";
    EXPECT_TRUE(ForceDirectories("/"));
    EXPECT_FALSE(ForceDirectories(""));
    EXPECT_FALSE(ForceDirectories(nullptr));

    // A file in the way: the folder cannot be made and that is reported.
    FILE* file = std::fopen((root + "/file").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_FALSE(ForceDirectories((root + "/file/below").c_str()));
    // A regular file with the same name is not a folder, so the call fails.
    EXPECT_FALSE(ForceDirectories((root + "/file").c_str()));

    // A short name is made like any other.
    char* cwd = GetCurrentDir();
    // The test moves into root so "ab" is relative to it, and moves back to the saved folder
    // afterwards.
    ASSERT_EQ(chdir(root.c_str()), 0);
    EXPECT_TRUE(ForceDirectories("ab"));
    EXPECT_TRUE(DirectoryExists((root + "/ab").c_str()));
    ASSERT_EQ(chdir(cwd), 0);
    ZQ_Free(cwd);
}

TEST_F(TempFolder, EnsureDirectoryAndDestroyDir) {
    // Only the folder part of the name is made. The final name is taken as a file and is not made.
    EnsureDirectoryIsCreated((root + "/x/y/file.txt").c_str());
    EXPECT_TRUE(DirectoryExists((root + "/x/y").c_str()));
    EXPECT_FALSE(DirectoryExists((root + "/x/y/file.txt").c_str()));
    EnsureDirectoryIsCreated("nofolder.txt"); // nothing to make

    FILE* file = std::fopen((root + "/x/y/file.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_TRUE(RegularFileExists((root + "/x/y/file.txt").c_str()));
    EXPECT_FALSE(RegularFileExists((root + "/x/y").c_str()));
    // The folder is removed along with the y folder and the file inside it.
    DestroyDir((root + "/x").c_str());
    EXPECT_FALSE(DirectoryExists((root + "/x").c_str()));
    DestroyDir((root + "/missing").c_str()); // failures are ignored
    DestroyDir("");
}
