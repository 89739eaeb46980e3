// The collector's shared part: generations and their roots, the write
// barrier, the context stack, the mark bitmap and marking. See collector.h
// for what must stay true; the collection itself is in src/vm/objects.
#include "core/values/collector.h"

#include <cstring>
#include <initializer_list>

#include "core/base/memory_manager.h"
#include "core/values/collector_hooks.h"
#include "core/values/object_base.h"

bool g_fJSGarbageCollection = false;

CGCGeneration g_GCGens[GC_GENERATIONS];

uint32_t g_GCobjectthresh = 200;
float g_GCefficiencythresh = 4.0f;
float g_GCefficiencythreshscale = 0.5f;
float g_GCefficiencyupscale = 1.1f;
float g_GCtimescalethresh = 2.0f;
uint32_t g_GCrootagethresh = 30;
float g_GCinitialcollectionefficiency = 4096.0f;

int g_MaxGen = 4;
int g_GenToCollect = 0;
int64_t g_GCframe = 0;
uint32_t g_objectstouched = 0;
bool g_FirstTime = false;

uint32_t* g_pGCMap = nullptr;
int32_t g_GCMapSize = 0;

namespace {

// Grown by doubling from one entry; never shrunk.
ZQObjectBase** g_ContextStack = nullptr;
int g_ContextStackTop = 0;
int g_ContextStackMax = 0;

// What the running mark has met but not yet scanned: an object, or an array
// record whose elements are still to be looked at, told apart by the low
// bit (set for a record; both are blocks of 8-byte alignment or more), so
// that an entry stays one word and a mark without arrays pays only the
// test. Grown by doubling; never shrunk.
using MarkItem = uintptr_t;
constexpr MarkItem kArrayItem = 1;
static_assert(alignof(RefDynamicArrayOfRValue) >= 2 && alignof(ZQObjectBase) >= 2, "the low bit is free");
inline MarkItem ObjectItem(ZQObjectBase* object) {
    return reinterpret_cast<MarkItem>(object);
}
inline MarkItem ArrayItem(const RefDynamicArrayOfRValue* record) {
    return reinterpret_cast<MarkItem>(record) | kArrayItem;
}
inline const RefDynamicArrayOfRValue* ItemArray(MarkItem item) {
    return reinterpret_cast<const RefDynamicArrayOfRValue*>(item & ~kArrayItem);
}
MarkItem* g_MarkStack = nullptr;
int32_t g_MarkStackTop = 0;
int32_t g_MarkStackMax = 0;

bool PushMark(MarkItem item) {
    if (g_MarkStackTop == g_MarkStackMax) {
        int32_t grown = g_MarkStackMax == 0 ? 256 : g_MarkStackMax * 2;
        auto* stack = ZQ_ReAllocArray<MarkItem>(g_MarkStack, static_cast<size_t>(grown));
        if (stack == nullptr) return false;
        g_MarkStack = stack;
        g_MarkStackMax = grown;
    }
    g_MarkStack[g_MarkStackTop++] = item;
    return true;
}

// A set of array records by address: open addressing with linear probing,
// at most half full, doubled when it would be more, and deletion by moving
// back the entries that follow (no tombstones). Never shrunk.
class RecordSet {
public:
    enum { kPresent, kEntered, kNoMemory };
    // Enters the record unless present.
    int Insert(const RefDynamicArrayOfRValue* record) {
        if ((m_count + 1) * 2 > m_capacity && !Grow()) return kNoMemory;
        uint32_t at = Home(record, m_capacity - 1);
        for (; m_table[at] != nullptr; at = (at + 1) & (m_capacity - 1))
            if (m_table[at] == record) return kPresent;
        m_table[at] = record;
        ++m_count;
        return kEntered;
    }
    bool Contains(const RefDynamicArrayOfRValue* record) const {
        if (m_count == 0) return false;
        for (uint32_t at = Home(record, m_capacity - 1); m_table[at] != nullptr;
             at = (at + 1) & (m_capacity - 1))
            if (m_table[at] == record) return true;
        return false;
    }
    void Erase(const RefDynamicArrayOfRValue* record) {
        if (m_count == 0) return;
        const uint32_t mask = m_capacity - 1;
        uint32_t hole = Home(record, mask);
        for (; m_table[hole] != record; hole = (hole + 1) & mask)
            if (m_table[hole] == nullptr) return;
        // Each entry after the hole, up to the next empty one, moves into it
        // unless its home lies cyclically after the hole (it would no
        // longer be found from there).
        for (uint32_t next = (hole + 1) & mask; m_table[next] != nullptr; next = (next + 1) & mask) {
            const uint32_t home = Home(m_table[next], mask);
            if (((next - home) & mask) < ((next - hole) & mask)) continue;
            m_table[hole] = m_table[next];
            hole = next;
        }
        m_table[hole] = nullptr;
        --m_count;
    }
    void Clear() {
        if (m_count > 0) std::memset(static_cast<void*>(m_table), 0, m_capacity * sizeof *m_table);
        m_count = 0;
    }
    void Release() {
        ZQ_Free(m_table);
        m_table = nullptr;
        m_capacity = m_count = 0;
    }
    uint32_t Count() const { return m_count; }

private:
    static uint32_t Home(const RefDynamicArrayOfRValue* record, uint32_t mask) {
        // Records are aligned blocks: their low bits say little.
        const uint64_t bits = reinterpret_cast<uintptr_t>(record) >> 4;
        return static_cast<uint32_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    }
    bool Grow() {
        const uint32_t grown = m_capacity == 0 ? 64 : m_capacity * 2;
        if (grown == 0) return false;
        auto* table = ZQ_AllocArray<const RefDynamicArrayOfRValue*>(grown);
        if (table == nullptr) return false;
        for (uint32_t i = 0; i < m_capacity; ++i) {
            if (m_table[i] == nullptr) continue;
            uint32_t at = Home(m_table[i], grown - 1);
            while (table[at] != nullptr) at = (at + 1) & (grown - 1);
            table[at] = m_table[i];
        }
        ZQ_Free(m_table);
        m_table = table;
        m_capacity = grown;
        return true;
    }

