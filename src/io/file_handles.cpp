// Scripts' open files: text files and binary files by handle (1 to 31 each,
// in-memory files of the file service, written back whole on closing) and
// the one legacy current file (a C stream). What must stay true: a handle's
// status says whether its record holds a file; every name is mapped into
// the save area (or, for reading, the bundle) before anything is opened, so
// no built-in here reads or writes anywhere else; a refused open leaves the
// record closed.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/os/file_paths.h"
#include "core/os/load_save.h"
#include "core/os/memory_file.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "io/file_builtins.h"
#include "io/file_names.h"

namespace {

constexpr int kFileSlots = 32; // handles 1 to 31; record 0 unused (binary) or the legacy file (text)
constexpr int kPathSize = 1024;
constexpr int kLegacyReadLimit = 1024;

enum TextStatus { kClosed = 0, kReading = 1, kWriting = 2 };

struct BinFile {
    std::string path;
    std::string savePath; // where writing goes, mapped once at opening
    int mode = 0;         // 0 read, 1 write, 2 read and write
    _ZQFILE* file = nullptr;
    bool open = false;
};

struct TextFile {
    std::string path;
    _ZQFILE* file = nullptr;
    int status = kClosed;
};

struct LegacyFile {
    std::string path;
    FILE* stream = nullptr;
    int status = kClosed;
};

BinFile g_binFiles[kFileSlots];
TextFile g_textFiles[kFileSlots];
LegacyFile g_legacy;

// ---- handles

int FreeTextHandle() {
    for (int i = 1; i < kFileSlots; ++i)
        if (g_textFiles[i].status == kClosed) return i;
    Error_Show_Action("Cannot open another file (maximum exceeded).", false);
    return -1;
}

int FreeBinHandle() {
    for (int i = 1; i < kFileSlots; ++i)
        if (!g_binFiles[i].open) return i;
    Error_Show_Action("Cannot open another file (maximum exceeded).", false);
    return -1;
}

TextFile* TextFor(const RValue* args, int status, const char* message) {
    const int handle = ZQGetInt32(args, 0);
    if (handle >= 1 && handle < kFileSlots && g_textFiles[handle].status == status &&
        g_textFiles[handle].file != nullptr)
        return &g_textFiles[handle];
    Error_Show_Action(message, false);
    return nullptr;
}

TextFile* Reading(const RValue* args) {
    return TextFor(args, kReading, "File is not opened for reading.");
}

TextFile* Writing(const RValue* args) {
    return TextFor(args, kWriting, "File not opened for writing.");
}

BinFile* BinFor(const RValue* args, const char* message = "File is not opened.") {
    const int handle = ZQGetInt32(args, 0);
    if (handle >= 1 && handle < kFileSlots && g_binFiles[handle].open && g_binFiles[handle].file != nullptr)
        return &g_binFiles[handle];
    Error_Show_Action(message, false);
    return nullptr;
}

// Closes a file; a failed write-back is reported by the file service on
// the debug console. False when the write-back failed.
bool CloseFile(_ZQFILE*& file) {
    const bool ok = LoadSave::fclose(file) == 0;
    file = nullptr;
    return ok;
}

bool CloseText(TextFile& record, bool writeBack) {
    bool ok = true;
    if (record.file != nullptr) {
        if (!writeBack) record.file->writeBack = false;
        ok = CloseFile(record.file);
    }
    record.path.clear();
    record.status = kClosed;
    return ok;
}

bool CloseBin(BinFile& record, bool writeBack) {
    bool ok = true;
    if (record.file != nullptr) {
        if (!writeBack) record.file->writeBack = false;
        ok = CloseFile(record.file);
    }
    record.path.clear();
    record.savePath.clear();
    record.open = false;
    return ok;
}

// file_close answers nothing, so a written file that did not reach the disk
// (a write or the final flush failed) is said in the file service's one
// line, as every other failed save is.
void CloseLegacy() {
    if (g_legacy.stream != nullptr) {
        const bool failed = std::ferror(g_legacy.stream) != 0;
        const bool closed = std::fclose(g_legacy.stream) == 0;
        if ((failed || !closed) && g_legacy.status == kWriting)
            dbg_csol->Output("Cannot write %s: %s\n", g_legacy.path.c_str(),
                             std::strerror(closed ? EIO : errno));
    }
    g_legacy.stream = nullptr;
    g_legacy.path.clear();
    g_legacy.status = kClosed;
}

void SetText(RValue& result, const char* bytes, size_t length) {
    ZQSetStringBytes(&result, bytes, length);
}

// While it lives, numbers are formatted and parsed with "." as the decimal
// point whatever the process's locale is.
class CNumbers {
public:
    CNumbers() : m_previous(uselocale(File_CNumericLocale())) {}
    ~CNumbers() { uselocale(m_previous); }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    locale_t m_previous;
};

int OpenText(const std::string& path, const char* mode, int status) {
    const int handle = FreeTextHandle();
    if (handle < 0) return -1;
    TextFile& record = g_textFiles[handle];
    record.path = path;
    record.file = LoadSave::fopen(path.c_str(), mode);
    if (record.file == nullptr) {
        dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        record.path.clear();
        return -1;
    }
    // A written file's path is already its save path: it goes back there as
    // it stands, never mapped a second time.
    if (status == kWriting) record.file->writeBackPath = path;
    record.status = status;
    return handle;
}

// The save path of a file to be written, its folders made; empty (and
// reported) when the name has no place in the save area.
std::string WritePathOf(const char* name) {
    std::string path = File_SavePath(name);
    if (path.empty()) {
        dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", name != nullptr ? name : "");
        return {};
    }
    EnsureDirectoryIsCreated(path.c_str());
    return path;
}

} // namespace

