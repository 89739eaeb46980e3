// The file service: maps file names into the save area (per-user, writable)
// and the bundle (the game data file's folder, read-only), reads whole files,
// writes them atomically, tests for existence and removes saved files.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/os/file_paths.h"
#include "core/os/http_hooks.h"

class IniFile;
struct _ZQFILE;

// ---------------------------------------------------------------------------
// Where the two places are.
//
// The bundle is the folder of the game data file `g_pGameName` ("-game"): a
// path without a folder means the current folder; with no game path at all it
// is "assets/" beside the executable. The save area is
// $XDG_DATA_HOME/FOLDER/ (~/.local/share/FOLDER/ when the variable is unset
// or not absolute), made with mode 0775 on first use. FOLDER is the game's
// own (LoadSave_SaveAreaFolderName of its data file's name and id), so one
// game's files never see another's; until a data file names its game, and
// for the game "corvane" (id 0), it is "corvane".

// Path of the game data file as given or located at start-up (memory-manager
// text, or null). Set it through LoadSave_SetGameName so that the prefixes are
// recomputed.
extern char* g_pGameName;
// The game data file's folder with its trailing separator (memory-manager
// text, or null until start-up sets it); relative names are taken against it
// and names below it map into both places. An empty text means the current folder.
extern char* g_pWorkingDirectory;
// True while both prefixes are filled; clearing it makes the next use recompute
// them. Atomic because loader threads may map names while the main thread runs.
extern std::atomic<bool> g_InitFilePathBuffer;
// The bundle prefix and the save prefix, each a folder with one trailing "/"
// (empty when the folder's path cannot be formed within the path limit).
extern char g_FilePathBuffer[kFilePathBufferSize];
extern char g_SaveGamePathBuffer[kFilePathBufferSize];
// The temporary folder's text; nothing sets it on this platform.
extern const char* tempdir;

// The save area's folder name inside the user's data folder before a data
// file names its game, and the game "corvane"'s own.
inline constexpr const char* kSaveAreaFolderName = "corvane";
// Longest game name kept whole in a folder name.
inline constexpr size_t kSaveAreaNameLimit = 64;

// The save area's folder name for a game of this name (the header's project
// name; null counts as empty) and id. A name of at most kSaveAreaNameLimit
// ASCII letters, digits, "_", "-" and "." (not first) with id 0 is the folder
// name as it stands; any other name is made safe (every other byte, and a
// leading ".", becomes "_"; cut to kSaveAreaNameLimit; "game" when empty) and
// followed by "-" and eight hex digits of the CRC-32 of the name and the id,
// so two games that differ in either never share a folder by chance, and no
// name can reach outside the user's data folder.
std::string LoadSave_SaveAreaFolderName(const char* name, int32_t id);
// Makes `folder` (from LoadSave_SaveAreaFolderName) the save area's folder
// name, to be made on the prefixes' recomputation, for which it marks them.
void LoadSave_SetSaveAreaFolder(const std::string& folder);
// The save area's folder name in use.
std::string LoadSave_SaveAreaFolder();

// Replaces g_pGameName with a copy of path (null clears it) and marks the
// prefixes for recomputation.
void LoadSave_SetGameName(const char* path);
// Replaces g_pWorkingDirectory with a copy of dir (null clears it).
void LoadSave_SetWorkingDirectory(const char* dir);

// The bundle prefix and the save prefix, filling both on first use.
const char* sysGetFilePrePend();
const char* sysGetSavePrePend();
const char* GetFilePrePend();
const char* GetSavePrePend();
// The save-area folder (no trailing "/"); empty when no home folder is known.
// It is made when missing once a data file has named it; before that, the
// default folder (kSaveAreaFolderName) is made only by a write into it.
std::string pathForDataFile();

// A name made absolute against the working directory (or, with none, the
// bundle prefix) and standardised; false (and an empty buffer) when it does not
// fit `size` bytes or the path limit.
bool GetFullPathName(const char* name, char* buffer, int size);

