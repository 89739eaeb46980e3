// The largest single heap block asked for while a watch lives, and the most
// bytes held at once beyond those held when it began, from every allocator:
// the memory manager, libraries that call malloc themselves (libpng,
// json-c, ...) and operator new alike. It rides on the sanitizer runtime's
// allocation hooks, so it sees something only in a sanitizer build (the
// build `make test` makes); elsewhere Available() is false and a test that
// needs it skips. Sizes are the sizes asked for, without the allocator's
// own rounding and headers.
#pragma once

#include <cstddef>
#include <cstdint>

class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    static bool Available();
    // The largest block asked for since the watch began (any thread).
    size_t Largest() const;
    // The most bytes held at once since the watch began, less those held
    // when it began (any thread; blocks made before and released during the
    // watch count against it).
    int64_t Peak() const;
};
