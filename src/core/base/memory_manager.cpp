// Memory manager: size-class pools, headed blocks and the shared page table.
//
// A pool (`CBucket`) carves fixed-size cells out of large pages. Cells have no
// header; a released block is recognised as a cell by finding its address in
// the page table, one array of {start, end} page ranges kept sorted by start, so
// the kind of any block costs one binary search. Everything else the manager
// hands out is a headed block: the system heap's memory behind a 16-byte header
// {size, 0xDEADC0DE, 0xBAADB00B, 0}. Pages are never returned to the system;
// they are mapped with their memory in place (MemoryManager_FreshPages), since
// a fault per 4 KB on first touch cost more than everything else a burst of
// small allocations does.
//
// Speed: each thread keeps a small stack of cells per size class in front of
// the pools, so the common allocation and release take no lock at all; the
// manager's mutex is taken only to move a batch of cells between a thread and
// a pool, to make a page, and for headed blocks. The page table is published
// copy-on-write (a page is made once per thousands of cells), so releases read
// it without a lock; superseded tables are kept, never freed, because a reader
// on another thread may still be searching one.
#include "core/base/memory_manager.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/base/console.h"
#include "core/os/mutex.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ZQ_HAVE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define ZQ_HAVE_ASAN 1
#endif
#endif

#ifndef ZQ_MEMORY_POOLS_DEFAULT
#define ZQ_MEMORY_POOLS_DEFAULT 1
#endif

int64_t MemoryManager::m_Total = 0;
int64_t MemoryManager::m_InUse = 0;
int64_t MemoryManager::m_StandardSize = 0;
int64_t MemoryManager::m_StandardCount = 0;
int64_t g_FrameCounter = 0;
RValue* g_pRValueFreeList = nullptr;

namespace {

// System-heap policy (see MemoryManager::Init): blocks up to this size come
// from the heap, and up to this much free memory at its top is kept.
constexpr int kHeapBlockLimit = 32 << 20;
constexpr int kHeapKeptLimit = 128 << 20;

class CBucketBase;

// Every page starts with these two words; the cell storage follows.
struct PageHeader {
    PageHeader* next; // the next older page of the same pool
    CBucketBase* owner;
};

struct PageRange {
    uintptr_t start;
    uintptr_t end; // last byte of the page's cell storage
};

// An immutable snapshot of the page table. `capacity` follows the table's
// growth rule (16 pairs, then half again whenever the pairs in use plus one
// reach it), which bounds how often a snapshot must be enlarged.
struct PageTable {
    size_t count;
    size_t capacity;
    const PageTable* superseded; // the previous snapshot, kept alive
    PageRange pages[1];
};

std::atomic<const PageTable*> g_pageTable{nullptr};
std::atomic<bool> bucketsShouldInit{false};
std::atomic<bool> g_poolsEnabled{ZQ_MEMORY_POOLS_DEFAULT != 0};

// Publishes a new snapshot with the page inserted in order. Caller holds the
// mutex. The table lives on the system heap: it must not recurse into the pools.
bool PageTable_Insert(uintptr_t start, uintptr_t end) {
    const PageTable* old = g_pageTable.load(std::memory_order_relaxed);
    size_t count = old != nullptr ? old->count : 0;
    size_t capacity = old != nullptr ? old->capacity : 16;
    if (count + 1 >= capacity) capacity = capacity * 3 / 2;
    auto* table = static_cast<PageTable*>(std::malloc(sizeof(PageTable) + capacity * sizeof(PageRange)));
    if (table == nullptr) return false;
    table->count = count + 1;
    table->capacity = capacity;
    table->superseded = old;
    size_t at = 0;
    if (old != nullptr) {
        at = static_cast<size_t>(
            std::upper_bound(old->pages, old->pages + count, start,
                             [](uintptr_t value, const PageRange& r) { return value < r.start; }) -
            old->pages);
        std::memcpy(table->pages, old->pages, at * sizeof(PageRange));
        std::memcpy(table->pages + at + 1, old->pages + at, (count - at) * sizeof(PageRange));
    }
    table->pages[at] = {start, end};
    g_pageTable.store(table, std::memory_order_release);
    return true;
}

// The page whose cell storage holds `block`, or null. The table is searched as
// one sorted run of 2n addresses (start0, end0, start1, ...): the first entry
// not below the block sits at an odd position exactly when start < block <= end.
const PageRange* PageTable_Find(const void* block) {
    const PageTable* table = g_pageTable.load(std::memory_order_acquire);
    if (table == nullptr) return nullptr;
    auto addr = reinterpret_cast<uintptr_t>(block);
    const uintptr_t* flat = reinterpret_cast<const uintptr_t*>(table->pages);
    const uintptr_t* flat_end = flat + 2 * table->count;
    const uintptr_t* it = std::lower_bound(flat, flat_end, addr);
    if (it == flat_end || ((it - flat) & 1) == 0) return nullptr;
    return table->pages + (it - flat) / 2;
}

class CBucketBase {
public:
    virtual void Init() = 0;
    virtual void Check() = 0;
    virtual size_t GetSize() const = 0;
    virtual bool Free(void* cell) = 0;

