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
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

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

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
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
