#pragma once

// Vector kernels of the engine's per-sample path. Each is chosen once per process for the
// processor at hand: the x86-64 baseline (SSE2), or AVX2 with FMA where present. Every element
// goes through the same instruction sequence wherever it falls in a run, so results never
// depend on how a block is cut into runs; the two versions agree up to rounding.

// A run of FIR outputs: y[s] = sum over i = 0..n-1 of taps[n-1-i] x x[s+i]. x holds the n-1
// samples before the run and then the run's own, oldest first.
void firRun (const double* taps, const double* x, int n, int count, double* y);

// y[i] = ln x[i] and y[i] = e^x[i] for i = 0..count-1, within a few units in the last place.
void logRun (const double* x, double* y, int count);
void expRun (const double* x, double* y, int count);

// The kernel sets this processor can run, the baseline first and the one in use last; for tests.
struct SimdKernelSet
{
    const char* name;
    void (*fir) (const double* taps, const double* x, int n, int count, double* y);
    void (*log) (const double* x, double* y, int count);
    void (*exp) (const double* x, double* y, int count);
};
constexpr int maxSimdKernelSets = 3;
int getSimdKernelSets (SimdKernelSet* sets);
