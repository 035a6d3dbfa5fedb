/*
 * Replaces the process's malloc family and two pthread calls with versions that bump a
 * thread-local tally and then forward to the real implementation. A tally moves only while the
 * calling thread has at least one ScopedAllocationCounter alive, and each counter reports the
 * difference from the values it saw at construction. Under AddressSanitizer or ThreadSanitizer a
 * hook feeds the allocation tally instead.
 */
#include "AllocationCounter.h"

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
}

namespace
{
// A depth rather than a flag, so that the end of a nested scope does not stop the counting for the
// scope around it.
thread_local int activeScopes = 0;
thread_local std::size_t allocationCount = 0;
thread_local std::size_t lockCount = 0;
thread_local std::size_t waitCount = 0;

inline void noteAllocation()
{
    if (activeScopes > 0)
        ++allocationCount;
}

template <typename Function>
Function nextSymbol (const char* name)
{
    // RTLD_NEXT skips the definitions in this binary; a plain lookup would find the wrapper itself
    // and recurse without end.
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

// The sanitizers bring an allocator of their own, which a second definition of
// malloc would bypass; they report every allocation to a hook instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onMalloc) (const volatile void*, size_t),
                                                          void (*onFree) (const volatile void*));

namespace
{
void onSanitizerMalloc (const volatile void*, size_t)
{
    noteAllocation();
}

void onSanitizerFree (const volatile void*)
{
}

// The variable exists for its initialiser, which registers the hooks during static initialisation.
[[maybe_unused]] const int hooksInstalled =
    __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree);
} // namespace

extern "C" size_t __sanitizer_get_current_allocated_bytes();

std::size_t heapBytesInUse()
{
    return __sanitizer_get_current_allocated_bytes();
}

#else

extern "C"
{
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

    void* realloc (void* pointer, size_t size)
    {
        // Counts one allocation per call, even when the block is resized in place.
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : 12; // ENOMEM
    }
}

std::size_t heapBytesInUse()
{
    const auto info = mallinfo2();
    // uordblks covers the blocks in use inside the arenas and hblkhd those mapped separately with
    // mmap, as large ones are; without the second term big buffers would be missed.
    return info.uordblks + info.hblkhd;
}

#endif

// Found with RTLD_NEXT, these reach a sanitizer's own interceptors when there
// is one, so its view of the locks stays whole.
extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        // Looked up at the first call and kept, so later locks need no dlsym.
        static const auto real = nextSymbol<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");

        if (activeScopes > 0)
            ++lockCount;

        return real (mutex);
    }

    int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
    {
        static const auto real = nextSymbol<int (*) (pthread_cond_t*, pthread_mutex_t*)> ("pthread_cond_wait");

        if (activeScopes > 0)
            ++waitCount;

        return real (condition, mutex);
    }
}

// The tallies are never reset, only remembered, so counters can nest: with 5 allocations at the
// start and 8 now, allocations() gives 3, and an outer counter includes what an inner one saw.
ScopedAllocationCounter::ScopedAllocationCounter()
    : allocationsAtStart (allocationCount), locksAtStart (lockCount), waitsAtStart (waitCount)
{
    ++activeScopes;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    --activeScopes;
}

std::size_t ScopedAllocationCounter::allocations() const
{
    return allocationCount - allocationsAtStart;
}

std::size_t ScopedAllocationCounter::locks() const
{
    return lockCount - locksAtStart;
}

std::size_t ScopedAllocationCounter::waits() const
{
    return waitCount - waitsAtStart;
}
