// The script-object collector: what a generational collection keeps and
// frees (roots of the running room, data structures, the global object
// through the write barrier, objects held only inside array values wherever
// the arrays live), dispose over two collections, the choice of
// the next generation, the full collection's answers, and the release
// thread's hand-over. The collection tests run twice: with the release done
// on the main thread and with the release thread.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "console_capture.h"
#include "core/values/collector.h"
#include "core/values/collector_hooks.h"
#include "core/values/object_base.h"
#include "core/values/object_hooks.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "model/instances/instance.h"
#include "room/room.h"
#include "step_fixture.h"
#include "test_values.h"
#include "vm/objects/garbage_collector.h"
#include "vm/objects/property_iterator.h"

namespace {

RValue ObjectValue(ZQObjectBase* object) {
    RValue v;
    v.pObj = object;
    v.flags = 0;
    v.kind = VALUE_OBJECT;
    return v;
}

// Stores `value` in variable `slot` of `holder` as the runtime's stores do:
// with the holder on the context stack, so the write barrier sees it.
void Store(ZQObjectBase* holder, int slot, const RValue& value) {
    ContextStackScope context(holder);
    RValue* cell = holder->GetSlotValue(slot);
    FREE_RValue(cell);
    COPY_RValue(cell, &value);
}
// Stores a value made for the store (a fresh string), giving up its reference.
void StoreOwned(ZQObjectBase* holder, int slot, RValue value) {
    Store(holder, slot, value);
    FREE_RValue(&value);
}
void Link(ZQObjectBase* holder, int slot, ZQObjectBase* value) {
    Store(holder, slot, ObjectValue(value));
}

// An array value of the elements, built where no object receives it (the
// write barrier sees none of it); `take` releases elements made for it.
RValue ArrayOf(std::initializer_list<RValue> elements, bool take = false) {
    RValue array = RValue_Undefined();
    int32_t index = 0;
    for (const RValue& e : elements) {
        SET_RValue(&array, &e, index++);
        if (take) FREE_RValue(const_cast<RValue*>(&e));
    }
    // Returned by copy: no value is left at the owner's address.
    if (array.pRefArray != nullptr) array.pRefArray->m_Owner = nullptr;
    return array;
}
// Stores a value whole into variable `slot` of `holder` as the runtime's
// variable stores do: SET_RValue with the holder on the context stack.
void StoreValue(ZQObjectBase* holder, int slot, const RValue& value) {
    ContextStackScope context(holder);
    SET_RValue(holder->GetSlotValue(slot), &value, ARRAY_INDEX_NO_INDEX);
}
void StoreArray(ZQObjectBase* holder, int slot, std::initializer_list<RValue> elements, bool take = false) {
    RValue array = ArrayOf(elements, take);
    StoreValue(holder, slot, array);
    FREE_RValue(&array);
}

ZQObjectBase* NewObject() {
    return ZQObjectBase::Alloc(0, VALUE_UNSET, false);
}

bool Registered(ZQObjectBase* object, int32_t id) {
    return id >= 0 && g_slotObjects.Get(id) == object && object->m_slotId == id;
}

// The dispose protocol's seams: every plain object has the one dispose
// function, which counts its calls and runs the test's action.
CScriptRef* g_dispose = nullptr;
int g_disposeCalls = 0;
void (*g_disposeAction)(ZQObjectBase* self) = nullptr;

void GetDisposeProperty(ZQObjectBase*, RValue* out, const char* name) {
    if (std::string(name) != "dispose" || g_dispose == nullptr) return;
    *out = ObjectValue(g_dispose);
}

void CallDispose(ZQObjectBase* self, RValue*, RValue* function, int, RValue*) {
    EXPECT_EQ(function->pObj, g_dispose);
    ++g_disposeCalls;
    if (g_disposeAction != nullptr) g_disposeAction(self);
}

// A global object of generation 3 as the data file's binding makes it: a
// root of generation 3.
class Collector : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        g_fJSGarbageCollection = true;
        ReleaseEverything();
        g_pGlobal = ZQObjectBase::Alloc(8, VALUE_UNSET, true);
        g_pGlobal->m_generation = 3;
        g_GCGens[3].AddRoot(g_pGlobal);
        if (GetParam()) {
            StartGCThread();
            ASSERT_TRUE(Collector_ThreadRunning());
        }
    }
    void TearDown() override {
        EndGCThread();
        g_disposeAction = nullptr;
        g_dispose = nullptr;
        g_ObjectHooks.getProperty = nullptr;
        g_ObjectHooks.callValue = nullptr;
        ZQObjectBase* global = g_pGlobal;
        g_pGlobal = nullptr;
        ZQObjectBase::Free(global);
        DS_DestroyAll();
        ReleaseEverything();
    }

    // A full collection without roots or dispose functions: no object is
    // left registered, none waits on the free list.
    static void ReleaseEverything() {
        MarkAndSweep(nullptr);
        ZQObjectBase::FreeAll();
    }

    // One collection of generation 0, its release taken back.
    void CollectYoung() {
        MarkAndSweepGen(0, m_frame++);
        Collector_TakeBackReleased();
    }

    void UseDispose() {
        g_dispose = new CScriptRef(0, VALUE_UNSET);
        Link(g_pGlobal, 7, g_dispose); // kept alive by the global object
        g_disposeCalls = 0;
        g_ObjectHooks.getProperty = GetDisposeProperty;
        g_ObjectHooks.callValue = CallDispose;
    }

    int64_t m_frame = 0;
};

