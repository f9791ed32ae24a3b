// Replaces the global allocation functions of the test binary to count allocations per thread
// and to make large ones fail on request.
#include "engine/AllocationCounter.h"
#include "engine/AllocationFailure.h"
#include "engine/AllocationWatch.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace
{
// Plain types with constant initial values, so reading them inside malloc runs no constructor that
// could allocate.
thread_local bool counting = false;
thread_local size_t allocations = 0;
// SIZE_MAX means "no limit"; both thresholds rest there while no scope is active.
thread_local size_t failFrom = SIZE_MAX;
thread_local size_t watchFrom = SIZE_MAX;
thread_local AllocationWatch* watch = nullptr;

void countOne()
{
    if (counting)
        ++allocations;
}

// The watch runs before failFrom is read, so an action that lowers failFrom makes the very request
// that fired it fail.
bool refused (std::size_t size)
{
    if (size >= watchFrom && watch != nullptr)
    {
        // Disarmed before the action runs, so a large request inside the action does not start it
        // again.
        auto* const fired = std::exchange (watch, nullptr);
        watchFrom = SIZE_MAX;
        fired->hasFired = true;
        fired->action();
    }
    return size >= failFrom;
}
}

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
// Every allocating entry of the C library, forwarded to its own allocator, so memory from either
// side can be freed by the other and free itself needs no replacement.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);

void* malloc (std::size_t size)
{
    // Counted before the size check, so a refused request counts as well.
    countOne();
    return refused (size) ? (errno = ENOMEM, nullptr) : __libc_malloc (size);
}
void* calloc (std::size_t count, std::size_t size)
{
    countOne();
    return count > 0 && refused (count * size) ? (errno = ENOMEM, nullptr) : __libc_calloc (count, size);
}
void* realloc (void* p, std::size_t size)
{
    countOne();
    return refused (size) ? (errno = ENOMEM, nullptr) : __libc_realloc (p, size);
}
void* memalign (std::size_t alignment, std::size_t size)
{
    countOne();
    return refused (size) ? (errno = ENOMEM, nullptr) : __libc_memalign (alignment, size);
}
void* aligned_alloc (std::size_t alignment, std::size_t size) { return memalign (alignment, size); }
int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    // Errors come back as the return value. An alignment of 24 is a multiple of 8, but 24 & 23 =
    // 16, so it is no power of two and gives EINVAL.
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}
}
#endif

namespace
{
// With malloc counted, new is counted by the malloc it calls.
void* allocate (std::size_t size)
{
    if (! AllocationCounter::seesMalloc)
        countOne();
    // A request for 0 bytes becomes 1, because new must return a non-null pointer and malloc (0)
    // may return null. With malloc replaced, refused runs again inside it, by which time a fired
    // watch is already disarmed.
    if (void* p = refused (size) ? nullptr : std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (! AllocationCounter::seesMalloc)
        countOne();
    return refused (size) ? nullptr : std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

// The total restarts at 0 with each counter, and the end of a counter stops counting on the
// thread, so these scopes must not be nested.
AllocationCounter::AllocationCounter() { allocations = 0; counting = true; }
AllocationCounter::~AllocationCounter() { counting = false; }
size_t AllocationCounter::count() const { return allocations; }

AllocationFailure::AllocationFailure (std::size_t minimumBytes) { failFrom = minimumBytes; }
AllocationFailure::~AllocationFailure() { failFrom = SIZE_MAX; }

AllocationWatch::AllocationWatch (std::size_t minimumBytes, std::function<void()> toRun) : action (std::move (toRun))
{
    watchFrom = minimumBytes;
    watch = this;
}
AllocationWatch::~AllocationWatch()
{
    // A watch that has fired is no longer the current one, and a later watch may be armed by now;
    // its settings must stay.
    if (watch == this)
    {
        watch = nullptr;
        watchFrom = SIZE_MAX;
    }
}
