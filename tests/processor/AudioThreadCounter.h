#pragma once

// Counts heap allocations, lock or wait calls and writes to file descriptors made on the current
// thread while a CountingScope is alive. The test program replaces operator new, malloc and
// friends, the pthread lock and wait calls and write(), so the framework's are seen as well.
struct CountingScope
{
    CountingScope();
    ~CountingScope();
};

int countedAllocations();
int countedLocks();
int countedWrites();