    // Index of the size class (0 for 8 bytes ... 5 for 256), -1 for private pools.
    int m_class = -1;

protected:
    constexpr CBucketBase() = default;
    ~CBucketBase() = default;
};

// One pool of CellSize-byte cells on pages of PageBytes. `Shared` pools enter
// their pages in the page table and trust the caller to have found the page
// there; private pools search their own page list on release.
template <size_t CellSize, size_t PageBytes, bool Shared>
class CBucket final : public CBucketBase {
    static_assert(std::has_single_bit(CellSize) && CellSize >= sizeof(void*));

public:
    static constexpr size_t kCellsPerPage = PageBytes / CellSize - 1;
    static constexpr size_t kPageAllocation = sizeof(PageHeader) + PageBytes + CellSize;

    constexpr explicit CBucket(int sizeClass) { m_class = sizeClass; }

    void Init() override {
        m_pages = nullptr;
        m_free = nullptr;
        m_used = 0;
        m_freeCount = 0;
    }

    void Check() override {
        if (m_free != nullptr && m_pages == nullptr) std::abort();
        for (void* cell = m_free; cell != nullptr; cell = *static_cast<void**>(cell)) {
            if (FindPage(cell) == nullptr) std::abort();
        }
    }

    size_t GetSize() const override { return CellSize; }

    bool Free(void* cell) override {
        if (!Shared && FindPage(cell) == nullptr) return false;
        *static_cast<void**>(cell) = m_free;
        m_free = cell;
        --m_used;
        ++m_freeCount;
        return true;
    }

    // Pops a cell; a fresh page hands out its cells from the top downwards.
    void* Alloc(bool clear) {
        if (m_free == nullptr && !NewPage()) return nullptr;
        void* cell = m_free;
        m_free = *static_cast<void**>(cell);
        ++m_used;
        --m_freeCount;
        if (clear) std::memset(cell, 0, CellSize);
        return cell;
    }

    // Pops up to `max` cells into `out`, in the order Alloc would hand them
    // out; makes a page only when the free list is empty, so that a fresh page
    // still starts with its highest cell.
    size_t AllocBatch(void** out, size_t max) {
        if (m_free == nullptr && !NewPage()) return 0;
        size_t n = 0;
        while (n < max && m_free != nullptr) {
            out[n++] = m_free;
            m_free = *static_cast<void**>(m_free);
        }
        m_used += static_cast<int32_t>(n);
        m_freeCount -= static_cast<int32_t>(n);
        return n;
    }

    int32_t UsedCount() const { return m_used; }

private:
    static uintptr_t FirstCell(PageHeader* page) {
        return (reinterpret_cast<uintptr_t>(page) + sizeof(PageHeader) + CellSize) & ~(CellSize - 1);
    }

    PageHeader* FindPage(const void* cell) const {
        auto addr = reinterpret_cast<uintptr_t>(cell);
        for (PageHeader* page = m_pages; page != nullptr; page = page->next) {
            uintptr_t first = FirstCell(page);
            if (addr >= first && addr < first + kCellsPerPage * CellSize) return page;
        }
        return nullptr;
    }

    bool NewPage() {
        auto* page = static_cast<PageHeader*>(MemoryManager_FreshPages(kPageAllocation));
        if (page == nullptr) return false;
        std::memset(page + 1, 0x78, PageBytes + CellSize);
        page->next = m_pages;
        page->owner = this; // set before the page is published to lock-free readers
        if (Shared) {
            auto start = reinterpret_cast<uintptr_t>(page);
            if (!PageTable_Insert(start, start + kPageAllocation - 1)) {
                MemoryManager_ReleasePages(page, kPageAllocation);
                return false;
            }
        }
        m_pages = page;
        // Link each cell to the one just below it; the lowest keeps the old head.
        uintptr_t cell = FirstCell(page);
        void* below = m_free;
        for (size_t i = 0; i < kCellsPerPage; ++i, cell += CellSize) {
            *reinterpret_cast<void**>(cell) = below;
            below = reinterpret_cast<void*>(cell);
        }
        m_free = below;
        m_freeCount += static_cast<int32_t>(kCellsPerPage);
        return true;
    }

