// Variable names: the slot name stores, the instance-name lookup, the flat
// list, local names and the built-in variable table.
//
// Ownership: every name store holds its own copies, and the two lookups own
// their keys, so replacing or freeing a slot's name never leaves a lookup
// pointing at freed text. A store's own index borrows the store's copies
// and is changed before a copy it holds is freed. Lookups compare the text
// on every hash match; two names with equal hashes never resolve to each
// other.
#include "core/values/variable_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/error_window_hooks.h"
#include "core/base/memory_manager.h"
#include "core/settings/header_globals.h"
#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "core/values/variable_slot_hooks.h"
#include "core/values/variables.h"

// The global store and the flat list are searched by name, so they keep an
// index; the instance store is searched through g_instanceVarLookup.
cARRAY_OF_POINTERS g_VarNamesGlobal{.m_indexed = true};
cARRAY_OF_POINTERS g_VarNamesInstance;
cARRAY_OF_POINTERS VarNames{.m_indexed = true};
CHashMap<const char*, int, 7>* g_instanceVarLookup = nullptr;
SLocalNames* g_localVariableNamesForFunctions = nullptr;
int32_t g_numFunctionsForLocalVars = 0;
RVariableRoutine builtin_variables[MAX_BUILTIN_VARIABLES];
int32_t builtin_numb = 0;