    const RefDynamicArrayOfRValue** m_table = nullptr;
    uint32_t m_capacity = 0; // a power of two, or 0
    uint32_t m_count = 0;
};

// The array records walked in the running collection, emptied when a
// collection with another epoch first uses it. Records carry no mark of
// their own, and their owners are values without an epoch, so the set is
// what makes each record walked once and a cycle end. Its table is kept
// between collections: walking arrays allocates nothing once it has grown,
// and a collection that meets no array never touches it.
RecordSet g_arraysWalked;
uint32_t g_arraysWalkedEpoch = 0;

// The records made while the collector is on and not yet freed.
RecordSet g_liveArrays;

// True when the record was not yet walked in this collection (it counts as
// walked from now on). Out of memory the answer is true: a record walked
// twice costs time, one never walked could lose an object.
bool FirstWalk(const RefDynamicArrayOfRValue* record) {
    if (g_arraysWalkedEpoch != ZQObjectBase::ms_currentCounter) {
        g_arraysWalked.Clear();
        g_arraysWalkedEpoch = ZQObjectBase::ms_currentCounter;
    }
    return g_arraysWalked.Insert(record) != RecordSet::kPresent;
}

// Calls fn(value) for every element of the record.
template <typename Fn>
void ForEachElement(const RefDynamicArrayOfRValue* record, Fn&& fn) {
    if (record->m_Array == nullptr) return;
    for (int32_t r = 0; r < record->m_length; ++r) {
        const DynamicArrayOfRValue& row = record->m_Array[r];
        if (row.arr == nullptr) continue;
        for (int32_t c = 0; c < row.length; ++c) fn(&row.arr[c]);
    }
}

// Kinds an element may hold an object through, by a bit each: the test on
// every element of a long array of numbers is one shift and mask.
constexpr uint32_t kReferenceKinds = 1u << VALUE_ARRAY | 1u << VALUE_OBJECT | 1u << VALUE_ACCESSOR;
inline bool MayHoldObject(const RValue* v) {
    const uint32_t kind = v->kind & MASK_KIND_RVALUE;
    return kind < 32 && ((kReferenceKinds >> kind) & 1) != 0;
}

// Visits the object: false when it was visited in this epoch already or lies
// beyond the generations being marked.
bool Visit(ZQObjectBase* object, uint32_t* bitmap, int32_t count) {
    if (!g_FirstTime && object->m_generation > g_MaxGen) return false;
    g_FirstTime = false;
    if (object->m_visitCounter == ZQObjectBase::ms_currentCounter) return false;
    object->m_visitCounter = ZQObjectBase::ms_currentCounter;
    ++g_objectstouched;
    object->m_flags &= ~OBJECT_FLAG_DISPOSED;
    if (object->m_slotId >= 0 && object->m_slotId < count)
        bitmap[object->m_slotId >> 5] |= 1u << (object->m_slotId & 31);
    return true;
}

void WalkArrayNow(const RefDynamicArrayOfRValue* record, uint32_t* bitmap, int32_t count);

// Out of line, as is the walk of a record taken from the stack: the loop of
// a mark without arrays stays as small as it was without them.
__attribute__((noinline)) void ConsiderArray(const RefDynamicArrayOfRValue* record, uint32_t* bitmap,
                                             int32_t count) {
    // Pushed unwalked: whether it was walked is asked once, when it is taken.
    if (!PushMark(ArrayItem(record))) WalkArrayNow(record, bitmap, count);
}

void Consider(const RValue* v, uint32_t* bitmap, int32_t count) {
    if (!RValue_HoldsObject(v)) {
        if (RValue_HoldsArray(v)) ConsiderArray(v->pRefArray, bitmap, count);
        return;
    }
    ZQObjectBase* object = v->pObj;
    if (object->m_generation > g_MaxGen || object->m_visitCounter == ZQObjectBase::ms_currentCounter) return;
    if (!PushMark(ObjectItem(object)))
        Collector_Mark(object, bitmap, count); // out of memory: recurse instead
}

__attribute__((noinline)) void PushElements(const RefDynamicArrayOfRValue* record, uint32_t* bitmap,
                                            int32_t count) {
    ForEachElement(record, [&](const RValue* element) {
        if (MayHoldObject(element)) Consider(element, bitmap, count);
    });
}

void PushReferents(ZQObjectBase* object, uint32_t* bitmap, int32_t count) {
    if (object->m_kind == OBJECT_KIND_SCRIPTREF) {
        auto* ref = static_cast<CScriptRef*>(object);
        Consider(&ref->m_scope, bitmap, count);
        Consider(&ref->m_boundThis, bitmap, count);
        Consider(&ref->m_boundTarget, bitmap, count);
    }
    for (ZQObjectBase* linked : {object->m_pPrototype, object->m_pHidden[OBJECT_HIDDEN_PROTOTYPE],
                                 object->m_pHidden[OBJECT_HIDDEN_ELEMENTS]}) {
        if (linked == nullptr) continue;
        RValue v;
        v.pObj = linked;
        v.flags = 0;
        v.kind = VALUE_OBJECT;
        Consider(&v, bitmap, count);
    }
    if (object->m_pVarMap != nullptr)
        object->m_pVarMap->ForEach([&](int, RValue*& cell) { Consider(cell, bitmap, count); });
    if (RValue* slots = object->m_slots)
        for (int32_t i = 0; i < object->m_slotCount; ++i) Consider(&slots[i], bitmap, count);
}

__attribute__((noinline)) void WalkArrayItem(const RefDynamicArrayOfRValue* record, uint32_t* bitmap,
                                             int32_t count) {
    if (FirstWalk(record)) PushElements(record, bitmap, count);
}

void Drain(int32_t base, uint32_t* bitmap, int32_t count) {
    while (g_MarkStackTop > base) {
        const MarkItem item = g_MarkStack[--g_MarkStackTop];
        if ((item & kArrayItem) == 0) {
            auto* object = reinterpret_cast<ZQObjectBase*>(item);
            if (Visit(object, bitmap, count)) PushReferents(object, bitmap, count);
        } else {
            WalkArrayItem(ItemArray(item), bitmap, count);
        }
    }
}

void WalkArrayNow(const RefDynamicArrayOfRValue* record, uint32_t* bitmap, int32_t count) {
    if (!FirstWalk(record)) return;
    const int32_t base = g_MarkStackTop;
    PushElements(record, bitmap, count);
    Drain(base, bitmap, count);
}

} // namespace

