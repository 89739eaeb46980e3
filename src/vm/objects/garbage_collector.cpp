// The script-object collector's collections: the root walk (the running
// room's instances, the layer and camera managers' script instances, every
// data structure, what the running frames of the bytecode machine hold, the
// objects native holders pin), the generational mark and sweep with
// promotion and the statistics that choose the next generation, the full
// collection, and the thread that releases the variables of swept objects.
//
// What must stay true:
// - Nothing a live object can reach is released. Dispose functions are script
//   code: they run only after the sweep has finished (an object they create or
//   revive never meets a stale bit), and everything an object awaiting its
//   dispose reaches is kept for that collection (a revived object never holds
//   a released one). Instances belong to their rooms and are never swept.
// - The release thread touches only the objects it is given, their slot
//   arrays, maps and map cells, and its own lists. Strings, arrays and owned
//   pointers are shared with values the main thread uses: the thread leaves
//   each value that holds one in place and hands it back, and the main thread
//   releases it when it takes the lists back. So reference counts stay plain
//   integers and value copies pay nothing for the thread.
// - Hand-over: the main thread fills the object list and raises the build
//   counter (release); the thread sees it (acquire), works, and raises the
//   clean counter (release); the main thread touches the lists again only after
//   seeing the clean counter equal the build counter (acquire). Neither side
//   spins: each sleeps on one condition variable until the other signals.
#include "vm/objects/garbage_collector.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/console.h"
#include "core/base/hash_map.h"
#include "core/base/memory_manager.h"
#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "core/os/timing.h"
#include "core/values/collector.h"
#include "core/values/collector_hooks.h"
#include "core/values/object_base.h"
#include "core/values/object_hooks.h"
#include "core/values/slots_moved.h"
#include "core/values/variables.h"
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"
#include "data/ds_tables.h"
#include "model/instances/instance.h"
#include "room/camera_manager.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "vm/call_frame.h"
#include "vm/machine.h"
#include "vm/machine_stack.h"
#include "vm/objects/standard_objects.h"

