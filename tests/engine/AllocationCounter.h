// Counts heap allocations made on the calling thread while a scope is active.
#pragma once

#include <cstddef>

struct AllocationCounter
{
    AllocationCounter();
    ~AllocationCounter();
    size_t count() const;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};
