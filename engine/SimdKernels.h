#pragma once

// Vector kernels of the engine's per-sample path. Each is chosen once per process for the
// processor at hand: the x86-64 baseline (SSE2), or AVX2 or AVX-512 with FMA where present. Every
// element goes through the same instruction sequence wherever it falls in a run, so results
// never depend on how a block is cut into runs; the versions agree up to rounding.

// A symmetric FIR, folded: every pair of samples that share a weight is added before the one
// multiply. length is the span of the symmetric part; y[s], with x[s] the first sample it reads, is
//   sum over i = 0..length/2 - 1 of weights[i] x (x[s + i] + x[s + length - 1 - i])
//   + weights[length/2] x x[s + length/2]   when length is odd (the centre)
//   + extra x x[s + length]                 when extra is not 0 (one tap past the symmetric part).
// x holds length - 1 (or length, with extra) samples before the run, then the run's own.
struct FoldedTaps
{
    const double* weights;
    int length;
    double extra;
};
void foldedFirRun (const FoldedTaps& taps, const double* x, int count, double* y);

// Two folded FIRs of the same length over one input, sharing its loads and pair sums.
void foldedFirRun2 (const FoldedTaps& a, const FoldedTaps& b, const double* x, int count, double* ya, double* yb);

// y[i] = ln x[i] and y[i] = e^x[i] for i = 0..count-1, within a few units in the last place.
void logRun (const double* x, double* y, int count);
void expRun (const double* x, double* y, int count);

// The kernel sets this processor can run, the baseline first and the one in use last; for tests.
struct SimdKernelSet
{
    const char* name;
    void (*folded) (const double* weights, int length, double extra, const double* x, int count, double* y);
    void (*folded2) (const double* weights1, double extra1, const double* weights2, double extra2, int length,
                     const double* x, int count, double* y1, double* y2);
    void (*log) (const double* x, double* y, int count);
    void (*exp) (const double* x, double* y, int count);
};
constexpr int maxSimdKernelSets = 3;
int getSimdKernelSets (SimdKernelSet* sets);