namespace {

// ---------------------------------------------------------------------------
// [SECTION] Hand-over state

// What one hand-over carries. `objects` is written by the main thread while
// the counters are equal; the rest by the thread while they differ.
struct ReleaseWork {
    std::vector<ZQObjectBase*> objects; // swept objects whose variables go
    ZQObjectBase* freeList = nullptr;   // the released objects, linked
    ZQObjectBase* freeTail = nullptr;
    RValue* cellList = nullptr; // map cells released empty, linked
    RValue* cellTail = nullptr;
    std::vector<RValue*> heldValues; // slot values still holding a string, array or pointer
    std::vector<void*> heldBlocks;   // the slot arrays those values live in
    std::vector<RValue*> heldCells;  // map cells still holding one
};
ReleaseWork g_work;
std::atomic<int64_t> g_ObjectGCbuildframe{0};
std::atomic<int64_t> g_ObjectGCcleanframe{0};

// Lets the standard condition variable sleep on the runtime's own mutex.
struct LockableMutex {
    Mutex* mutex;
    void lock() { mutex->Lock(); }
    void unlock() { mutex->Unlock(); }
};

// The thread and what it sleeps on; made at start, freed after the join, so
// that nothing it waits on is destroyed under it at exit.
struct GCThread {
    CThread thread;
    Mutex termMutex{"TermMutex"};
    std::condition_variable_any wake;
};
GCThread* g_pGCThread = nullptr;

// Scratch of the sweep, reused between collections.
std::vector<ZQObjectBase*> g_dead;
std::vector<ZQObjectBase*> g_dormant;
std::vector<std::pair<ZQObjectBase*, RValue>> g_pendingDispose;

// The pinned objects and their counts (garbage_collector.h). Read with the
// machine's roots: a pin whose object was released behind the collector's
// back is passed by, as a stale stack cell is.
std::unordered_map<ZQObjectBase*, int32_t> g_pins;

// ---------------------------------------------------------------------------
// [SECTION] Release of swept objects

// The thread's release of one object's variables (see the banner for what
// it leaves to the main thread).
void ReleaseOffThread(ZQObjectBase* object, ReleaseWork& work) {
    if (RValue* slots = object->m_slots) {
        const int32_t count = object->m_slotCount;
        object->m_slots = nullptr;
        object->m_slotCapacity = 0;
        object->m_slotCount = 0;
        Object_NoteSlotsMoved();
        bool held = false;
        for (int32_t i = 0; i < count; ++i) {
            if (!RValue_NeedsRelease(&slots[i])) continue;
            work.heldValues.push_back(&slots[i]);
            held = true;
        }
        if (held)
            work.heldBlocks.push_back(slots);
        else
            ZQ_Free(slots);
    }
    if (ZQVarMap* map = object->m_pVarMap) {
        object->m_pVarMap = nullptr;
        map->ForEach([&work](int, RValue*& cell) {
            if (RValue_NeedsRelease(cell)) {
                work.heldCells.push_back(cell);
                return;
            }
            *cell = RValue_Undefined();
            FreeRValue(cell, &work.cellList, &work.cellTail);
        });
        delete map;
    }
    object->m_pPrototype = nullptr;
    object->m_pHidden[OBJECT_HIDDEN_PROTOTYPE] = nullptr;
    object->m_pHidden[OBJECT_HIDDEN_ELEMENTS] = nullptr;
}

void ReleaseObjects(ReleaseWork& work) {
    for (ZQObjectBase* object : work.objects) {
        ReleaseOffThread(object, work);
        if (work.freeTail == nullptr) work.freeTail = object;
        object->m_pNextObject = work.freeList;
        work.freeList = object;
        object->m_pOuterObject = nullptr;
    }
}

// Without the thread: the same release, at once, on the main thread.
void ReleaseInline(std::vector<ZQObjectBase*>& objects) {
    for (ZQObjectBase* object : objects) {
        ZQObjectBase::FreeVars(object);
        object->m_pNextObject = ZQObjectBase::ms_pFreeList;
        ZQObjectBase::ms_pFreeList = object;
        object->m_pOuterObject = nullptr;
    }
    objects.clear();
}

// ---------------------------------------------------------------------------
// [SECTION] The thread

bool WorkPending() {
    return g_ObjectGCbuildframe.load(std::memory_order_acquire) !=
           g_ObjectGCcleanframe.load(std::memory_order_relaxed);
}

void* GCThreadFunc(CThread* thread) {
    auto* self = static_cast<GCThread*>(thread->GetUserData());
    LockableMutex lockable{&self->termMutex};
    for (;;) {
        {
            std::unique_lock<LockableMutex> lock(lockable);
            self->wake.wait(lock, [thread] { return thread->QuitRequested() || WorkPending(); });
        }
        // Work handed over before the quit request is still done.
        if (WorkPending()) {
            ReleaseObjects(g_work);
            g_ObjectGCcleanframe.fetch_add(1, std::memory_order_release);
            std::lock_guard<LockableMutex> lock(lockable);
            self->wake.notify_all();
            continue;
        }
        if (thread->QuitRequested()) break;
    }
    // Hash tables this thread parked would otherwise outlive it.
    CHashMapTables_Release();
    return nullptr;
}

void WaitForClean() {
    if (g_pGCThread == nullptr) return;
    auto caughtUp = [] {
        return g_ObjectGCcleanframe.load(std::memory_order_acquire) ==
               g_ObjectGCbuildframe.load(std::memory_order_relaxed);
    };
    if (caughtUp()) return;
    LockableMutex lockable{&g_pGCThread->termMutex};
    std::unique_lock<LockableMutex> lock(lockable);
    g_pGCThread->wake.wait(lock, caughtUp);
}

void HandOver() {
    if (g_work.objects.empty()) return;
    if (g_pGCThread == nullptr) {
        ReleaseInline(g_work.objects);
        return;
    }
    g_ObjectGCbuildframe.fetch_add(1, std::memory_order_release);
    LockableMutex lockable{&g_pGCThread->termMutex};
    std::lock_guard<LockableMutex> lock(lockable);
    g_pGCThread->wake.notify_all();
}

void StartThread() {
    if (g_pGCThread != nullptr || !g_fJSGarbageCollection) return;
    auto* made = new GCThread();
    made->thread.SetMutex(&made->termMutex);
    g_pGCThread = made;
    if (!made->thread.Start(GCThreadFunc, made)) {
        // No thread: collections release on the main thread.
        g_pGCThread = nullptr;
        delete made;
    }
}

void EndThread() {
    GCThread* running = g_pGCThread;
    if (running == nullptr) return;
    running->thread.SetQuit();
    {
        LockableMutex lockable{&running->termMutex};
        std::lock_guard<LockableMutex> lock(lockable);
        running->wake.notify_all();
    }
    running->thread.WaitForExit();
    g_pGCThread = nullptr;
    delete running;
    Collector_TakeBackReleased();
}

void ResetHandOver() {
    EndThread();
    g_pins.clear();
    Collector_TakeBackReleased();
    g_work.objects.clear();
    g_work.objects.shrink_to_fit();
    g_dead.clear();
    g_dead.shrink_to_fit();
    g_dormant.clear();
    g_dormant.shrink_to_fit();
    g_ObjectGCbuildframe.store(0, std::memory_order_relaxed);
    g_ObjectGCcleanframe.store(0, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// [SECTION] Roots

template <typename Fn>
void ForEachRootInstance(Fn&& fn) {
    if (CRoom* room = Run_Room) {
        for (CInstance* i = room->m_pFirstActive; i != nullptr; i = i->m_pNext) fn(i);
        for (CInstance* i = room->m_pFirstDeactive; i != nullptr; i = i->m_pNext) fn(i);
    }
    if (CInstance* layers = CLayerManager::m_pScriptInstance) fn(layers);
    if (CInstance* cameras = g_CM.GetScriptInstance()) fn(cameras);
}

// Every structure of every kind, maps and lists first. The caller holds the lock.
template <typename Fn>
void ForEachStructure(Fn&& fn) {
    auto each = [&fn](auto** items, int count) {
        for (int i = 0; i < count; ++i)
            if (items[i] != nullptr) fn(*items[i]);
    };
    each(themaps.Items(), themaps.Count());
    each(thelists.Items(), thelists.Count());
    int count = 0;
    CDS_Stack** stacks = GetTheStacks(count);
    each(stacks, count);
    CDS_Queue** queues = GetTheQueues(count);
    each(queues, count);
    CDS_Grid** grids = GetTheGrids(count);
    each(grids, count);
    CDS_Priority** priorities = GetThePriorityQueues(count);
    each(priorities, count);
}

// What the running frames of the bytecode machine hold is a root while they
// run: the values on each frame's stack (what the code pushed, the
// arguments, a with-block's saved self and other), its locals, self and
// other and those its script calls keep in their call-frame records, and
// the value of a throw on its way to a handler. A frame that ends, also
// when a throw leaves it, is off the chain of running frames and so holds
// nothing any more: no root is added or removed on the machine's own paths,
// which cost nothing for it with the collector off.
//
// A frame keeps no stack pointer (the release loop holds it in a register),
// and a block's cells below it may keep the marks of values since taken. So
// the whole block is read, and a pointer found there counts only once it is
// found among the registered objects, or among the live array records
// (collector.h) for an array value: a stale cell never leads the collector
// to memory it may not read, and at worst keeps an object alive until the
// cell is written again or the frame ends.
std::vector<ZQObjectBase*> g_machineHeld;
std::vector<const RefDynamicArrayOfRValue*> g_machineHeldArrays;

void HoldObject(ZQObjectBase* object) {
    if (object != nullptr) g_machineHeld.push_back(object);
}
void HoldValue(const RValue& value) {
    if (RValue_HoldsObject(&value))
        g_machineHeld.push_back(value.pObj);
    else if (RValue_HoldsArray(&value) && Collector_IsLiveArray(value.pRefArray))
        g_machineHeldArrays.push_back(value.pRefArray);
}

void GatherFrame(const VMExec* exec) {
    HoldObject(exec->pLocals);
    HoldObject(exec->pSelf);
    HoldObject(exec->pOther);
    if (exec->pStack == nullptr || exec->pCellMarks == nullptr || exec->stackSize < 16) return;
    const uint8_t* const end = exec->pStack + exec->stackSize;
    for (const uint8_t* p = exec->pStack; end - p >= 16; p += 4) {
        if (VM_Mark(exec, p) != MARK_VALUE) continue;
        RValue value;
        VM_LoadValue(p, &value);
        HoldValue(value);
    }
    // Each script call's record, from the innermost out; the frame's own
    // record (no caller's frame base) ends the chain.
    for (const uint8_t* frame = exec->pFrameBase;
         frame != nullptr && frame >= exec->pStack && end - frame >= VM_CALL_FRAME_BYTES;) {
        VMCallRecord record;
        std::memcpy(static_cast<void*>(&record), frame, sizeof record);
        HoldObject(record.caller.pLocals);
        HoldObject(record.caller.pSelf);
        HoldObject(record.caller.pOther);
        // Records lie ever nearer the end of the block: anything else is
        // not a record and ends the walk.
        if (record.caller.pFrameBase <= frame) break;
        frame = record.caller.pFrameBase;
    }
}

// Calls onObject(object) once for each registered object the machine holds
// or a pin keeps,
// and onArray(value) for each live array record it holds (once or more).
template <typename ObjectFn, typename ArrayFn>
void ForEachMachineRoot(ObjectFn&& onObject, ArrayFn&& onArray) {
    g_machineHeld.clear();
    g_machineHeldArrays.clear();
    for (const VMExec* exec = g_pCurrentExec; exec != nullptr; exec = exec->pPrev) GatherFrame(exec);
    HoldValue(g_exceptionVar);
    for (const auto& pin : g_pins) HoldObject(pin.first);
    for (const RefDynamicArrayOfRValue* record : g_machineHeldArrays) {
        RValue array;
        array.pRefArray = const_cast<RefDynamicArrayOfRValue*>(record);
        array.flags = 0;
        array.kind = VALUE_ARRAY;
        onArray(&array);
    }
    g_machineHeldArrays.clear();
    if (g_machineHeld.empty()) return;
    std::sort(g_machineHeld.begin(), g_machineHeld.end());
    g_machineHeld.erase(std::unique(g_machineHeld.begin(), g_machineHeld.end()), g_machineHeld.end());
    for (int32_t id = 0; id < g_slotObjects.m_capacity; ++id) {
        ZQObjectBase* object = g_slotObjects.m_pObjects[id];
        if (object != nullptr && std::binary_search(g_machineHeld.begin(), g_machineHeld.end(), object))
            onObject(object);
    }
    g_machineHeld.clear();
}

void BuildDynamicRoots(int generation) {
    CGCGeneration& gen = g_GCGens[generation];
    gen.ResetDynamicRoots();
    ForEachRootInstance([&gen](CInstance* instance) { gen.AddDynamicRoot(instance, true); });
    ForEachMachineRoot([&gen](ZQObjectBase* object) { gen.AddDynamicRoot(object, true); },
                       [generation](const RValue* array) { Collector_AddArrayRoots(array, generation); });
    DS_AutoMutex lock;
    ForEachStructure([generation](auto& structure) { structure.Add4GC(generation); });
}

// Every instance is a root of the full collection, the running room's and
// those its room keeps off every list (a persistent room's) alike.
void MarkAllRoots(uint32_t* bitmap, int32_t bits) {
    if (g_pGlobal != nullptr) Collector_Mark(g_pGlobal, bitmap, bits);
    for (int32_t id = 0; id < g_slotObjects.m_capacity; ++id) {
        ZQObjectBase* object = g_slotObjects.m_pObjects[id];
        if (object != nullptr && object->m_kind == OBJECT_KIND_INSTANCE) Collector_Mark(object, bitmap, bits);
    }
    ForEachMachineRoot([bitmap, bits](ZQObjectBase* object) { Collector_Mark(object, bitmap, bits); },
                       [bitmap, bits](const RValue* array) { Collector_MarkArray(array, bitmap, bits); });
    DS_AutoMutex lock;
    ForEachStructure([bitmap, bits](auto& structure) { structure.Mark4GC(bitmap, bits); });
}

// ---------------------------------------------------------------------------
// [SECTION] Sweep

// Finds the unmarked objects of generations up to `generation` and settles
// them: an object whose dispose function has not run is kept, with
// everything it reaches, and queued for its dispose; every other is
// unregistered and queued for release. Returns how many it settled.
// Instances are never settled: an unmarked one belongs to a room that keeps
// it off every list (a persistent room, or the persistent instances between
// rooms), and what it holds is marked from it before anything is settled.
uint32_t Sweep(int generation, int32_t bits) {
    g_dead.clear();
    g_dormant.clear();
    const int32_t registered = g_slotObjects.m_count;
    int32_t seen = 0;
    const int32_t words = (bits + 31) / 32;
    for (int32_t w = 0; w < words && seen < registered; ++w) {
        const uint32_t word = g_pGCMap[w];
        if (word == ~0u) {
            seen += 32;
            continue;
        }
        for (int32_t b = 0; b < 32; ++b) {
            const int32_t id = w * 32 + b;
            if (id >= bits) break;
            if ((word & (1u << b)) != 0) {
                ++seen;
                continue;
            }
            ZQObjectBase* object = g_slotObjects.Get(id);
            if (object == nullptr) continue;
            ++seen;
            if (object->m_kind == OBJECT_KIND_INSTANCE)
                g_dormant.push_back(object);
            else if (object->m_generation <= generation)
                g_dead.push_back(object);
        }
    }
    g_MaxGen = generation;
    for (ZQObjectBase* instance : g_dormant) {
        g_FirstTime = true;
        Collector_Mark(instance, g_pGCMap, bits);
    }
    g_FirstTime = false;
    g_MaxGen = 4;
    g_dormant.clear();

    g_pendingDispose.clear();
    for (ZQObjectBase* object : g_dead) {
        if (Collector_IsMarked(g_pGCMap, object->m_slotId)) continue;
        RValue dispose = ZQObjectBase::GetDispose(object);
        if (dispose.Kind() != VALUE_UNSET) g_pendingDispose.emplace_back(object, dispose);
    }
    g_MaxGen = generation;
    for (auto& pending : g_pendingDispose) Collector_MarkReferents(pending.first, g_pGCMap, bits);
    g_MaxGen = 4;
    for (auto& pending : g_pendingDispose) {
        const int32_t id = pending.first->m_slotId;
        g_pGCMap[id >> 5] |= 1u << (id & 31);
    }

    uint32_t settled = static_cast<uint32_t>(g_pendingDispose.size());
    for (ZQObjectBase* object : g_dead) {
        if (Collector_IsMarked(g_pGCMap, object->m_slotId)) continue;
        object->Unregister(); // which takes it out of every generation's roots
        object->m_className = nullptr;
        g_work.objects.push_back(object);
        ++settled;
    }
    g_dead.clear();
    return settled;
}

// Runs the dispose functions the sweep queued. Each object is marked disposed
// first: unless its dispose makes it reachable, the next collection that
// finds it releases it.
void RunPendingDisposes() {
    std::vector<std::pair<ZQObjectBase*, RValue>> pending;
    pending.swap(g_pendingDispose);
    for (auto& [object, dispose] : pending) {
        // A dispose that ran meanwhile (an explicit release) is not run twice.
        if (object->m_slotId >= 0 && (object->m_flags & OBJECT_FLAG_DISPOSED) == 0) {
            object->m_flags |= OBJECT_FLAG_DISPOSED;
            RValue result = RValue_Undefined();
            if (g_ObjectHooks.callValue != nullptr)
                g_ObjectHooks.callValue(object, &result, &dispose, 0, nullptr);
            FREE_RValue(&result);
        }
        FREE_RValue(&dispose);
    }
    pending.clear();
    if (g_pendingDispose.empty()) g_pendingDispose.swap(pending); // keep the capacity
}

// ---------------------------------------------------------------------------
// [SECTION] Promotion and statistics

void Promote(int generation) {
    for (int v = generation - 2; v >= 0; --v) {
        CGCGeneration& from = g_GCGens[v];
        CGCGeneration& to = g_GCGens[v + 1];
        from.ForEachRoot([&](int32_t id) {
            if (g_slotObjects.Get(id) == nullptr)
                dbg_csol->Output(
                    "Garbage collection gen %d: Trying to promote object %d but it doesn't exist\n",
                    generation, id);
            else
                to.AddRootId(id);
        });
        from.EmptyRoots();
    }
    for (int32_t id = 0; id < g_slotObjects.m_capacity; ++id) {
        ZQObjectBase* object = g_slotObjects.m_pObjects[id];
        if (object != nullptr && object->m_generation < generation - 1) ++object->m_generation;
    }
}

void RecordStatistics(int generation, int64_t frame, uint32_t freed, uint32_t rootAge, int64_t elapsed) {
    CGCGeneration& gen = g_GCGens[generation];
    if (gen.m_lastCollectedFrame == -1) {
        gen.m_baseline = g_objectstouched;
        gen.m_targetGeneration = generation;
    } else if (gen.m_lastCollectedFrame + 1 < frame) {
        gen.m_targetGeneration = generation;
        for (int j = generation + 1; j < GC_GENERATIONS; ++j) {
            if (g_GCGens[j].m_lastCollectedFrame <= gen.m_lastCollectedFrame) continue;
            gen.m_baseline = g_objectstouched;
            gen.m_efficiency = g_objectstouched > 0
                                   ? static_cast<float>(freed) / static_cast<float>(g_objectstouched)
                                   : g_GCinitialcollectionefficiency;
            gen.m_prevRootAge = gen.m_rootAge;
            gen.m_targetGeneration = j;
        }
    }
    gen.m_rootAge = rootAge;
    gen.m_lastCollectedFrame = frame;
    gen.m_touched = g_objectstouched;
    gen.m_freed = freed;
    gen.m_collectionTime = elapsed;
}

// Whether the next collection moves up from generation g (the decision of
// DoGenerationalGC, before the root-age rule).
bool DecideUp(int g) {
    CGCGeneration& gen = g_GCGens[g];
    if (static_cast<float>(gen.m_touched) / static_cast<float>(gen.m_baseline) > GC_GROWTH_RATIO) return true;
    if (gen.m_touched == 0 || gen.m_efficiency <= 0.0f) return false;
    const float ratio = static_cast<float>(gen.m_freed) / static_cast<float>(gen.m_touched);
    const bool productive =
        ratio >= g_GCefficiencythresh || ratio / gen.m_efficiency >= g_GCefficiencythreshscale;
    gen.m_efficiency *= g_GCefficiencyupscale;
    if (!productive) return true;
    // Productive: stay, unless generation 1 has grown slow against generation 0.
    if (g == 1 && g_GCGens[0].m_collectionTime > 0)
        return static_cast<double>(g_GCGens[1].m_collectionTime) /
                   static_cast<double>(g_GCGens[0].m_collectionTime) >
               g_GCtimescalethresh;
    return false;
}

int NextGeneration(int g) {
    CGCGeneration& gen = g_GCGens[g];
    if (gen.m_baseline == 0 || gen.m_touched <= g_GCobjectthresh) return 0;
    const bool up = DecideUp(g);
    int next;
    if (g <= 1 && gen.m_rootAge > g_GCrootagethresh)
        next = g + (gen.m_targetGeneration > g && gen.m_rootAge >= gen.m_prevRootAge ? 2 : 1);
    else
        next = up ? g + 1 : 0;
    if (next >= GC_GENERATIONS) {
        g_GCGens[3].m_baseline = g_GCGens[3].m_touched;
        next = 0;
    }
    return next;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] Entry points

void Collector_TakeBackReleased() {
    WaitForClean();
    ReleaseWork& work = g_work;
    for (RValue* value : work.heldValues) FREE_RValue(value);
    for (void* block : work.heldBlocks) ZQ_Free(block);
    for (RValue* cell : work.heldCells) {
        FREE_RValue(cell);
        FreeRValue(cell, nullptr, nullptr);
    }
    work.heldValues.clear();
    work.heldBlocks.clear();
    work.heldCells.clear();
    if (work.freeList != nullptr) {
        work.freeTail->m_pNextObject = ZQObjectBase::ms_pFreeList;
        ZQObjectBase::ms_pFreeList = work.freeList;
        work.freeList = work.freeTail = nullptr;
    }
    if (work.cellList != nullptr) {
        LOCK_RVALUE_MUTEX();
        *reinterpret_cast<RValue**>(work.cellTail) = g_pRValueFreeList;
        g_pRValueFreeList = work.cellList;
        UNLOCK_RVALUE_MUTEX();
        work.cellList = work.cellTail = nullptr;
    }
    work.objects.clear();
}

bool Collector_Pin(ZQObjectBase* object) {
    if (!g_fJSGarbageCollection || object == nullptr) return false;
    ++g_pins[object];
    return true;
}

void Collector_Unpin(ZQObjectBase* object) {
    auto pin = g_pins.find(object);
    if (pin != g_pins.end() && --pin->second <= 0) g_pins.erase(pin);
}

bool Collector_ThreadRunning() {
    return g_pGCThread != nullptr;
}

void MarkAndSweepGen(int generation, int64_t frame) {
    if (!g_fJSGarbageCollection || generation < 0 || generation >= GC_GENERATIONS) return;
    ++ZQObjectBase::ms_currentCounter;
    Collector_TakeBackReleased();
    const int64_t start = Timing_Time();
    const int32_t bits = g_slotObjects.m_capacity;
    if (!Collector_SizeBitmap(bits)) return;

    BuildDynamicRoots(generation);
    CGCGeneration& gen = g_GCGens[generation];
    g_objectstouched = 0;
    g_MaxGen = generation;
    uint32_t rootAge = 0;
    std::vector<int32_t> missing;
    auto markRoot = [&](int32_t id) {
        ZQObjectBase* object = g_slotObjects.Get(id);
        if (object == nullptr) return false;
        g_FirstTime = true;
        if (object->m_generation == generation)
            rootAge = std::max(rootAge, ZQObjectBase::ms_currentCounter - object->m_creationEpoch);
        Collector_Mark(object, g_pGCMap, bits);
        return true;
    };
    gen.ForEachRoot([&](int32_t id) {
        if (markRoot(id)) return;
        dbg_csol->Output("Garbage collection gen %d: Object %d in roots not found\n", generation, id);
        missing.push_back(id);
    });
    for (int32_t i = 0; i < gen.DynamicRootCount(); ++i)
        if (!markRoot(gen.DynamicRoot(i)))
            dbg_csol->Output("Garbage collection gen %d: Object %d in dynamic roots not found\n", generation,
                             gen.DynamicRoot(i));
    g_FirstTime = false;
    g_MaxGen = 4;
    // Reported once: a root that is gone stays gone.
    for (int32_t id : missing) gen.RemoveRootId(id);

    const uint32_t freed = Sweep(generation, bits);
    HandOver();
    RunPendingDisposes();
    if (generation >= 2) Promote(generation);
    RecordStatistics(generation, frame, freed, rootAge, Timing_Time() - start);
}

void DoGenerationalGC() {
    if (!g_fJSGarbageCollection) return;
    const int collected = g_GenToCollect;
    MarkAndSweepGen(collected, g_GCframe);
    g_GenToCollect = NextGeneration(collected);
    ++g_GCframe;
}

bool MarkAndSweep(ZQObjectBase* object) {
    if (!g_fJSGarbageCollection) return false;
    Collector_TakeBackReleased();
    ++ZQObjectBase::ms_currentCounter;
    const int32_t bits = g_slotObjects.m_capacity;
    if (!Collector_SizeBitmap(bits)) return false;
    g_objectstouched = 0;
    g_MaxGen = 4;
    g_FirstTime = false;
    MarkAllRoots(g_pGCMap, bits);
    if (object != nullptr)
        return object->m_slotId < 0 || object->m_slotId >= bits ||
               !Collector_IsMarked(g_pGCMap, object->m_slotId);
    Sweep(GC_GENERATIONS, bits);
    ReleaseInline(g_work.objects);
    RunPendingDisposes();
    return false;
}

void Collector_FullCollect() {
    MarkAndSweep(nullptr);
}

void FINALIZE_Script_Objects() {
    EndThread();
    Collector_TakeBackReleased();
    JS_ResetRuntime();
    g_pGlobal = nullptr;
    g_pScopeHead = nullptr;
    // Objects hold one another without counts, so each is emptied and
    // unregistered first and none is read once the deletions start.
    std::vector<ZQObjectBase*> objects;
    for (int32_t id = 0; id < g_slotObjects.m_capacity; ++id) {
        ZQObjectBase* object = g_slotObjects.m_pObjects[id];
        if (object != nullptr && object->m_kind != OBJECT_KIND_INSTANCE) objects.push_back(object);
    }
    for (ZQObjectBase* object : objects) {
        Collector_ForgetRoots(object->m_slotId);
        object->Unregister();
        ZQObjectBase::FreeVars(object);
    }
    for (ZQObjectBase* object : objects) {
        object->m_pNextObject = ZQObjectBase::ms_pFreeList;
        ZQObjectBase::ms_pFreeList = object;
    }
    ZQObjectBase::FreeAll();
}

void VM_InstallCollectorHooks() {
    g_collectorHooks.startThread = StartThread;
    g_collectorHooks.endThread = EndThread;
    g_collectorHooks.reset = ResetHandOver;
}
