// Allocator for large buffers that start as zeros: each allocation is its own anonymous mapping,
// whose pages the system supplies zeroed when they are first touched, and value-initialisation
// writes nothing. A buffer that is never used then costs no memory and no time (the C heap
// would hand back reused memory that must be cleared page by page); code that must not wait
// on first touch (the audio thread) gets the pages made resident beforehand.
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <sys/mman.h>
#include <utility>

template <typename T>
struct ZeroedAllocator
{
    using value_type = T;

    ZeroedAllocator() noexcept = default;
    template <typename U>
    ZeroedAllocator (const ZeroedAllocator<U>&) noexcept {}

    T* allocate (std::size_t n)
    {
        if (n > std::size_t (-1) / sizeof (T))
            throw std::bad_alloc();
        void* p = mmap (nullptr, std::max<std::size_t> (n * sizeof (T), 1), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*> (p);
    }
    void deallocate (T* p, std::size_t n) noexcept { munmap (p, std::max<std::size_t> (n * sizeof (T), 1)); }

    // The mapping is zeroed already.
    template <typename U>
    void construct (U*) noexcept {}
    template <typename U, typename... Args>
    void construct (U* p, Args&&... args) { ::new ((void*) p) U (std::forward<Args> (args)...); }

    template <typename U>
    bool operator== (const ZeroedAllocator<U>&) const noexcept { return true; }
    template <typename U>
    bool operator!= (const ZeroedAllocator<U>&) const noexcept { return false; }
};

// Writes every page of a buffer, so later writes never wait for the system to supply one.
template <typename Buffer>
void makeResident (Buffer& buffer) noexcept
{
    std::fill (buffer.begin(), buffer.end(), typename Buffer::value_type {});
}
