/*
 * Runs symmetric FIR filters and element-wise log and exp over arrays of doubles, with code for
 * three instruction sets: SSE2, AVX2 with FMA, and AVX-512. One macro generates the filter bodies
 * for each set, and small templates map the vector log and exp routines over a run. While the
 * module loads, chooseKernels asks getSimdKernelSets which sets the processor can run and keeps
 * the last, widest one in a constant table. The public run functions at the end only forward
 * through that table, so they must not be called before it is initialised.
 */
#include "SimdKernels.h"

#include <cmath>

#include <immintrin.h>

// glibc's vector math library: the same functions two (SSE) and four (AVX2) at a time.
#if ORVEL_HAVE_LIBMVEC
extern "C" __m128d _ZGVbN2v_log (__m128d);
extern "C" __m128d _ZGVbN2v_exp (__m128d);
// The 256-bit argument and result travel in AVX registers, so these two may be called only from
// code compiled for AVX2, as mapAvx2 is.
extern "C" __m256d _ZGVdN4v_log (__m256d);
extern "C" __m256d _ZGVdN4v_exp (__m256d);
// Eight lanes at a time. As with the AVX2 pair, the caller has to be compiled for the matching
// instruction set, here AVX-512.
extern "C" __m512d _ZGVeN8v_log (__m512d);
extern "C" __m512d _ZGVeN8v_exp (__m512d);
#endif

namespace
{
// One output of the folded FIR into ACC, the input starting at x + p.
#define ORVEL_FOLDED_OUTPUT(ACC, SET1, LOAD, ADD, MADD, w, extra, x, half, length, centre, tail, p)             \
    for (int i = 0; i < half; ++i)                                                                           \
        ACC = MADD (SET1 (w[i]), ADD (LOAD (x + i + (p)), LOAD (x + length - 1 - i + (p))), ACC);             \
    if (centre)                                                                                              \
        ACC = MADD (SET1 (w[half]), LOAD (x + half + (p)), ACC);                                             \
    if (tail)                                                                                                \
        ACC = MADD (SET1 (extra), LOAD (x + length + (p)), ACC);

// The folded FIR of one kernel set (see SimdKernels.h): sixty-four outputs at a time in eight
// vector accumulators, then one vector at a time, then one output at a time, each output through
// the same sequence of operations. The dual form shares the loads and pair sums between two
// weight sets.
#define ORVEL_FOLDED_FIR_KERNELS(SUFFIX, ATTR, V, W, ZERO, SET1, LOAD, ADD, MADD, STORE, SZERO, SSET1, SLOAD, SADD, SMADD, SSTORE) \
ATTR void foldedFir##SUFFIX (const double* w, int length, double extra, const double* x, int count, double* y)    \
{                                                                                                                \
    const int half = length / 2;                                                                                 \
    const bool centre = (length & 1) != 0, tail = extra != 0.0;                                                  \
    int s = 0;                                                                                                   \
    for (; s + 8 * (W) <= count; s += 8 * (W))                                                                   \
    {                                                                                                            \
        V acc[8];                                                                                                \
        for (auto& a : acc)                                                                                      \
            a = ZERO;                                                                                            \
        for (int i = 0; i < half; ++i)                                                                           \
        {                                                                                                        \
            const V h = SET1 (w[i]);                                                                             \
            const double* a = x + s + i;                                                                         \
            const double* b = x + s + length - 1 - i;                                                            \
            for (int q = 0; q < 8; ++q)                                                                          \
                acc[q] = MADD (h, ADD (LOAD (a + (W) * q), LOAD (b + (W) * q)), acc[q]);                         \
        }                                                                                                        \
        if (centre)                                                                                              \
            for (int q = 0; q < 8; ++q)                                                                          \
                acc[q] = MADD (SET1 (w[half]), LOAD (x + s + half + (W) * q), acc[q]);                           \
        if (tail)                                                                                                \
            for (int q = 0; q < 8; ++q)                                                                          \
                acc[q] = MADD (SET1 (extra), LOAD (x + s + length + (W) * q), acc[q]);                           \
        for (int q = 0; q < 8; ++q)                                                                              \
            STORE (y + s + (W) * q, acc[q]);                                                                     \
    }                                                                                                            \
    for (; s + (W) <= count; s += (W))                                                                           \
    {                                                                                                            \
        V acc = ZERO;                                                                                            \
        ORVEL_FOLDED_OUTPUT (acc, SET1, LOAD, ADD, MADD, w, extra, x, half, length, centre, tail, s)            \
        STORE (y + s, acc);                                                                                      \
    }                                                                                                            \
    for (; s < count; ++s)                                                                                       \
    {                                                                                                            \
        auto acc = SZERO;                                                                                        \
        ORVEL_FOLDED_OUTPUT (acc, SSET1, SLOAD, SADD, SMADD, w, extra, x, half, length, centre, tail, s)        \
        SSTORE (y + s, acc);                                                                                     \
    }                                                                                                            \
}                                                                                                                \
                                                                                                                 \
ATTR void foldedFir2##SUFFIX (const double* w1, double extra1, const double* w2, double extra2, int length,      \
                             const double* x, int count, double* y1, double* y2)                                 \
{                                                                                                                \
    const int half = length / 2;                                                                                 \
    const bool centre = (length & 1) != 0, tail1 = extra1 != 0.0, tail2 = extra2 != 0.0;                         \
    int s = 0;                                                                                                   \
    for (; s + 8 * (W) <= count; s += 8 * (W))                                                                   \
    {                                                                                                            \
        V acc1[8], acc2[8];                                                                                      \
        for (int q = 0; q < 8; ++q)                                                                              \
            acc1[q] = acc2[q] = ZERO;                                                                            \
        for (int i = 0; i < half; ++i)                                                                           \
        {                                                                                                        \
            const V h1 = SET1 (w1[i]), h2 = SET1 (w2[i]);                                                        \
            const double* a = x + s + i;                                                                         \
            const double* b = x + s + length - 1 - i;                                                            \
            for (int q = 0; q < 8; ++q)                                                                          \
            {                                                                                                    \
                const V pair = ADD (LOAD (a + (W) * q), LOAD (b + (W) * q));                                     \
                acc1[q] = MADD (h1, pair, acc1[q]);                                                              \
                acc2[q] = MADD (h2, pair, acc2[q]);                                                              \
            }                                                                                                    \
        }                                                                                                        \
        for (int q = 0; q < 8; ++q)                                                                              \
        {                                                                                                        \
            const V c = LOAD (x + s + half + (W) * q), e = LOAD (x + s + length + (W) * q);                      \
            if (centre)                                                                                          \
            {                                                                                                    \
                acc1[q] = MADD (SET1 (w1[half]), c, acc1[q]);                                                    \
                acc2[q] = MADD (SET1 (w2[half]), c, acc2[q]);                                                    \
            }                                                                                                    \
            if (tail1)                                                                                           \
                acc1[q] = MADD (SET1 (extra1), e, acc1[q]);                                                      \
            if (tail2)                                                                                           \
                acc2[q] = MADD (SET1 (extra2), e, acc2[q]);                                                      \
            STORE (y1 + s + (W) * q, acc1[q]);                                                                   \
            STORE (y2 + s + (W) * q, acc2[q]);                                                                   \
        }                                                                                                        \
    }                                                                                                            \
    if (s < count)                                                                                               \
    {                                                                                                            \
        foldedFir##SUFFIX (w1, length, extra1, x + s, count - s, y1 + s);                                        \
        foldedFir##SUFFIX (w2, length, extra2, x + s, count - s, y2 + s);                                        \
    }                                                                                                            \
}