INSTANTIATE_TEST_SUITE_P(ReleaseOnMainThreadOrThread, Collector, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Threaded") : std::string("Inline");
                         });

} // namespace

TEST(CollectorOff, EveryEntryPointReturnsAtOnce) {
    g_fJSGarbageCollection = false;
    ZQObjectBase* orphan = NewObject();
    const int32_t id = orphan->m_slotId;
    DoGenerationalGC();
    MarkAndSweepGen(0, 0);
    EXPECT_FALSE(MarkAndSweep(orphan));
    EXPECT_FALSE(MarkAndSweep(nullptr));
    StartGCThread();
    EXPECT_FALSE(Collector_ThreadRunning());
    EXPECT_TRUE(Registered(orphan, id));
    EXPECT_EQ(g_GCframe, 0);
    ZQObjectBase::Free(orphan);
}

TEST(CollectorBarrier, YoungObjectInOldHolderBecomesRootOfEveryGenerationBetween) {
    g_fJSGarbageCollection = true;
    ZQObjectBase* global = ZQObjectBase::Alloc(4, VALUE_UNSET, true);
    global->m_generation = 3;
    ZQObjectBase* young = NewObject();
    Link(global, 0, young);
    EXPECT_TRUE(g_GCGens[0].HasRoot(young->m_slotId));
    EXPECT_FALSE(g_GCGens[0].HasRoot(global->m_slotId));
    EXPECT_TRUE(g_GCGens[1].HasRoot(global->m_slotId));
    EXPECT_TRUE(g_GCGens[2].HasRoot(global->m_slotId));
    EXPECT_FALSE(g_GCGens[3].HasRoot(global->m_slotId));

    // A store into a holder of the same or a younger generation adds no root;
    // nor does one without a holder.
    ZQObjectBase* peer = NewObject();
    Link(peer, 0, young);
    DeterminePotentialRoot(nullptr, peer);
    EXPECT_FALSE(g_GCGens[0].HasRoot(peer->m_slotId));
    EXPECT_EQ(g_GCGens[0].RootCount(), 1);

    // A released object leaves no root behind for the next owner of its id.
    const int32_t id = young->m_slotId;
    ZQObjectBase::Free(young);
    EXPECT_FALSE(g_GCGens[0].HasRoot(id));
    ZQObjectBase::Free(peer);
    ZQObjectBase::Free(global);
}

TEST(CollectorBarrier, AnArrayStoredWholeMakesAnOlderHolderARootOfEveryYoungerGeneration) {
    g_fJSGarbageCollection = true;
    ZQObjectBase* old = ZQObjectBase::Alloc(2, VALUE_UNSET, true);
    old->m_generation = 2;
    ZQObjectBase* young = NewObject();
    RValue numbers = ArrayOf({RValue_Real(1)});
    StoreValue(young, 0, numbers); // a holder of generation 0: nothing to do
    for (const CGCGeneration& g : g_GCGens) EXPECT_EQ(g.RootCount(), 0);
    StoreValue(old, 0, numbers);
    EXPECT_TRUE(g_GCGens[0].HasRoot(old->m_slotId));
    EXPECT_TRUE(g_GCGens[1].HasRoot(old->m_slotId));
    EXPECT_FALSE(g_GCGens[2].HasRoot(old->m_slotId));
    // An array stored as an element of the holder's array counts the same.
    Collector_Reset();
    g_fJSGarbageCollection = true;
    {
        ContextStackScope context(old);
        SET_RValue(old->GetSlotValue(0), &numbers, 1);
    }
    EXPECT_TRUE(g_GCGens[0].HasRoot(old->m_slotId));
    FREE_RValue(&numbers);
    ZQObjectBase::Free(young);
    ZQObjectBase::Free(old);
}

