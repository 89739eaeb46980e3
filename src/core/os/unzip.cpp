// Zip expansion over libzip. Entries are opened by index, not by name: a name
// lookup that ignores case would open the wrong one of two entries whose
// names differ only in case. Archives are untrusted: every entry is read and
// checked (its name stays inside the destination, its bytes match its
// declared size and CRC, the sizes together stay bounded) before any is
// written, and one entry at fault refuses the archive whole.
#include "core/os/unzip.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/base/support_output.h"
#include "core/os/file_paths.h"
#include "core/os/load_save.h"

namespace {

// The permission bits an entry may keep: reading and writing, never
// execution (a game's data needs none, and a desktop's opener handed an
// executable file would run it), no set-id or sticky bit, and no write for
// others, whatever the archive says. The owner can always read it.
constexpr mode_t kEntryModeMask = 0664;

// A name that stays inside the destination: relative, and with no ".."
// component (either separator counts, as archives made elsewhere use "\\").
bool SafeEntryName(const char* name) {
    if (name[0] == '\0' || name[0] == '/' || name[0] == '\\') return false;
    if (std::strchr(name, ':') != nullptr) return false; // drive letters, streams
    const char* part = name;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*p == '\0') return true;
            part = p + 1;
        }
    }
}

// Reads the whole entry into a memory-manager block (none for an entry of
// size 0, whose end is checked all the same); false when it cannot, or when
// the entry holds more or fewer bytes than it declares.
bool ReadEntry(zip_t* archive, zip_uint64_t index, zip_uint64_t size, char** bytes) {
    *bytes = nullptr;
    if (size > kUnzipTotalLimit) return false;
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (file == nullptr) return false;
    char* block = nullptr;
    if (size > 0) {
        block = static_cast<char*>(ZQ_AllocNoClear(static_cast<size_t>(size)));
        if (block == nullptr) {
            zip_fclose(file);
            return false;
        }
    }
    zip_uint64_t done = 0;
    while (done < size) {
        const zip_int64_t got = zip_fread(file, block + done, size - done);
        if (got <= 0) break;
        if (static_cast<zip_uint64_t>(got) < size - done) Support_DebugOutput("read underflow detected\n");
        done += static_cast<zip_uint64_t>(got);
    }
    // The end must read as an end: one byte more, or an error (the CRC is
    // checked once the whole entry has been read), refuses the entry.
    char extra = 0;
    const bool ended = done == size && zip_fread(file, &extra, 1) == 0;
    zip_fclose(file);
    if (!ended) {
        ZQ_Free(block);
        return false;
    }
    *bytes = block;
    return true;
}

} // namespace

namespace {

// One entry read whole and checked, waiting to be written.
struct ReadyEntry {
    std::string target;
    char* bytes = nullptr; // memory-manager block; none for size 0
    zip_uint64_t size = 0;
    mode_t mode = 0;     // 0: the archive gives none
    bool folder = false; // a name ending in "/": made as a folder, never a file
};

void FreeEntries(std::vector<ReadyEntry>& entries) {
    for (ReadyEntry& e : entries) ZQ_Free(e.bytes);
    entries.clear();
}

mode_t KeptMode(mode_t mode) {
    return (mode & kEntryModeMask) | 0400;
}

// The permission bits the archive gives the entry, or 0 when it gives none.
mode_t EntryMode(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return 0;
    return static_cast<mode_t>((attributes >> 16) & 0x1FF);
}

// Expands every entry of an open archive to "folder/name" (see
// Command_Unzip), whole or not at all: every entry is read and checked
// before the first is written, so an archive refused for any entry writes
// nothing. The entries held at once are bounded by kUnzipTotalLimit, as the
// largest single entry is. Answers the entry count, or -1 with `fault` (when
// given) naming the first entry refused or not written and why.
int Expand(zip_t* archive, const std::string& folder, int nameCount, int nameSize, char* names,
           std::string* fault) {
    const auto refuse = [fault](const char* why, const char* entry) {
        Support_DebugOutput("UNZIP: %s: %s\n", why, entry);
        if (fault != nullptr && fault->empty()) *fault = std::string(why) + ": " + entry;
        return -1;
    };
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    // The declared sizes first (each is checked against its bytes as it is
    // read): an archive that would expand past the bound reads nothing.
    zip_uint64_t declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &info) != 0 ||
            (info.valid & ZIP_STAT_SIZE) == 0)
            continue;
        declared += std::min<zip_uint64_t>(info.size, kUnzipTotalLimit + 1);
        if (declared > kUnzipTotalLimit) {
            const std::string limit = std::to_string(kUnzipTotalLimit >> 20) + " MiB";
            const bool named = (info.valid & ZIP_STAT_NAME) != 0 && info.name != nullptr;
            return refuse(("archive expands past its limit of " + limit + " at").c_str(),
                          named ? info.name : std::to_string(i).c_str());
        }
    }
    std::vector<ReadyEntry> ready;
    zip_uint64_t held = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* entryName = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
        const char* why = nullptr;
        zip_stat_t info;
        zip_stat_init(&info);
        if (entryName == nullptr)
            why = "entry without a name";
        else if (!SafeEntryName(entryName))
            why = "refused entry leaving the destination folder";
        else if (zip_stat_index(archive, index, 0, &info) != 0 || (info.valid & ZIP_STAT_SIZE) == 0)
            why = "entry whose size cannot be read";
        // A folder holds no bytes; written as a file it would stand where
        // its name says a folder is.
        else if (entryName[std::strlen(entryName) - 1] == '/' && info.size != 0)
            why = "folder entry carrying data";
        else if (info.size > kUnzipTotalLimit - held)
            why = "archive expands past its limit at";
        if (why != nullptr) {
            FreeEntries(ready);
            return refuse(why, entryName != nullptr ? entryName : std::to_string(i).c_str());
        }
        ReadyEntry entry{folder + "/" + entryName, nullptr, info.size, EntryMode(archive, index),
                         entryName[std::strlen(entryName) - 1] == '/'};
        // A file of size 0 is read too: its end and CRC are checked like any other's.
        if (!entry.folder && (info.size > static_cast<zip_uint64_t>(INT32_MAX) ||
                              !ReadEntry(archive, index, info.size, &entry.bytes))) {
            FreeEntries(ready);
            return refuse("entry damaged (its bytes, size or CRC differ from what it declares)", entryName);
        }
        held += info.size;
        ready.push_back(std::move(entry));
    }
    for (ReadyEntry& e : ready) {
        char path[kFilePathBufferSize];
        if (e.folder) {
            // A folder entry (an empty folder among them) is made as a folder
            // and keeps the mode folders are made with: it needs its search bit.
            if (!LoadSave::_GetSaveFileName(path, sizeof(path), e.target.c_str()) ||
                !ForceDirectories(path)) {
                const std::string target = e.target;
                FreeEntries(ready);
                return refuse("Failed to make folder entry", target.c_str());
            }
            continue;
        }
        // An entry of size 0 is written as an empty file: a game's marker
        // file counts by being there.
        if (!LoadSave::WriteFile(e.target.c_str(), e.bytes, static_cast<int>(e.size))) {
            const std::string target = e.target;
            FreeEntries(ready);
            return refuse("Failed to write compressed file entry", target.c_str());
        }
        // An entry without a mode of its own takes the written file's, which
        // may be that of a file it replaced: its execute bits go all the same.
        struct stat written {};
        if (LoadSave::_GetSaveFileName(path, sizeof(path), e.target.c_str()) && stat(path, &written) == 0)
            chmod(path, KeptMode(e.mode != 0 ? e.mode : written.st_mode));
    }
    FreeEntries(ready);
    for (zip_int64_t i = 0; names != nullptr && nameSize > 0 && i < count && i < nameCount; ++i) {
        const char* entryName = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        std::snprintf(names + static_cast<size_t>(i) * static_cast<size_t>(nameSize),
                      static_cast<size_t>(nameSize), "%s/%s", folder.c_str(),
                      entryName != nullptr ? entryName : "");
    }
    return static_cast<int>(count);
}