namespace {

using NameMap = CHashMap<const char*, int, 7>;

constexpr const char kUnknownVariable[] = "<unknown variable>";

NameMap* g_builtinVarLookup = nullptr;

// Raised by every change to a name map or name store: what the slot cache
// below remembers holds only while it stands still.
uint64_t g_namesEpoch = 1;

// ---------------------------------------------------------------------------
// Owned-key maps.

void MapFree(NameMap*& map) {
    ++g_namesEpoch;
    if (map == nullptr) return;
    map->ForEach([](const char* key, int&) { ZQ_Free(const_cast<char*>(key)); });
    delete map;
    map = nullptr;
}

// Maps the name to the value, storing a key copy when the name is new.
void MapSet(NameMap*& map, const char* name, int value) {
    ++g_namesEpoch;
    if (map == nullptr) map = new NameMap();
    if (int* found = map->Find(name)) {
        *found = value;
        return;
    }
    char* key = ZQStrDup(name);
    if (key != nullptr) map->Insert(key, value);
}

// Removes the name's entry and frees its key.
void MapDelete(NameMap* map, const char* name) {
    ++g_namesEpoch;
    if (map == nullptr || name == nullptr) return;
    const char* stored = nullptr;
    if (map->Delete(name, &stored)) ZQ_Free(const_cast<char*>(stored));
}

int MapGet(const NameMap* map, const char* name) {
    if (map == nullptr || name == nullptr) return -1;
    const int* found = map->Find(name);
    return found != nullptr ? *found : -1;
}

// ---------------------------------------------------------------------------
// Name stores.

using NameIndex = CHashMap<const char*, SNameHolders, 7>;

void StoreFree(cARRAY_OF_POINTERS& store) {
    ++g_namesEpoch;
    delete store.m_index; // its keys are the entries' copies
    store.m_index = nullptr;
    for (int32_t i = 0; i < store.m_count; ++i) ZQ_Free(store.m_pData[i]);
    ZQ_Free(store.m_pData);
    store.m_pData = nullptr;
    store.m_capacity = store.m_count = store.m_allocated = store.m_firstFree = 0;
}

// Lets callers name the slots below `capacity`; false when out of memory.
// A store that already has entries allocates twice what it had, or more,
// so that a store grown a few slots at a time is copied O(log n) times.
bool StoreReserve(cARRAY_OF_POINTERS& store, int32_t capacity) {
    if (capacity <= store.m_capacity) return true;
    if (capacity > store.m_allocated) {
        int64_t allocate = std::max<int64_t>(capacity, int64_t{2} * store.m_allocated);
        allocate = std::min<int64_t>(allocate, INT32_MAX);
        char** grown = ZQ_ReAllocArray<char*>(store.m_pData, static_cast<size_t>(allocate));
        if (grown == nullptr) return false;
        store.m_pData = grown;
        store.m_allocated = static_cast<int32_t>(allocate);
    }
    store.m_capacity = capacity;
    return true;
}

// The index's record of a slot now named `copy`: one more holder, and the
// key moves to the copy of a new lowest holder.
void IndexAdd(NameIndex& index, int32_t slot, const char* copy) {
    SNameHolders* holders = index.Find(copy);
    if (holders == nullptr) {
        index.Insert(copy, {slot, 1});
        return;
    }
    SNameHolders moved{std::min(holders->lowest, slot), holders->count + 1};
    if (slot < holders->lowest) {
        index.Delete(copy);
        index.Insert(copy, moved);
    } else {
        *holders = moved;
    }
}

// The index's record of a slot about to lose its name `old` (its copy, still
// in the entry). Only when another slot holds the same name and this one
// was the lowest is the store walked, from this slot on, for the next.
void IndexRemove(const cARRAY_OF_POINTERS& store, NameIndex& index, int32_t slot, const char* old) {
    SNameHolders* holders = index.Find(old);
    if (holders == nullptr) return;
    if (holders->count <= 1) {
        index.Delete(old);
        return;
    }
    if (holders->lowest != slot) {
        --holders->count;
        return;
    }
    const int32_t others = holders->count - 1;
    index.Delete(old);
    for (int32_t next = slot + 1; next < store.m_count; ++next) {
        if (store.m_pData[next] != nullptr && std::strcmp(store.m_pData[next], old) == 0) {
            index.Insert(store.m_pData[next], {next, others});
            return;
        }
    }
}

// Names `slot` with a copy of `name`; the slot must lie below the capacity.
void StoreSet(cARRAY_OF_POINTERS& store, int32_t slot, const char* name) {
    char* old = store.m_pData[slot];
    if (old != nullptr && name != nullptr && std::strcmp(old, name) == 0) return;
    ++g_namesEpoch;
    // Made with the store's first name, so it has seen every change since;
    // made before the copy, so that its failure loses nothing.
    if (store.m_indexed && store.m_index == nullptr) store.m_index = new NameIndex();
    char* copy = ZQStrDup(name);
    if (store.m_index != nullptr && old != nullptr) IndexRemove(store, *store.m_index, slot, old);
    ZQ_Free(old);
    store.m_pData[slot] = copy;
    if (slot >= store.m_count) store.m_count = slot + 1;
    if (copy == nullptr) {
        store.m_firstFree = std::min(store.m_firstFree, slot);
        return;
    }
    if (store.m_index != nullptr) IndexAdd(*store.m_index, slot, copy);
    while (store.m_firstFree < store.m_count && store.m_pData[store.m_firstFree] != nullptr)
        ++store.m_firstFree;
}

// The lowest slot named `name`, or -1.
int32_t StoreFind(const cARRAY_OF_POINTERS& store, const char* name) {
    if (name == nullptr) return -1;
    if (store.m_index != nullptr) {
        const SNameHolders* holders = store.m_index->Find(name);
        return holders != nullptr ? holders->lowest : -1;
    }
    for (int32_t i = 0; i < store.m_count; ++i)
        if (store.m_pData[i] != nullptr && std::strcmp(store.m_pData[i], name) == 0) return i;
    return -1;
}

// Stores a copy of the name in the first empty entry, raising the capacity
// by the store's step when every slot is taken; the slot, or -1 out of memory.
int32_t StoreAddFirstFree(cARRAY_OF_POINTERS& store, const char* name) {
    const int32_t slot = store.m_firstFree;
    if (slot >= store.m_capacity && !StoreReserve(store, store.m_capacity + store.m_growth)) return -1;
    StoreSet(store, slot, name);
    return slot;
}

// The instance slot of a name, as MapGet(g_instanceVarLookup) gives it.
// Property reads ask for the same few names, mostly by the same pointer
// (the name list's entry for a bytecode id), millions of times: a small
// cache by pointer spares the hash of the text. An entry keeps a copy of
// the text it was made for and holds only while no name map has changed
// since: the same text then gets the same answer from the map. The text
// behind a pointer may have changed (a released string's memory reused), so
// it is compared every time, up to its end or the first difference.
int InstanceSlotOf(const char* name) {
    if (name == nullptr || g_instanceVarLookup == nullptr) return -1;
    struct Entry {
        const char* name;
        uint64_t epoch;
        int32_t slot;
        char text[20];
    };
    constexpr size_t kEntries = 64;
    thread_local Entry t_cache[kEntries] = {};
    Entry& entry = t_cache[(reinterpret_cast<uintptr_t>(name) >> 4) % kEntries];
    if (entry.name == name && entry.epoch == g_namesEpoch) {
        for (size_t i = 0;; ++i) {
            if (entry.text[i] != name[i]) break;
            if (name[i] == '\0') return entry.slot;
        }
    }
    const int slot = MapGet(g_instanceVarLookup, name);
    const size_t length = std::strlen(name);
    if (length < sizeof entry.text) {
        entry.name = name;
        entry.epoch = g_namesEpoch;
        entry.slot = slot;
        std::memcpy(entry.text, name, length + 1);
    }
    return slot;
}

void LocalNamesFree() {
    for (int32_t i = 0; i < g_numFunctionsForLocalVars; ++i) {
        SLocalNames& record = g_localVariableNamesForFunctions[i];
        for (int32_t n = 0; n < record.m_count; ++n) ZQ_Free(record.m_ppNames[n]);
        ZQ_Free(record.m_ppNames);
        ZQ_Free(record.m_pFunctionName);
    }
    ZQ_Free(g_localVariableNamesForFunctions);
    g_localVariableNamesForFunctions = nullptr;
    g_numFunctionsForLocalVars = 0;
}

const SLocalNames* LocalNamesOf(const char* functionName) {
    if (functionName == nullptr) return nullptr;
    for (int32_t i = 0; i < g_numFunctionsForLocalVars; ++i) {
        const SLocalNames& record = g_localVariableNamesForFunctions[i];
        if (record.m_pFunctionName != nullptr && std::strcmp(record.m_pFunctionName, functionName) == 0)
            return &record;
    }
    return nullptr;
}

int SlotFinder(ZQObjectBase* object, const char* name) {
    return Code_Variable_Find_Slot_From_Name(object, name);
}
int SlotAllocator(ZQObjectBase* object, const char* name) {
    return Code_Variable_FindAlloc_Slot_From_Name(object, name);
}

} // namespace