// The live array records the machine's stack walk trusts: every record made
// while the collector is on until it is freed, whatever order they go in
// (entries that share a home in the table move back as others leave).
TEST(CollectorLiveArrays, KnowsEveryRecordMadeWhileOnUntilItIsFreed) {
    RValue before = ArrayOf({RValue_Real(1)});
    g_fJSGarbageCollection = true;
    std::vector<RValue> arrays(3000);
    for (size_t i = 0; i < arrays.size(); ++i) arrays[i] = ArrayOf({RValue_Real(static_cast<double>(i))});
    EXPECT_FALSE(Collector_IsLiveArray(before.pRefArray));
    std::vector<const RefDynamicArrayOfRValue*> records;
    for (const RValue& a : arrays) records.push_back(a.pRefArray);
    auto check = [&](const char* when) {
        for (size_t i = 0; i < arrays.size(); ++i)
            ASSERT_EQ(Collector_IsLiveArray(records[i]), arrays[i].Kind() == VALUE_ARRAY) << when << " " << i;
    };
    check("made");
    for (size_t i = 0; i < arrays.size(); i += 3) FREE_RValue(&arrays[i]);
    for (size_t i = arrays.size(); i >= 3; i -= 3) FREE_RValue(&arrays[i - 2]);
    check("a third, then another third, gone");
    // Freed with the collector off: still forgotten.
    g_fJSGarbageCollection = false;
    for (RValue& a : arrays) FREE_RValue(&a);
    check("all gone");
    FREE_RValue(&before);
}

TEST_P(Collector, YoungCollectionFreesTheUnreachableAndKeepsWhatRootsReach) {
    // Reached: through the global object (barrier), a chain below it, a list
    // and a map of the data structures, an instance of the running room.
    ZQObjectBase* held = NewObject();
    ZQObjectBase* chained = NewObject();
    Link(g_pGlobal, 0, held);
    Link(held, 0, chained);
    ZQObjectBase* inList = NewObject();
    ZQObjectBase* inMap = NewObject();
    ZQObjectBase* byInstance = NewObject();
    auto* list = new CDS_List();
    ASSERT_GE(thelists.Add(list), 0);
    RValue listed = ObjectValue(inList);
    list->Add(&listed);
    auto* map = new CDS_Map();
    ASSERT_GE(themaps.Add(map), 0);
    RValue key = Str("key");
    map->Add(key, ObjectValue(inMap));
    FREE_RValue(&key);
    CRoom room;
    auto* instance = new CInstance(0.0f, 0.0f, 100001, -1, false);
    room.m_pFirstDeactive = room.m_pLastDeactive = instance;
    Run_Room = &room;
    Link(instance, 0, byInstance);
    // An instance on no list of the running room (a persistent room's, say)
    // belongs to its room: the collector never releases it, nor what it holds.
    auto* dormant = new CInstance(0.0f, 0.0f, 100002, -1, false);
    ZQObjectBase* byDormant = NewObject();
    Link(dormant, 0, byDormant);

    // Unreached: alone, and a cycle.
    ZQObjectBase* alone = NewObject();
    ZQObjectBase* cycleA = NewObject();
    ZQObjectBase* cycleB = NewObject();
    Link(cycleA, 0, cycleB);
    Link(cycleB, 0, cycleA);
    const int32_t aloneId = alone->m_slotId, cycleId = cycleA->m_slotId;

    CollectYoung();
    for (ZQObjectBase* kept : {held, chained, inList, inMap, byInstance, byDormant})
        EXPECT_TRUE(Registered(kept, kept->m_slotId)) << kept->m_slotId;
    EXPECT_EQ(g_slotObjects.Get(aloneId), nullptr);
    EXPECT_EQ(g_slotObjects.Get(cycleId), nullptr);
    EXPECT_EQ(alone->m_slotId, -1);
    // Released objects wait on the free list without variables.
    EXPECT_EQ(cycleA->m_pVarMap, nullptr);
    bool onFreeList = false;
    for (ZQObjectBase* o = ZQObjectBase::ms_pFreeList; o != nullptr; o = o->m_pNextObject)
        onFreeList |= o == alone;
    EXPECT_TRUE(onFreeList);
    EXPECT_EQ(g_GCGens[0].m_freed, 3u);
    EXPECT_TRUE(Registered(dormant, dormant->m_slotId));
    EXPECT_FALSE(MarkAndSweep(byDormant));

    // Dropped from the list: the next collection frees it.
    list->Clear();
    CollectYoung();
    EXPECT_EQ(inList->m_slotId, -1);
    EXPECT_TRUE(Registered(inMap, inMap->m_slotId));

    Run_Room = nullptr;
    room.m_pFirstDeactive = room.m_pLastDeactive = nullptr;
    delete instance;
    delete dormant;
}

