// File service: the two prefixes, name mapping, whole-file reads, atomic
// writes and existence tests. Paths are built in std::string and only copied
// into caller buffers once their length is known to fit, so a long name is
// refused with a message rather than cut or overflowed.
#include "core/os/load_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/memory_manager.h"
#include "core/base/support_output.h"
#include "core/os/mutex.h"
#include "core/os/unzip.h"

char* g_pGameName = nullptr;
char* g_pWorkingDirectory = nullptr;
std::atomic<bool> g_InitFilePathBuffer{false};
char g_FilePathBuffer[kFilePathBufferSize];
char g_SaveGamePathBuffer[kFilePathBufferSize];
const char* tempdir = nullptr;
SaveWhitelistEntry* g_pSaveWhitelist = nullptr;
SaveWhitelistEntry* g_pLoadWhitelist = nullptr;

namespace {

Mutex& PrefixMutex() {
    static Mutex mutex("FilePrefixMutex");
    return mutex;
}

// The save area's folder name; guarded by the prefix mutex.
std::string& SaveAreaFolder() {
    static std::string folder = kSaveAreaFolderName;
    return folder;
}

// Whether a data file has named the folder (LoadSave_SetSaveAreaFolder);
// guarded by the prefix mutex. Only a named folder is made before anything
// is written into it: the default one serves a ".zip" game's expansion
// alone, and a runner whose game has its own folder makes no other.
bool& SaveAreaNamed() {
    static bool named = false;
    return named;
}

bool FolderNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::string WithTrailingSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// True when path fits `size` bytes with its terminator and the path limit;
// otherwise reports it.
bool FitsBuffer(const std::string& path, size_t size) {
    const size_t limit = size < kFilePathBufferSize ? size : kFilePathBufferSize;
    if (path.size() < limit) return true;
    Support_DebugOutput("File path of %zu bytes does not fit in %zu bytes: %.200s...\n", path.size(), limit,
                        path.c_str());
    return false;
}

bool WriteResult(char* dst, int size, const std::string& path) {
    if (!FitsBuffer(path, static_cast<size_t>(size))) {
        dst[0] = '\0';
        return false;
    }
    std::memcpy(dst, path.c_str(), path.size() + 1);
    return true;
}

// Stores a prefix when it fits its buffer; otherwise leaves the buffer empty,
// which makes every name of that place unmappable.
void StorePrefix(char* buffer, const std::string& prefix) {
    if (!FitsBuffer(prefix, kFilePathBufferSize)) {
        buffer[0] = '\0';
        return;
    }
    std::memcpy(buffer, prefix.c_str(), prefix.size() + 1);
}

// The bundle: the folder of the game data file, else assets/ beside the executable.
std::string ComputeFilePrefix() {
    if (g_pGameName != nullptr && g_pGameName[0] != '\0') {
        const char* sep = std::strrchr(g_pGameName, '/');
        if (sep == nullptr) sep = std::strrchr(g_pGameName, '\\');
        if (sep == nullptr) return WithTrailingSlash(FilePath_Standardise("")); // the current folder
        if (sep == g_pGameName) return "/";
        return WithTrailingSlash(
            FilePath_Standardise(std::string(g_pGameName, static_cast<size_t>(sep - g_pGameName))));
    }
    const char* exe = GetExeName();
    const char* sep = std::strrchr(exe, '/');
    const std::string folder = sep != nullptr ? std::string(exe, sep) : std::string();
    return WithTrailingSlash(FilePath_Standardise(folder + "/assets"));
}

void FillPrefixes() {
    if (g_InitFilePathBuffer) return;
    MutexLock lock(PrefixMutex());
    if (g_InitFilePathBuffer) return;
    StorePrefix(g_FilePathBuffer, ComputeFilePrefix());
    const std::string save = pathForDataFile();
    StorePrefix(g_SaveGamePathBuffer, save.empty() ? std::string() : WithTrailingSlash(save));
    g_InitFilePathBuffer = true;
}

// The working directory as an absolute folder with a trailing "/", or empty when unset.
std::string WorkingDirectory() {
    if (g_pWorkingDirectory == nullptr) return {};
    return WithTrailingSlash(FilePath_Standardise(g_pWorkingDirectory));
}

std::string FullPath(const char* name) {
    std::string path(name);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    if (path.empty() || path[0] != '/') {
        std::string base = WorkingDirectory();
        if (base.empty()) base = sysGetFilePrePend();
        path = WithTrailingSlash(base) + path;
    }
    return FilePath_Standardise(path);
}

// Included files are stored under lower-case names without blanks.
std::string BundleName(std::string rest) {
    for (char& c : rest) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == ' ')
            c = '_';
    }
    return rest;
}

