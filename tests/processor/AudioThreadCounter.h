#pragma once

// Counts heap allocations and lock or wait calls made on the current thread while a
// CountingScope is alive. The test program replaces operator new, malloc and friends, and the
// pthread lock and wait calls, so the framework's allocations and locks are seen as well.
struct CountingScope
{
    CountingScope();
    ~CountingScope();
};

int countedAllocations();
int countedLocks();