// The file-system path of a save-area folder, or "" when it maps to none.
std::string SaveFolderPath(const std::string& folder) {
    char path[kFilePathBufferSize];
    return LoadSave::_GetSaveFileName(path, sizeof(path), folder.c_str()) ? std::string(path) : std::string();
}

} // namespace

int Command_Unzip(const char* zipPath, const char* destination, int nameCount, int nameSize, char* names) {
    int error = 0;
    zip_t* archive = zipPath != nullptr ? zip_open(zipPath, 0, &error) : nullptr;
    if (archive == nullptr) {
        Support_DebugOutput("Unable to open %s for decompression\n", zipPath != nullptr ? zipPath : "(null)");
        return 0;
    }
    const int count =
        Expand(archive, destination != nullptr ? destination : "", nameCount, nameSize, names, nullptr);
    zip_discard(archive); // opened for reading: nothing to write back
    return count < 0 ? 0 : count;
}

bool Command_UnzipBundle(const char* zipPath, const char* destination, const char* required,
                         std::string* error) {
    const auto fail = [error](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    if (zipPath == nullptr || destination == nullptr || destination[0] == '\0')
        return fail("no archive or no destination");
    const std::string folder = destination;
    const std::string finalPath = SaveFolderPath(folder);
    const std::string fresh = folder + ".expanding";
    const std::string freshPath = SaveFolderPath(fresh);
    if (finalPath.empty() || freshPath.empty()) return fail("the destination lies outside the save area");
    std::error_code ignored;
    std::filesystem::remove_all(freshPath, ignored);

    int code = 0;
    zip_t* archive = zip_open(zipPath, ZIP_CHECKCONS, &code);
    if (archive == nullptr) return fail(std::string("the archive cannot be opened: ") + zipPath);
    std::string fault;
    const int count = Expand(archive, fresh, 0, 0, nullptr, &fault);
    zip_discard(archive);
    const std::string need = freshPath + "/" + (required != nullptr ? required : "");
    if (fault.empty() && count < 1) fault = "the archive holds no entries";
    if (fault.empty() && required != nullptr && !std::filesystem::is_regular_file(need, ignored))
        fault = std::string("the archive holds no ") + required;
    if (!fault.empty()) {
        std::filesystem::remove_all(freshPath, ignored);
        return fail(fault);
    }
    // Only a whole, checked expansion replaces what an earlier one left.
    std::filesystem::remove_all(finalPath, ignored);
    std::filesystem::rename(freshPath, finalPath, ignored);
    if (ignored) {
        std::filesystem::remove_all(freshPath, ignored);
        return fail("the expanded archive cannot take the place of the earlier one");
    }
    return true;
}

bool Command_ExpandGameBundle(const char* zipPath, std::string* gameFile, std::string* error) {
    const std::string folder = std::string(GetSavePrePend()) + "game";
    if (!Command_UnzipBundle(zipPath, folder.c_str(), "assets/game.ios", error)) return false;
    if (gameFile != nullptr) *gameFile = folder + "/assets/game.ios";
    return true;
}
