// In-memory files of the file service: opened whole, worked on in memory,
// written back whole on closing. What must stay true: `bytes` holds exactly
// size + 1 bytes with a zero last, every read is bounded by `size`, and a
// write-back goes to the save-area path mapped once, when the file was
// opened (mapping it again at closing would move a save path that lies
// inside the game's folder one level deeper), through the atomic write,
// whose failure is passed on, never turned into success.
#include "core/os/memory_file.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/base/memory_manager.h"
#include "core/os/file_paths.h"
#include "core/os/load_save.h"

namespace {

bool HasLetter(const char* mode, char letter) {
    return mode != nullptr && std::strchr(mode, letter) != nullptr;
}

// Makes the file `size` bytes long, new bytes zero; the block at least
// doubles, so a file written in small pieces is not copied each time.
// False (nothing changed) when out of memory.
bool Resize(_ZQFILE* file, int size) {
    const size_t need = static_cast<size_t>(size) + 1;
    if (need > file->capacity) {
        const size_t grown = file->capacity * 2;
        const size_t capacity = need > grown ? need : grown;
        auto* block = static_cast<unsigned char*>(
            MemoryManager::ReAlloc(file->bytes, capacity, __FILE__, __LINE__, false)); // zeroed below as used
        if (block == nullptr) return false;
        file->bytes = block;
        file->capacity = capacity;
    }
    if (size > file->size) std::memset(file->bytes + file->size, 0, static_cast<size_t>(size - file->size));
    file->bytes[size] = 0;
    file->size = size;
    return true;
}

// A handle over a block of length + 1 bytes, the last zero, which it takes.
_ZQFILE* Adopt(char* block, int length) {
    auto* file = new _ZQFILE;
    file->bytes = reinterpret_cast<unsigned char*>(block);
    file->capacity = static_cast<size_t>(length) + 1;
    file->size = file->used = length;
    return file;
}

bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

locale_t File_CNumericLocale() {
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

_ZQFILE::~_ZQFILE() {
    ZQ_Free(bytes);
}

_ZQFILE* LoadSave::OpenFromBytes(const void* bytes, int length) {
    if (length < 0 || bytes == nullptr) length = 0;
    auto* block = static_cast<char*>(ZQ_AllocNoClear(static_cast<size_t>(length) + 1));
    if (block == nullptr) return nullptr;
    if (length > 0) std::memcpy(block, bytes, static_cast<size_t>(length));
    block[length] = 0;
    return Adopt(block, length);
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
        if (BundleFileExists(path)) data = ReadBundleFile(path, &length);
        if (data == nullptr && SaveFileExists(path)) data = ReadSaveFile(path, &length);
        if (data != nullptr) {
            file = Adopt(data, length);
            if (text && length >= 3 && std::memcmp(file->bytes, "\xEF\xBB\xBF", 3) == 0) file->cursor = 3;
        }
    }
    if (write) {
        if (file == nullptr)
            file = OpenFromBytes(nullptr, 0);
        else if (append)
            file->cursor = file->size;
        if (file == nullptr) return nullptr;
        char mapped[kFilePathBufferSize];
        file->writeBackPath = _GetSaveFileName(mapped, sizeof mapped, path) ? mapped : "";
        file->hasWriteBackPath = true;
        file->writeBack = true;
        if (file->writeBackPath.empty()) file->refusedName = path; // said at closing, where the write fails
    }
    if (file != nullptr) file->textMode = text;
    return file;
}

int LoadSave::fclose(_ZQFILE* file) {
    if (file == nullptr) return 0;
    int result = 0;
    if (file->writeBack && file->hasWriteBackPath) {
        // The file service says why on the debug console, in one line.
        if (!WriteSavePath(file->writeBackPath.empty() ? nullptr : file->writeBackPath.c_str(),
                           file->refusedName.c_str(), file->bytes, file->used))
            result = -1;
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
    const unsigned char c = file->bytes[file->cursor];
    return c == '\r' || c == '\n' ? 1 : 0;
}

int LoadSave::fgetc(_ZQFILE* file) {
    if (file == nullptr) return -1;
    if (file->cursor >= file->size) {
        if (file->cursor < INT_MAX) ++file->cursor;
        return -1;
    }
    return static_cast<signed char>(file->bytes[file->cursor++]);
}

int LoadSave::freadreal(_ZQFILE* file, double* out) {
    double value = 0;
    int consumed = 0;
    if (file != nullptr) {
        while (file->cursor < file->size && IsBlank(file->bytes[file->cursor])) ++file->cursor;
        if (file->cursor < file->size) {
            // The zero after the contents stops strtod at the end at the latest.
            const char* start = reinterpret_cast<const char*>(file->bytes) + file->cursor;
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
    std::memcpy(dst, file->bytes + file->cursor, n);
    file->cursor += static_cast<int>(n);
    return static_cast<int>(n);
}

int LoadSave::fwrite(const void* src, unsigned long itemSize, unsigned long count, _ZQFILE* file) {
    if (file == nullptr || src == nullptr || itemSize == 0 || count == 0) return 0;
    if (count > static_cast<unsigned long>(INT_MAX) / itemSize) return 0;
    const unsigned long n = itemSize * count;
    if (n > static_cast<unsigned long>(INT_MAX - file->cursor)) return 0;
    const int end = file->cursor + static_cast<int>(n);
    if (end > file->size && !Resize(file, end)) return 0;
    std::memcpy(file->bytes + file->cursor, src, n);
    file->cursor = end;
    if (end > file->used) file->used = end;
    return static_cast<int>(n);
}

// The line ends are counted first, so the file grows once and each run
// between them is copied as a block.
int LoadSave::fputs(_ZQFILE* file, const char* text) {
    if (file == nullptr || text == nullptr || text[0] == '\0') return 0;
    const size_t length = std::strlen(text);
    const char* const end = text + length;
    size_t lone = 0;
    for (auto* p = static_cast<const char*>(std::memchr(text, '\n', length)); p != nullptr;
         p = static_cast<const char*>(std::memchr(p + 1, '\n', static_cast<size_t>(end - p - 1))))
        if (p == text || p[-1] != '\r') ++lone;
    if (lone == 0) return fwrite(text, 1, length, file);
    const size_t total = length + lone;
    if (total > static_cast<size_t>(INT_MAX - file->cursor)) return 0;
    const int stop = file->cursor + static_cast<int>(total);
    if (stop > file->size && !Resize(file, stop)) return 0;
    unsigned char* out = file->bytes + file->cursor;
    const char* run = text;
    for (auto* p = static_cast<const char*>(std::memchr(text, '\n', length)); p != nullptr;
         p = static_cast<const char*>(std::memchr(p + 1, '\n', static_cast<size_t>(end - p - 1)))) {
        if (p != text && p[-1] == '\r') continue;
        std::memcpy(out, run, static_cast<size_t>(p - run));
        out += p - run;
        *out++ = '\r';
        *out++ = '\n';
        run = p + 1;
    }
    std::memcpy(out, run, static_cast<size_t>(end - run));
    file->cursor = stop;
    if (stop > file->used) file->used = stop;
    return static_cast<int>(total);
}