uint64_t Variable_NamesEpoch() {
    return g_namesEpoch;
}

// ---------------------------------------------------------------------------
// Registry.

void Code_Variable_Init(int globalCount, int instanceCount, int /*localCount*/) {
    StoreFree(g_VarNamesGlobal);
    StoreFree(g_VarNamesInstance);
    g_VarNamesGlobal.m_growth = g_VarNamesInstance.m_growth = 8;
    if (globalCount > 0) StoreReserve(g_VarNamesGlobal, globalCount);
    if (instanceCount > 0) StoreReserve(g_VarNamesInstance, instanceCount);
    MapFree(g_instanceVarLookup);
    g_instanceVarLookup = new NameMap();
    // Script objects find their members' slots through this registry.
    g_variableSlotHooks.findSlot = SlotFinder;
    g_variableSlotHooks.findAllocSlot = SlotAllocator;
}

int Code_Variable_Find_Set(const char* name, int scope, int slot) {
    if (name == nullptr) name = "";
    switch (scope) {
        case VARIABLE_SCOPE_INSTANCE:
            if (slot < 0 || slot >= g_VarNamesInstance.m_capacity) return -1;
            // A slot that changes its name no longer answers to the old one.
            if (const char* old = g_VarNamesInstance.Get(slot);
                old != nullptr && MapGet(g_instanceVarLookup, old) == slot)
                MapDelete(g_instanceVarLookup, old);
            StoreSet(g_VarNamesInstance, slot, name);
            MapSet(g_instanceVarLookup, name, slot);
            return VARIABLE_ID_BASE + slot;
        case VARIABLE_SCOPE_GLOBAL:
            if (slot < 0 || slot >= g_VarNamesGlobal.m_capacity) return -1;
            StoreSet(g_VarNamesGlobal, slot, name);
            return VARIABLE_ID_BASE + slot;
        case VARIABLE_SCOPE_BUILTIN: {
            int found = StoreFind(g_VarNamesGlobal, name);
            if (found < 0) found = MapGet(g_instanceVarLookup, name);
            if (found >= 0) return VARIABLE_ID_BASE + found;
            return Variable_BuiltIn_Find(name);
        }
        default: return VARIABLE_ID_BASE + slot;
    }
}

int Variable_FindNameNoAlloc(const char* name) {
    int position = StoreFind(VarNames, name);
    return position >= 0 ? VARIABLE_ID_BASE + position : -1;
}

int Variable_FindName(const char* name) {
    if (name == nullptr) return -1;
    int id = Variable_FindNameNoAlloc(name);
    if (id >= 0) return id;
    if (VarNames.m_count >= VarNames.m_capacity &&
        !StoreReserve(VarNames, VarNames.m_capacity + (VarNames.m_capacity > 0 ? VarNames.m_capacity : 64)))
        return -1;
    StoreSet(VarNames, VarNames.m_count, name);
    return VARIABLE_ID_BASE + VarNames.m_count - 1;
}

int Code_Variable_Find(const char* name) {
    int builtin = Variable_BuiltIn_Find(name);
    return builtin >= 0 ? builtin : Variable_FindName(name);
}

const char* Variable_GetName(int id) {
    const char* name = id >= VARIABLE_ID_BASE ? VarNames.Get(id - VARIABLE_ID_BASE) : nullptr;
    return name != nullptr ? name : kUnknownVariable;
}

int New_Code_Variable_Find(const char* name) {
    int builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    int slot = MapGet(g_instanceVarLookup, name);
    if (slot >= 0) return VARIABLE_ID_BASE + slot;
    slot = StoreFind(g_VarNamesGlobal, name);
    return slot >= 0 ? VARIABLE_ID_BASE + slot : -1;
}

int Code_Variable_Find_Slot_From_Local_Name(const char* name) {
    return MapGet(g_instanceVarLookup, name);
}