// Scalars as the low lane of an SSE register, so the single outputs use the same operations as
// the vector lanes.
inline double lowLane (__m128d v) { return _mm_cvtsd_f64 (v); }

// SSE2 has no fused multiply-add, so this rounds after the product and again after the sum. The
// wider sets round once, so their filter outputs can differ from the SSE2 ones in the last bits.
// The argument order a * b + c is that of the fmadd intrinsics, which lets the kernel macro take
// either.
#define ORVEL_SSE2_MADD(a, b, c) _mm_add_pd (_mm_mul_pd (a, b), c)
// Low-lane form for the outputs left over after the last full vector; the upper lane carries
// nothing that is used.
#define ORVEL_SSE2_SMADD(a, b, c) _mm_add_sd (_mm_mul_sd (a, b), c)
// Writes a single double, so the last leftover output does not touch memory beyond y + count.
#define ORVEL_STORE_LOW(p, v) (*(p) = lowLane (v))

// The attribute argument is empty because SSE2 belongs to the x86-64 baseline. With W = 2 the
// block loop takes 8 x 2 = 16 outputs a pass; it takes 32 with AVX2 and 64 with AVX-512. A count
// of 35 here runs two blocks (outputs 0 to 31), one vector (32 and 33) and one single output (34).
ORVEL_FOLDED_FIR_KERNELS (Sse2, , __m128d, 2, _mm_setzero_pd(), _mm_set1_pd, _mm_loadu_pd, _mm_add_pd, ORVEL_SSE2_MADD,
                          _mm_storeu_pd, _mm_setzero_pd(), _mm_set_sd, _mm_load_sd, _mm_add_sd, ORVEL_SSE2_SMADD,
                          ORVEL_STORE_LOW)

