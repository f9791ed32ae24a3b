// Counts heap allocations made on the calling thread while a scope is active.
#pragma once

#include <cstddef>

struct AllocationCounter
{
    // The framework allocates with malloc as well as new; both are counted, except in sanitizer
    // builds, whose own allocator must stay the only replacement of malloc.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr bool seesMalloc = false;
#else
    static constexpr bool seesMalloc = true;
#endif

    AllocationCounter();
    ~AllocationCounter();
    size_t count() const;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};
