// Kept in its own file so no call site sees malloc and free through the replaced functions.
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<long> allocations { 0 }, deallocations { 0 };

void countedFree (void* p) noexcept
{
    if (p != nullptr)
        deallocations.fetch_add (1, std::memory_order_relaxed);
    std::free (p);
}
}

long allocationCount() { return allocations.load(); }
long deallocationCount() { return deallocations.load(); }

void* operator new (std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept { countedFree (p); }
void operator delete (void* p, std::size_t) noexcept { countedFree (p); }