#define ORVEL_AVX2 __attribute__ ((target ("avx2,fma")))
#define ORVEL_AVX512 __attribute__ ((target ("avx512f,avx2,fma")))
#define ORVEL_FMA_SMADD(a, b, c) _mm_fmadd_sd (a, b, c)

ORVEL_FOLDED_FIR_KERNELS (Avx2, ORVEL_AVX2, __m256d, 4, _mm256_setzero_pd(), _mm256_set1_pd, _mm256_loadu_pd, _mm256_add_pd,
                          _mm256_fmadd_pd, _mm256_storeu_pd, _mm_setzero_pd(), _mm_set_sd, _mm_load_sd, _mm_add_sd,
                          ORVEL_FMA_SMADD, ORVEL_STORE_LOW)

ORVEL_FOLDED_FIR_KERNELS (Avx512, ORVEL_AVX512, __m512d, 8, _mm512_setzero_pd(), _mm512_set1_pd, _mm512_loadu_pd, _mm512_add_pd,
                          _mm512_fmadd_pd, _mm512_storeu_pd, _mm_setzero_pd(), _mm_set_sd, _mm_load_sd, _mm_add_sd,
                          ORVEL_FMA_SMADD, ORVEL_STORE_LOW)

#if ORVEL_HAVE_LIBMVEC
// A lone last element goes through the vector routine too, duplicated into every lane.
template <__m128d (*f) (__m128d)>
void mapSse2 (const double* x, double* y, int count)
{
    // Declared outside the loop because the leftover step continues from it: a count of 5 maps two
    // pairs and leaves i = 4.
    int i = 0;
    // The bound keeps loads and stores inside the run. Each pair is loaded before its results are
    // stored, so y may be the same array as x.
    for (; i + 2 <= count; i += 2)
        _mm_storeu_pd (y + i, f (_mm_loadu_pd (x + i)));
    // At width two at most one element is left. Copying it into both lanes keeps the spare lane
    // harmless; a zero there, for example, would make log work out minus infinity for nothing.
    if (i < count)
        y[i] = _mm_cvtsd_f64 (f (_mm_set1_pd (x[i])));
}

// The target attribute lets this one function use AVX2 while the rest of the file stays at the
// baseline, so it may run only where hasAvx2 holds. The routine is a template argument, so each
// instantiation calls it directly and not through a pointer.
template <__m256d (*f) (__m256d)>
ORVEL_AVX2
void mapAvx2 (const double* x, double* y, int count)
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
        _mm256_storeu_pd (y + i, f (_mm256_loadu_pd (x + i)));
    // Up to three elements can remain, and each costs a whole vector call: a count of 7 takes one
    // call for the first four and three more for the rest.
    for (; i < count; ++i)
        y[i] = _mm256_cvtsd_f64 (f (_mm256_set1_pd (x[i])));
}

// Same scheme with eight lanes, to be run only where hasAvx512 holds.
template <__m512d (*f) (__m512d)>
ORVEL_AVX512
void mapAvx512 (const double* x, double* y, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm512_storeu_pd (y + i, f (_mm512_loadu_pd (x + i)));
    // Up to seven single elements, each a full call, so counts that are multiples of eight are the
    // cheapest: 16 elements take two calls, 15 take one plus seven.
    for (; i < count; ++i)
        y[i] = _mm512_cvtsd_f64 (f (_mm512_set1_pd (x[i])));
}

// These wrappers give the table plain functions of one signature. They pass only pointers and a
// count, so they need no target attribute themselves; the vector code stays inside the map
// functions they call.
void logAvx2 (const double* x, double* y, int count) { mapAvx2<_ZGVdN4v_log> (x, y, count); }
void expAvx2 (const double* x, double* y, int count) { mapAvx2<_ZGVdN4v_exp> (x, y, count); }
void logAvx512 (const double* x, double* y, int count) { mapAvx512<_ZGVeN8v_log> (x, y, count); }
void expAvx512 (const double* x, double* y, int count) { mapAvx512<_ZGVeN8v_exp> (x, y, count); }
void logSse2 (const double* x, double* y, int count) { mapSse2<_ZGVbN2v_log> (x, y, count); }
void expSse2 (const double* x, double* y, int count) { mapSse2<_ZGVbN2v_exp> (x, y, count); }
#else
// Without the vector library the elements go through the standard function one by one. Each is
// read before its result is written, so working in place is fine here too.
void logSse2 (const double* x, double* y, int count)
{
    for (int i = 0; i < count; ++i)
        y[i] = std::log (x[i]);
}

