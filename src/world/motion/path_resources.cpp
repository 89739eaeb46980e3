// The path table: loading the "PATH" chunk, and the table operations. Paths
// and their names are copied out of the data file, so nothing refers to the
// file's image after loading.
#include "world/motion/path_resources.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/game_image.h"
#include "core/base/memory_manager.h"
#include "core/registries/resource_table.h"
#include "core/values/stream.h"
#include "core/values/stream_record_list.h"
#include "model/datafile/chunk_loaders.h"
#include "world/motion/path.h"

namespace {

// The paths by index; an empty index has neither path nor name.
CResourceTable<CPath> g_Paths;

constexpr const char* kNewPathName = "__newpath";

} // namespace

// ---------------------------------------------------------------------------
// Start-up, loading and shut-down

void INITIALIZE_Path() {
    Path_Init();
}

void Path_Init() {
    g_Paths.Clear();
}

void Path_Quit() {
    Path_Init();
}

// The table becomes the chunk's paths only when every record has been read.
void Path_Load(ImageReader& chunk) {
    // Names copied from the data file and the points of its path records add
    // up to at most the load budget: records are reached by offset, so a
    // small file could otherwise name one huge record from every index.
    const size_t budget = GameData_LoadBudget(chunk.ImageLength());
    size_t copied = 0;
    g_Paths.Load(chunk, "path count is too large", [&](int i, uint32_t offset) {
        ImageReader record = chunk.At(offset);
        // A record without a name offset gets the empty name.
        const char* name = chunk.String(record.U32());
        if (name == nullptr) name = "";
        auto path = std::make_unique<CPath>();
        path->LoadFromChunk(record);
        copied += std::strlen(name) + 1 + sizeof(PathPoint) * static_cast<size_t>(path->GetCount());
        if (copied > budget)
            GameData_Fail(chunk.Chunk(),
                          "path %d at offset %u: the paths' points and names add up to more than the %zu "
                          "bytes a file of this size may load",
                          i, offset, budget);
        return CResourceRecord<CPath>{std::move(path), name};
    });
}

// Unlike the chunk, the stream form empties the table first and keeps the
// indexes it read before a path that fails.
bool Path_Load(CStream* stream, int64_t inflateLimit) {
    if (stream == nullptr) return false;
    g_Paths.Clear();
    try {
        return Stream_ReadRecordList(
            stream, "Path_Load", 420, inflateLimit,
            [](int32_t count) {
                g_Paths.Reset(count);
                return true;
            },
            [](int32_t i, CStream* entry, int64_t&) {
                char* name = entry->ReadString();
                auto path = std::make_unique<CPath>();
                CPath* filling = path.get();
                try {
                    g_Paths.Put(i, std::move(path), name);
                } catch (...) {
                    ZQ_Free(name);
                    throw;
                }
                ZQ_Free(name);
                return filling->LoadFromStream(entry);
            });
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// Lookups

int Path_Number() {
    return g_Paths.Number();
}

bool Path_Exists(int index) {
    return g_Paths.Exists(index);
}

CPath* Path_Data(int index) {
    return g_Paths.Data(index);
}

const char* Path_Name(int index) {
    return g_Paths.Name(index);
}

int Path_Find(const char* name) {
    return g_Paths.Find(name);
}

// ---------------------------------------------------------------------------
// Changes

int Path_Add() {
    return g_Paths.Append(std::make_unique<CPath>(), kNewPathName);
}

bool Path_Delete(int index) {
    return g_Paths.Delete(index);
}

int Path_Duplicate(int index) {
    const CPath* source = g_Paths.Data(index);
    if (source == nullptr) return -1;
    auto copy = std::make_unique<CPath>();
    copy->Assign(source);
    return g_Paths.Append(std::move(copy), kNewPathName);
}

bool Path_Assign(int to, int from) {
    const CPath* source = g_Paths.Data(from);
    if (source == nullptr || to < 0 || to >= g_Paths.Number()) return false;
    if (to == from) {
        Error_Show_Action("ERROR: Can not assign a path to itself!", false);
        return false;
    }
    // An empty index gets a new path, named as one added there would be.
    if (!g_Paths.Exists(to)) g_Paths.Replace(to, std::make_unique<CPath>(), kNewPathName);
    g_Paths.Data(to)->Assign(source);
    return true;
}

void Motion_RegisterChunkLoaders() {
    GameData_RegisterChunkLoader(GameData_Tag("PATH"), [](ImageReader& chunk) { Path_Load(chunk); });
    GameData_RegisterTableReset(TableResetSlot::Paths, Path_Init);
}
