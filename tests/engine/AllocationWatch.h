// Runs an action once, on the calling thread, when that thread next asks for a large block of
// memory: a way to act in the middle of long work (decoding, synthesis) without timing.
#pragma once

#include <cstddef>
#include <functional>

struct AllocationWatch
{
    // The action runs before the allocation is made and must not itself allocate that much.
    AllocationWatch (std::size_t minimumBytes, std::function<void()> action);
    ~AllocationWatch();
    bool fired() const { return hasFired; }

    AllocationWatch (const AllocationWatch&) = delete;
    AllocationWatch& operator= (const AllocationWatch&) = delete;

    std::function<void()> action;
    bool hasFired = false;
};