// ---------------------------------------------------------------------------
// Generations.

CGCGeneration::~CGCGeneration() {
    delete m_pRoots;
    ZQ_Free(m_pDynamicRoots);
}

void CGCGeneration::AddRootId(int32_t slotId) {
    if (slotId < 0) return;
    if (m_pRoots == nullptr) m_pRoots = new CHashMap<int, int, 8>();
    m_pRoots->Insert(slotId, slotId);
}

void CGCGeneration::RemoveRootId(int32_t slotId) {
    if (m_pRoots != nullptr && slotId >= 0) m_pRoots->Delete(slotId);
}

void CGCGeneration::AddRoot(ZQObjectBase* object) {
    if (object != nullptr) AddRootId(object->m_slotId);
}

void CGCGeneration::RemoveRoot(ZQObjectBase* object) {
    if (object != nullptr) RemoveRootId(object->m_slotId);
}

bool CGCGeneration::HasRoot(int32_t slotId) const {
    return m_pRoots != nullptr && m_pRoots->Contains(slotId);
}

int32_t CGCGeneration::RootCount() const {
    return m_pRoots != nullptr ? static_cast<int32_t>(m_pRoots->Count()) : 0;
}

void CGCGeneration::EmptyRoots() {
    delete m_pRoots;
    m_pRoots = nullptr;
}

