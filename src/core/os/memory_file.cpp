// In-memory files of the file service: opened whole, worked on in memory,
// written back whole on closing. What must stay true: `bytes` holds exactly
// size + 1 bytes with a zero last, every read is bounded by `size`, and a
// write-back goes through LoadSave::WriteFile (the save-area mapping and the
// atomic write), whose failure is passed on, never turned into success.
#include "core/os/memory_file.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/base/memory_manager.h"
#include "core/base/support_output.h"
#include "core/os/file_paths.h"
#include "core/os/load_save.h"

namespace {

bool HasLetter(const char* mode, char letter) {
    return mode != nullptr && std::strchr(mode, letter) != nullptr;
}

// Makes room for the file to be `size` bytes long (new bytes zero).
void Resize(_ZQFILE* file, int size) {
    file->bytes.resize(static_cast<size_t>(size) + 1, 0);
    file->bytes[static_cast<size_t>(size)] = 0;
    file->size = size;
}

bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

locale_t File_CNumericLocale() {
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

_ZQFILE* LoadSave::OpenFromBytes(const void* bytes, int length) {
    auto* file = new _ZQFILE;
    if (length < 0) length = 0;
    Resize(file, length);
    if (length > 0) std::memcpy(file->bytes.data(), bytes, static_cast<size_t>(length));
    file->used = length;
    return file;
}

_ZQFILE* LoadSave::fopen(const char* path, const char* mode) {
    if (path == nullptr) return nullptr;
    const bool text = HasLetter(mode, 't');
    const bool append = HasLetter(mode, 'a');
    const bool write = HasLetter(mode, 'w') || append || HasLetter(mode, '+');
    _ZQFILE* file = nullptr;
    if (HasLetter(mode, 'r') || append) {
        int length = 0;
        // Asked first, so that a file found nowhere is not reported as a read error.
        char* data = nullptr;
        if (RegularFileExists(path) || BundleFileExists(path)) data = ReadBundleFile(path, &length);
        if (data == nullptr && SaveFileExists(path)) data = ReadSaveFile(path, &length);
        if (data != nullptr) {
            file = OpenFromBytes(data, length);
            ZQ_Free(data);
            if (text && length >= 3 && std::memcmp(file->bytes.data(), "\xEF\xBB\xBF", 3) == 0)
                file->cursor = 3;
        }
    }
    if (write) {
        if (file == nullptr)
            file = OpenFromBytes(nullptr, 0);
        else if (append)
            file->cursor = file->size;
        file->writeBackPath = path;
        file->hasWriteBackPath = true;
        file->writeBack = true;
    }
    if (file != nullptr) file->textMode = text;
    return file;
}

int LoadSave::fclose(_ZQFILE* file) {
    if (file == nullptr) return 0;
    int result = 0;
    if (file->writeBack && file->hasWriteBackPath) {
        if (!WriteFile(file->writeBackPath.c_str(), file->bytes.data(), file->used)) {
            Support_DebugOutput("Failed to write file %s\n", file->writeBackPath.c_str());
            result = -1;
        }
    }
    delete file;
    return result;
}

int LoadSave::ftell(_ZQFILE* file) {
    return file != nullptr ? file->cursor : 0;
}

int LoadSave::fseek(_ZQFILE* file, long offset, int whence) {
    if (file == nullptr) return 0;
    long position;
    switch (whence) {
        case 0: position = offset; break;
        case 1: position = static_cast<long>(file->cursor) + offset; break;
        case 2: position = static_cast<long>(file->size) - (offset < 0 ? 0 : offset); break;
        default: return file->cursor;
    }
    if (position < 0) position = 0;
    if (position > file->size) position = file->size;
    file->cursor = static_cast<int>(position);
    return file->cursor;
}

int LoadSave::zqfeof(_ZQFILE* file) {
    return file == nullptr || file->cursor >= file->size ? 1 : 0;
}

int LoadSave::zqfeoln(_ZQFILE* file) {
    if (zqfeof(file)) return 1;
    const unsigned char c = file->bytes[static_cast<size_t>(file->cursor)];
    return c == '\r' || c == '\n' ? 1 : 0;
}

int LoadSave::fgetc(_ZQFILE* file) {
    if (file == nullptr) return -1;
    if (file->cursor >= file->size) {
        if (file->cursor < INT_MAX) ++file->cursor;
        return -1;
    }
    return static_cast<signed char>(file->bytes[static_cast<size_t>(file->cursor++)]);
}

int LoadSave::freadreal(_ZQFILE* file, double* out) {
    double value = 0;
    int consumed = 0;
    if (file != nullptr) {
        while (file->cursor < file->size && IsBlank(file->bytes[static_cast<size_t>(file->cursor)]))
            ++file->cursor;
        if (file->cursor < file->size) {
            // The zero after the contents stops strtod at the end at the latest.
            const char* start = reinterpret_cast<const char*>(file->bytes.data()) + file->cursor;
            char* end = nullptr;
            value = strtod_l(start, &end, File_CNumericLocale());
            consumed = static_cast<int>(end - start);
            file->cursor += consumed;
        }
    }
    if (out != nullptr) *out = value;
    return consumed;
}

int LoadSave::fread(void* dst, unsigned long itemSize, unsigned long count, _ZQFILE* file) {
    if (file == nullptr || dst == nullptr || file->cursor >= file->size) return 0;
    const unsigned long available = static_cast<unsigned long>(file->size - file->cursor);
    const unsigned long wanted =
        itemSize != 0 && count > available / itemSize ? available : itemSize * count; // no overflow
    const unsigned long n = wanted < available ? wanted : available;
    std::memcpy(dst, file->bytes.data() + file->cursor, n);
    file->cursor += static_cast<int>(n);
    return static_cast<int>(n);
}

int LoadSave::fwrite(const void* src, unsigned long itemSize, unsigned long count, _ZQFILE* file) {
    if (file == nullptr || src == nullptr || itemSize == 0 || count == 0) return 0;
    if (count > static_cast<unsigned long>(INT_MAX) / itemSize) return 0;
    const unsigned long n = itemSize * count;
    if (n > static_cast<unsigned long>(INT_MAX - file->cursor)) return 0;
    const int end = file->cursor + static_cast<int>(n);
    if (end > file->size) Resize(file, end);
    std::memcpy(file->bytes.data() + file->cursor, src, n);
    file->cursor = end;
    if (end > file->used) file->used = end;
    return static_cast<int>(n);
}

int LoadSave::fputs(_ZQFILE* file, const char* text) {
    if (file == nullptr || text == nullptr || text[0] == '\0') return 0;
    int written = 0;
    const char* run = text;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '\n' || (p > text && p[-1] == '\r')) continue;
        written += fwrite(run, 1, static_cast<unsigned long>(p - run), file);
        written += fwrite("\r\n", 1, 2, file);
        run = p + 1;
    }
    written += fwrite(run, 1, std::strlen(run), file);
    return written;
}
