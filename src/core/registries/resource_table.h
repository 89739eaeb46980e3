// CResourceTable: a table of resources by index, each with a name the table
// owns, as the path, timeline and room tables hold them. Loading builds a
// whole new table beside the old one and swaps only when every record was read.
// Names are found through a hash index kept beside the arrays, so a lookup by
// name costs the same in a table of ten resources as in one of ten thousand.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "core/base/memory_manager.h"
#include "core/base/murmur_hash.h"
#include "core/values/ref_string.h"

// What a table's record reader gives back for one record: the resource and
// its name (null for a record without one; the table copies it, so it only
// has to live until the reader returns).
template <typename T>
struct CResourceRecord {
    std::unique_ptr<T> item;
    const char* name = nullptr;
};

// Parallel arrays of `number` indexes (room for `capacity`): the resource
// at each index (null: none) and its name, a memory-manager copy that is null
// exactly where there is no resource. Valid indexes are 0 .. Number() - 1
// whether or not a resource is there; the lookups answer "none" for anything
// else. Indexes are never reused: additions append, deletions leave the
// index empty, so anything holding an index keeps meaning the same resource.
//
// The name index is open addressing with linear probing over a power-of-two
// number of slots; a slot holds a name's hash and its index + 1 (0: never
// used, -1: its name was removed, so probes walk on). Every index holding a
// resource has exactly one slot, so several indexes may share a name; a
// lookup walks the whole run from the name's home slot and keeps the lowest
// index whose name equals the one asked for: equal hashes never stand for
// equal names. The index is rebuilt at twice the live names when live and
// removed slots fill three quarters of it.
//
// The table has no destructor on purpose: the tables are globals emptied by
// their owners' shut-down functions, and nothing should run after main.
// Out of memory throws std::bad_alloc and leaves the table as it was.
template <typename T>
class CResourceTable {
public:
    int Number() const { return m_e.number; }
    bool Exists(int index) const { return index >= 0 && index < m_e.number && m_e.items[index] != nullptr; }
    // The resource at `index`, or null (out of range or empty).
    T* Data(int index) const { return Exists(index) ? m_e.items[index] : nullptr; }
    // The resource's name, or "<undefined>" when there is none at `index`.
    const char* Name(int index) const { return Exists(index) ? m_e.names[index] : "<undefined>"; }

    // The lowest index holding a resource named exactly `name` (case
    // counts), or -1; a null name finds nothing.
    int Find(const char* name) const {
        if (name == nullptr || m_e.slots == nullptr) return -1;
        const uint32_t hash = HashName(name);
        int found = -1;
        for (uint32_t at = hash & m_e.mask;; at = (at + 1) & m_e.mask) {
            const Slot& slot = m_e.slots[at];
            if (slot.entry == 0) return found;
            if (slot.entry < 0 || slot.hash != hash) continue;
            const int i = slot.entry - 1;
            if ((found < 0 || i < found) && m_e.items[i] != nullptr && std::strcmp(m_e.names[i], name) == 0)
                found = i;
        }
    }

    // Frees every resource and name and empties the table. The table is
    // empty before the first resource is destroyed, so a destructor that
    // looks the table up finds nothing half-freed.
    void Clear() { Free(std::exchange(m_e, Entries{})); }

    // Reads a chunk of a count, then one 32-bit record offset per index (0:
    // no resource there), calling `read(index, offset)` for each non-zero
    // offset; it returns a CResourceRecord<T>. The table becomes exactly the
    // chunk's resources, and only once every record was read: whatever
    // `read` or the reader throws leaves the previous table. `Reader` is the
    // bounds-checked image reader (RecordTable, U32, Fail); `tooMany` is the
    // complaint for a count beyond the index range.
    template <typename Reader, typename ReadRecord>
    void Load(Reader& chunk, const char* tooMany, ReadRecord&& read) {
        const uint32_t n = chunk.RecordTable();
        if (n > INT_MAX) chunk.Fail(tooMany);
        Entries fresh = Allocate(static_cast<int>(n));
        try {
            for (int i = 0; i < fresh.number; ++i) {
                const uint32_t offset = chunk.U32();
                if (offset == 0) continue;
                CResourceRecord<T> record = read(i, offset);
                fresh.names[i] = CopyName(record.name != nullptr ? record.name : "");
                fresh.items[i] = record.item.release();
            }
            Reindex(fresh, fresh.number);
        } catch (...) {
            Free(fresh);
            throw;
        }
        Free(std::exchange(m_e, fresh));
    }

