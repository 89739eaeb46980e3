// Zip expansion: entries land under the destination in the save area with
// their names reported and no execute bit; an archive with an entry at fault
// (a name leaving the destination, a damaged entry, past the bound) is
// refused whole; a file of size 0 is written empty and a folder entry, even
// an empty one, is made as a folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/os/file_paths.h"
#include "core/os/load_save.h"
#include "core/os/unzip.h"
#include "zip_damage.h"

namespace {

bool Exists(const std::string& path) {
    return std::ifstream(path).good();
}

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Unzip : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zq_unzip_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        const char* xdg = std::getenv("XDG_DATA_HOME");
        if (xdg != nullptr) m_savedXdg = xdg;
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        g_InitFilePathBuffer = false;
        m_save = std::string(GetSavePrePend());
    }
    void TearDown() override {
        if (m_savedXdg.has_value())
            setenv("XDG_DATA_HOME", m_savedXdg->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        g_InitFilePathBuffer = false;
        DestroyDir(m_root.c_str());
    }

    // Writes an archive of (name, content) entries; a name ending in "/" is a folder.
    std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
        const std::string path = m_root + "/test.zip";
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        EXPECT_NE(archive, nullptr);
        for (const auto& [name, content] : entries) {
            if (!name.empty() && name.back() == '/') {
                zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
                continue;
            }
            zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
            zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        }
        EXPECT_EQ(zip_close(archive), 0);
        return path;
    }

    std::string m_root, m_save;
    std::optional<std::string> m_savedXdg;
};

} // namespace

TEST_F(Unzip, ExtractsEntriesAndReportsTheirNames) {
    const std::string zip = MakeZip({{"a.txt", "alpha"},
                                     {"dir/", ""},
                                     {"dir/b.txt", "beta"},
                                     {"ok..name.txt", "dots"},
                                     {"e/empty.txt", ""},
                                     {"void/", ""}});
    char names[4][256];
    std::memset(names, 'z', sizeof(names));
    const std::string out = m_save + "out";
    EXPECT_EQ(Command_Unzip(zip.c_str(), out.c_str(), 4, 256, &names[0][0]), 6);
    EXPECT_EQ(Read(m_save + "out/a.txt"), "alpha");
    EXPECT_EQ(Read(m_save + "out/dir/b.txt"), "beta");
    EXPECT_EQ(Read(m_save + "out/ok..name.txt"), "dots") << "dots inside a name are fine";
    EXPECT_TRUE(std::filesystem::is_regular_file(m_save + "out/e/empty.txt")) << "a file of size 0 is a file";
    EXPECT_EQ(std::filesystem::file_size(m_save + "out/e/empty.txt"), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(m_save + "out/dir"));
    EXPECT_TRUE(std::filesystem::is_directory(m_save + "out/void")) << "an empty folder is made as a folder";
    EXPECT_EQ(std::string(names[0]), out + "/a.txt");
    EXPECT_EQ(std::string(names[1]), out + "/dir/");
    EXPECT_EQ(std::string(names[3]), out + "/ok..name.txt");
}

// One entry whose name leaves the destination refuses the archive whole: the
// good entries beside it are not written either.
TEST_F(Unzip, ANameLeavingTheDestinationRefusesTheArchive) {
    for (const char* bad : {"../evil.txt", "sub/../../evil.txt", "/abs.txt", "c:evil.txt"}) {
        SCOPED_TRACE(bad);
        const std::string zip = MakeZip({{"a.txt", "alpha"}, {bad, "x"}});
        EXPECT_EQ(Command_Unzip(zip.c_str(), (m_save + "out").c_str(), 0, 0, nullptr), 0);
        EXPECT_FALSE(Exists(m_save + "out/a.txt"));
        EXPECT_FALSE(Exists(m_save + "evil.txt"));
        EXPECT_FALSE(Exists(m_root + "/data/evil.txt"));
    }
}

TEST_F(Unzip, AMissingArchiveGivesZero) {
    EXPECT_EQ(Command_Unzip((m_root + "/none.zip").c_str(), "out", 0, 0, nullptr), 0);
}

// A CRC that does not match its bytes refuses the archive: 0, and nothing
// written, not even the entry before it.
TEST_F(Unzip, ADamagedEntryRefusesTheArchive) {
    const std::string zip = MakeZip({{"a.txt", "alpha alpha alpha"}, {"b.txt", "beta beta beta"}});
    DamageZipCrcs(zip);
    EXPECT_EQ(Command_Unzip(zip.c_str(), (m_save + "crc").c_str(), 0, 0, nullptr), 0);
    EXPECT_FALSE(Exists(m_save + "crc/a.txt"));
    EXPECT_FALSE(Exists(m_save + "crc/b.txt"));
}