// Where the two folders nest, the one nearer the file decides: a path in a
// save area that lies inside the game's folder is already a save path (taken
// as below the game's folder, it would map again, one level deeper each
// time), and a path in a game's folder that lies inside the save area (a
// bundle expanded there) is a name of the game's folder.
bool MapSaveName(const char* name, std::string& out) {
    const std::string save = sysGetSavePrePend();
    if (save.empty()) return false;
    const std::string full = FullPath(name);
    const std::string work = WorkingDirectory();
    const bool inSave = StartsWith(full, save);
    const bool inWork = !work.empty() && StartsWith(full, work);
    if (inWork && !(inSave && save.size() > work.size())) {
        out = save + full.substr(work.size());
    } else if (inSave || IsFilenameInWhiteList(g_pSaveWhitelist, full.c_str())) {
        out = full;
    } else {
        return false;
    }
    return true;
}

bool MapBundleName(const char* name, std::string& out) {
    const std::string full = FullPath(name);
    if (IsFilenameInWhiteList(g_pLoadWhitelist, full.c_str())) {
        out = full;
        return true;
    }
    const std::string prefix = sysGetFilePrePend();
    if (prefix.empty()) return false;
    const std::string work = WorkingDirectory();
    std::string rest;
    if (!work.empty() && StartsWith(full, work)) {
        rest = full.substr(work.size());
    } else if (StartsWith(full, prefix)) {
        rest = full.substr(prefix.size());
    } else {
        // Development runs: a name given absolutely below the folder the runtime
        // was started from is taken relative to it, when the bundle lies elsewhere.
        char* cwd = GetCurrentDir();
        const std::string current = cwd != nullptr ? WithTrailingSlash(cwd) : std::string("/");
        ZQ_Free(cwd);
        if (current == "/" || !StartsWith(full, current) || StartsWith(prefix, current)) return false;
        rest = full.substr(current.size());
    }
    out = prefix + BundleName(rest);
    return true;
}

// The mapped path, or empty (also when it exceeds the path limit, which is reported).
std::string SavePath(const char* name) {
    std::string path;
    if (name == nullptr || !MapSaveName(name, path) || !FitsBuffer(path, kFilePathBufferSize)) return {};
    return path;
}

std::string BundlePath(const char* name) {
    std::string path;
    if (name == nullptr || !MapBundleName(name, path) || !FitsBuffer(path, kFilePathBufferSize)) return {};
    return path;
}

void ReportReadError(const char* path) {
    char message[1024];
    std::snprintf(message, sizeof(message), "_ReadFile : %s ", path);
    std::perror(message);
    Support_DebugOutput("filename is %s\n", path);
}

std::atomic<unsigned> s_tempCounter{0};

} // namespace

// ---------------------------------------------------------------------------
// Prefixes and paths

void LoadSave_SetGameName(const char* path) {
    MutexLock lock(PrefixMutex());
    ZQ_Free(g_pGameName);
    g_pGameName = ZQStrDup(path);
    g_InitFilePathBuffer = false;
}

void LoadSave_SetWorkingDirectory(const char* dir) {
    ZQ_Free(g_pWorkingDirectory);
    g_pWorkingDirectory = ZQStrDup(dir);
}

const char* sysGetFilePrePend() {
    FillPrefixes();
    return g_FilePathBuffer;
}

const char* sysGetSavePrePend() {
    FillPrefixes();
    return g_SaveGamePathBuffer;
}

const char* GetFilePrePend() {
    return sysGetFilePrePend();
}

const char* GetSavePrePend() {
    return sysGetSavePrePend();
}

