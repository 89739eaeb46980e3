// Arbitrary bytes as the older stream forms: the first byte chooses the
// reader (the script table, the path table, a room, or a run of compressed
// records), the rest is the stream. Nothing may be read outside the bytes, no
// count may size more than the bytes behind it can hold, and whatever loaded
// (or was left by a failed load) must answer every query and free cleanly.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/values/script.h"
#include "core/values/stream.h"
#include "model/instances/instance.h"
#include "model/objects/object_type.h"
#include "platform/hook_install.h"
#include "room/room.h"
#include "world/motion/path.h"
#include "world/motion/path_resources.h"

// The hooks the runtime's lower layers call through, as the program installs
// them before the game starts.
[[maybe_unused]] const bool g_hooksInstalled = (Platform_InstallHooks(), true);

namespace {

// Well above any honest record here, far below what would slow the run.
constexpr int64_t kLimit = int64_t{1} << 20;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// Two object types for the room's instances, one deeper than the other.
struct Scene {
    Scene() {
        dbg_csol = &g_dummyConsole;
        Object_Init();
        Object_Data(Object_Add())->m_depth = 10;
        Object_Add();
    }
};

void Scripts(CStream& s, int64_t size) {
    Script_Load(&s, kLimit);
    Check(Script_Number() <= size / 4);
    for (int i = 0; i < Script_Number(); ++i) {
        CScript* script = Script_Data(i);
        if (script == nullptr) continue;
        Check(script->GetText() != nullptr);
        if (script->m_pLegacyStream != nullptr) ZQ_Free(script->m_pLegacyStream->ReadString());
        Script_Find(Script_Name(i));
    }
    Script_Free();
}

void Paths(CStream& s, int64_t size) {
    Path_Load(&s, kLimit);
    Check(Path_Number() <= size / 4);
    // The points come from the bytes themselves (420) or from what the
    // records inflated to (800): either way no more than that.
    int64_t points = 0;
    for (int i = 0; i < Path_Number(); ++i) {
        Path_Find(Path_Name(i));
        CPath* path = Path_Data(i);
        if (path == nullptr) continue;
        points += path->GetCount();
        float x, y, speed;
        path->GetPosition(0.5f, x, y, speed);
        path->GetPathLength();
    }
    Check(points * 24 <= std::max(kLimit, size));
    Path_Add();
    Path_Quit();
}

void Room(CStream& s, int64_t size) {
    CRoom room;
    room.LoadFromStream(&s);
    Check(room.m_activeCount <= size / 20);
    Check(room.TileCount() <= size / 36);
    int walked = 0;
    for (CInstance* i = room.m_pFirstActive; i != nullptr; i = i->m_pNext) {
        Check(i->m_pNext == nullptr || !(i->m_pNext->m_listDepth < i->m_listDepth));
        ++walked;
    }
    Check(walked == room.m_activeCount);
    if (room.TileCount() > 0) room.FindTile(room.m_tiles[0].id);
    room.SortTiles();
}

void CompressedRecords(CStream& s) {
    while (s.GetPosition() < s.GetSize()) {
        CStream* inflated = s.ReadCompressedStream(kLimit);
        if (inflated != nullptr) {
            Check(inflated->GetSize() <= kLimit && inflated->GetPosition() == 0);
            delete inflated;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scene scene;
    if (size < 1) return 0;
    CStream s(0);
    s.SetBorrowed(true);
    s.LoadFromMemory(const_cast<uint8_t*>(data + 1), static_cast<int64_t>(size - 1));
    const int64_t bytes = static_cast<int64_t>(size - 1);
    switch (data[0] % 4) {
        case 0: Scripts(s, bytes); break;
        case 1: Paths(s, bytes); break;
        case 2: Room(s, bytes); break;
        default: CompressedRecords(s); break;
    }
    return 0;
}