int Code_Variable_Find_Slot_From_Global_Name(const char* name) {
    return StoreFind(g_VarNamesGlobal, name);
}

int Code_Variable_Find_Slot_From_Name(ZQObjectBase* object, const char* name) {
    if (object != g_pGlobal || g_fJSGarbageCollection) return InstanceSlotOf(name);
    return StoreFind(g_VarNamesGlobal, name);
}

int Code_Variable_FindAlloc_Slot_From_Name(ZQObjectBase* object, const char* name) {
    if (name == nullptr) return -1;
    int slot = Code_Variable_Find_Slot_From_Name(object, name);
    if (slot >= 0) return slot;
    if (object != g_pGlobal || g_fJSGarbageCollection) {
        slot = StoreAddFirstFree(g_VarNamesInstance, name);
        if (slot >= 0) MapSet(g_instanceVarLookup, name, slot);
        return slot;
    }
    return StoreAddFirstFree(g_VarNamesGlobal, name);
}

void Code_Variable_Set_Local_Names(SLocalNames* records, int32_t count) {
    LocalNamesFree();
    g_localVariableNamesForFunctions = records;
    g_numFunctionsForLocalVars = records != nullptr ? count : 0;
}

const char* Code_Variable_Find_Name(const char* functionName, int scope, int id) {
    if (id < VARIABLE_ID_BASE) return Variable_BuiltIn_Find_Name(id);
    return Variable_GetName_Scope(functionName, scope, id);
}

const char* Variable_GetName_Scope(const char* functionName, int scope, int id) {
    if (!g_subFunctionsOption) return Variable_GetName(id);
    if (id < VARIABLE_ID_BASE) return kUnknownVariable;
    const int32_t slot = id - VARIABLE_ID_BASE;
    const char* name = nullptr;
    if (scope == VARIABLE_SCOPE_GLOBAL) {
        name = g_VarNamesGlobal.Get(slot);
    } else if (scope == VARIABLE_SCOPE_LOCAL || scope == VARIABLE_SCOPE_ARGUMENT) {
        const SLocalNames* locals = LocalNamesOf(functionName);
        if (locals != nullptr && slot < locals->m_count) name = locals->m_ppNames[slot];
    } else if (scope == VARIABLE_SCOPE_INSTANCE || scope == VARIABLE_SCOPE_OTHER_INSTANCE ||
               scope == VARIABLE_SCOPE_ANY || scope > VARIABLE_ID_BASE) {
        name = g_VarNamesInstance.Get(slot);
        if (name == nullptr && g_instanceVarLookup != nullptr) {
            g_instanceVarLookup->ForEach([&](const char* key, int& value) {
                if (name == nullptr && value == slot) name = key;
            });
        }
    }
    return name != nullptr ? name : kUnknownVariable;
}

void FINALIZE_Code_Variable() {
    StoreFree(g_VarNamesGlobal);
    StoreFree(g_VarNamesInstance);
    StoreFree(VarNames);
    MapFree(g_instanceVarLookup);
    LocalNamesFree();
    // Until the next data file names its variables no name has a slot: a
    // member set meanwhile must not register its name in the emptied
    // registry, whose slots the next game's names would then contradict.
    g_variableSlotHooks = {};
}

// ---------------------------------------------------------------------------
// Built-in variables.

void Variable_BuiltIn_Add(const char* name, TGetVarRoutine getter, TSetVarRoutine setter) {
    if (builtin_numb >= MAX_BUILTIN_VARIABLES) {
        const char* text = "INTERNAL ERROR: Adding too many variables";
        if (g_errorWindowHooks.show != nullptr)
            g_errorWindowHooks.show(text);
        else
            rel_csol->Output("%s\n", text);
        return;
    }
    if (name == nullptr) name = "";
    RVariableRoutine& entry = builtin_variables[builtin_numb];
    ZQ_Free(entry.f_name);
    entry.f_name = ZQStrDup(name);
    entry.f_getroutine = getter;
    entry.f_setroutine = setter;
    entry.f_canset = setter != nullptr;
    MapSet(g_builtinVarLookup, name, builtin_numb);
    ++builtin_numb;
}

int Variable_BuiltIn_Find(const char* name) {
    return MapGet(g_builtinVarLookup, name);
}

const char* Variable_BuiltIn_Find_Name(int index) {
    if (index < 0 || index >= builtin_numb || builtin_variables[index].f_name == nullptr)
        return "<unknown built-in variable>";
    return builtin_variables[index].f_name;
}

void Variable_BuiltIn_Clear() {
    for (RVariableRoutine& entry : builtin_variables) {
        ZQ_Free(entry.f_name);
        entry = RVariableRoutine{};
    }
    builtin_numb = 0;
    MapFree(g_builtinVarLookup);
}