std::string LoadSave_SaveAreaFolderName(const char* name, int32_t id) {
    const std::string given = name != nullptr ? name : "";
    std::string safe = given.substr(0, kSaveAreaNameLimit);
    for (char& c : safe) {
        if (!FolderNameByte(c)) c = '_';
    }
    if (!safe.empty() && safe[0] == '.') safe[0] = '_'; // no hidden folder, no "." or ".."
    if (safe == given && !safe.empty() && id == 0) return safe;
    if (safe.empty()) safe = "game";
    const auto word = static_cast<uint32_t>(id);
    const char idBytes[4] = {static_cast<char>(word & 0xFF), static_cast<char>((word >> 8) & 0xFF),
                             static_cast<char>((word >> 16) & 0xFF), static_cast<char>(word >> 24)};
    const uint32_t crc = CalcCRC(idBytes, 4, CalcCRC(given.data(), static_cast<int>(given.size())));
    char suffix[10];
    std::snprintf(suffix, sizeof suffix, "-%08x", static_cast<unsigned>(crc));
    return safe + suffix;
}

void LoadSave_SetSaveAreaFolder(const std::string& folder) {
    MutexLock lock(PrefixMutex());
    SaveAreaFolder() = folder.empty() ? std::string(kSaveAreaFolderName) : folder;
    SaveAreaNamed() = true;
    g_InitFilePathBuffer = false;
}

std::string LoadSave_SaveAreaFolder() {
    MutexLock lock(PrefixMutex());
    return SaveAreaFolder();
}

std::string pathForDataFile() {
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The XDG rules ignore a relative value.
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const std::string home = FilePath_HomeFolder();
        if (home.empty()) return {};
        base = home + "/.local/share";
    }
    MutexLock lock(PrefixMutex());
    const std::string folder = FilePath_Standardise(base + "/" + SaveAreaFolder());
    if (SaveAreaNamed() && !DirectoryExists(folder.c_str())) ForceDirectories(folder.c_str());
    return folder;
}

bool GetFullPathName(const char* name, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return false;
    buffer[0] = '\0';
    if (name == nullptr) return false;
    return WriteResult(buffer, size, FullPath(name));
}

// ---------------------------------------------------------------------------
// Whitelist

bool IsFilenameInWhiteList(const SaveWhitelistEntry* list, const char* path) {
    if (path == nullptr) return false;
    for (const SaveWhitelistEntry* entry = list; entry != nullptr; entry = entry->next) {
        if (entry->text == nullptr) continue;
        if (entry->directory) {
            if (std::strncmp(path, entry->text, std::strlen(entry->text)) == 0) return true;
        } else if (strcasecmp(path, entry->text) == 0) {
            return true;
        }
    }
    return false;
}

bool IsDirectoryInWhitelist(const SaveWhitelistEntry* list, const char* path) {
    if (path == nullptr) return false;
    for (const SaveWhitelistEntry* entry = list; entry != nullptr; entry = entry->next) {
        if (entry->text == nullptr || !entry->directory) continue;
        if (std::strncmp(path, entry->text, std::strlen(entry->text)) == 0) return true;
    }
    return false;
}

namespace {

void Whitelist_Add(SaveWhitelistEntry*& list, const char* text, bool directory) {
    if (text == nullptr) return;
    auto* entry = static_cast<SaveWhitelistEntry*>(ZQ_Alloc(sizeof(SaveWhitelistEntry)));
    if (entry == nullptr) return;
    entry->text = ZQStrDup(text);
    entry->directory = directory;
    entry->next = list;
    list = entry;
}

void Whitelist_Clear(SaveWhitelistEntry*& list) {
    while (list != nullptr) {
        SaveWhitelistEntry* next = list->next;
        ZQ_Free(list->text);
        ZQ_Free(list);
        list = next;
    }
}

} // namespace

void SaveWhitelist_Add(const char* text, bool directory) {
    Whitelist_Add(g_pSaveWhitelist, text, directory);
}

void SaveWhitelist_Clear() {
    Whitelist_Clear(g_pSaveWhitelist);
}

// Kept as the full, standardised path, as bundle names are looked up.
void LoadWhitelist_Add(const char* path) {
    if (path == nullptr) return;
    Whitelist_Add(g_pLoadWhitelist, FullPath(path).c_str(), false);
}

