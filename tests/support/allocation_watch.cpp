// The allocation hook behind AllocationWatch: installed once (the sanitizer
// runtime keeps a few hook slots and offers no removal), it records sizes
// only while a watch is open.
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
#endif

namespace {

std::atomic<int> g_watching{0};
std::atomic<size_t> g_largest{0};

#ifdef ZQ_ALLOCATION_HOOK
void OnMalloc(const volatile void*, size_t size) {
    if (g_watching.load(std::memory_order_relaxed) == 0) return;
    size_t seen = g_largest.load(std::memory_order_relaxed);
    while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}
void OnFree(const volatile void*) {}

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