// ---------------------------------------------------------------------------
// Text files

BUILTIN(F_FileTextOpenRead) {
    ZQSetResultReal(result, -1);
    const char* name = ZQGetString(args, 0);
    const std::string path = File_ReadPath(name);
    if (path.empty()) {
        dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", name != nullptr ? name : "");
        return;
    }
    ZQSetResultReal(result, OpenText(path, "rt", kReading));
}

BUILTIN(F_FileTextOpenFromString) {
    ZQSetResultReal(result, -1);
    if (args[0].Kind() != VALUE_STRING) {
        dbg_csol->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const int handle = FreeTextHandle();
    if (handle < 0) return;
    const char* text = ZQGetString(args, 0);
    if (text == nullptr) text = "";
    TextFile& record = g_textFiles[handle];
    record.file = LoadSave::OpenFromBytes(text, static_cast<int>(std::strlen(text)));
    if (record.file == nullptr) return; // out of memory: the handle stays free
    record.path = "FileFromString";
    record.status = kReading;
    ZQSetResultReal(result, handle);
}

BUILTIN(F_FileTextOpenWrite) {
    ZQSetResultReal(result, -1);
    const std::string path = WritePathOf(ZQGetString(args, 0));
    if (!path.empty()) ZQSetResultReal(result, OpenText(path, "w", kWriting));
}

BUILTIN(F_FileTextOpenAppend) {
    ZQSetResultReal(result, -1);
    const char* name = ZQGetString(args, 0);
    const std::string path = WritePathOf(name);
    if (path.empty()) return;
    // A file of the bundle is carried into the save area, where it grows.
    if (!LoadSave::SaveFileExists(name) && LoadSave::BundleFileExists(name)) {
        int length = 0;
        char* bytes = LoadSave::_ReadFile(File_BundlePath(name).c_str(), &length);
        const bool copied = bytes != nullptr && LoadSave::_WriteFile(path.c_str(), bytes, length);
        ZQ_Free(bytes);
        // Appending to an empty file in its place would drop the bundle's text.
        if (!copied) {
            dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
            return;
        }
    }
    ZQSetResultReal(result, OpenText(path, "a+", kWriting));
}

BUILTIN(F_FileTextClose) {
    const int handle = ZQGetInt32(args, 0);
    if (handle < 1 || handle >= kFileSlots) {
        Error_Show_Action("Trying to close text file that has not been opened.", false);
        return;
    }
    // 0, or -1 when the file could not be written back: a script can tell a
    // save that did not reach the disk from one that did.
    ZQSetResultReal(result, CloseText(g_textFiles[handle], true) ? 0 : -1);
}

BUILTIN(F_FileTextEof) {
    ZQSetResultReal(result, 0);
    const TextFile* record = Reading(args);
    if (record != nullptr) ZQSetResultReal(result, LoadSave::zqfeof(record->file) != 0 ? 1 : 0);
}

BUILTIN(F_FileTextEoln) {
    ZQSetResultReal(result, 0);
    const TextFile* record = Reading(args);
    if (record != nullptr) ZQSetResultReal(result, LoadSave::zqfeoln(record->file) != 0 ? 1 : 0);
}

// Up to the line end, which stays unread; 0xFF bytes are left out.
BUILTIN(F_FileTextReadString) {
    const TextFile* record = Reading(args);
    if (record == nullptr) return SetText(result, "", 0);
    _ZQFILE* file = record->file;
    std::string text;
    while (file->cursor < file->size) {
        const unsigned char* bytes = file->bytes;
        const unsigned char c = bytes[file->cursor];
        if (c == '\n' || c == '\r') break;
        // Copy the run up to the next special byte at once.
        int end = file->cursor;
        while (end < file->size && bytes[end] != '\n' && bytes[end] != '\r' && bytes[end] != 0xFF) ++end;
        text.append(reinterpret_cast<const char*>(bytes) + file->cursor,
                    static_cast<size_t>(end - file->cursor));
        file->cursor = end < file->size && bytes[end] == 0xFF ? end + 1 : end;
    }
    SetText(result, text.data(), text.size());
}

BUILTIN(F_FileTextReadReal) {
    ZQSetResultReal(result, 0);
    const TextFile* record = Reading(args);
    if (record == nullptr) return;
    double value = 0;
    LoadSave::freadreal(record->file, &value);
    ZQSetResultReal(result, value);
}

// The rest of the line and its end; the empty string at the end.
BUILTIN(F_FileTextReadln) {
    const TextFile* record = Reading(args);
    if (record == nullptr || record->file->cursor >= record->file->size) return SetText(result, "", 0);
    _ZQFILE* file = record->file;
    const unsigned char* start = file->bytes + file->cursor;
    const size_t left = static_cast<size_t>(file->size - file->cursor);
    const void* feed = std::memchr(start, '\n', left);
    const size_t length =
        feed != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(feed) - start) + 1 : left;
    file->cursor += static_cast<int>(length);
    SetText(result, reinterpret_cast<const char*>(start), length);
}