void CGCGeneration::AddDynamicRoot(ZQObjectBase* object, bool) {
    if (object == nullptr || object->m_slotId < 0) return;
    if (m_dynamicCount == m_dynamicCapacity) {
        int32_t grown = m_dynamicCapacity == 0 ? 1 : m_dynamicCapacity * 2;
        auto* roots = ZQ_ReAllocArray<int32_t>(m_pDynamicRoots, static_cast<size_t>(grown));
        if (roots == nullptr) return;
        m_pDynamicRoots = roots;
        m_dynamicCapacity = grown;
    }
    m_pDynamicRoots[m_dynamicCount++] = object->m_slotId;
}

void CGCGeneration::Reset() {
    EmptyRoots();
    ZQ_Free(m_pDynamicRoots);
    m_pDynamicRoots = nullptr;
    m_dynamicCapacity = m_dynamicCount = 0;
    const int32_t number = m_generation;
    m_lastCollectedFrame = -1;
    m_baseline = m_touched = m_freed = 0;
    m_efficiency = g_GCinitialcollectionefficiency;
    m_prevRootAge = m_rootAge = 0;
    m_targetGeneration = 0;
    m_collectionTime = 0;
    m_generation = number;
}

void Collector_ForgetRoots(int32_t slotId) {
    for (CGCGeneration& generation : g_GCGens) generation.RemoveRootId(slotId);
}

// ---------------------------------------------------------------------------
// Write barrier and context stack.

void DeterminePotentialArrayRoot(ZQObjectBase* holder) {
    if (!g_fJSGarbageCollection || holder == nullptr) return;
    const int32_t old = holder->m_generation;
    if (old <= 0 || old >= GC_GENERATIONS) return;
    for (int32_t g = 0; g < old; ++g) g_GCGens[g].AddRoot(holder);
}

void DeterminePotentialRoot(ZQObjectBase* holder, ZQObjectBase* value) {
    if (!g_fJSGarbageCollection || holder == nullptr || value == nullptr) return;
    const int32_t young = value->m_generation;
    const int32_t old = holder->m_generation;
    if (young >= old || young < 0 || old >= GC_GENERATIONS) return;
    g_GCGens[young].AddRoot(value);
    for (int32_t g = young + 1; g < old; ++g) g_GCGens[g].AddRoot(holder);
}

bool PushContextStack(ZQObjectBase* object) {
    if (!g_fJSGarbageCollection) return false;
    if (g_ContextStackTop == g_ContextStackMax) {
        int grown = g_ContextStackMax == 0 ? 1 : g_ContextStackMax * 2;
        auto* stack = ZQ_ReAllocArray<ZQObjectBase*>(g_ContextStack, static_cast<size_t>(grown));
        if (stack == nullptr) return false;
        g_ContextStack = stack;
        g_ContextStackMax = grown;
    }
    g_ContextStack[g_ContextStackTop++] = object;
    return true;
}

void PopContextStack() {
    if (g_ContextStackTop > 0) --g_ContextStackTop;
}

ZQObjectBase* GetContextStackTop() {
    if (!g_fJSGarbageCollection) return nullptr;
    return g_ContextStackTop > 0 ? g_ContextStack[g_ContextStackTop - 1] : nullptr;
}

// ---------------------------------------------------------------------------
// Marking.

