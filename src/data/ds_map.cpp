// Maps, their built-ins, and the helpers that build maps for the rest of the
// runtime.
#include "data/ds_map.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "core/base/crc32.h"
#include "core/base/error.h"
#include "core/base/real_to_int.h"
#include "core/values/compare.h"
#include "core/values/ref_string.h"
#include "core/values/stream.h"
#include "core/values/zq_rvalue.h"
#include "data/ds_list.h"

// Every key hashes to 32 bits chosen by kind: a string by the CRC of its text, the pointer-like
// kinds by the CRC of the 8 bytes of v64, undefined and unset by 0, and every other kind by the
// CRC of the bytes of its real value. So a real and an int64 of the same number hash alike, while
// two reals equal only within the tolerance usually do not.
uint32_t DsMap_KeyHash(const RValue& key) {
    switch (key.Kind()) {
        case VALUE_STRING: return CalcCRC_string(key.pRefString != nullptr ? key.pRefString->Get() : nullptr);
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_VEC3:
        case VALUE_OBJECT:
        case VALUE_VEC4:
        case VALUE_VEC44:
        case VALUE_ACCESSOR: return CalcCRC(reinterpret_cast<const char*>(&key.v64), 8);
        case VALUE_UNDEFINED:
        case VALUE_UNSET: return 0;
        default: {
            double d = REAL_RValue(&key);
            return CalcCRC(reinterpret_cast<const char*>(&d), 8);
        }
    }
}

// ---------------------------------------------------------------------------
// The map.

CDS_Map::CDS_Map(int buckets) : m_serial(DS_NextSerial()) {
    // A count below 1 takes the default and one above kMaxBuckets is cut to it; since the bucket
    // of a hash is hash & m_mask, it never exceeds buckets - 1.
    if (buckets < 1) buckets = kDefaultBuckets;
    if (buckets > kMaxBuckets) buckets = kMaxBuckets;
    m_mask = static_cast<uint32_t>(buckets - 1);
    m_bucketLast = ZQ_AllocArray<DsMapEntry*>(static_cast<size_t>(buckets));
    // One bit per bucket records whether the bucket holds an entry: 64 buckets a word, rounded up,
    // so 65 buckets take 2 words.
    m_bucketUsed = ZQ_AllocArray<uint64_t>(static_cast<size_t>(buckets + 63) / 64);
    // Either allocation failing frees both before throwing, so a map that fails to build holds no
    // memory.
    if (m_bucketLast == nullptr || m_bucketUsed == nullptr) {
        ZQ_Free(m_bucketLast);
        ZQ_Free(m_bucketUsed);
        throw std::bad_alloc();
    }
}

CDS_Map::~CDS_Map() {
    // Clear runs first, under the lock, so nested structures named by marked values are destroyed
    // before the entries' slabs are freed.
    Clear();
    FreeSlabs();
    ZQ_Free(m_bucketLast);
    ZQ_Free(m_bucketUsed);
    ZQ_Free(m_index);
}

uint32_t CDS_Map::IndexSlotOf(uint32_t hash) const {
    // The index holds one slot per distinct hash, probed linearly from the hash's home; a slot
    // whose first entry is null is empty and ends the search, and since IndexInsert keeps the
    // index at most half full, the loop always meets one.
    if (m_index == nullptr) return kNoSlot;
    uint32_t mask = m_indexSize - 1;
    for (uint32_t i = IndexHome(hash);; i = (i + 1) & mask) {
        const IndexSlot& slot = m_index[i];
        if (slot.first == nullptr) return kNoSlot;
        if (slot.hash == hash) return i;
    }
}

CDS_Map::IndexSlot* CDS_Map::IndexFind(uint32_t hash) const {
    uint32_t slot = IndexSlotOf(hash);
    return slot == kNoSlot ? nullptr : &m_index[slot];
}

bool CDS_Map::IndexGrow() {
    // The index starts at 8 slots and doubles; the shift of 32 less log2 of the size is what
    // IndexHome uses, so 16 slots give a shift of 28.
    uint32_t size = m_indexSize == 0 ? 8 : m_indexSize * 2;
    IndexSlot* slots = ZQ_AllocArray<IndexSlot>(size);
    // On failure the old index stays in place, so the map is unchanged and the caller refuses the
    // entry.
    if (slots == nullptr) return false;
    IndexSlot* old = m_index;
    uint32_t oldSize = m_indexSize;
    m_index = slots;
    m_indexSize = size;
    m_indexShift = 32 - static_cast<uint32_t>(__builtin_ctz(size));
    uint32_t mask = size - 1;
    for (uint32_t i = 0; i < oldSize; ++i) {
        if (old[i].first == nullptr) continue;
        // Every occupied slot is placed again from its home in the new size, since the home
        // depends on the size; the new array has room for all of them.
        uint32_t j = IndexHome(old[i].hash);
        while (m_index[j].first != nullptr) j = (j + 1) & mask;
        m_index[j] = old[i];
    }
    ZQ_Free(old);
    return true;
}

bool CDS_Map::IndexInsert(uint32_t hash, DsMapEntry* first) {
    // At most half full, so probes stay short for any key set.
    if ((m_indexUsed + 1) * 2 > m_indexSize && !IndexGrow()) return false;
    uint32_t mask = m_indexSize - 1;
    uint32_t i = IndexHome(hash);
    while (m_index[i].first != nullptr) i = (i + 1) & mask;
    // A new slot's chain of entries with this hash holds just this one, as both its first and
    // last.
    m_index[i] = {hash, first, first};
    ++m_indexUsed;
    return true;
}

