// The skeletal runtime's allocation hooks and its whole-file read.
#include "skeleton/runtime/extension.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/base/memory_manager.h"
#include "core/os/load_save.h"
#include "skeleton/runtime/bone.h"
#include "skeleton/runtime/json.h"

namespace {

void* SystemMalloc(size_t size) {
    return std::malloc(size);
}
void SystemFree(void* ptr) {
    std::free(ptr);
}

void* (*g_debugMalloc)(size_t, const char*, int) = nullptr;
void* (*g_malloc)(size_t) = SystemMalloc;
void (*g_free)(void*) = SystemFree;

} // namespace

void* _malloc(size_t size, const char* file, int line) {
    if (g_debugMalloc != nullptr) return g_debugMalloc(size, file, line);
    return g_malloc(size);
}

void* _calloc(size_t num, size_t size, const char* file, int line) {
    // A product that wraps would hand back a block smaller than asked for.
    if (size != 0 && num > SIZE_MAX / size) return nullptr;
    void* block = _malloc(num * size, file, line);
    if (block != nullptr) std::memset(block, 0, num * size);
    return block;
}

void _free(void* ptr) {
    g_free(ptr);
}

void _setDebugMalloc(void* (*debugMalloc)(size_t, const char*, int)) {
    g_debugMalloc = debugMalloc;
}
void _setMalloc(void* (*malloc)(size_t)) {
    g_malloc = malloc;
}
void _setFree(void (*free)(void*)) {
    g_free = free;
}

// The name is a script's or a data file's, so it goes through the file
// service's one rule (the save area, then the bundle), never opened as it
// stands; the bytes move into a block of the runtime's own allocator, which
// is how its callers free them.
char* _readFile(const char* path, int* length) {
    if (path == nullptr) return nullptr;
    int size = 0;
    char* file = LoadSave::ReadGameFile(path, &size);
    if (file == nullptr) return nullptr;
    char* data = size >= 0 ? SP_MALLOC(char, static_cast<size_t>(size) + 1) : nullptr;
    if (data != nullptr) {
        std::memcpy(data, file, static_cast<size_t>(size));
        data[size] = 0;
        *length = size;
    }
    ZQ_Free(file);
    return data;
}

char* _spUtil_readFile(const char* path, int* length) {
    return _readFile(path, length);
}

char* _spCopyString(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = SP_MALLOC(char, size);
    if (copy != nullptr) std::memcpy(copy, text, size);
    return copy;
}

void SkeletonRuntime_Reset() {
    g_debugMalloc = nullptr;
    g_malloc = SystemMalloc;
    g_free = SystemFree;
    spBone_setYDown(0);
    Json_clearError();
}