// A bundle expands whole or not at all: after a good one, each bundle below
// fails naming why, leaves no half-expanded folder, and leaves the earlier
// expansion as it was (the caller runs nothing).
TEST_F(Unzip, ABundleExpandsWholeOrNotAtAll) {
    const std::string folder = m_save + "game";
    std::string error;
    ASSERT_TRUE(Command_UnzipBundle(MakeZip({{"assets/game.ios", "first"}, {"assets/old.txt", "x"}}).c_str(),
                                    folder.c_str(), "assets/game.ios", &error))
        << error;
    ASSERT_TRUE(Command_UnzipBundle(MakeZip({{"assets/game.ios", "second"}, {"assets/marker", ""}}).c_str(),
                                    folder.c_str(), "assets/game.ios", &error))
        << error;
    EXPECT_EQ(Read(folder + "/assets/game.ios"), "second");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/assets/marker")) << "a marker file of size 0";
    EXPECT_FALSE(Exists(folder + "/assets/old.txt")) << "the earlier expansion is replaced, not merged";

    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        bool damageCrc;
        const char* error; // part of the reason, naming the entry at fault
    } cases[] = {
        {"wrong CRC",
         {{"assets/game.ios", "third game"}},
         true,
         "CRC differ from what it declares): assets/game.ios"},
        {"no game file", {{"assets/other.txt", "x"}}, false, "holds no assets/game.ios"},
        {"only refused entries",
         {{"../assets/game.ios", "x"}},
         false,
         "leaving the destination folder: ../assets"},
        {"a refused entry beside the game",
         {{"assets/game.ios", "third"}, {"sub/../../evil.txt", "x"}},
         false,
         "leaving the destination folder: sub/../../evil.txt"},
        {"the game as a folder carrying data",
         {{"assets/game.ios/", "third"}},
         false,
         "folder entry carrying data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string zip = m_root + "/case.zip";
        int code = 0;
        zip_t* archive = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        ASSERT_NE(archive, nullptr);
        for (const auto& [name, content] : c.entries) {
            zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
            ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
        }
        ASSERT_EQ(zip_close(archive), 0);
        if (c.damageCrc) DamageZipCrcs(zip);
        error.clear();
        EXPECT_FALSE(Command_UnzipBundle(zip.c_str(), folder.c_str(), "assets/game.ios", &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(Read(folder + "/assets/game.ios"), "second");
        EXPECT_FALSE(Exists(folder + ".expanding/assets/game.ios"));
        EXPECT_FALSE(Exists(m_save + "evil.txt"));
    }
}

// Entries keep only their read and write bits, never others' write, and the
// owner's read always: nothing expanded is executable (a desktop's opener
// handed it would run it), set-id or sticky, whatever the archive says.
TEST_F(Unzip, EntriesKeepOnlyTheirReadAndWriteBits) {
    const struct {
        const char* name;
        unsigned mode, kept;
    } cases[] = {
        {"all.bin", 06777, 0664},    {"open.bin", 0777, 0664},    {"plain.txt", 0644, 0644},
        {"setuid.bin", 04755, 0644}, {"sticky.bin", 01777, 0664}, {"group.bin", 0660, 0660},
        {"script.sh", 0775, 0664},   {"owner.sh", 0700, 0600},    {"none.bin", 0070, 0460},
    };
    const std::string path = m_root + "/modes.zip";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& c : cases) {
        zip_source_t* source = zip_source_buffer(archive, "x", 1, 0);
        const zip_int64_t index = zip_file_add(archive, c.name, source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0);
        ASSERT_EQ(zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                                   ZIP_OPSYS_UNIX, (S_IFREG | c.mode) << 16),
                  0);
    }
    ASSERT_EQ(zip_close(archive), 0);
    EXPECT_EQ(Command_Unzip(path.c_str(), (m_save + "modes").c_str(), 0, 0, nullptr),
              static_cast<int>(std::size(cases)));
    for (const auto& c : cases) {
        struct stat info {};
        ASSERT_EQ(stat((m_save + "modes/" + c.name).c_str(), &info), 0) << c.name;
        EXPECT_EQ(info.st_mode & 07777, c.kept) << c.name;
    }
    // A file it replaces gives up its execute bits too.
    const std::string replaced = m_save + "modes/plain.txt";
    ASSERT_EQ(chmod(replaced.c_str(), 0755), 0);
    EXPECT_EQ(Command_Unzip(MakeZip({{"plain.txt", "y"}}).c_str(), (m_save + "modes").c_str(), 0, 0, nullptr),
              1);
    struct stat info {};
    ASSERT_EQ(stat(replaced.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0u);
}

// A small archive that declares more than the bound (two entries of zeros,
// a few hundred KB packed) is refused before anything is written, by the
// bundle and by the zip built-in alike.
TEST_F(Unzip, AnArchivePastTheBoundWritesNothing) {
    const std::string zeros(static_cast<size_t>(kUnzipTotalLimit / 2 + 1), '\0');
    const std::string path = m_root + "/bomb.zip";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const char* name : {"assets/game.ios", "assets/more.bin"})
        zip_file_add(archive, name, zip_source_buffer(archive, zeros.data(), zeros.size(), 0),
                     ZIP_FL_ENC_UTF_8);
    ASSERT_EQ(zip_close(archive), 0);

    std::string why;
    EXPECT_FALSE(Command_UnzipBundle(path.c_str(), (m_save + "game").c_str(), "assets/game.ios", &why));
    EXPECT_EQ(why, "archive expands past its limit of 256 MiB at: assets/more.bin");
    EXPECT_FALSE(Exists(m_save + "game/assets/game.ios"));
    EXPECT_FALSE(Exists(m_save + "game.expanding/assets/game.ios"));

    EXPECT_EQ(Command_Unzip(path.c_str(), (m_save + "bomb").c_str(), 0, 0, nullptr), 0);
    EXPECT_FALSE(Exists(m_save + "bomb/assets/game.ios"));
}