// Removes the hash's slot and shifts later members of the probe run back,
// so lookups never need tombstones.
void CDS_Map::IndexErase(uint32_t hash) {
    // With 8 slots, a hole at 2, slot 3 whose home is 3 stays, since its home lies within (2, 3];
    // slot 4 whose home is 2 moves into 2, and 4 becomes the hole the walk goes on from.
    uint32_t hole = IndexSlotOf(hash);
    if (hole == kNoSlot) return;
    uint32_t mask = m_indexSize - 1;
    for (uint32_t j = (hole + 1) & mask; m_index[j].first != nullptr; j = (j + 1) & mask) {
        uint32_t home = IndexHome(m_index[j].hash);
        // The slot may move into the hole when its home does not lie
        // cyclically within (hole, j].
        bool homeBetween = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (homeBetween) continue;
        m_index[hole] = m_index[j];
        hole = j;
    }
    // The last hole is left empty, which ends every later probe run that passes it.
    m_index[hole] = {0, nullptr, nullptr};
    --m_indexUsed;
}

DsMapEntry* CDS_Map::NewEntry() {
    // Entries freed by Delete are reused first; none goes back to the allocator before FreeSlabs.
    if (DsMapEntry* entry = m_freeEntries) {
        m_freeEntries = entry->next;
        return entry;
    }
    if (m_slabs == nullptr || m_slabs->used == m_slabs->capacity) {
        // Slabs hold 8 entries, then twice the size of the newest slab, up to 1024 each; memory is
        // not cleared, so Append must set every field an entry uses.
        int32_t capacity = m_slabs == nullptr ? 8 : (m_slabs->capacity < 1024 ? m_slabs->capacity * 2 : 1024);
        size_t bytes = offsetof(Slab, entries) + static_cast<size_t>(capacity) * sizeof(DsMapEntry);
        auto* slab = static_cast<Slab*>(ZQ_AllocNoClear(bytes));
        // A slab that cannot be had gives null, which Append passes on as a refusal.
        if (slab == nullptr) return nullptr;
        slab->next = m_slabs;
        slab->capacity = capacity;
        slab->used = 0;
        m_slabs = slab;
    }
    return &m_slabs->entries[m_slabs->used++];
}

void CDS_Map::FreeEntry(DsMapEntry* entry) {
    entry->next = m_freeEntries;
    m_freeEntries = entry;
}

void CDS_Map::FreeSlabs() {
    while (m_slabs != nullptr) {
        Slab* next = m_slabs->next;
        ZQ_Free(m_slabs);
        m_slabs = next;
    }
    // The free list points into the slabs just freed, so it is dropped with them.
    m_freeEntries = nullptr;
}

int32_t CDS_Map::PreviousNonEmptyBucket(uint32_t bucket) const {
    int32_t word = static_cast<int32_t>(bucket >> 6);
    // Only the bits of buckets below the given one in its word count: for bucket 70, word 1 keeps
    // bits 0 to 5; the highest set bit found is the nearest earlier bucket in use, and bucket 0
    // gives -1.
    uint64_t bits = m_bucketUsed[word] & ((uint64_t{1} << (bucket & 63)) - 1);
    for (;;) {
        if (bits != 0) return word * 64 + 63 - __builtin_clzll(bits);
        if (--word < 0) return -1;
        bits = m_bucketUsed[word];
    }
}

DsMapEntry* CDS_Map::Append(const RValue& key, const RValue& value, uint32_t hash) {
    // The entry is taken and put into the hash chain before its key and value are copied, so a
    // refusal by the index only needs the entry returned to the free list.
    DsMapEntry* entry = NewEntry();
    if (entry == nullptr) return nullptr;
    entry->hash = hash;
    entry->sameHash = nullptr;
    // Entries of one hash chain in the order they were added, so chain order is iteration order
    // within a bucket.
    if (IndexSlot* chain = IndexFind(hash)) {
        chain->last->sameHash = entry;
        chain->last = entry;
    } else if (!IndexInsert(hash, entry)) {
        FreeEntry(entry);
        return nullptr;
    }
    COPY_RValue(&entry->key, &key);
    COPY_RValue(&entry->value, &value);

    // Join the end of the bucket: after its last entry or, for an empty
    // bucket, after the last entry of the nearest earlier bucket in use.
    uint32_t bucket = hash & m_mask;
    // The iteration list keeps each bucket's entries together, buckets in ascending order and each
    // in the order added; joining after the nearest earlier bucket's last entry keeps that so.
    DsMapEntry* after = m_bucketLast[bucket];
    if (after == nullptr) {
        int32_t previous = PreviousNonEmptyBucket(bucket);
        after = previous < 0 ? nullptr : m_bucketLast[previous];
        // An empty bucket joins with nothing before it when no earlier bucket is in use, and
        // becomes the head of the list.
        m_bucketUsed[bucket >> 6] |= uint64_t{1} << (bucket & 63);
    }
    entry->prev = after;
    entry->next = after != nullptr ? after->next : m_head;
    if (entry->next != nullptr)
        entry->next->prev = entry;
    else
        m_tail = entry;
    if (after != nullptr)
        after->next = entry;
    else
        m_head = entry;
    // The new entry is now the bucket's last, so the next entry of this bucket joins after it.
    m_bucketLast[bucket] = entry;
    ++m_count;
    return entry;
}