BUILTIN(F_FileTextWriteString) {
    TextFile* record = Writing(args);
    if (record == nullptr) return;
    const char* text = ZQGetString(args, 1);
    if (text != nullptr) LoadSave::fputs(record->file, text);
}

BUILTIN(F_FileTextWriteReal) {
    TextFile* record = Writing(args);
    if (record == nullptr) return;
    const double value = ZQGetReal(args, 1);
    char text[64];
    {
        CNumbers numbers;
        std::snprintf(text, sizeof text, "%g ", value);
    }
    LoadSave::fputs(record->file, text);
}

BUILTIN(F_FileTextWriteln) {
    TextFile* record = Writing(args);
    if (record != nullptr) LoadSave::fputs(record->file, "\n");
}

// ---------------------------------------------------------------------------
// Binary files

BUILTIN(F_FileBinOpen) {
    ZQSetResultReal(result, -1);
    const char* name = ZQGetString(args, 0);
    const std::string nameText = name != nullptr ? name : "";
    const int mode = ZQGetInt32(args, 1);
    const std::string savePath = File_SavePath(name);
    std::string path = File_ReadPath(name);
    if (path.empty()) path = savePath;
    if (path.empty() || (mode != 0 && savePath.empty())) {
        dbg_csol->Output("Error opening binary file %s\n", nameText.c_str());
        return;
    }
    const int handle = FreeBinHandle();
    if (handle < 0) return;
    if (mode != 0) EnsureDirectoryIsCreated(savePath.c_str());
    BinFile& record = g_binFiles[handle];
    record.path = path;
    record.savePath = savePath;
    record.file = LoadSave::fopen(path.c_str(), mode == 0 ? "rb" : mode == 1 ? "wb" : "rw");
    if (record.file == nullptr) {
        dbg_csol->Output("Error opening binary file %s\n", nameText.c_str());
        record.path.clear();
        record.savePath.clear();
        return;
    }
    // Read from wherever the file was found, written back to its save path.
    if (mode != 0) record.file->writeBackPath = savePath;
    record.mode = mode;
    record.open = true;
    ZQSetResultReal(result, handle);
}