    // Empties the table (as Clear) and gives it `number` empty indexes, for
    // loaders that fill it index by index (Put) and keep what they filled
    // when a later record fails.
    void Reset(int number) {
        Clear();
        m_e = Allocate(number < 0 ? 0 : number);
    }

    // Puts `item` named `name` (null: "") at the empty index `index`.
    void Put(int index, std::unique_ptr<T> item, const char* name) {
        char* copy = CopyName(name != nullptr ? name : "");
        if (!ReserveSlot(m_e)) {
            ZQ_Free(copy);
            throw std::bad_alloc();
        }
        m_e.items[index] = item.release();
        m_e.names[index] = copy;
        AddSlot(m_e, index);
    }

    // Appends an index holding `item`, named `prefix` followed by the index
    // (as "__newpath3"); returns the index.
    int Append(std::unique_ptr<T> item, const char* prefix) {
        if (m_e.number == INT_MAX) throw std::bad_alloc();
        const int index = m_e.number;
        char* name = NewName(prefix, index);
        if ((index == m_e.capacity && !Grow()) || !ReserveSlot(m_e)) {
            ZQ_Free(name);
            throw std::bad_alloc();
        }
        m_e.items[index] = item.release();
        m_e.names[index] = name;
        m_e.number = index + 1;
        AddSlot(m_e, index);
        return index;
    }

    // Puts `item` at `index` (0 .. Number() - 1) in place of whatever was
    // there, which is destroyed only after the new one is in. An index that
    // had a resource keeps its name; an empty one gets `prefix` and the index,
    // the name an addition there would have had.
    void Replace(int index, std::unique_ptr<T> item, const char* prefix) {
        if (m_e.names[index] == nullptr) {
            char* name = NewName(prefix, index);
            if (!ReserveSlot(m_e)) {
                ZQ_Free(name);
                throw std::bad_alloc();
            }
            m_e.names[index] = name;
            AddSlot(m_e, index);
        }
        delete std::exchange(m_e.items[index], item.release());
    }

    // Gives the resource at `index` (which must hold one) a copy of `name`.
    void Rename(int index, const char* name) {
        char* copy = CopyName(name != nullptr ? name : "");
        if (!ReserveSlot(m_e)) {
            ZQ_Free(copy);
            throw std::bad_alloc();
        }
        RemoveSlot(m_e, index);
        ZQ_Free(std::exchange(m_e.names[index], copy));
        AddSlot(m_e, index);
    }

    // Frees the resource at `index` and its name, leaving the index empty;
    // false when there was no resource.
    bool Delete(int index) {
        if (!Exists(index)) return false;
        RemoveSlot(m_e, index);
        T* item = std::exchange(m_e.items[index], nullptr);
        ZQ_Free(std::exchange(m_e.names[index], nullptr));
        delete item;
        return true;
    }

private:
    struct Slot {
        uint32_t hash;
        int32_t entry; // index + 1; 0 never used; -1 removed
    };

    struct Entries {
        T** items = nullptr;
        char** names = nullptr;
        int number = 0;
        int capacity = 0;
        Slot* slots = nullptr; // the name index: mask + 1 slots, or none
        uint32_t mask = 0;
        int live = 0; // slots naming an index
        int used = 0; // live and removed slots
    };

    static uint32_t HashName(const char* name) { return MurmurHash3_x86_32(name, std::strlen(name), 0); }

