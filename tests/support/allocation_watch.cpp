// The allocation hooks behind AllocationWatch: installed once (the sanitizer
// runtime keeps a few hook slots and offers no removal), they record sizes
// only while a watch is open. A block's size on release is asked of the
// sanitizer runtime, which still knows the block when the hook runs.
#include "allocation_watch.h"

#include <atomic>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZQ_ALLOCATION_HOOK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZQ_ALLOCATION_HOOK 1
#endif

#ifdef ZQ_ALLOCATION_HOOK
// The sanitizer runtime's hook (declared here: GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* block);
#endif

namespace {

std::atomic<int> g_watching{0};
std::atomic<size_t> g_largest{0};
std::atomic<int64_t> g_held{0}; // since the watch began
std::atomic<int64_t> g_peak{0};

#ifdef ZQ_ALLOCATION_HOOK
void OnMalloc(const volatile void*, size_t size) {
    if (g_watching.load(std::memory_order_relaxed) == 0) return;
    size_t seen = g_largest.load(std::memory_order_relaxed);
    while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
    const int64_t held =
        g_held.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) + static_cast<int64_t>(size);
    int64_t peak = g_peak.load(std::memory_order_relaxed);
    while (held > peak && !g_peak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
}
void OnFree(const volatile void* block) {
    if (g_watching.load(std::memory_order_relaxed) == 0 || block == nullptr) return;
    g_held.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(block)), std::memory_order_relaxed);
}

bool Install() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    return installed;
}
#else
bool Install() {
    return false;
}
#endif

} // namespace

AllocationWatch::AllocationWatch() {
    Install();
    g_largest.store(0);
    g_held.store(0);
    g_peak.store(0);
    g_watching.fetch_add(1);
}

AllocationWatch::~AllocationWatch() {
    g_watching.fetch_sub(1);
}

bool AllocationWatch::Available() {
    return Install();
}

size_t AllocationWatch::Largest() const {
    return g_largest.load();
}

int64_t AllocationWatch::Peak() const {
    return g_peak.load();
}