BUILTIN(F_FileBinRewrite) {
    BinFile* record = BinFor(args, "Trying to rewrite unopened file.");
    if (record == nullptr) return;
    CloseFile(record->file);
    record->file = LoadSave::fopen(record->savePath.c_str(), "wb+");
    if (record->file != nullptr) record->file->writeBackPath = record->savePath;
    record->mode = 1;
}

BUILTIN(F_FileBinClose) {
    BinFile* record = BinFor(args, "Trying to close unopened file.");
    if (record != nullptr) ZQSetResultReal(result, CloseBin(*record, true) ? 0 : -1); // as file_text_close
}

BUILTIN(F_FileBinSeek) {
    BinFile* record = BinFor(args);
    if (record == nullptr) return;
    const double position = ZQGetReal(args, 1);
    LoadSave::fseek(record->file, position > 0 ? static_cast<long>(std::min(position, 2147483647.0)) : 0, 0);
}

BUILTIN(F_FileBinSize) {
    ZQSetResultReal(result, 0);
    const BinFile* record = BinFor(args);
    if (record != nullptr) ZQSetResultReal(result, record->file->size);
}

BUILTIN(F_FileBinPosition) {
    ZQSetResultReal(result, 0);
    const BinFile* record = BinFor(args);
    if (record != nullptr) ZQSetResultReal(result, LoadSave::ftell(record->file));
}

BUILTIN(F_FileBinReadByte) {
    ZQSetResultReal(result, 0);
    const int handle = ZQGetInt32(args, 0);
    const BinFile* record =
        handle >= 1 && handle < kFileSlots && g_binFiles[handle].open ? &g_binFiles[handle] : nullptr;
    unsigned char byte = 0;
    if (record == nullptr || record->file == nullptr || record->path.empty() ||
        (record->mode != 0 && record->mode != 2) || LoadSave::fread(&byte, 1, 1, record->file) != 1) {
        Error_Show_Action("Error reading byte.", false);
        return;
    }
    ZQSetResultReal(result, byte);
}

BUILTIN(F_FileBinWriteByte) {
    BinFile* record = BinFor(args);
    if (record == nullptr || record->mode == 0) return;
    const auto byte = static_cast<unsigned char>(ZQGetInt64(args, 1) & 0xFF);
    LoadSave::fwrite(&byte, 1, 1, record->file);
}

// ---------------------------------------------------------------------------
// The legacy current file: a C stream on the mapped name.

BUILTIN(F_FileOpenRead) {
    CloseLegacy();
    const std::string path = File_ReadPath(ZQGetString(args, 0));
    if (path.empty()) return;
    g_legacy.stream = std::fopen(path.c_str(), "rt");
    if (g_legacy.stream == nullptr) return;
    g_legacy.path = path;
    g_legacy.status = kReading;
}

