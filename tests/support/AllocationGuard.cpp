/*
 * Counts heap allocations and frees per thread by replacing the global allocation functions with
 * versions that bump thread-local counters while a guard is armed. Guards nest through armedDepth:
 * only the outermost guard resets the counters, and inner guards read the same shared counts.
 * Without a sanitizer, the C allocator functions are replaced and forward to glibc's internal
 * entry points. With a sanitizer, only operator new and delete are replaced, so C allocations go
 * uncounted.
 */
#include "support/AllocationGuard.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{
// Constant-initialised thread-locals: touching them never allocates.
thread_local int armedDepth = 0;
thread_local long allocationCount = 0;
thread_local long freeCount = 0;

inline void noteAllocation() noexcept
{
    // Calls made while no guard is armed are not counted, so the counters hold only what happened
    // during the outermost guard's lifetime.
    if (armedDepth > 0)
        ++allocationCount;
}

inline void noteFree (void* p) noexcept
{
    // A null pointer is not counted, because freeing or deleting null does nothing.
    if (armedDepth > 0 && p != nullptr)
        ++freeCount;
}
} // namespace

AllocationGuard::AllocationGuard()
{
    // The post-increment test means only a guard armed at depth zero clears the counts. A nested
    // guard reports the totals since the outer guard began.
    if (armedDepth++ == 0)
        allocationCount = freeCount = 0;
}

AllocationGuard::~AllocationGuard()
{
    --armedDepth;
}

long AllocationGuard::allocations() const { return allocationCount; }
long AllocationGuard::frees() const { return freeCount; }

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILLON_SANITIZER_OWNS_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILLON_SANITIZER_OWNS_MALLOC 1
#endif
#endif

#ifndef QUILLON_SANITIZER_OWNS_MALLOC
// glibc's own entry points, so the C allocator (which JUCE's HeapBlock uses) is counted too.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

// Forwarding to __libc_malloc rather than calling malloc keeps this function from calling itself.
void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size)
{
    // Each realloc counts as one allocation, whether it grows, shrinks or moves the block.
    noteAllocation();
    return __libc_realloc (p, size);
}

void free (void* p)
{
    noteFree (p);
    __libc_free (p);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, size_t alignment, size_t size)
{
    noteAllocation();
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
}

// operator new ends in malloc above, so it is already counted.
#else

void* operator new (std::size_t size)
{
    noteAllocation();
    // A zero-size request still gets a block of one byte, so the result is never null on success.
    // A failure throws rather than returning null.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    noteAllocation();
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}

void operator delete (void* p) noexcept
{
    noteFree (p);
    std::free (p);
}

void operator delete[] (void* p) noexcept
{
    noteFree (p);
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    noteFree (p);
    std::free (p);
}

void operator delete[] (void* p, std::size_t) noexcept
{
    noteFree (p);
    std::free (p);
}
#endif
