// One step's generation-0 collection with 10,000 live script objects and
// 1,000 new dead ones per step, beside Lua 5.4's generational collector doing
// the same with tables (a young collection, forced by a basic step with the
// automatic collector stopped). Only the collection is timed; making the
// dead objects is not. The live objects hang off an old object (the global
// object) and have been promoted, as a game's long-lived state is; a second
// form keeps them in a list, a dynamic root marked at every collection, as
// instances and data structures are. Arg 1 runs the release thread (the
// main thread's share is what is timed), arg 0 releases on the main thread.
#include <benchmark/benchmark.h>

#include <vector>

#if ZQ_BENCH_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/values/collector.h"
#include "core/values/collector_hooks.h"
#include "core/values/object_base.h"
#include "core/values/variables.h"
#include "data/ds_list.h"
#include "data/ds_tables.h"
#include "vm/objects/garbage_collector.h"

namespace {

constexpr int kLive = 10000;
constexpr int kDead = 1000;

RValue ObjectValue(ZQObjectBase* object) {
    RValue v;
    v.pObj = object;
    v.flags = 0;
    v.kind = VALUE_OBJECT;
    return v;
}

void Store(ZQObjectBase* holder, int slot, const RValue& value) {
    ContextStackScope context(holder);
    RValue* cell = holder->GetSlotValue(slot);
    FREE_RValue(cell);
    COPY_RValue(cell, &value);
}

// The dead objects of one step: two members each, a number and a reference
// to a live object, like the Lua tables below.
void MakeGarbage(ZQObjectBase** live) {
    for (int i = 0; i < kDead; ++i) {
        ZQObjectBase* dead = ZQObjectBase::Alloc(0, VALUE_UNSET, false);
        Store(dead, 0, RValue_Real(i));
        Store(dead, 1, ObjectValue(live[i]));
    }
}

void BM_CollectorYoung(benchmark::State& state, bool inList) {
    MemoryManager::Init();
    dbg_csol = &g_dummyConsole;
    VM_InstallCollectorHooks();
    g_fJSGarbageCollection = true;
    g_pGlobal = ZQObjectBase::Alloc(1, VALUE_UNSET, true);
    g_pGlobal->m_generation = 3;
    g_GCGens[3].AddRoot(g_pGlobal);
    if (state.range(0) != 0) StartGCThread();

    static ZQObjectBase* live[kLive];
    CDS_List* list = nullptr;
    ZQObjectBase* holder = nullptr;
    if (inList) {
        list = new CDS_List();
        thelists.Add(list);
    } else {
        holder = ZQObjectBase::Alloc(kLive, VALUE_UNSET, true);
        Store(g_pGlobal, 0, ObjectValue(holder));
    }
    for (int i = 0; i < kLive; ++i) {
        live[i] = ZQObjectBase::Alloc(0, VALUE_UNSET, false);
        Store(live[i], 0, RValue_Real(i));
        RValue v = ObjectValue(live[i]);
        if (inList)
            list->Add(&v);
        else
            Store(holder, i, v);
    }
    // Promote what lives, as the game's own collections would have.
    int64_t frame = 0;
    for (int g : {2, 3, 3}) MarkAndSweepGen(g, frame++);

    for (auto _ : state) {
        state.PauseTiming();
        MakeGarbage(live);
        state.ResumeTiming();
        MarkAndSweepGen(0, frame++);
    }
    Collector_TakeBackReleased();
    state.counters["freed"] = g_GCGens[0].m_freed;
    state.counters["touched"] = g_GCGens[0].m_touched;
    Collector_Reset();
    DS_DestroyAll();
    if (holder != nullptr) ZQObjectBase::Free(holder);
    ZQObjectBase::Free(g_pGlobal);
    g_pGlobal = nullptr;
    for (ZQObjectBase* o : live) ZQObjectBase::Free(o);
    ZQObjectBase::FreeAll();
}

void BM_CollectorYoungOldHolder(benchmark::State& state) {
    BM_CollectorYoung(state, false);
}
void BM_CollectorYoungInList(benchmark::State& state) {
    BM_CollectorYoung(state, true);
}
BENCHMARK(BM_CollectorYoungOldHolder)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollectorYoungInList)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The mark's walk of array values: the global object (of generation 3)
// holds 10,000 live objects through a holder and, stored whole, an array of
// `range(0)` reals and no objects, which makes it a root of every younger
// generation. range(1) 0 times a full collection, 1 one of generation 0 (the
// global object is marked from its roots, its array walked). The rows with
// no array against those with 2^20 reals give the walk's cost per element.
// Measured (release build, 8 shared and loaded cores): full 123 us without
// the array, 951 us with it; generation 0 18 us without, 1,200 us with it:
// about 0.8 to 1.1 ns per element, a stream through the array's 16 MB. A
// collection that meets no array runs the same instructions as before
// arrays were walked (counted under callgrind: 8.12 million before, 8.00
// after, for the old-holder form's four collections).
void BM_CollectorArrayOfReals(benchmark::State& state) {
    MemoryManager::Init();
    dbg_csol = &g_dummyConsole;
    VM_InstallCollectorHooks();
    g_fJSGarbageCollection = true;
    g_pGlobal = ZQObjectBase::Alloc(2, VALUE_UNSET, true);
    g_pGlobal->m_generation = 3;
    g_GCGens[3].AddRoot(g_pGlobal);
    ZQObjectBase* holder = ZQObjectBase::Alloc(kLive, VALUE_UNSET, true);
    Store(g_pGlobal, 0, ObjectValue(holder));
    static ZQObjectBase* live[kLive];
    for (int i = 0; i < kLive; ++i) {
        live[i] = ZQObjectBase::Alloc(0, VALUE_UNSET, false);
        Store(live[i], 0, RValue_Real(i));
        Store(holder, i, ObjectValue(live[i]));
    }
    int64_t frame = 0;
    for (int g : {2, 3, 3}) MarkAndSweepGen(g, frame++);
    Collector_TakeBackReleased();
    // Stored after the promotions, as a step's store would be: the global
    // object stays a root of generation 0 through the young collections.
    const int64_t length = state.range(0);
    if (length > 0) {
        RValue reals = RValue_Undefined();
        for (int64_t i = length - 1; i >= 0; --i) {
            RValue v = RValue_Real(static_cast<double>(i));
            SET_RValue(&reals, &v, static_cast<int32_t>(i));
        }
        ContextStackScope context(g_pGlobal);
        SET_RValue(g_pGlobal->GetSlotValue(1), &reals, ARRAY_INDEX_NO_INDEX);
        FREE_RValue(&reals);
    }
    const bool young = state.range(1) != 0;
    for (auto _ : state) {
        if (young)
            MarkAndSweepGen(0, frame++);
        else
            MarkAndSweep(nullptr);
    }
    Collector_TakeBackReleased();
    state.counters["elements"] = static_cast<double>(length);
    state.counters["touched"] = g_objectstouched;
    Collector_Reset();
    ZQObjectBase::Free(holder);
    ZQObjectBase::Free(g_pGlobal);
    g_pGlobal = nullptr;
    for (ZQObjectBase* o : live) ZQObjectBase::Free(o);
    ZQObjectBase::FreeAll();
}
BENCHMARK(BM_CollectorArrayOfReals)
    ->ArgsProduct({{0, 1 << 20}, {0, 1}})
    ->ArgNames({"reals", "young"})
    ->Unit(benchmark::kMicrosecond);

