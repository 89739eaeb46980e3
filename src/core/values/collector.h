// The script-object collector's shared part: the four generations with their
// root sets, the mark bitmap and epoch, the tuning values and statistics, the
// write barrier that stores of object values pass, the context stack naming
// the object receiving stores, and marking. The collection itself (the root
// walk over rooms, data structures and the running frames of the bytecode
// machine, the sweep and the release thread) lives in src/vm/objects, which may see the modules core may not.
//
// What must stay true: an object of generation g that an older object holds
// is a root of generation g, and the holder a root of every generation
// between the two, so collecting generation g from its own roots plus the
// dynamic roots (instances, data structures, what the running frames of the
// bytecode machine hold) never misses a live object of generation g or
// younger. An object that receives an array value is a root of every
// generation younger than itself: what the array holds is not looked at
// when it is stored.
//
// The collector is off until the game data asks for it; while it is off
// every entry point returns at once and the stack stays empty.
#pragma once

#include <cstdint>

#include "core/base/hash_map.h"
#include "core/values/rvalue.h"

class ZQObjectBase;

// Set from the game data's header: script objects are reclaimed by the collector.
extern bool g_fJSGarbageCollection;

// Write barrier: `value` was stored into `holder` (either may be null).
void DeterminePotentialRoot(ZQObjectBase* holder, ZQObjectBase* value);

// The context stack. Push works only while the collector is on (false when
// nothing was pushed); pop never goes below empty; the top is null when the
// stack is empty or the collector is off.
bool PushContextStack(ZQObjectBase* object);
void PopContextStack();
ZQObjectBase* GetContextStackTop();
// Collection off, the generations emptied, statistics and bitmap back to
// their start, the context stack freed (tests, and a fresh load). The
// release thread is stopped first (collector_hooks.h).
void Collector_Reset();

// Pushes an object for the scope of a store sequence.
class ContextStackScope {
public:
    explicit ContextStackScope(ZQObjectBase* object) : m_pushed(PushContextStack(object)) {}
    ~ContextStackScope() {
        if (m_pushed) PopContextStack();
    }
    ContextStackScope(const ContextStackScope&) = delete;
    ContextStackScope& operator=(const ContextStackScope&) = delete;

private:
    bool m_pushed;
};

// ---------------------------------------------------------------------------
// Generations.

inline constexpr int GC_GENERATIONS = 4;

// One generation: its roots (slot ids of objects that an older object holds,
// or that belong to it by promotion), the dynamic roots rebuilt at each of its
// collections, and the statistics that choose the next generation to collect.
class CGCGeneration {
public:
    CGCGeneration() = default;
    ~CGCGeneration();
    CGCGeneration(const CGCGeneration&) = delete;
    CGCGeneration& operator=(const CGCGeneration&) = delete;

    // Null and unregistered objects are ignored.
    void AddRoot(ZQObjectBase* object);
    void RemoveRoot(ZQObjectBase* object);
    void AddRootId(int32_t slotId);
    void RemoveRootId(int32_t slotId);
    bool HasRoot(int32_t slotId) const;
    int32_t RootCount() const;
    // Calls fn(slotId) for every root, in table order. fn must not change the roots.
    template <typename Fn>
    void ForEachRoot(Fn&& fn) {
        if (m_pRoots != nullptr) m_pRoots->ForEach([&fn](int id, int&) { fn(id); });
    }
    // Forgets every root.
    void EmptyRoots();

    // Appends the object's slot id (null and unregistered objects are ignored;
    // `force` is accepted for callers that state it).
    void AddDynamicRoot(ZQObjectBase* object, bool force = true);
    void ResetDynamicRoots() { m_dynamicCount = 0; }
    int32_t DynamicRootCount() const { return m_dynamicCount; }
    int32_t DynamicRoot(int32_t i) const { return m_pDynamicRoots[i]; }

    // Roots, dynamic roots and statistics as at start-up.
    void Reset();

    int32_t m_generation = 0;
    int64_t m_lastCollectedFrame = -1;
    uint32_t m_baseline = 0;
    uint32_t m_touched = 0;
    uint32_t m_freed = 0;
    float m_efficiency = 4096.0f;
    uint32_t m_prevRootAge = 0;
    uint32_t m_rootAge = 0;
    int32_t m_targetGeneration = 0;
    int64_t m_collectionTime = 0; // microseconds

private:
    // Made on first use: generations exist before the memory manager starts.
    CHashMap<int, int, 8>* m_pRoots = nullptr;
    int32_t* m_pDynamicRoots = nullptr;
    int32_t m_dynamicCapacity = 0;
    int32_t m_dynamicCount = 0;
};
extern CGCGeneration g_GCGens[GC_GENERATIONS];