void expSse2 (const double* x, double* y, int count)
{
    for (int i = 0; i < count; ++i)
        y[i] = std::exp (x[i]);
}

// In this build the wider sets share the scalar loops, so the sets differ only in their filters,
// and log and exp give the same values whichever set is chosen.
void logAvx2 (const double* x, double* y, int count) { logSse2 (x, y, count); }
void expAvx2 (const double* x, double* y, int count) { expSse2 (x, y, count); }
void logAvx512 (const double* x, double* y, int count) { logSse2 (x, y, count); }
void expAvx512 (const double* x, double* y, int count) { expSse2 (x, y, count); }
#endif

// FMA is reported separately from AVX2, and the AVX2 kernels are compiled to use both, so one
// without the other is not enough.
bool hasAvx2() { return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"); }
// The AVX-512 kernels are compiled for AVX2 and FMA as well, and their single outputs use the FMA
// instruction, hence the first condition.
bool hasAvx512() { return hasAvx2() && __builtin_cpu_supports ("avx512f"); }

// Chosen while the program or the plug-in module loads, so the audio thread never meets the
// guard of a first use. Nothing calls a kernel during static initialisation.
SimdKernelSet chooseKernels()
{
    SimdKernelSet sets[maxSimdKernelSets];
    // The sets come back in order of rising width and there is at least one, so the index is valid
    // and picks the widest. With AVX2 but no AVX-512 the call returns 2 and sets[1], "avx2", is
    // taken.
    return sets[getSimdKernelSets (sets) - 1];
}

// Before this initialiser has run the table is zero-filled. The order of initialisation between
// source files is not fixed, so a static object elsewhere whose constructor called a kernel could
// jump through a null pointer.
const SimdKernelSet kernels = chooseKernels();
}

// Fills sets from the front with what this processor can run and returns how many there are, 1 to
// 3. The caller's array needs room for maxSimdKernelSets entries. chooseKernels takes the last
// entry, so a new set has to be added at its place in the order of preference.
int getSimdKernelSets (SimdKernelSet* sets)
{
    // The processor check can run during static initialisation, before the compiler's runtime has
    // filled in the feature flags the tests read. Calling this again later does no harm.
    __builtin_cpu_init();
    int count = 0;
    // Added without a test, which guarantees a non-empty list. The fields are filled by position,
    // and log and exp have the same signature, so swapping them would still compile.
    sets[count++] = { "sse2", foldedFirSse2, foldedFir2Sse2, logSse2, expSse2 };
    if (hasAvx2())
        sets[count++] = { "avx2", foldedFirAvx2, foldedFir2Avx2, logAvx2, expAvx2 };
    if (hasAvx512())
        sets[count++] = { "avx512", foldedFirAvx512, foldedFir2Avx512, logAvx512, expAvx512 };
    return count;
}

// Output s is the weighted sum of the window starting at x[s], where samples at equal distance
// from the ends share a weight. With length 5, y[0] = w[0] (x[0] + x[4]) + w[1] (x[1] + x[3]) +
// w[2] x[2], plus extra * x[5] if extra is not zero. So x must hold count + length - 1 samples,
// and one more with an extra tap.
void foldedFirRun (const FoldedTaps& taps, const double* x, int count, double* y)
{
    kernels.folded (taps.weights, taps.length, taps.extra, x, count, y);
}

// Runs two filters of equal length over the same input, sharing the loads and pair sums. x must
// hold count + length samples even if both extras are zero, because the block loop loads the
// sample after each window regardless. ya must not overlap x: for the leftover outputs the first
// filter runs to the end before the second reads the same samples.
void foldedFirRun2 (const FoldedTaps& a, const FoldedTaps& b, const double* x, int count, double* ya, double* yb)
{
    // Only a.length is passed on, so b has to have the same length.
    kernels.folded2 (a.weights, a.extra, b.weights, b.extra, a.length, x, count, ya, yb);
}
// As with the standard function, zero gives minus infinity and a negative input gives NaN, so
// callers have to keep their values positive if they need finite results.
void logRun (const double* x, double* y, int count) { kernels.log (x, y, count); }
// x and y may be the same array, which gainsToFactors and resume rely on when they turn scaled
// decibels into factors in place. Partial overlap is different: a stored vector could then
// overwrite inputs not yet read.
void expRun (const double* x, double* y, int count) { kernels.exp (x, y, count); }