bool Collector_SizeBitmap(int32_t bits) {
    const int32_t words = bits > 0 ? (bits + 31) / 32 : 1;
    if (words != g_GCMapSize || g_pGCMap == nullptr) {
        ZQ_Free(g_pGCMap);
        g_pGCMap = ZQ_AllocArray<uint32_t>(static_cast<size_t>(words));
        g_GCMapSize = g_pGCMap != nullptr ? words : 0;
        if (g_pGCMap == nullptr) return false;
    }
    std::memset(g_pGCMap, 0, static_cast<size_t>(g_GCMapSize) * sizeof(uint32_t));
    return true;
}

void Collector_Mark(ZQObjectBase* object, uint32_t* bitmap, int32_t count) {
    if (object == nullptr) return;
    const int32_t base = g_MarkStackTop;
    if (!Visit(object, bitmap, count)) return;
    PushReferents(object, bitmap, count);
    Drain(base, bitmap, count);
}

void Collector_MarkReferents(ZQObjectBase* object, uint32_t* bitmap, int32_t count) {
    if (object == nullptr) return;
    const int32_t base = g_MarkStackTop;
    PushReferents(object, bitmap, count);
    Drain(base, bitmap, count);
}

void Collector_MarkArray(const RValue* array, uint32_t* bitmap, int32_t count) {
    if (RValue_HoldsArray(array)) WalkArrayNow(array->pRefArray, bitmap, count);
}

// The arrays still to walk wait on the mark stack (no mark runs meanwhile:
// the dynamic roots are built before the marking starts).
void Collector_AddArrayRoots(const RValue* array, int generation) {
    if (!RValue_HoldsArray(array) || generation < 0 || generation >= GC_GENERATIONS) return;
    CGCGeneration& gen = g_GCGens[generation];
    const int32_t base = g_MarkStackTop;
    auto enter = [&](const RefDynamicArrayOfRValue* record) {
        if (!FirstWalk(record)) return;
        ForEachElement(record, [&](const RValue* element) {
            if (RValue_HoldsObject(element))
                gen.AddDynamicRoot(element->pObj, true);
            else if (RValue_HoldsArray(element) && !PushMark(ArrayItem(element->pRefArray)))
                Collector_AddArrayRoots(element, generation); // out of memory: recurse instead
        });
    };
    enter(array->pRefArray);
    while (g_MarkStackTop > base) enter(ItemArray(g_MarkStack[--g_MarkStackTop]));
}

void Collector_NoteArrayMade(const RefDynamicArrayOfRValue* record) {
    if (g_fJSGarbageCollection && record != nullptr) g_liveArrays.Insert(record);
}

void Collector_NoteArrayFreed(const RefDynamicArrayOfRValue* record) {
    g_liveArrays.Erase(record);
}

bool Collector_IsLiveArray(const RefDynamicArrayOfRValue* record) {
    return g_liveArrays.Contains(record);
}

void ZQObjectBase::Mark4GC(uint32_t* bitmap, int32_t count) {
    Collector_Mark(this, bitmap, count);
}

void Collector_Reset() {
    EndGCThread();
    if (g_collectorHooks.reset != nullptr) g_collectorHooks.reset();
    ZQ_Free(g_ContextStack);
    g_ContextStack = nullptr;
    g_ContextStackTop = g_ContextStackMax = 0;
    ZQ_Free(g_MarkStack);
    g_MarkStack = nullptr;
    g_MarkStackTop = g_MarkStackMax = 0;
    g_arraysWalked.Release();
    g_liveArrays.Release();
    ZQ_Free(g_pGCMap);
    g_pGCMap = nullptr;
    g_GCMapSize = 0;
    g_GCobjectthresh = 200;
    g_GCefficiencythresh = 4.0f;
    g_GCefficiencythreshscale = 0.5f;
    g_GCefficiencyupscale = 1.1f;
    g_GCtimescalethresh = 2.0f;
    g_GCrootagethresh = 30;
    g_GCinitialcollectionefficiency = 4096.0f;
    for (int32_t g = 0; g < GC_GENERATIONS; ++g) {
        g_GCGens[g].m_generation = g;
        g_GCGens[g].Reset();
    }
    g_MaxGen = 4;
    g_GenToCollect = 0;
    g_GCframe = 0;
    g_objectstouched = 0;
    g_FirstTime = false;
    g_fJSGarbageCollection = false;
}
