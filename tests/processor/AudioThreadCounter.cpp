/*
 * Defines the allocation, lock, wait and write functions anew, so that calls in the test program
 * arrive here, are counted if the calling thread has its flag set, and are passed on to the real
 * implementation. Allocation goes to glibc's __libc_ functions, the rest to the next definition
 * that dlsym finds. The flag belongs to one thread, but the totals are shared by the process and
 * are not reset, so a test has to compare readings taken before and after.
 */
#include "AudioThreadCounter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

// These glibc entry points are called directly because looking up malloc with dlsym could itself
// allocate and end up back in the replacement.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

namespace
{
// Per thread, so work done meanwhile by other threads, such as the message thread, stays out of
// the totals.
thread_local bool counting = false;
std::atomic<int> allocations { 0 };
std::atomic<int> locks { 0 };
std::atomic<int> writes { 0 };

void noteAllocation()
{
    if (counting)
        ++allocations;
}

void noteLock()
{
    if (counting)
        ++locks;
}

// RTLD_NEXT searches the libraries after this one in the lookup order. Calling the function by its
// plain name would return to the replacement and recurse without end.
template <typename Function>
Function next (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

// The flag is not a depth count, so scopes on one thread must not be nested: the end of the inner
// one would stop counting for the outer one.
CountingScope::CountingScope() { counting = true; }
CountingScope::~CountingScope() { counting = false; }
int countedAllocations() { return allocations.load(); }
int countedLocks() { return locks.load(); }
int countedWrites() { return writes.load(); }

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

// Passed on without being counted: the allocation total covers requests for memory, not releases.
void free (void* pointer) { __libc_free (pointer); }

int posix_memalign (void** result, size_t alignment, size_t size)
{
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    // Failure is reported by the return value, as POSIX asks of this function, and not through
    // errno.
    return *result != nullptr ? 0 : ENOMEM;
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    noteLock();
    // Looked up on the first call and kept, so later calls go straight to the real function.
    static const auto real = next<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    return real (mutex);
}

// Attempts are counted, whether or not the mutex was obtained.
int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    noteLock();
    static const auto real = next<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    return real (mutex);
}

int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    noteLock();
    static const auto real = next<int (*) (pthread_cond_t*, pthread_mutex_t*)> ("pthread_cond_wait");
    return real (condition, mutex);
}

int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* until)
{
    noteLock();
    static const auto real =
        next<int (*) (pthread_cond_t*, pthread_mutex_t*, const struct timespec*)> ("pthread_cond_timedwait");
    return real (condition, mutex, until);
}

int sem_wait (sem_t* semaphore)
{
    noteLock();
    static const auto real = next<int (*) (sem_t*)> ("sem_wait");
    return real (semaphore);
}

ssize_t write (int fd, const void* data, size_t size)
{
    // Counts calls, not bytes, and does so before the outcome is known, so a failed or partial
    // write counts as one.
    if (counting)
        ++writes;
    static const auto real = next<ssize_t (*) (int, const void*, size_t)> ("write");
    return real (fd, data, size);
}
}

void* operator new (size_t size)
{
    noteAllocation();
    // Goes to __libc_malloc and not to malloc, which would count the same request twice. A size of
    // 0 becomes 1 because operator new has to return a non-null pointer.
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// The array form leaves the counting to the single form, so one request adds one.
void* operator new[] (size_t size) { return operator new (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void* operator new (size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (void* p = __libc_memalign ((size_t) alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (size_t size, std::align_val_t alignment) { return operator new (size, alignment); }
// One release function serves the plain, array, sized and aligned forms, since all of the operator
// new forms above take their memory from glibc's heap.
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, size_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { __libc_free (p); }