void LoadWhitelist_Clear() {
    Whitelist_Clear(g_pLoadWhitelist);
}

// ---------------------------------------------------------------------------
// LoadSave

bool LoadSave::_GetSaveFileName(char* dst, int size, const char* name) {
    if (dst == nullptr || size <= 0) return false;
    dst[0] = '\0';
    std::string path;
    if (name == nullptr || !MapSaveName(name, path)) return false;
    return WriteResult(dst, size, path);
}

bool LoadSave::_GetBundleFileName(char* dst, int size, const char* name) {
    if (dst == nullptr || size <= 0) return false;
    dst[0] = '\0';
    std::string path;
    if (name == nullptr || !MapBundleName(name, path)) return false;
    return WriteResult(dst, size, path);
}

namespace {

// _ReadFile's read. With a check, the file's first bytes and its size go to
// the check before anything else is read, and a refusal ends the read there.
// Opened non-blocking so that a FIFO cannot stall the caller before fstat
// tells it is not a regular file.
char* ReadWholeFile(const char* path, int* length, size_t headLength, const LoadSave::FileHeadCheck* check) {
    if (path == nullptr) path = "";
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        ReportReadError(path);
        return nullptr;
    }
    struct stat info {};
    int error = 0;
    if (fstat(fd, &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = EISDIR;
    else if (!S_ISREG(info.st_mode))
        error = EINVAL; // devices and pipes have no whole contents
    else if (check != nullptr) {
        std::vector<uint8_t> head(headLength);
        size_t got = 0;
        while (got < headLength) {
            const ssize_t n = pread(fd, head.data() + got, headLength - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (!(*check)(head.data(), got, static_cast<int64_t>(info.st_size))) {
            close(fd);
            return nullptr;
        }
    }
    if (error == 0 && info.st_size >= INT_MAX) error = EFBIG; // lengths are reported as int
    if (error != 0) {
        close(fd);
        errno = error;
        ReportReadError(path);
        return nullptr;
    }
    const auto size = static_cast<size_t>(info.st_size);
    // Not cleared up front: the bytes read fill it, and the rest (a file that
    // shrank while read) is zeroed below.
    auto* block = static_cast<char*>(ZQ_AllocNoClear(size + 1));
    if (block == nullptr) {
        close(fd);
        errno = ENOMEM;
        ReportReadError(path);
        return nullptr;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, block + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (static_cast<size_t>(got) < size - done) {
            Support_DebugOutput("read underflow detected\n");
        }
        done += static_cast<size_t>(got);
    }
    close(fd);
    std::memset(block + done, 0, size + 1 - done);
    if (length != nullptr) *length = static_cast<int>(size);
    return block;
}

} // namespace

char* LoadSave::_ReadFile(const char* path, int* length) {
    return ReadWholeFile(path, length, 0, nullptr);
}

char* LoadSave::ReadSaveFile(const char* name, int* length) {
    const std::string path = SavePath(name);
    if (path.empty()) return nullptr;
    return _ReadFile(path.c_str(), length);
}

char* LoadSave::ReadBundleFile(const char* name, int* length) {
    const std::string path = BundlePath(name);
    if (path.empty()) return nullptr;
    return _ReadFile(path.c_str(), length);
}

char* LoadSave::ReadGameFile(const char* name, int* length) {
    if (SaveFileExists(name)) return ReadSaveFile(name, length);
    if (BundleFileExists(name)) return ReadBundleFile(name, length);
    return nullptr;
}

namespace {

// ReadOwnFile's choice of file, with ReadOwnFileIf's check when one is given.
char* ReadOwn(const char* path, int* length, size_t headLength, const LoadSave::FileHeadCheck* check) {
    if (path != nullptr && path[0] != '\0' && RegularFileExists(path))
        return ReadWholeFile(path, length, headLength, check);
    const std::string bundled = BundlePath(path);
    if (bundled.empty()) return nullptr;
    return ReadWholeFile(bundled.c_str(), length, headLength, check);
}

} // namespace

char* LoadSave::ReadOwnFile(const char* path, int* length) {
    return ReadOwn(path, length, 0, nullptr);
}

char* LoadSave::ReadOwnFileIf(const char* path, int* length, size_t headLength, const FileHeadCheck& check) {
    return ReadOwn(path, length, headLength, &check);
}

bool LoadSave::WriteFile(const char* name, const void* data, int length) {
    const std::string path = SavePath(name);
    return WriteSavePath(path.empty() ? nullptr : path.c_str(), name, data, length);
}

bool LoadSave::WriteSavePath(const char* path, const char* name, const void* data, int length) {
    if (path == nullptr || path[0] == '\0') {
        Support_DebugOutput("Cannot write %s: it lies outside the save area\n",
                            name != nullptr ? name : "(null)");
        return false;
    }
    EnsureDirectoryIsCreated(path);
    return _WriteFile(path, data, length);
}

namespace {

// One line on the debug console for each failed write, naming the file and
// the system's reason.
bool WriteFailed(const char* path, int error) {
    Support_DebugOutput("Cannot write %s: %s\n", path != nullptr ? path : "(null)", std::strerror(error));
    return false;
}

// The rename is only durable once the folder's own entry for it is on disk.
// A file system that cannot sync a folder (EINVAL) has nothing to sync.
bool SyncFolder(const std::string& folder, int* error) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    bool ok = fsync(fd) == 0 || errno == EINVAL;
    if (!ok) *error = errno;
    close(fd);
    return ok;
}

} // namespace

bool LoadSave::_WriteFile(const char* path, const void* data, int length) {
    if (path == nullptr || path[0] == '\0' || length < 0 || (data == nullptr && length > 0))
        return WriteFailed(path, EINVAL);
    // A short name in the same folder: rename is only atomic within one file
    // system, and a long base name plus a suffix could pass the name limit.
    const char* slash = std::strrchr(path, '/');
    const std::string folder = slash != nullptr ? std::string(path, slash + 1) : std::string();
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + ".zqtmp-" + std::to_string(getpid()) + "-" + std::to_string(s_tempCounter++);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return WriteFailed(path, errno);
    // A replaced file keeps its permissions.
    struct stat old {};
    if (stat(path, &old) == 0 && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);

    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    const auto size = static_cast<size_t>(length);
    bool ok = true;
    while (done < size) {
        const ssize_t wrote = write(fd, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            if (wrote == 0) errno = ENOSPC;
            ok = false;
            break;
        }
        done += static_cast<size_t>(wrote);
    }
    if (ok && fsync(fd) != 0) ok = false;
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temp.c_str(), path) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        return WriteFailed(path, error);
    }
    if (!SyncFolder(folder, &error)) return WriteFailed(path, error);
    return true;
}