void CDS_Map::Unlink(DsMapEntry* entry) {
    // The entry's bucket neighbours are contiguous in the list, so when it was the bucket's last,
    // its predecessor is the new last only if it shares the bucket; otherwise the bucket empties
    // and its bit is cleared.
    uint32_t bucket = entry->hash & m_mask;
    if (m_bucketLast[bucket] == entry) {
        DsMapEntry* previous = entry->prev;
        if (previous != nullptr && (previous->hash & m_mask) == bucket) {
            m_bucketLast[bucket] = previous;
        } else {
            m_bucketLast[bucket] = nullptr;
            m_bucketUsed[bucket >> 6] &= ~(uint64_t{1} << (bucket & 63));
        }
    }
    if (entry->prev != nullptr)
        entry->prev->next = entry->next;
    else
        m_head = entry->next;
    if (entry->next != nullptr)
        entry->next->prev = entry->prev;
    else
        m_tail = entry->prev;

    // Every linked entry has a slot for its hash, so chain is never null here.
    IndexSlot* chain = IndexFind(entry->hash);
    // Removing the chain's first entry either hands the slot to the next entry of the hash or,
    // when none is left, erases the slot; otherwise the predecessor in the chain is found and the
    // chain's last moved back if needed.
    if (chain->first == entry) {
        if (entry->sameHash != nullptr)
            chain->first = entry->sameHash;
        else
            IndexErase(entry->hash);
    } else {
        DsMapEntry* before = chain->first;
        while (before->sameHash != entry) before = before->sameHash;
        before->sameHash = entry->sameHash;
        if (chain->last == entry) chain->last = before;
    }
    --m_count;
}

namespace {

const char* TextOrEmpty(const RValue& v) {
    // A string with no record, or a record with no text, compares as the empty text.
    return v.pRefString != nullptr && v.pRefString->Get() != nullptr ? v.pRefString->Get() : "";
}

// ZQCompareVal(stored, key) == 0, with the common case of string keys (often
// the very same record) decided without the general comparison.
bool SameKey(const RValue& stored, const RValue& key) {
    // Two strings are equal when they share a record or their texts match exactly; the tolerance
    // plays no part for them.
    if (stored.Kind() == VALUE_STRING && key.Kind() == VALUE_STRING)
        return stored.pRefString == key.pRefString || std::strcmp(TextOrEmpty(stored), TextOrEmpty(key)) == 0;
    return ZQCompareVal(stored, key, theprec) == 0;
}

} // namespace

DsMapEntry* CDS_Map::FindHashed(const RValue& key, uint32_t hash) const {
    const IndexSlot* chain = IndexFind(hash);
    if (chain == nullptr) return nullptr;
    // Only entries of the same hash are compared, so a key equal to a stored one only within the
    // tolerance but hashing apart is not found.
    for (DsMapEntry* e = chain->first; e != nullptr; e = e->sameHash) {
        if (SameKey(e->key, key)) return e;
    }
    return nullptr;
}

DsMapEntry* CDS_Map::Find(const RValue& key) const {
    return FindHashed(key, DsMap_KeyHash(key));
}

bool CDS_Map::Add(const RValue& key, const RValue& value) {
    uint32_t hash = DsMap_KeyHash(key);
    // An existing key is left as it was and gives false without a report; only a refused entry is
    // reported, with the count it would have reached.
    if (FindHashed(key, hash) != nullptr) return false;
    if (Append(key, value, hash) == nullptr) {
        DS_ReportTooLarge(int64_t{m_count} + 1);
        return false;
    }
    return true;
}

bool CDS_Map::Add(const char* key, double number, const char* text) {
    RValue k = RValue_Undefined();
    ZQSetString(&k, key);
    RValue v = RValue_Real(number);
    // With text given, the value becomes that string and the number is dropped.
    if (text != nullptr) ZQSetString(&v, text);
    bool added = Add(k, v);
    FREE_RValue(&k);
    FREE_RValue(&v);
    return added;
}

void CDS_Map::Set(const RValue& key, const RValue& value, RValue* previous) {
    uint32_t hash = DsMap_KeyHash(key);
    // An existing entry takes a copy of the key as well as the value, so the stored key becomes
    // the one given, which may differ in kind from an equal stored key.
    if (DsMapEntry* entry = FindHashed(key, hash)) {
        if (previous != nullptr) DS_StoreCopy(previous, &entry->value);
        DS_StoreCopy(&entry->key, &key);
        DS_StoreCopy(&entry->value, &value);
        return;
    }
    // For a new key previous receives the new value, so a post-set reads the value just stored.
    if (previous != nullptr) DS_StoreCopy(previous, &value);
    if (Append(key, value, hash) == nullptr) DS_ReportTooLarge(int64_t{m_count} + 1);
}

bool CDS_Map::Replace(const RValue& key, const RValue& value) {
    uint32_t hash = DsMap_KeyHash(key);
    if (DsMapEntry* entry = FindHashed(key, hash)) {
        DS_StoreCopy(&entry->value, &value);
        return true;
    }
    // A new key is still added, but the result is false: true means an existing entry was
    // replaced.
    if (Append(key, value, hash) == nullptr) DS_ReportTooLarge(int64_t{m_count} + 1);
    return false;
}

bool CDS_Map::Delete(const RValue& key) {
    // The entry is unlinked from the list, its bucket and its hash chain before its values are
    // released; a marked value's nested structure is not destroyed.
    DsMapEntry* entry = Find(key);
    if (entry == nullptr) return false;
    Unlink(entry);
    FREE_RValue(&entry->key);
    FREE_RValue(&entry->value);
    FreeEntry(entry);
    return true;
}