// An object whose only holder is an element of an array value, wherever the
// array lives, is kept by every kind of collection and read back through
// the array; once the array is gone, so is the object. The array is built
// where no object receives it and then stored whole, as a script's
// `holder.v = [thing]` stores it.
TEST_P(Collector, ObjectsHeldOnlyInsideArrayValuesAreKept) {
    CRoom room;
    Run_Room = &room;
    auto* instance = new CInstance(0.0f, 0.0f, 100001, -1, false);
    room.m_pFirstActive = room.m_pLastActive = instance;
    auto* list = new CDS_List();
    ASSERT_GE(thelists.Add(list), 0);
    auto* map = new CDS_Map();
    ASSERT_GE(themaps.Add(map), 0);

    // Places `thing` behind an array and returns the path back to it.
    using Path = std::function<const RValue*()>;
    struct Case {
        const char* where;
        std::function<Path(ZQObjectBase* thing)> place;
        std::function<void()> drop;
    };
    auto element = [](const RValue* array, int index) -> const RValue* {
        return array != nullptr ? ARRAY_RVAL_RValue(array, index) : nullptr;
    };
    auto global = [] { return g_pGlobal->GetSlotValue(0); };
    ZQObjectBase* plain = nullptr;
    const std::vector<Case> cases = {
        {"a global variable",
         [&](ZQObjectBase* thing) {
             StoreArray(g_pGlobal, 0, {ObjectValue(thing)});
             return Path([&] { return element(global(), 0); });
         },
         [&] { StoreValue(g_pGlobal, 0, RValue_Undefined()); }},
        {"arrays nested in a global variable",
         [&](ZQObjectBase* thing) {
             RValue inner = ArrayOf({RValue_Real(1), ArrayOf({ObjectValue(thing)}, true)}, true);
             StoreArray(g_pGlobal, 0, {inner}, true);
             return Path([&] { return element(element(element(global(), 0), 1), 0); });
         },
         [&] { StoreValue(g_pGlobal, 0, RValue_Undefined()); }},
        {"an object's variable",
         [&](ZQObjectBase* thing) {
             plain = NewObject();
             Link(g_pGlobal, 1, plain);
             StoreArray(plain, 0, {ObjectValue(thing)});
             return Path([&] { return element(plain->GetSlotValue(0), 0); });
         },
         [&] { StoreValue(g_pGlobal, 1, RValue_Undefined()); }},
        {"an instance's variable",
         [&](ZQObjectBase* thing) {
             StoreArray(instance, 0, {ObjectValue(thing)});
             return Path([&] { return element(instance->GetSlotValue(0), 0); });
         },
         [&] { StoreValue(instance, 0, RValue_Undefined()); }},
        {"a list cell",
         [&](ZQObjectBase* thing) {
             RValue array = ArrayOf({ObjectValue(thing)});
             list->Add(&array);
             FREE_RValue(&array);
             return Path([&] { return element(list->GetValue(0), 0); });
         },
         [&] { list->Clear(); }},
        {"a map value",
         [&](ZQObjectBase* thing) {
             RValue key = Str("zzz_key");
             RValue array = ArrayOf({RValue_Real(2), ObjectValue(thing)});
             map->Add(key, array);
             FREE_RValue(&array);
             FREE_RValue(&key);
             return Path([&] {
                 RValue key = Str("zzz_key");
                 const DsMapEntry* found = map->Find(key);
                 FREE_RValue(&key);
                 return element(found != nullptr ? &found->value : nullptr, 1);
             });
         },
         [&] { map->Clear(); }},
        {"an array that holds itself",
         [&](ZQObjectBase* thing) {
             StoreArray(g_pGlobal, 0, {ObjectValue(thing)});
             RValue* array = global();
             SET_RValue(array, array, 1); // element 1 is the record itself
             return Path([&] { return element(element(element(global(), 1), 1), 0); });
         },
         [&] {
             // The element's reference keeps the record: released by hand.
             FREE_RValue(const_cast<RValue*>(ARRAY_RVAL_RValue(global(), 1)));
             StoreValue(g_pGlobal, 0, RValue_Undefined());
         }},
        {"a cycle through an object",
         [&](ZQObjectBase* thing) {
             plain = NewObject();
             StoreArray(g_pGlobal, 0, {ObjectValue(plain), ObjectValue(thing)});
             StoreValue(plain, 0, *global());
             return Path([&] {
                 return element(
                     element(element(global(), 0)->pObj->GetSlotValue(0), 0)->pObj->GetSlotValue(0), 1);
             });
         },
         [&] { StoreValue(g_pGlobal, 0, RValue_Undefined()); }},
        {"a method's bound self inside an array",
         [&](ZQObjectBase* thing) {
             auto* method = new CScriptRef(0, VALUE_UNSET);
             method->m_boundThis = ObjectValue(thing);
             StoreArray(g_pGlobal, 0, {ObjectValue(method)});
             return Path([&] { return &static_cast<CScriptRef*>(element(global(), 0)->pObj)->m_boundThis; });
         },
         [&] { StoreValue(g_pGlobal, 0, RValue_Undefined()); }},
        {"an accessor value inside an array",
         [&](ZQObjectBase* thing) {
             RValue accessor = ObjectValue(thing);
             accessor.kind = VALUE_ACCESSOR;
             StoreArray(g_pGlobal, 0, {accessor});
             return Path([&] { return element(global(), 0); });
         },
         [&] { StoreValue(g_pGlobal, 0, RValue_Undefined()); }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ZQObjectBase* thing = ZQObjectBase::Alloc(1, VALUE_UNSET, true);
        *thing->GetSlotValue(0) = RValue_Real(7);
        const int32_t id = thing->m_slotId;
        const Path path = c.place(thing);
        for (int collection : {0, 1, 2, -1}) {
            SCOPED_TRACE(collection < 0 ? std::string("full") : "generation " + std::to_string(collection));
            if (collection < 0)
                MarkAndSweep(nullptr);
            else
                MarkAndSweepGen(collection, m_frame++);
            Collector_TakeBackReleased();
            if (!Registered(thing, id)) {
                ADD_FAILURE() << "swept while an array held it";
                break;
            }
            const RValue* read = path();
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->pObj, thing);
            EXPECT_EQ(read->pObj->GetSlotValue(0)->val, 7.0);
        }
        c.drop();
        MarkAndSweep(nullptr);
        EXPECT_FALSE(Registered(thing, id));
    }

    Run_Room = nullptr;
    room.m_pFirstActive = room.m_pLastActive = nullptr;
    delete instance;
}