// ---------------------------------------------------------------------------
// The save whitelist: further places the game may write to. A file entry
// matches a path equal to its text ignoring ASCII case; a directory entry every
// path that begins with its text.
struct SaveWhitelistEntry {
    char* text;
    bool directory;
    SaveWhitelistEntry* next;
};
extern SaveWhitelistEntry* g_pSaveWhitelist;
bool IsFilenameInWhiteList(const SaveWhitelistEntry* list, const char* path);
// The same with directory entries only.
bool IsDirectoryInWhitelist(const SaveWhitelistEntry* list, const char* path);
void SaveWhitelist_Add(const char* text, bool directory);
void SaveWhitelist_Clear();
// The load whitelist: files outside the bundle the game may read (a path
// chosen in an open panel). A listed full path maps to itself as a bundle
// name, so reading it by that path finds it.
extern SaveWhitelistEntry* g_pLoadWhitelist;
void LoadWhitelist_Add(const char* path);
void LoadWhitelist_Clear();

// ---------------------------------------------------------------------------
class LoadSave {
public:
    // Name mapping. Each writes the full path of `name` into dst (size bytes) and
    // returns true, or writes the empty text and returns false when the name has
    // no place there or its path does not fit (the latter is reported).
    //
    // Save area: a name below the working directory maps to the save prefix plus
    // the rest; a path already in the save area or whitelisted maps to itself.
    // Where one folder lies inside the other, the nearer one decides: a path
    // in a save area inside the game's folder maps to itself. Callers map a
    // name once and keep the path (a save path below a game's folder that
    // lies inside the save area would map again to another place).
    static bool _GetSaveFileName(char* dst, int size, const char* name);
    // Bundle: a name below the working directory or the bundle maps to the bundle
    // prefix plus the rest, lower-cased (ASCII) with blanks as "_", which is how
    // the bundle stores its included files; the bundle's own folder keeps its case.
    static bool _GetBundleFileName(char* dst, int size, const char* name);

    // Reads the regular file at path whole into a new memory-manager block (free
    // it with ZQ_Free) of length + 1 zero-filled bytes, so the contents are
    // always followed by a zero byte. Stores the length when `length` is not
    // null. Null, with the system's error printed, when the path cannot be
    // opened, is not a regular file or is too large.
    static char* _ReadFile(const char* path, int* length);
    // The save-area file and the bundle file of a name (mapped as above; a
    // name that has no place there is read from nowhere).
    static char* ReadSaveFile(const char* name, int* length);
    static char* ReadBundleFile(const char* name, int* length);
    // The one rule for a name that comes from a script or a data file: the
    // save-area file when the save area holds one, else the bundle's. A name
    // that maps into neither place (an absolute path elsewhere, one that
    // climbs out with "..") is never read as it stands. Null, with nothing
    // printed, when neither place holds the file.
    static char* ReadGameFile(const char* name, int* length);
    // Only for paths the runtime composes itself (its data file, the debug
    // file and "options.ini" beside it, a command-line path): the path as it
    // stands when it names an existing regular file, else its bundle file.
    static char* ReadOwnFile(const char* path, int* length);
    // Asked, before a file is read, with its first bytes (`got` of them: fewer
    // than asked for when the file is shorter) and its size; true to read it.
    using FileHeadCheck = std::function<bool(const uint8_t* head, size_t got, int64_t size)>;
    // ReadOwnFile for a file that may be refused before it is read whole: its
    // first `headLength` bytes and its size go to `check` first, from the same
    // open file. Null without anything more read when the check answers
    // false (the check says why), else as ReadOwnFile.
    static char* ReadOwnFileIf(const char* path, int* length, size_t headLength, const FileHeadCheck& check);

    // Writes the bytes as the whole save-area file `name`, making its folders.
    static bool WriteFile(const char* name, const void* data, int length);
    // The same for a save-area path already mapped (a path is mapped once:
    // mapped again, a save area inside the game's folder would be entered
    // twice). A null or empty path is a name with no place in the save area,
    // reported by `name`. Every failure is one "Cannot write" line on the
    // debug console.
    static bool WriteSavePath(const char* path, const char* name, const void* data, int length);
    // Writes the file at path atomically: the bytes go to a temporary file in
    // the same folder, which is flushed to disk and renamed over path, and
    // the folder is flushed after the rename, so a crash or a full disk
    // leaves either the old file or the new one whole. False when any step
    // fails, with one line naming the path on the debug console.
    static bool _WriteFile(const char* path, const void* data, int length);

