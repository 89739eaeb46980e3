// The largest single heap block asked for while a watch lives, from every
// allocator: the memory manager, libraries that call malloc themselves
// (libpng, json-c, ...) and operator new alike. It rides on the sanitizer
// runtime's allocation hook, so it sees something only in a sanitizer build
// (the build `make test` makes); elsewhere Available() is false and a test
// that needs it skips.
#pragma once

#include <cstddef>

class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    static bool Available();
    // The largest block asked for since the watch began (any thread).
    size_t Largest() const;
};