// A property-name iterator (for-in's, whose object may be a wrapper made for
// a primitive) holds its object by a plain pointer: the object, and what it
// holds, live through every kind of collection while the iterator exists.
TEST_P(Collector, AnObjectOnlyAPropertyIteratorHoldsIsKept) {
    Code_Variable_Init(0, 0, 0); // members find their slots by name
    ZQObjectBase* iterated = NewObject();
    ZQObjectBase* member = NewObject();
    iterated->Add("zzz_member", member, RVALUE_FLAG_ENUMERABLE);
    const int32_t id = iterated->m_slotId, memberId = member->m_slotId;
    auto* iterator = new ZQObject_PropertyNameIterator(iterated, 0);
    for (int collection : {0, 1, -1}) {
        if (collection < 0)
            MarkAndSweep(nullptr);
        else
            MarkAndSweepGen(collection, m_frame++);
        Collector_TakeBackReleased();
        EXPECT_TRUE(Registered(iterated, id)) << collection;
        EXPECT_TRUE(Registered(member, memberId)) << collection;
    }
    RValue name = RValue_Undefined();
    RValue value = RValue_Undefined();
    ASSERT_TRUE(iterator->Next(&name, &value));
    EXPECT_EQ(Describe(name), "string:zzz_member");
    EXPECT_EQ(value.pObj, member);
    FREE_RValue(&name);
    delete iterator;
    MarkAndSweep(nullptr);
    EXPECT_FALSE(Registered(iterated, id));
    EXPECT_FALSE(Registered(member, memberId));
}