// The price of the live-array records the machine's stack walk reads: an
// array of one real made and released, with the collector off (arg 0) and
// on (arg 1), 1,000 arrays live meanwhile (a game's own arrays). Measured:
// 39 to 41 ns off, 44 to 45 ns on (the machine loaded): about 4 ns an array.
void BM_CollectorArrayMadeAndFreed(benchmark::State& state) {
    MemoryManager::Init();
    g_fJSGarbageCollection = state.range(0) != 0;
    std::vector<RValue> kept(1000, RValue_Undefined());
    const RValue one = RValue_Real(1);
    for (RValue& v : kept) SET_RValue(&v, &one, 0);
    for (auto _ : state) {
        RValue array = RValue_Undefined();
        SET_RValue(&array, &one, 0);
        benchmark::DoNotOptimize(array.pRefArray);
        FREE_RValue(&array);
    }
    for (RValue& v : kept) FREE_RValue(&v);
    Collector_Reset();
}
BENCHMARK(BM_CollectorArrayMadeAndFreed)->Arg(0)->Arg(1);

#if ZQ_BENCH_LUA
void BM_LuaGenerationalYoung(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    lua_gc(L, LUA_GCGEN, 0, 0);
    lua_createtable(L, kLive, 0);
    for (int i = 1; i <= kLive; ++i) {
        lua_createtable(L, 0, 1);
        lua_pushinteger(L, i);
        lua_setfield(L, -2, "x");
        lua_rawseti(L, -2, i);
    }
    lua_setglobal(L, "live");
    lua_gc(L, LUA_GCCOLLECT);
    lua_gc(L, LUA_GCCOLLECT); // the live tables are old now
    lua_gc(L, LUA_GCSTOP);
    lua_getglobal(L, "live");
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 1; i <= kDead; ++i) {
            lua_createtable(L, 0, 2);
            lua_pushinteger(L, i);
            lua_setfield(L, -2, "x");
            lua_rawgeti(L, -2, i);
            lua_setfield(L, -2, "ref");
            lua_pop(L, 1);
        }
        state.ResumeTiming();
        lua_gc(L, LUA_GCSTEP, 0);
    }
    lua_pop(L, 1);
    state.counters["kbytes"] = lua_gc(L, LUA_GCCOUNT);
    lua_close(L);
}
BENCHMARK(BM_LuaGenerationalYoung)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
