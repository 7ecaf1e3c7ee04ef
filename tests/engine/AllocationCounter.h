#pragma once

// The engine test binary replaces the global allocation functions (AllocationCounter.cpp) with
// ones that count every call, so tests can prove that code on the audio thread never allocates.
long allocationCount();
long deallocationCount();