TEST_P(Collector, OlderObjectsAreNeitherSweptNorDescendedIntoByAYoungCollection) {
    ZQObjectBase* old = NewObject();
    old->m_generation = 1;
    ZQObjectBase* young = NewObject();
    young->m_generation = 0;
    Link(old, 0, young); // barrier: young is a root of generation 0
    CollectYoung();
    EXPECT_GE(old->m_slotId, 0);   // unreachable, but older than the collection
    EXPECT_GE(young->m_slotId, 0); // a root
    MarkAndSweepGen(1, m_frame++);
    Collector_TakeBackReleased();
    EXPECT_EQ(old->m_slotId, -1);
    EXPECT_EQ(young->m_slotId, -1);
}

TEST_P(Collector, DisposeRunsAtTheFirstCollectionAndTheObjectGoesAtTheNext) {
    UseDispose();
    ZQObjectBase* doomed = NewObject();
    ZQObjectBase* itsChild = NewObject();
    itsChild->m_kind = OBJECT_KIND_ACCESSOR; // has no dispose of its own
    Link(doomed, 0, itsChild);
    const int32_t id = doomed->m_slotId;

    CollectYoung();
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_TRUE(Registered(doomed, id));
    EXPECT_NE(doomed->m_flags & OBJECT_FLAG_DISPOSED, 0u);
    // What an object awaiting its dispose reaches stays for that collection.
    EXPECT_GE(itsChild->m_slotId, 0);

    CollectYoung();
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_EQ(g_slotObjects.Get(id), nullptr);
    EXPECT_EQ(itsChild->m_slotId, -1);
}

TEST_P(Collector, AnObjectRevivedByItsDisposeKeepsWhatItHoldsAndIsDisposedAgainLater) {
    UseDispose();
    // Dispose stores the object into the global object.
    g_disposeAction = [](ZQObjectBase* self) {
        Link(g_pGlobal, 1, self);
        // Objects made by dispose code are not swept by the running collection.
        ZQObjectBase* made = NewObject();
        made->m_kind = OBJECT_KIND_ACCESSOR;
        Link(self, 1, made);
    };
    ZQObjectBase* revived = NewObject();
    ZQObjectBase* held = NewObject();
    Link(revived, 0, held);
    held->m_kind = OBJECT_KIND_ACCESSOR; // has no dispose of its own
    CollectYoung();
    EXPECT_EQ(g_disposeCalls, 1);
    g_disposeAction = nullptr;

    for (int i = 0; i < 3; ++i) CollectYoung();
    EXPECT_GE(revived->m_slotId, 0);
    EXPECT_GE(held->m_slotId, 0);
    EXPECT_EQ(revived->m_flags & OBJECT_FLAG_DISPOSED, 0u); // cleared when marked
    RValue* made = revived->GetSlotValue(1);
    ASSERT_EQ(made->Kind(), VALUE_OBJECT);
    EXPECT_GE(made->pObj->m_slotId, 0);

    // Unreachable again (it stays a root of generation 0 until a collection
    // of the global object's roots no longer finds it): dispose runs again,
    // then the object goes.
    Store(g_pGlobal, 1, RValue_Undefined());
    MarkAndSweepGen(1, m_frame++);
    Collector_TakeBackReleased();
    EXPECT_EQ(g_disposeCalls, 2);
    EXPECT_GE(revived->m_slotId, 0);
    MarkAndSweepGen(1, m_frame++);
    Collector_TakeBackReleased();
    EXPECT_EQ(g_disposeCalls, 2);
    EXPECT_EQ(revived->m_slotId, -1);
    EXPECT_EQ(held->m_slotId, -1);
}