    // In-memory files (core/os/memory_file.h). The mode's letters count
    // wherever they stand: "r" or "a" read the file first (ReadBundleFile,
    // else ReadSaveFile; with "t" a UTF-8 byte-order mark is stepped over, not
    // removed); "w", "a" or "+" make the file one that closing writes back
    // (an empty one when nothing was read; "a" puts the cursor at the end).
    // Null only for a reading mode whose file is found nowhere.
    static _ZQFILE* fopen(const char* path, const char* mode);
    // Writes a file opened for writing back through WriteFile, then frees the
    // handle (null is ignored). 0, or -1 when the write-back failed (which is
    // reported on the debug console).
    static int fclose(_ZQFILE* file);
    static int ftell(_ZQFILE* file);
    // whence 0 from the start, 1 from the cursor, 2 back from the end; the
    // cursor stays within 0 to the size; another whence leaves it. The cursor.
    static int fseek(_ZQFILE* file, long offset, int whence);
    // 1 at or past the end.
    static int zqfeof(_ZQFILE* file);
    // 1 at the end or on a carriage return or line feed (not consumed).
    static int zqfeoln(_ZQFILE* file);
    // The next byte as a signed 8-bit value (so 0xFF reads as -1); at the end
    // -1, the cursor moving one further each time.
    static int fgetc(_ZQFILE* file);
    // Skips white space, then reads the longest number strtod accepts (with
    // "." as the decimal point); stores it (0 when none) and returns the
    // characters it consumed.
    static int freadreal(_ZQFILE* file, double* out);
    // Copies up to itemSize * count bytes from the cursor; the bytes copied.
    static int fread(void* dst, unsigned long itemSize, unsigned long count, _ZQFILE* file);
    // Writes at the cursor, growing the file as needed; the bytes written
    // (0 when the file would pass the int range).
    static int fwrite(const void* src, unsigned long itemSize, unsigned long count, _ZQFILE* file);
    // Writes the text with each line feed not preceded by a carriage return
    // written as carriage return and line feed; the bytes written.
    static int fputs(_ZQFILE* file, const char* text);
    // An in-memory file holding a copy of the bytes, never written back.
    static _ZQFILE* OpenFromBytes(const void* bytes, int length);

    // True when the mapped path is an existing regular file.
    static bool SaveFileExists(const char* name);
    static bool BundleFileExists(const char* name);
    // Removes the save-area file; true when it was removed.
    static bool RemoveSaveFile(const char* name);

    // Expands the zip archive into `destination` (see Command_Unzip); returns its result.
    static int _ExpandCompressedFile(const char* destination, const char* archive, char* names, int entrySize,
                                     int maxNames);
    // Start-up hands over "options.ini"; nothing here reads it.
    static void SetUp(IniFile* ini);

    // HTTP requests: each links a new entry at the head of the asynchronous
    // request list (the callbacks and user data given; its data block is the
    // body once the answer is in) and starts it; the entry's id, or -1 when no request could start
    // (the caller keeps its user data then). The result callback runs in the
    // asynchronous pass after the answer or the failure arrived.
    static int HTTP_Get(const char* url, HttpResultFunc result, HttpCleanupFunc cleanup, void* userData);
    // A POST of a text body as "application/x-www-form-urlencoded".
    static int HTTP_Post(const char* url, const char* body, HttpResultFunc result, HttpCleanupFunc cleanup,
                         void* userData);
    // Any method; `headers` is "name: value\r\n" lines (or null), `body` text (or null).
    static int HTTP_Request(const char* url, const char* method, const char* headers, const char* body,
                            HttpResultFunc result, HttpCleanupFunc cleanup, void* userData);
};

// The save area first, then the bundle.
bool FileExists(const char* name);

// No temporary folder on this platform: null.
char* File_TempDir();
void INITIALIZE_Support_File();
void FINALIZE_Support_File();
// No game name, working directory or save whitelist, and the save area's
// folder name back to kSaveAreaFolderName, named by no data file; the prefixes are worked out again
// on their next use (tests, and a fresh load).
void LoadSave_Reset();