namespace {

void OpenLegacyForWriting(const char* name, const char* mode, const char* message) {
    if (name == nullptr) {
        Error_Show_Action(message, false);
        return;
    }
    CloseLegacy();
    const std::string path = File_SavePath(name);
    if (path.empty()) {
        Error_Show_Action(message, false);
        return;
    }
    EnsureDirectoryIsCreated(path.c_str());
    g_legacy.stream = std::fopen(path.c_str(), mode);
    if (g_legacy.stream == nullptr) {
        Error_Show_Action(message, false);
        return;
    }
    g_legacy.path = path;
    g_legacy.status = kWriting;
}

FILE* LegacyStream(int status, const char* message) {
    if (g_legacy.status == status && g_legacy.stream != nullptr) return g_legacy.stream;
    Error_Show_Action(message, false);
    return nullptr;
}

} // namespace

BUILTIN(F_FileOpenWrite) {
    OpenLegacyForWriting(ZQGetString(args, 0), "w+", "Error opening file for writing.");
}

BUILTIN(F_FileOpenAppend) {
    OpenLegacyForWriting(ZQGetString(args, 0), "a+", "Error opening file for appending.");
}

BUILTIN(F_FileClose) {
    CloseLegacy();
}

BUILTIN(F_FileEof) {
    ZQSetResultReal(result, 0);
    FILE* stream = LegacyStream(kReading, "File is not opened for reading.");
    if (stream != nullptr) ZQSetResultReal(result, std::feof(stream) != 0 ? 1 : 0);
}

BUILTIN(F_FileReadString) {
    FILE* stream = LegacyStream(kReading, "File not opened for reading.");
    if (stream == nullptr) return SetText(result, "", 0);
    std::string text;
    for (int c; text.size() < kLegacyReadLimit && (c = std::fgetc(stream)) != EOF;) {
        if (c == '\n' || c == '\r') break;
        text += static_cast<char>(c);
    }
    SetText(result, text.data(), text.size());
}

BUILTIN(F_FileReadReal) {
    ZQSetResultReal(result, 0);
    FILE* stream = LegacyStream(kReading, "File not opened for reading.");
    if (stream == nullptr) return;
    double value = 0;
    CNumbers numbers;
    if (std::fscanf(stream, "%lf", &value) != 1) value = 0;
    ZQSetResultReal(result, value);
}

BUILTIN(F_FileReadln) {
    FILE* stream = LegacyStream(kReading, "File not opened for reading.");
    if (stream == nullptr) return SetText(result, "", 0);
    std::string text;
    for (int c; text.size() < kLegacyReadLimit && (c = std::fgetc(stream)) != EOF;) {
        text += static_cast<char>(c);
        if (c == '\n') break;
    }
    SetText(result, text.data(), text.size());
}

BUILTIN(F_FileWriteString) {
    FILE* stream = LegacyStream(kWriting, "File not opened for writing.");
    if (stream == nullptr) return;
    const char* text = ZQGetString(args, 0);
    if (text != nullptr) std::fputs(text, stream);
}

BUILTIN(F_FileWriteReal) {
    FILE* stream = LegacyStream(kWriting, "File not opened for writing.");
    if (stream == nullptr) return;
    const double value = ZQGetReal(args, 0);
    CNumbers numbers;
    std::fprintf(stream, "%10.4f", value);
}

BUILTIN(F_FileWriteln) {
    FILE* stream = LegacyStream(kWriting, "File not opened for writing.");
    if (stream != nullptr) std::fputs("\n", stream);
}

// ---------------------------------------------------------------------------

std::string File_SavePath(const char* name) {
    char path[kPathSize];
    if (name == nullptr || !LoadSave::_GetSaveFileName(path, sizeof path, name)) return {};
    return path;
}

std::string File_BundlePath(const char* name) {
    char path[kPathSize];
    if (name == nullptr || !LoadSave::_GetBundleFileName(path, sizeof path, name)) return {};
    return path;
}

std::string File_ReadPath(const char* name) {
    if (name == nullptr) return {};
    if (LoadSave::SaveFileExists(name)) return File_SavePath(name);
    if (LoadSave::BundleFileExists(name)) return File_BundlePath(name);
    return {};
}

void FileHandles_Close(bool writeBack) {
    for (BinFile& record : g_binFiles) CloseBin(record, writeBack);
    for (TextFile& record : g_textFiles) CloseText(record, writeBack);
    CloseLegacy();
}