    // The slot of `index`, whose name is in the index; null when it is not.
    static Slot* SlotOf(const Entries& e, int index) {
        if (e.slots == nullptr || e.names[index] == nullptr) return nullptr;
        const uint32_t hash = HashName(e.names[index]);
        for (uint32_t at = hash & e.mask;; at = (at + 1) & e.mask) {
            Slot& slot = e.slots[at];
            if (slot.entry == 0) return nullptr;
            if (slot.entry == index + 1) return &slot;
        }
    }

    // Makes the index of `e` `count` fresh slots (a power of two) holding
    // every index with a name; false when memory ran out (`e` as it was).
    static bool Rebuild(Entries& e, uint32_t count) {
        Slot* slots = ZQ_AllocArray<Slot>(count);
        if (slots == nullptr) return false;
        ZQ_Free(e.slots);
        e.slots = slots;
        e.mask = count - 1;
        e.live = e.used = 0;
        for (int i = 0; i < e.number; ++i)
            if (e.names[i] != nullptr) AddSlot(e, i);
        return true;
    }

    // Room for `names` more than the live names, at most three quarters full.
    static uint32_t SlotsFor(int names) {
        uint32_t count = 16;
        while (count / 4 * 3 < static_cast<uint32_t>(names) + 1) count *= 2;
        return count;
    }

    static void Reindex(Entries& e, int names) {
        if (!Rebuild(e, SlotsFor(2 * names))) throw std::bad_alloc();
    }

    // True when one more name can be added to the index without allocating.
    static bool ReserveSlot(Entries& e) {
        if (e.slots != nullptr && static_cast<uint32_t>(e.used + 1) <= (e.mask + 1) / 4 * 3) return true;
        return Rebuild(e, SlotsFor(2 * (e.live + 1)));
    }

    // Enters `index` (named, not yet in the index) into the index, which has room.
    static void AddSlot(Entries& e, int index) {
        const uint32_t hash = HashName(e.names[index]);
        uint32_t at = hash & e.mask;
        while (e.slots[at].entry > 0) at = (at + 1) & e.mask;
        if (e.slots[at].entry == 0) ++e.used;
        e.slots[at] = Slot{hash, index + 1};
        ++e.live;
    }

    static void RemoveSlot(Entries& e, int index) {
        if (Slot* slot = SlotOf(e, index)) {
            slot->entry = -1;
            --e.live;
        }
    }

    static char* CopyName(const char* text) {
        char* copy = ZQStrDup(text);
        if (copy == nullptr) throw std::bad_alloc();
        return copy;
    }

    static char* NewName(const char* prefix, int index) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "%s%d", prefix, index);
        return CopyName(buffer);
    }

    // `number` empty indexes (cleared by the allocator).
    static Entries Allocate(int number) {
        Entries e;
        if (number == 0) return e;
        e.items = ZQ_AllocArray<T*>(static_cast<size_t>(number));
        e.names = ZQ_AllocArray<char*>(static_cast<size_t>(number));
        if (e.items == nullptr || e.names == nullptr) {
            ZQ_Free(e.items);
            ZQ_Free(e.names);
            throw std::bad_alloc();
        }
        e.number = e.capacity = number;
        return e;
    }

    static void Free(const Entries& e) {
        for (int i = 0; i < e.number; ++i) {
            delete e.items[i];
            ZQ_Free(e.names[i]);
        }
        ZQ_Free(e.items);
        ZQ_Free(e.names);
        ZQ_Free(e.slots);
    }

    // Doubles the room (at least 8). Either array may move; the table stays
    // whole when the second one cannot grow.
    bool Grow() {
        const int grown = m_e.capacity < 8 ? 8 : (m_e.capacity > INT_MAX / 2 ? INT_MAX : m_e.capacity * 2);
        T** items = ZQ_ReAllocArray<T*>(m_e.items, static_cast<size_t>(grown));
        if (items == nullptr) return false;
        m_e.items = items;
        char** names = ZQ_ReAllocArray<char*>(m_e.names, static_cast<size_t>(grown));
        if (names == nullptr) return false;
        m_e.names = names;
        m_e.capacity = grown;
        return true;
    }

    Entries m_e;
};