TEST_P(Collector, StringsAndArraysOfReleasedObjectsLoseTheirReferences) {
    RValue shared = Str("shared by a live value and dead objects");
    RValue array = RValue_Undefined();
    SET_RValue(&array, &shared, 3);
    for (int i = 0; i < 50; ++i) {
        ZQObjectBase* dead = NewObject();
        Store(dead, 0, shared);
        Store(dead, 1, array);
        ZQObjectBase* withSlots = ZQObjectBase::Alloc(4, VALUE_UNSET, true);
        Store(withSlots, 2, shared);
        StoreOwned(withSlots, 3, Str("owned"));
        // An array whose owner is the dead slot: it dies with it.
        SET_RValue(withSlots->GetSlotValue(0), &shared, 0);
    }
    EXPECT_EQ(shared.pRefString->m_refCount, 1 + 1 + 100 + 50);
    CollectYoung();
    EXPECT_EQ(shared.pRefString->m_refCount, 2); // this value and the array's element
    EXPECT_EQ(array.pRefArray->m_refCount, 1);
    EXPECT_EQ(array.pRefArray->m_Owner, &array);
    FREE_RValue(&array);
    EXPECT_EQ(shared.pRefString->m_refCount, 1);
    FREE_RValue(&shared);
}

TEST_P(Collector, MarkAndSweepAnswersForOneObjectAndReleasesEverythingUnreachable) {
    ZQObjectBase* reachable = NewObject();
    Link(g_pGlobal, 0, reachable);
    ZQObjectBase* orphan = NewObject();
    EXPECT_FALSE(MarkAndSweep(reachable));
    EXPECT_TRUE(MarkAndSweep(orphan));
    EXPECT_GE(orphan->m_slotId, 0); // answering releases nothing
    // Any generation: the full collection is not generational.
    orphan->m_generation = 2;
    EXPECT_FALSE(MarkAndSweep(nullptr));
    EXPECT_EQ(orphan->m_slotId, -1);
    EXPECT_GE(reachable->m_slotId, 0);
    EXPECT_GE(g_pGlobal->m_slotId, 0);
}

TEST_P(Collector, RootsWhoseObjectIsGoneAreReportedOnceAndSkipped) {
    ConsoleCapture console;
    ZQObjectBase* object = NewObject();
    ZQObjectBase* survivor = NewObject();
    Link(g_pGlobal, 0, survivor);
    const int32_t id = object->m_slotId;
    g_GCGens[0].AddRoot(object);
    g_slotObjects.Free(id, object); // gone behind the collector's back
    object->m_slotId = -1;
    CollectYoung();
    CollectYoung();
    const std::string text = console.Text();
    const std::string line =
        "Garbage collection gen 0: Object " + std::to_string(id) + " in roots not found\n";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line), text.rfind(line));
    EXPECT_GE(survivor->m_slotId, 0);
    ZQObjectBase::Free(object);

    // A generation outside 0 to 3 does nothing.
    const int64_t frame = g_GCGens[0].m_lastCollectedFrame;
    MarkAndSweepGen(-1, 99);
    MarkAndSweepGen(4, 99);
    for (const CGCGeneration& g : g_GCGens) EXPECT_NE(g.m_lastCollectedFrame, 99);
    EXPECT_EQ(g_GCGens[0].m_lastCollectedFrame, frame);
}

TEST_P(Collector, PromotionMovesRootsAndObjectsUpOneGeneration) {
    ZQObjectBase* young = NewObject();
    Link(g_pGlobal, 0, young);
    ZQObjectBase* gen1 = NewObject();
    gen1->m_generation = 1;
    Link(g_pGlobal, 1, gen1);
    ASSERT_TRUE(g_GCGens[0].HasRoot(young->m_slotId));
    MarkAndSweepGen(2, m_frame++);
    Collector_TakeBackReleased();
    EXPECT_EQ(young->m_generation, 1);
    EXPECT_EQ(gen1->m_generation, 1); // below gen - 1 only
    EXPECT_FALSE(g_GCGens[0].HasRoot(young->m_slotId));
    EXPECT_TRUE(g_GCGens[1].HasRoot(young->m_slotId));
    EXPECT_EQ(g_pGlobal->m_generation, 3);
}