    PageHeader* m_pages = nullptr;
    void* m_free = nullptr;
    int32_t m_used = 0;
    int32_t m_freeCount = 0;
};

constinit CBucket<8, 131072, true> _8byte(0);
constinit CBucket<16, 262144, true> _16byte(1);
constinit CBucket<32, 262144, true> _32byte(2);
constinit CBucket<64, 524288, true> _64byte(3);
constinit CBucket<128, 524288, true> _128byte(4);
constinit CBucket<256, 1048576, true> _256byte(5);
constinit CBucket<16, 1048576, false> _rvalue(-1);

constexpr size_t kSizeClasses = 6;
constexpr size_t kCellSizes[kSizeClasses] = {8, 16, 32, 64, 128, 256};

inline int SizeClassOf(size_t size) {
    return size <= 8 ? 0 : std::bit_width(size - 1) - 3;
}

// Created on first use from any thread, with the system allocator, and never
// destroyed: allocations may still happen while static objects are torn down.
Mutex& MemoryMutex() {
    static Mutex* mutex = new (std::malloc(sizeof(Mutex))) Mutex("MemoryManagerMutex");
    return *mutex;
}

Mutex& RValueMutex() {
    static Mutex* mutex = new (std::malloc(sizeof(Mutex))) Mutex("MemoryManagerMutex");
    return *mutex;
}

// Per-thread stacks of cells in front of the pools. The top of a stack is the
// next cell handed out, so a released cell is the first one reused.
constexpr uint32_t kCacheCells = 64;
constexpr uint32_t kCacheBatch = 16;

struct ThreadCellCache {
    uint32_t count[kSizeClasses];
    void* cells[kSizeClasses][kCacheCells];
};
thread_local constinit ThreadCellCache t_cells{};

// Moves `n` cells from the top of the thread's stack back to their pool.
void ReturnCells(int sizeClass, uint32_t n) {
    ThreadCellCache& cache = t_cells;
    MutexLock lock(MemoryMutex());
    CBucketBase* pool;
    switch (sizeClass) {
        case 0: pool = &_8byte; break;
        case 1: pool = &_16byte; break;
        case 2: pool = &_32byte; break;
        case 3: pool = &_64byte; break;
        case 4: pool = &_128byte; break;
        default: pool = &_256byte; break;
    }
    // Bottom first, so that the pool's free list keeps the thread's order.
    uint32_t keep = cache.count[sizeClass] - n;
    for (uint32_t i = keep; i < cache.count[sizeClass]; ++i) pool->Free(cache.cells[sizeClass][i]);
    cache.count[sizeClass] = keep;
}

// Registered on a thread's first refill; hands its cells back when it exits.
struct ThreadCellCacheOwner {
    ~ThreadCellCacheOwner() {
        for (size_t c = 0; c < kSizeClasses; ++c) {
            if (t_cells.count[c] != 0) ReturnCells(static_cast<int>(c), t_cells.count[c]);
        }
    }
};
thread_local ThreadCellCacheOwner t_cellsOwner;

template <typename Pool>
bool RefillFrom(Pool& pool, int sizeClass) {
    [[maybe_unused]] volatile auto* owner = &t_cellsOwner; // registers the exit hand-back
    void* batch[kCacheBatch];
    size_t n;
    {
        MutexLock lock(MemoryMutex());
        n = pool.AllocBatch(batch, kCacheBatch);
    }
    ThreadCellCache& cache = t_cells;
    uint32_t base = cache.count[sizeClass];
    for (size_t i = 0; i < n; ++i) cache.cells[sizeClass][base + n - 1 - i] = batch[i];
    cache.count[sizeClass] = base + static_cast<uint32_t>(n);
    return n != 0;
}

bool Refill(int sizeClass) {
    switch (sizeClass) {
        case 0: return RefillFrom(_8byte, 0);
        case 1: return RefillFrom(_16byte, 1);
        case 2: return RefillFrom(_32byte, 2);
        case 3: return RefillFrom(_64byte, 3);
        case 4: return RefillFrom(_128byte, 4);
        default: return RefillFrom(_256byte, 5);
    }
}

// Whether the 16 bytes before `block` may be read as a header. Under the
// address sanitizer a foreign block's neighbourhood is poisoned; reading it
// would be reported, so such a block is taken to be foreign straight away.
const MemoryBlockHeader* HeaderOf(const void* block) {
    auto* header = reinterpret_cast<const MemoryBlockHeader*>(static_cast<const char*>(block) -
                                                              sizeof(MemoryBlockHeader));
#ifdef ZQ_HAVE_ASAN
    if (__asan_region_is_poisoned(const_cast<MemoryBlockHeader*>(header), sizeof(MemoryBlockHeader)))
        return nullptr;
#endif
    if (header->tag1 != kMemoryTag1 || header->tag2 != kMemoryTag2) return nullptr;
    return header;
}

// Size of a block the manager made (pool cell or headed block); 0 otherwise.
size_t BlockSize(const void* block) {
    if (const PageRange* page = PageTable_Find(block))
        return reinterpret_cast<PageHeader*>(page->start)->owner->GetSize();
    if (const MemoryBlockHeader* header = HeaderOf(block)) return header->size;
    return 0;
}

} // namespace