// Removes a slot id from the roots of every generation (an object leaving the
// slot table must not leave a root that a later object with its id inherits).
void Collector_ForgetRoots(int32_t slotId);

// Tuning values (their start values; globals so that a game or a test may
// tune them).
extern uint32_t g_GCobjectthresh;              // 200: touched at most this: back to generation 0
extern float g_GCefficiencythresh;             // 4.0: freed / touched at or above: productive
extern float g_GCefficiencythreshscale;        // 0.5: (freed / touched) / efficiency at or above: productive
extern float g_GCefficiencyupscale;            // 1.1: applied to the efficiency after each test
extern float g_GCtimescalethresh;              // 2.0: generation 1 over 0 time above: move up
extern uint32_t g_GCrootagethresh;             // 30: root age above: move up from 0 and 1
extern float g_GCinitialcollectionefficiency;  // 4096.0
inline constexpr float GC_GROWTH_RATIO = 2.0f; // touched over baseline above it: move up

// Collector state.
extern int g_MaxGen;              // oldest generation marking descends into (4: all)
extern int g_GenToCollect;        // the generation the next step collects
extern int64_t g_GCframe;         // step counter of the generational collector
extern uint32_t g_objectstouched; // objects visited by the running collection
extern bool g_FirstTime;          // the next object marked is a root

// The mark bitmap: bit i of word i / 32 stands for slot id i.
extern uint32_t* g_pGCMap;
extern int32_t g_GCMapSize; // in words

// Makes the bitmap hold `bits` bits (reallocated only when the size changes)
// and clears it. False when out of memory.
bool Collector_SizeBitmap(int32_t bits);
inline bool Collector_IsMarked(const uint32_t* bitmap, int32_t slotId) {
    return (bitmap[slotId >> 5] & (1u << (slotId & 31))) != 0;
}

// Marks the object and everything it reaches (prototype, variable map, slot
// array, a callable reference's bound values, and every object an array
// value among them holds, at any depth), not descending into objects older
// than g_MaxGen unless the object itself is marked as a root (g_FirstTime).
// `count` is the number of bits in the bitmap. Iterative: a long chain of
// objects or of nested arrays cannot exhaust the stack. An array record is
// walked once per collection (the first path that reaches it), so an array
// that holds itself, or a cycle through objects and arrays, ends.
void Collector_Mark(ZQObjectBase* object, uint32_t* bitmap, int32_t count);
// Marks what the object references but not the object itself.
void Collector_MarkReferents(ZQObjectBase* object, uint32_t* bitmap, int32_t count);
// Marks every object the array value holds, at any depth.
void Collector_MarkArray(const RValue* array, uint32_t* bitmap, int32_t count);
// Enters every object the array value holds, at any depth, as a dynamic root
// of `generation` (an array counts as walked for the running collection).
void Collector_AddArrayRoots(const RValue* array, int generation);

// The array records made while the collector is on and not yet freed, so
// that a walk over memory that may hold stale values (the bytecode
// machine's stack blocks) reads a record only once it is known to be live.
// Records made before the collector went on, or when the set could not
// grow, are not known: such a walk passes them by. Main thread only, as
// every array's reference count is.
void Collector_NoteArrayMade(const RefDynamicArrayOfRValue* record);
void Collector_NoteArrayFreed(const RefDynamicArrayOfRValue* record);
bool Collector_IsLiveArray(const RefDynamicArrayOfRValue* record);

// Write barrier of an array value stored into `holder`: the objects it holds
// are not looked at, so the holder becomes a root of every younger
// generation (its collections then walk the array from it).
void DeterminePotentialArrayRoot(ZQObjectBase* holder);

inline bool RValue_HoldsObject(const RValue* v) {
    uint32_t kind = v->kind & MASK_KIND_RVALUE;
    return (kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && v->pObj != nullptr;
}
inline bool RValue_HoldsArray(const RValue* v) {
    return (v->kind & MASK_KIND_RVALUE) == VALUE_ARRAY && v->pRefArray != nullptr;
}
// What a value holds for the collector: an object, or the objects inside an array.
inline void RVALUE_GC(const RValue* v, uint32_t* bitmap, int32_t count) {
    if (RValue_HoldsObject(v))
        Collector_Mark(v->pObj, bitmap, count);
    else if (RValue_HoldsArray(v))
        Collector_MarkArray(v, bitmap, count);
}
inline void RVALUE_GC_ADDROOT(const RValue* v, int generation) {
    if (generation < 0 || generation >= GC_GENERATIONS) return;
    if (RValue_HoldsObject(v))
        g_GCGens[generation].AddDynamicRoot(v->pObj, true);
    else if (RValue_HoldsArray(v))
        Collector_AddArrayRoots(v, generation);
}