TEST_P(Collector, FirstCollectionRecordsBaselineAndFewObjectsKeepGenerationZero) {
    std::vector<ZQObjectBase*> live;
    for (int i = 0; i < 150; ++i) {
        live.push_back(NewObject());
        Link(g_pGlobal, 0, live.back()); // each a root (the slot is overwritten)
        if (i > 0) Link(live[i - 1], 0, live[i]);
    }
    DoGenerationalGC();
    Collector_TakeBackReleased();
    EXPECT_EQ(g_GCGens[0].m_lastCollectedFrame, 0);
    EXPECT_EQ(g_GCGens[0].m_baseline, g_GCGens[0].m_touched);
    EXPECT_LE(g_GCGens[0].m_touched, g_GCobjectthresh);
    EXPECT_EQ(g_GenToCollect, 0);
    EXPECT_EQ(g_GCframe, 1);

    // Past the threshold, with the touched count more than doubled against
    // the baseline: the next collection moves up a generation.
    for (int i = 0; i < 400; ++i) {
        live.push_back(NewObject());
        Link(live[live.size() - 2], 0, live.back());
    }
    DoGenerationalGC();
    Collector_TakeBackReleased();
    EXPECT_GT(g_GCGens[0].m_touched, g_GCobjectthresh);
    EXPECT_EQ(g_GenToCollect, 1);
}

TEST_P(Collector, LongRunKeepsTheSlotTableAndFreeListFlat) {
    std::vector<ZQObjectBase*> live;
    for (int i = 0; i < 300; ++i) {
        live.push_back(NewObject());
        if (i > 0) Link(live[i - 1], 0, live[i]);
    }
    Link(g_pGlobal, 0, live[0]);
    int32_t capacity = 0;
    for (int step = 0; step < 300; ++step) {
        for (int i = 0; i < 100; ++i) {
            ZQObjectBase* dead = NewObject();
            StoreOwned(dead, 0, Str("garbage"));
            Link(dead, 1, live[static_cast<size_t>(i)]);
        }
        DoGenerationalGC();
        if (step == 20) capacity = g_slotObjects.m_capacity;
    }
    Collector_TakeBackReleased();
    EXPECT_EQ(g_slotObjects.m_capacity, capacity);
    EXPECT_LE(g_slotObjects.m_count, 300 + 3 + 2 * 100);
    int pooled = 0;
    for (ZQObjectBase* o = ZQObjectBase::ms_pFreeList; o != nullptr; o = o->m_pNextObject) ++pooled;
    EXPECT_LE(pooled, 2 * 100);
    for (ZQObjectBase* o : live) EXPECT_GE(o->m_slotId, 0);
}

TEST(CollectorThread, StopsAfterFinishingWhatItWasGivenAndTheMainThreadCopiesMeanwhile) {
    g_fJSGarbageCollection = true;
    StartGCThread();
    ASSERT_TRUE(Collector_ThreadRunning());
    RValue shared = Str("copied while the thread releases");
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 200; ++i) {
            ZQObjectBase* dead = ZQObjectBase::Alloc(3, VALUE_UNSET, true);
            Store(dead, 0, shared);
            StoreOwned(dead, 1, Str("own"));
            Store(NewObject(), 0, shared);
        }
        MarkAndSweepGen(0, round);
        // The thread releases while this thread copies and drops the same string.
        for (int i = 0; i < 2000; ++i) {
            RValue copy;
            COPY_RValue(&copy, &shared);
            FREE_RValue(&copy);
        }
    }
    EndGCThread();
    EXPECT_FALSE(Collector_ThreadRunning());
    EXPECT_EQ(shared.pRefString->m_refCount, 1);
    FREE_RValue(&shared);
    // Starting again works after a stop.
    StartGCThread();
    EXPECT_TRUE(Collector_ThreadRunning());
    Collector_Reset();
    EXPECT_FALSE(Collector_ThreadRunning());
}

// Through the game step, with the thread, as a game whose data switches the
// collector on runs.
class CollectorStep : public StepScene {};

TEST_F(CollectorStep, EveryStepCollectsWhatTheRunningRoomNoLongerReaches) {
    g_fJSGarbageCollection = true;
    StartGCThread();
    MakeObjects(1);
    CInstance* holder = Add(0, 0, 0);
    ZQObjectBase* kept = NewObject();
    Link(holder, 0, kept);
    const int32_t registered = g_slotObjects.m_count;
    for (int step = 0; step < 5; ++step) {
        for (int i = 0; i < 20; ++i) StoreOwned(NewObject(), 0, Str("orphan"));
        DoAStep();
    }
    Collector_TakeBackReleased();
    EXPECT_EQ(g_slotObjects.m_count, registered);
    EXPECT_GE(kept->m_slotId, 0);
    EXPECT_EQ(g_GCframe, 5);
    EndGCThread();
    ZQObjectBase::Free(kept);
    ZQObjectBase::FreeAll();
}