void* MemoryManager_FreshPages(size_t bytes) {
    void* block =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void MemoryManager_ReleasePages(void* block, size_t bytes) {
    if (block != nullptr) munmap(block, bytes);
}

void* bucketAlloc(size_t size, bool clear) {
    if (size > kCellSizes[kSizeClasses - 1] || !bucketsShouldInit.load(std::memory_order_relaxed) ||
        !g_poolsEnabled.load(std::memory_order_relaxed))
        return nullptr;
    int sizeClass = SizeClassOf(size);
    ThreadCellCache& cache = t_cells;
    if (cache.count[sizeClass] == 0 && !Refill(sizeClass)) return nullptr;
    void* cell = cache.cells[sizeClass][--cache.count[sizeClass]];
    if (clear) std::memset(cell, 0, kCellSizes[sizeClass]);
    return cell;
}

size_t MemoryManager_PageCount() {
    const PageTable* table = g_pageTable.load(std::memory_order_acquire);
    return table != nullptr ? table->count : 0;
}

size_t MemoryManager_PageTableCapacity() {
    const PageTable* table = g_pageTable.load(std::memory_order_acquire);
    return table != nullptr ? table->capacity : 0;
}

void MemoryManager::Init() {
    MemoryMutex();
    bucketsShouldInit.store(true);
#if defined(__GLIBC__)
    // Large blocks come and go in bursts (downloaded bodies and their
    // texts, loaded files, buffers): taken from the heap and kept there when
    // freed, the next ones reuse memory already mapped. Fresh pages from the
    // system cost a fault and a zero fill every 4 KB, more than the bytes'
    // own copy. Blocks above the threshold still get mappings of their own,
    // and free memory beyond the trim limit still goes back to the system.
    static const bool tuned = [] {
        mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
        mallopt(M_TRIM_THRESHOLD, kHeapKeptLimit);
        return true;
    }();
    (void)tuned;
#endif
}

void MemoryManager::SetPoolsEnabled(bool enabled) {
    g_poolsEnabled.store(enabled);
}

bool MemoryManager::PoolsEnabled() {
    return g_poolsEnabled.load();
}

void* MemoryManager::_Alloc(size_t size, const char* /*file*/, int /*line*/, bool clear) {
    if (void* cell = bucketAlloc(size, clear)) return cell;
    if (size > kMemoryMaxHeadedSize) return nullptr;
    auto* header = static_cast<MemoryBlockHeader*>(std::malloc(size + sizeof(MemoryBlockHeader)));
    if (header == nullptr) return nullptr;
    *header = {static_cast<uint32_t>(size), kMemoryTag1, kMemoryTag2, 0};
    MutexLock lock(MemoryMutex());
    m_Total += static_cast<int64_t>(size);
    m_InUse += static_cast<int64_t>(size);
    m_StandardSize += static_cast<int64_t>(size);
    ++m_StandardCount;
    void* block = header + 1;
    if (clear) std::memset(block, 0, size);
    return block;
}

void* MemoryManager::Alloc(size_t size, const char* file, int line, bool clear) {
    if (size == 0) return nullptr;
    return _Alloc(size, file, line, clear);
}

void MemoryManager::Free(void* block) {
    if (block == nullptr) return;
    if (const PageRange* page = PageTable_Find(block)) {
        int sizeClass = reinterpret_cast<PageHeader*>(page->start)->owner->m_class;
        ThreadCellCache& cache = t_cells;
        if (cache.count[sizeClass] == kCacheCells) ReturnCells(sizeClass, kCacheCells / 2);
        cache.cells[sizeClass][cache.count[sizeClass]++] = block;
        return;
    }
    if (const MemoryBlockHeader* found = HeaderOf(block)) {
        auto* header = const_cast<MemoryBlockHeader*>(found);
        MutexLock lock(MemoryMutex());
        m_InUse -= header->size;
        m_Total -= header->size;
        m_StandardSize -= header->size;
        --m_StandardCount;
        header->tag1 = 0; // a stale header must not pass for a live block
        std::free(header);
        return;
    }
    std::free(block);
}

void* MemoryManager::ReAlloc(void* block, size_t size, const char* file, int line, bool /*clear*/) {
    if (block == nullptr) return size == 0 ? nullptr : _Alloc(size, file, line, true);
    size_t current = BlockSize(block);
    if (current == 0) {
        // The size of a foreign block is unknown, so it cannot be copied safely.
        dbg_csol->Output("%s", "Why are we reallocing a block that we didn't alloc?!\n");
        return nullptr;
    }
    if (current >= size) return block;
    // A block past the pools' largest cell is a headed block of exactly
    // `size` bytes: only its bytes past the copy need clearing (clearing it
    // whole first wrote the copied bytes twice, a large array's growth each
    // time). A pool cell is cleared whole, its spare bytes past `size`
    // included.
    const bool headed = size > kCellSizes[kSizeClasses - 1];
    void* grown = _Alloc(size, file, line, !headed);
    if (grown == nullptr) return nullptr; // the caller keeps its old block
    std::memcpy(grown, block, current);
    if (headed) std::memset(static_cast<char*>(grown) + current, 0, size - current);
    Free(block);
    return grown;
}

void* MemoryManager::SetLength(void** block, size_t size, const char* file, int line) {
    void* grown = ReAlloc(*block, size, file, line, true);
    if (grown != nullptr) *block = grown;
    return grown;
}

bool MemoryManager::IsAllocated(void* block) {
    if (block == nullptr) return false;
    if (PageTable_Find(block) != nullptr) return false;
    return HeaderOf(block) != nullptr;
}

size_t MemoryManager::GetSize(const void* block) {
    if (block == nullptr) return 0;
    return BlockSize(block);
}

void MemoryManager::DumpMemory(FILE* /*file*/) {
    init_csol->Output("Total memory used = %lld(0x%08llx) bytes\n", static_cast<long long>(m_Total),
                      static_cast<unsigned long long>(m_Total));
}

void MemoryManager::Memory_Tick() {
    ++g_FrameCounter;
}

// The variable-cell pool is used by the main thread and by the collector's
// hand-over; it takes its own lock so that the two can never race.
RValue* GetRValue() {
    MutexLock lock(RValueMutex());
    if (g_pRValueFreeList != nullptr) {
        RValue* cell = g_pRValueFreeList;
        g_pRValueFreeList = *reinterpret_cast<RValue**>(cell);
        return cell;
    }
    return static_cast<RValue*>(_rvalue.Alloc(false));
}

void FreeRValue(RValue* cell, RValue** list, RValue** tail) {
    MutexLock lock(RValueMutex());
    if (list == nullptr)
        list = &g_pRValueFreeList;
    else if (tail != nullptr && *tail == nullptr)
        *tail = cell;
    *reinterpret_cast<RValue**>(cell) = *list;
    *list = cell;
}

void CREATE_RVALUE_MUTEX() {
    RValueMutex();
}
void LOCK_RVALUE_MUTEX() {
    RValueMutex().Lock();
}
void UNLOCK_RVALUE_MUTEX() {
    RValueMutex().Unlock();
}

void DisplayMemoryError(size_t, const char*) {}
void memLogPushContext(const char*) {}
void memLogPopContext() {}
void memLogEvent(const char*, ...) {}

char* ZQStrNDup(const char* bytes, size_t length) {
    auto* block = static_cast<char*>(ZQ_AllocNoClear(length + 1));
    if (block == nullptr) return nullptr;
    if (length != 0) std::memcpy(block, bytes, length);
    block[length] = '\0';
    return block;
}

char* ZQStrDup(const char* text, eOutOfMemory onFailure) {
    if (text == nullptr) return nullptr;
    char* copy = ZQStrNDup(text, std::strlen(text));
    if (copy == nullptr && onFailure == eOutOfMemory::Throw) throw std::bad_alloc();
    return copy;
}
