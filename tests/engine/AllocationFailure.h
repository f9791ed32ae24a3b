// Makes large heap allocations on the calling thread fail while a scope is active.
#pragma once

#include <cstddef>

// Every allocation of at least `minimumBytes` fails: new throws std::bad_alloc and the C
// library's allocators return null (which the framework's buffers turn into std::bad_alloc).
// Sanitizer builds keep their own malloc, so there only new fails.
struct AllocationFailure
{
    explicit AllocationFailure (std::size_t minimumBytes);
    ~AllocationFailure();

    AllocationFailure (const AllocationFailure&) = delete;
    AllocationFailure& operator= (const AllocationFailure&) = delete;
};