namespace {

// The first entry in iteration order whose key compares equal to key.
//
// A string compares equal only to a string of the same text, which has the
// same hash and so sits in the same bucket, where chain order is iteration
// order: the hashed lookup finds exactly that entry. Any other key may be
// equal, within the tolerance or across number kinds, to keys of other
// hashes, so the whole map is walked.
DsMapEntry* FirstEqual(const CDS_Map& map, const RValue& key) {
    // Strings use the hashed lookup; every other key walks the whole list from the head, so its
    // cost grows with the map.
    if (key.Kind() == VALUE_STRING) return map.Find(key);
    for (DsMapEntry* e = map.First(); e != nullptr; e = e->next) {
        if (ZQCompareVal(key, e->key, theprec) == 0) return e;
    }
    return nullptr;
}

} // namespace

DsMapEntry* CDS_Map::FindNext(const RValue& key) const {
    // The key of the entry after the first equal one; a missing key and the last entry both give
    // null.
    DsMapEntry* e = FirstEqual(*this, key);
    return e != nullptr ? e->next : nullptr;
}

DsMapEntry* CDS_Map::FindPrevious(const RValue& key) const {
    DsMapEntry* e = FirstEqual(*this, key);
    return e != nullptr ? e->prev : nullptr;
}

void CDS_Map::RemoveAll(bool destroyNested) {
    DsMapEntry* e = m_head;
    while (e != nullptr) {
        DsMapEntry* next = e->next;
        // Only Clear asks for nested structures to go; Assign drops the old entries without
        // destroying what they name.
        if (destroyNested) DS_DestroyNested(e->value);
        FREE_RValue(&e->key);
        FREE_RValue(&e->value);
        e = next;
    }
    // All entries go at once with their slabs, and every bucket, bit and index slot is zeroed, so
    // the map is as a new one with its bucket count.
    FreeSlabs();
    m_head = nullptr;
    m_tail = nullptr;
    std::memset(static_cast<void*>(m_bucketLast), 0, (m_mask + size_t{1}) * sizeof(DsMapEntry*));
    std::memset(static_cast<void*>(m_bucketUsed), 0, (m_mask + size_t{64}) / 64 * sizeof(uint64_t));
    if (m_index != nullptr) std::memset(static_cast<void*>(m_index), 0, m_indexSize * sizeof(IndexSlot));
    m_indexUsed = 0;
    m_count = 0;
}

void CDS_Map::Clear() {
    // The lock is held since destroying nested structures touches the shared tables; m_clearing is
    // true only while entries are removed.
    DS_AutoMutex lock;
    m_clearing = true;
    RemoveAll(true);
    m_clearing = false;
}

