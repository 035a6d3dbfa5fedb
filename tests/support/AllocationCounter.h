#pragma once

#include <cstddef>

// Counts heap allocations and blocking calls made on the current thread while
// an instance is alive. malloc and its relatives are interposed for the whole
// test process (operator new and the framework's HeapBlock both end there), as
// are pthread mutex locks and condition waits, so anything that allocates,
// locks or waits inside the scope shows up in the counts.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    std::size_t allocations() const;
    std::size_t locks() const;
    std::size_t waits() const;

private:
    std::size_t allocationsAtStart, locksAtStart, waitsAtStart;
};

// Bytes of heap currently handed out, from whichever allocator the process
// runs on (the C library's, or a sanitizer's).
std::size_t heapBytesInUse();