bool LoadSave::SaveFileExists(const char* name) {
    const std::string path = SavePath(name);
    return !path.empty() && RegularFileExists(path.c_str());
}

bool LoadSave::BundleFileExists(const char* name) {
    const std::string path = BundlePath(name);
    return !path.empty() && RegularFileExists(path.c_str());
}

bool LoadSave::RemoveSaveFile(const char* name) {
    const std::string path = SavePath(name);
    return !path.empty() && unlink(path.c_str()) == 0;
}

int LoadSave::_ExpandCompressedFile(const char* destination, const char* archive, char* names, int entrySize,
                                    int maxNames) {
    return Command_Unzip(archive, destination, maxNames, entrySize, names);
}

void LoadSave::SetUp(IniFile* /*ini*/) {}

bool FileExists(const char* name) {
    return LoadSave::SaveFileExists(name) || LoadSave::BundleFileExists(name);
}

char* File_TempDir() {
    return ZQStrDup(tempdir);
}

void INITIALIZE_Support_File() {}

void FINALIZE_Support_File() {}

void LoadSave_Reset() {
    {
        MutexLock lock(PrefixMutex());
        SaveAreaFolder() = kSaveAreaFolderName;
        SaveAreaNamed() = false;
        g_InitFilePathBuffer = false;
    }
    LoadSave_SetGameName(nullptr);
    LoadSave_SetWorkingDirectory(nullptr);
    SaveWhitelist_Clear();
    LoadWhitelist_Clear();
}