void CDS_Map::Assign(const CDS_Map* src) {
    // Copying a map onto itself does nothing; a missing source empties the map as Clear does.
    if (src == this) return;
    if (src == nullptr) {
        Clear();
        return;
    }
    RemoveAll(false);
    for (const DsMapEntry* e = src->m_head; e != nullptr; e = e->next) {
        // Source entries are appended in iteration order with their stored hashes, so no key is
        // looked up again and the copy keeps every source entry in order; a refusal stops the copy
        // part way, reported.
        if (Append(e->key, e->value, e->hash) == nullptr) {
            DS_ReportTooLarge(int64_t{m_count} + 1);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Text form: the version, the count, then each entry's key and value in
// iteration order. The older form is text itself: entries "T:K:V" joined by
// ",", each field hexadecimal, T saying which of K and V are strings.

namespace {

// The version written by WriteToString; the reader takes it and the previous one alike.
constexpr int kTextVersion = 402;
constexpr int kPreviousTextVersion = 401;

// The real in a field of the older text: up to 16 digits give the double's
// bytes from the most significant down, missing bytes 0. Digits past the
// 16th, and a lone last digit, are not read.
double OldTextReal(const char* field, size_t length) {
    // For example a field of 3 digits gives 1 pair: its byte becomes the most significant and the
    // lone third digit is not read, the other seven bytes 0.
    const size_t pairs = std::min<size_t>(length, 16) / 2;
    uint64_t bits = 0;
    for (size_t k = 0; k < 8; ++k) {
        uint64_t byte = 0;
        if (k < pairs)
            byte = (CStream::Hex2Int(field[2 * k]) * 16 + CStream::Hex2Int(field[2 * k + 1])) & 0xFF;
        bits = bits << 8 | byte;
    }
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The value of a field of the older text: a string of its digit pairs'
// bytes (a lone last digit is not read), or a real.
RValue OldTextField(const char* field, size_t length, bool isString) {
    if (!isString) return RValue_Real(OldTextReal(field, length));
    // Each pair of digits makes one byte, so a 5-digit field gives 2 bytes; the string takes them
    // by length, so a zero byte stays in it.
    std::string bytes(length / 2, '\0');
    for (size_t k = 0; k < bytes.size(); ++k)
        bytes[k] =
            static_cast<char>(CStream::Hex2Int(field[2 * k]) * 16 + CStream::Hex2Int(field[2 * k + 1]));
    RValue v = RValue_Undefined();
    ZQSetStringBytes(&v, bytes.data(), bytes.size());
    return v;
}

// The end of a field starting at `at`: the next ":" or "," or the end.
size_t OldTextFieldEnd(const char* text, size_t length, size_t at) {
    while (at < length && text[at] != ':' && text[at] != ',') ++at;
    return at;
}

} // namespace

int64_t CDS_Map::TextBytes() {
    // Each key and each value adds the bytes of its record, in the order WriteToString writes
    // them.
    DsTextBytes bytes(2);
    for (const DsMapEntry* e = m_head; e != nullptr; e = e->next) {
        bytes.Add(e->key);
        bytes.Add(e->value);
    }
    return bytes.Bytes();
}

void CDS_Map::WriteToString(const char*& out) {
    CStream stream(0);
    // The version and the count lead, then the key and value records of every entry from the head,
    // so reading back gives the same iteration order when no key repeats.
    stream.WriteInteger(kTextVersion);
    stream.WriteInteger(m_count);
    for (const DsMapEntry* e = m_head; e != nullptr; e = e->next) {
        WriteValue(stream, e->key);
        WriteValue(stream, e->value);
    }
    stream.ConvertToString(out);
}

// Maps read their values in the current layout whatever the version and the
// legacy switch: both versions wrote them so.
bool CDS_Map::ReadFromString(const char* text, bool) {
    // The map is emptied before any check, so every refused text, a null one included, leaves it
    // empty; a text of fewer than two characters is refused.
    Clear();
    if (text == nullptr || text[0] == '\0' || text[1] == '\0') return false;
    // A ":" as the second character selects the older text; it is always taken, giving true.
    if (text[1] == ':') {
        ReadOldText(text);
        return true;
    }
    CStream stream(0);
    stream.ConvertFromString(text);
    const int version = stream.ReadInteger();
    // Any other version is refused, the map already empty.
    if (version != kTextVersion && version != kPreviousTextVersion) return false;
    // Each entry is two records: 8 bytes at least.
    const int32_t count = ReadStreamCount(stream, 8);
    RValue key = RValue_Undefined();
    RValue value = RValue_Undefined();
    for (int32_t i = 0; i < count; ++i) {
        ReadValue(key, stream, VALUE_READ_CURRENT);
        ReadValue(value, stream, VALUE_READ_CURRENT);
        // Through Add, a key already read keeps its first value and the repeat is dropped.
        Add(key, value); // a repeated key keeps its first value
    }
    FREE_RValue(&key);
    FREE_RValue(&value);
    return true;
}

// Every entry is appended as it stands, without looking for an equal key, so
// a repeated key gives two entries, as the older text always read. Every
// step stays within the text: a type character at the very end, a missing
// separator or an empty field read as empty fields.
void CDS_Map::ReadOldText(const char* text) {
    const size_t length = std::strlen(text);
    size_t at = 0;
    for (;;) {
        // For example "1:AB:CD" of length 7: the type is at 0, the key runs from 2 to 4, the value
        // from 5 to 7, and 8 >= 7 ends the read after one entry.
        const int type = static_cast<unsigned char>(text[at]);
        at = std::min(at + 2, length); // the type and the ":" after it
        const size_t keyEnd = OldTextFieldEnd(text, length, at);
        // Bit 0 of the type character makes the key a string; bit 1 of the type character less '0'
        // makes the value one.
        RValue key = OldTextField(text + at, keyEnd - at, (type & 1) != 0);
        at = std::min(keyEnd + 1, length);
        const size_t valueEnd = OldTextFieldEnd(text, length, at);
        RValue value = OldTextField(text + at, valueEnd - at, ((type - '0') & 2) != 0);
        // Append is called directly, so Add's look for an equal key is skipped.
        const bool added = Append(key, value, DsMap_KeyHash(key)) != nullptr;
        FREE_RValue(&key);
        FREE_RValue(&value);
        if (!added) {
            DS_ReportTooLarge(int64_t{m_count} + 1);
            return;
        }
        // Stop at the end of the text, or when the separator is its last character.
        if (valueEnd + 1 >= length) return;
        // A "," after the value makes the next entry start just past it.
        at = valueEnd + 1;
    }
}

// ---------------------------------------------------------------------------
// Helpers for other subsystems.

namespace {

// Under the lock held by the caller.
CDS_Map* MapOrReport(int map) {
    // A missing map is reported and gives null.
    CDS_Map* found = themaps.Get(map);
    if (found == nullptr) DS_ReportNoSuchStructure();
    return found;
}

int NewMap(int buckets) {
    // The table is changed under the lock; when it refuses the map, giving a negative index, the
    // map is deleted and that index is returned.
    DS_AutoMutex lock;
    CDS_Map* map = new CDS_Map(buckets);
    int index = themaps.Add(map);
    if (index < 0) delete map;
    return index;
}

RValue StringKey(const char* key) {
    RValue k = RValue_Undefined();
    ZQSetString(&k, key);
    return k;
}

// Adds key (a C string) and value to the map at index, reporting a bad index.
void AddStringKeyed(int map, const char* key, const RValue& value) {
    DS_AutoMutex lock;
    CDS_Map* found = MapOrReport(map);
    if (found == nullptr) return;
    RValue k = StringKey(key);
    // An existing key keeps its value, without a report.
    found->Add(k, value);
    FREE_RValue(&k);
}

// The list check of ds_map_add_list and ds_map_replace_list.
bool NamesList(int64_t index) {
    // Any value counts, whatever kind the index's element has, as long as the list table has an
    // entry at that index.
    return thelists.Get(index) != nullptr;
}

void ReportInvalidList() {
    Error_Show_Action("Invalid list index for value", false);
}

void ReportInvalidMap() {
    Error_Show_Action("Invalid map index for value", false);
}

// Without replacing, under the lock; false when no map has the index.
bool AddInternal(int map, const RValue& key, const RValue& value) {
    // Both a missing map and an existing key give false, neither reported.
    DS_AutoMutex lock;
    CDS_Map* found = themaps.Get(map);
    return found != nullptr && found->Add(key, value);
}

} // namespace

int dsMapCreate() {
    return NewMap(CDS_Map::kDefaultBuckets);
}

void dsMapClear(int map) {
    DS_AutoMutex lock;
    if (CDS_Map* found = MapOrReport(map)) found->Clear();
}

void dsMapAddInt(int map, const char* key, int v) {
    AddStringKeyed(map, key, RValue_Real(v));
}

void dsMapAddDouble(int map, const char* key, double v) {
    AddStringKeyed(map, key, RValue_Real(v));
}

void dsMapAddInt64(int map, const char* key, int64_t v) {
    RValue value = RValue_Undefined();
    value.v64 = v;
    value.kind = VALUE_INT64;
    AddStringKeyed(map, key, value);
}

void dsMapAddString(int map, const char* key, const char* s) {
    RValue value = RValue_Undefined();
    ZQSetString(&value, s);
    AddStringKeyed(map, key, value);
    FREE_RValue(&value);
}

void dsMapAddPtr(int map, const char* key, void* p) {
    RValue value = RValue_Undefined();
    value.ptr = p;
    value.kind = VALUE_PTR;
    AddStringKeyed(map, key, value);
}

void dsMapAddList(int map, const char* key, int list) {
    DS_AutoMutex lock;
    CDS_Map* found = MapOrReport(map);
    if (found == nullptr) return;
    if (!NamesList(list)) {
        ReportInvalidList();
        return;
    }
    // The value is the list's index as a real, marked so that clearing the map destroys the list.
    RValue value = RValue_Real(list);
    DS_MarkValue(&value, DS_MARK_LIST);
    RValue k = StringKey(key);
    found->Add(k, value);
    FREE_RValue(&k);
}

void dsMapAddRValue(int map, const char* key, const RValue* v) {
    AddStringKeyed(map, key, *v);
}

// The variable arguments are n triples of key, number and text; a non-null text makes that entry's
// value a string, else the number is kept.
int CreateDsMap(int n, ...) {
    DS_AutoMutex lock;
    CDS_Map* map = new CDS_Map(CDS_Map::kDefaultBuckets);
    va_list args;
    va_start(args, n);
    for (int i = 0; i < n; ++i) {
        const char* key = va_arg(args, const char*);
        double number = va_arg(args, double);
        const char* text = va_arg(args, const char*);
        map->Add(key, number, text);
    }
    va_end(args);
    // The map is built before it is entered into the table; when the table refuses it, it is
    // deleted and the negative index returned.
    int index = themaps.Add(map);
    if (index < 0) delete map;
    return index;
}

CDS_Map* GetDsMap(int index) {
    DS_AutoMutex lock;
    // The lock is released on return, so the pointer is used without it.
    return themaps.Get(index);
}

// The lock is held for the addition too, not only while the slot is read:
// the map may be read on another thread meanwhile.
bool AddToDsMap(int index, const char* key, double v) {
    if (key == nullptr) return false;
    DS_AutoMutex lock;
    CDS_Map* map = themaps.Get(index);
    if (map == nullptr) return false;
    // True whenever the map exists, whether or not the key was new.
    map->Add(key, v, nullptr);
    return true;
}

bool AddToDsMap(int index, const char* key, const char* s) {
    if (key == nullptr) return false;
    DS_AutoMutex lock;
    CDS_Map* map = themaps.Get(index);
    if (map == nullptr) return false;
    map->Add(key, 0.0, s);
    return true;
}

void DestroyDsMap(int index) {
    DS_AutoMutex lock;
    // An index outside the table is reported; DS_DestroyMap runs under the lock, so nested
    // structures go with the map.
    if (!themaps.InTable(index)) {
        DS_ReportNoSuchStructure();
        return;
    }
    DS_DestroyMap(index);
}

bool F_DsMapAdd_Internal(int map, const char* key, double value) {
    RValue k = StringKey(key);
    bool added = AddInternal(map, k, RValue_Real(value));
    FREE_RValue(&k);
    return added;
}

// The bool only selects this overload, giving the value the int64 kind.
bool F_DsMapAdd_Internal(int map, const char* key, int64_t value, bool) {
    RValue k = StringKey(key);
    RValue v = RValue_Undefined();
    v.v64 = value;
    v.kind = VALUE_INT64;
    bool added = AddInternal(map, k, v);
    FREE_RValue(&k);
    return added;
}

bool F_DsMapAdd_Internal(int map, const char* key, const RValue* value) {
    RValue k = StringKey(key);
    bool added = AddInternal(map, k, *value);
    FREE_RValue(&k);
    return added;
}

bool F_DsMapAdd_Internal(int map, const char* key, const char* value) {
    RValue k = StringKey(key);
    RValue v = StringKey(value);
    bool added = AddInternal(map, k, v);
    FREE_RValue(&k);
    FREE_RValue(&v);
    return added;
}

bool F_DsMapAdd_Internal(int map, double key, double value) {
    return AddInternal(map, RValue_Real(key), RValue_Real(value));
}

bool F_DsMapAdd_Internal(int map, double key, const char* value) {
    RValue v = StringKey(value);
    bool added = AddInternal(map, RValue_Real(key), v);
    FREE_RValue(&v);
    return added;
}

bool ZQVTL_ds_map_add(int map, const ZQRValue& key, const ZQRValue& value) {
    DS_AutoMutex lock;
    CDS_Map* found = themaps.Get(map);
    if (found == nullptr) {
        // Unlike the built-ins, a missing map is reported with its index.
        ZQError("Data structure with index %d, does not exist", map);
        return false;
    }
    return found->Add(key, value);
}

// ---------------------------------------------------------------------------
// Built-ins. Every one holds the lock for its whole work.

namespace {

CDS_Map* CheckedMap(const RValue* args) {
    return DS_Checked(themaps, args);
}

BUILTIN(F_DsMapCreate) {
    // Without an argument the default bucket count is used; any count given is cut to range by the
    // constructor.
    int buckets = argc >= 1 ? ZQGetInt32(args, 0) : CDS_Map::kDefaultBuckets;
    DS_ResultReal(result, NewMap(buckets));
}

BUILTIN(F_DsMapDestroy) {
    DestroyDsMap(ZQGetInt32(args, 0));
}

BUILTIN(F_DsMapClear) {
    DS_AutoMutex lock;
    if (CDS_Map* map = CheckedMap(args)) map->Clear();
}

BUILTIN(F_DsMapCopy) {
    DS_AutoMutex lock;
    CDS_Map* destination = CheckedMap(args);
    if (destination == nullptr) return;
    if (CDS_Map* source = DS_Checked(themaps, args, 1)) destination->Assign(source);
}

BUILTIN(F_DsMapSize) {
    DS_AutoMutex lock;
    if (CDS_Map* map = CheckedMap(args)) DS_ResultReal(result, map->Size());
}

BUILTIN(F_DsMapEmpty) {
    DS_AutoMutex lock;
    if (CDS_Map* map = CheckedMap(args)) DS_ResultReal(result, map->Empty() ? 1.0 : 0.0);
}

BUILTIN(F_DsMapAdd) {
    DS_AutoMutex lock;
    // The result is 0 before the map is checked, so a missing map gives 0 and a new key 1.
    DS_ResultReal(result, 0.0);
    if (CDS_Map* map = CheckedMap(args)) DS_ResultReal(result, map->Add(args[1], args[2]) ? 1.0 : 0.0);
}

BUILTIN(F_DsMapSet) {
    DS_AutoMutex lock;
    if (CDS_Map* map = CheckedMap(args)) map->Set(args[1], args[2], nullptr);
}

BUILTIN(F_DsMapSetPre) {
    DS_AutoMutex lock;
    // The result is the value being stored, whether or not the map exists.
    DS_ResultCopy(result, args[2]);
    if (CDS_Map* map = CheckedMap(args)) map->Set(args[1], args[2], nullptr);
}

BUILTIN(F_DsMapSetPost) {
    DS_AutoMutex lock;
    // The result receives the entry's earlier value, or the new value when the key was new.
    if (CDS_Map* map = CheckedMap(args)) map->Set(args[1], args[2], &result);
}

// ds_map_add_list and ds_map_add_map: the value must be a plain real naming
// an existing structure of the kind.
void AddNested(RValue& result, RValue* args, uint32_t mark) {
    DS_AutoMutex lock;
    DS_ResultReal(result, 0.0);
    CDS_Map* map = CheckedMap(args);
    if (map == nullptr) return;
    const RValue& named = args[2];
    // Only a value whose kind is exactly VALUE_REAL passes, so one already carrying a mark in its
    // kind is refused; the real is truncated to the index it names.
    bool valid =
        named.kind == VALUE_REAL && (mark == DS_MARK_LIST ? NamesList(RealToInt64(named.val))
                                                          : themaps.Get(RealToInt64(named.val)) != nullptr);
    if (!valid) {
        // The report names the kind asked for; the result stays 0.
        mark == DS_MARK_LIST ? ReportInvalidList() : ReportInvalidMap();
        return;
    }
    RValue value = named;
    DS_MarkValue(&value, mark);
    DS_ResultReal(result, map->Add(args[1], value) ? 1.0 : 0.0);
}

BUILTIN(F_DsMapAddList) {
    AddNested(result, args, DS_MARK_LIST);
}

BUILTIN(F_DsMapAddMap) {
    AddNested(result, args, DS_MARK_MAP);
}

BUILTIN(F_DsMapReplace) {
    DS_AutoMutex lock;
    DS_ResultReal(result, 0.0);
    if (CDS_Map* map = CheckedMap(args)) DS_ResultReal(result, map->Replace(args[1], args[2]) ? 1.0 : 0.0);
}

// ds_map_replace_list and ds_map_replace_map: the value's number must name
// an existing structure; the value (of whatever kind) takes the mark.
void ReplaceNested(RValue& result, RValue* args, uint32_t mark) {
    DS_AutoMutex lock;
    DS_ResultReal(result, 0.0);
    int32_t mapIndex = ZQGetInt32(args, 0);
    CDS_Map* map = themaps.Get(mapIndex);
    if (map == nullptr) {
        DS_ReportNoSuchStructure();
        return;
    }
    // Unlike AddNested, any kind of value is taken, its number read as an index.
    int32_t named = ZQGetInt32(args, 2);
    if (mark == DS_MARK_LIST) {
        if (!NamesList(named)) {
            ReportInvalidList();
            return;
        }
    } else if (named == mapIndex) {
        Error_Show_Action("Unable to use same map for replace", false);
        return;
    } else if (themaps.Get(named) == nullptr) {
        ReportInvalidMap();
        return;
    }
    RValue value = args[2];
    // The top four bits of the kind are cleared, so any mark the value carried is replaced by the
    // one given.
    value.kind &= 0x0FFFFFFFu;
    DS_MarkValue(&value, mark);
    // The result is 1 only when an existing key was replaced; a new key is added but gives 0.
    DS_ResultReal(result, map->Replace(args[1], value) ? 1.0 : 0.0);
}

BUILTIN(F_DsMapReplaceList) {
    ReplaceNested(result, args, DS_MARK_LIST);
}

BUILTIN(F_DsMapReplaceMap) {
    ReplaceNested(result, args, DS_MARK_MAP);
}

BUILTIN(F_DsMapDelete) {
    DS_AutoMutex lock;
    if (CDS_Map* map = CheckedMap(args)) map->Delete(args[1]);
}

BUILTIN(F_DsMapExists) {
    DS_AutoMutex lock;
    if (CDS_Map* map = CheckedMap(args)) DS_ResultReal(result, map->Exists(args[1]) ? 1.0 : 0.0);
}

BUILTIN(F_DsMapFindValue) {
    DS_AutoMutex lock;
    CDS_Map* map = CheckedMap(args);
    if (map == nullptr) return;
    // A missing key leaves the result as the caller set it.
    if (const DsMapEntry* entry = map->Find(args[1])) DS_CutCopy(result, entry->value);
}

void KeyOf(RValue& result, const DsMapEntry* entry) {
    // A null entry leaves the result untouched, so no neighbour gives nothing.
    if (entry != nullptr) DS_CutCopy(result, entry->key);
}

BUILTIN(F_DsMapFindPrevious) {
    DS_AutoMutex lock;
    // The key of the entry before the first equal one, in iteration order.
    if (CDS_Map* map = CheckedMap(args)) KeyOf(result, map->FindPrevious(args[1]));
}

BUILTIN(F_DsMapFindNext) {
    DS_AutoMutex lock;
    if (CDS_Map* map = CheckedMap(args)) KeyOf(result, map->FindNext(args[1]));
}

BUILTIN(F_DsMapFindFirst) {
    DS_AutoMutex lock;
    if (CDS_Map* map = CheckedMap(args)) KeyOf(result, map->First());
}

BUILTIN(F_DsMapFindLast) {
    DS_AutoMutex lock;
    if (CDS_Map* map = CheckedMap(args)) KeyOf(result, map->Last());
}

BUILTIN(F_DsMapWrite) {
    DS_AutoMutex lock;
    CDS_Map* map = CheckedMap(args);
    if (map == nullptr) return;
    // The text form is made by the shared helper, the name given being the one it reports under.
    DS_ResultTextForm(result, map, "ds_map_write");
}

BUILTIN(F_DsMapRead) {
    DS_AutoMutex lock;
    CDS_Map* map = CheckedMap(args);
    if (map == nullptr) return;
    // A missing text still empties the map, as every text it refuses does.
    map->ReadFromString(ZQGetString(args, 1), false);
}

// Each row gives the script name, the argument count and the handler.
const BuiltinRow kMapBuiltins[] = {
    {"ds_map_create", 0, F_DsMapCreate, true},
    {"ds_map_destroy", 1, F_DsMapDestroy, true},
    {"ds_map_clear", 1, F_DsMapClear, true},
    {"ds_map_copy", 2, F_DsMapCopy, true},
    {"ds_map_size", 1, F_DsMapSize, true},
    {"ds_map_empty", 1, F_DsMapEmpty, true},
    {"ds_map_add", 3, F_DsMapAdd, true},
    {"ds_map_set", 3, F_DsMapSet, true},
    {"ds_map_set_pre", 3, F_DsMapSetPre, true},
    {"ds_map_set_post", 3, F_DsMapSetPost, true},
    {"ds_map_add_list", 3, F_DsMapAddList, true},
    {"ds_map_add_map", 3, F_DsMapAddMap, true},
    {"ds_map_replace", 3, F_DsMapReplace, true},
    {"ds_map_replace_list", 3, F_DsMapReplaceList, true},
    {"ds_map_replace_map", 3, F_DsMapReplaceMap, true},
    {"ds_map_delete", 2, F_DsMapDelete, true},
    {"ds_map_exists", 2, F_DsMapExists, true},
    {"ds_map_find_value", 2, F_DsMapFindValue, true},
    {"ds_map_find_previous", 2, F_DsMapFindPrevious, true},
    {"ds_map_find_next", 2, F_DsMapFindNext, true},
    {"ds_map_find_first", 1, F_DsMapFindFirst, true},
    {"ds_map_find_last", 1, F_DsMapFindLast, true},
    {"ds_map_write", 1, F_DsMapWrite, true},
    {"ds_map_read", 2, F_DsMapRead, true},
    {"ds_map_secure_save", 2, F_DsMapSecureSave, true},
    {"ds_map_secure_load", 1, F_DsMapSecureLoad, true},
    {"ds_map_secure_load_buffer", 1, F_DsMapSecureLoadBuffer, true},
    {"ds_map_secure_save_buffer", 2, F_DsMapSecureSaveBuffer, true},
};

} // namespace

std::span<const BuiltinRow> DsMap_Builtins() {
    // The span covers the whole table, which lives for the program's run.
    return kMapBuiltins;
}
