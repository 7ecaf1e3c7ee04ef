#include "SimdKernels.h"

#include <cmath>

#include <immintrin.h>

// glibc's vector math library: the same functions two (SSE) and four (AVX2) at a time.
#if ORVEL_HAVE_LIBMVEC
extern "C" __m128d _ZGVbN2v_log (__m128d);
extern "C" __m128d _ZGVbN2v_exp (__m128d);
extern "C" __m256d _ZGVdN4v_log (__m256d);
extern "C" __m256d _ZGVdN4v_exp (__m256d);
extern "C" __m512d _ZGVeN8v_log (__m512d);
extern "C" __m512d _ZGVeN8v_exp (__m512d);
#endif

namespace
{
void firRunSse2 (const double* taps, const double* x, int n, int count, double* y)
{
    // Sixteen outputs at a time keep eight accumulators busy; each output adds in tap order.
    int s = 0;
    for (; s + 16 <= count; s += 16)
    {
        __m128d acc[8];
        for (auto& a : acc)
            a = _mm_setzero_pd();
        for (int i = 0; i < n; ++i)
        {
            const __m128d h = _mm_set1_pd (taps[n - 1 - i]);
            const double* p = x + s + i;
            for (int q = 0; q < 8; ++q)
                acc[q] = _mm_add_pd (acc[q], _mm_mul_pd (h, _mm_loadu_pd (p + 2 * q)));
        }
        for (int q = 0; q < 8; ++q)
            _mm_storeu_pd (y + s + 2 * q, acc[q]);
    }
    for (; s + 2 <= count; s += 2)
    {
        __m128d acc = _mm_setzero_pd();
        for (int i = 0; i < n; ++i)
            acc = _mm_add_pd (acc, _mm_mul_pd (_mm_set1_pd (taps[n - 1 - i]), _mm_loadu_pd (x + s + i)));
        _mm_storeu_pd (y + s, acc);
    }
    if (s < count)
    {
        double acc = 0.0;
        for (int i = 0; i < n; ++i)
            acc += taps[n - 1 - i] * x[s + i];
        y[s] = acc;
    }
}

__attribute__ ((target ("avx2,fma")))
void firRunAvx2 (const double* taps, const double* x, int n, int count, double* y)
{
    // Thirty-two outputs at a time in eight 4-wide accumulators; fused multiply-adds in tap order.
    int s = 0;
    for (; s + 32 <= count; s += 32)
    {
        __m256d acc[8];
        for (auto& a : acc)
            a = _mm256_setzero_pd();
        for (int i = 0; i < n; ++i)
        {
            const __m256d h = _mm256_broadcast_sd (taps + n - 1 - i);
            const double* p = x + s + i;
            for (int q = 0; q < 8; ++q)
                acc[q] = _mm256_fmadd_pd (h, _mm256_loadu_pd (p + 4 * q), acc[q]);
        }
        for (int q = 0; q < 8; ++q)
            _mm256_storeu_pd (y + s + 4 * q, acc[q]);
    }
    for (; s + 4 <= count; s += 4)
    {
        __m256d acc = _mm256_setzero_pd();
        for (int i = 0; i < n; ++i)
            acc = _mm256_fmadd_pd (_mm256_broadcast_sd (taps + n - 1 - i), _mm256_loadu_pd (x + s + i), acc);
        _mm256_storeu_pd (y + s, acc);
    }
    for (; s < count; ++s)
    {
        __m128d acc = _mm_setzero_pd();
        for (int i = 0; i < n; ++i)
            acc = _mm_fmadd_sd (_mm_load_sd (taps + n - 1 - i), _mm_load_sd (x + s + i), acc);
        y[s] = _mm_cvtsd_f64 (acc);
    }
}

#define ORVEL_AVX512 __attribute__ ((target ("avx512f,avx2,fma")))

ORVEL_AVX512
void firRunAvx512 (const double* taps, const double* x, int n, int count, double* y)
{
    // Sixty-four outputs at a time in eight 8-wide accumulators.
    int s = 0;
    for (; s + 64 <= count; s += 64)
    {
        __m512d acc[8];
        for (auto& a : acc)
            a = _mm512_setzero_pd();
        for (int i = 0; i < n; ++i)
        {
            const __m512d h = _mm512_set1_pd (taps[n - 1 - i]);
            const double* p = x + s + i;
            for (int q = 0; q < 8; ++q)
                acc[q] = _mm512_fmadd_pd (h, _mm512_loadu_pd (p + 8 * q), acc[q]);
        }
        for (int q = 0; q < 8; ++q)
            _mm512_storeu_pd (y + s + 8 * q, acc[q]);
    }
    for (; s + 8 <= count; s += 8)
    {
        __m512d acc = _mm512_setzero_pd();
        for (int i = 0; i < n; ++i)
            acc = _mm512_fmadd_pd (_mm512_set1_pd (taps[n - 1 - i]), _mm512_loadu_pd (x + s + i), acc);
        _mm512_storeu_pd (y + s, acc);
    }
    for (; s < count; ++s)
    {
        __m128d acc = _mm_setzero_pd();
        for (int i = 0; i < n; ++i)
            acc = _mm_fmadd_sd (_mm_load_sd (taps + n - 1 - i), _mm_load_sd (x + s + i), acc);
        y[s] = _mm_cvtsd_f64 (acc);
    }
}

#if ORVEL_HAVE_LIBMVEC
// A lone last element goes through the vector routine too, duplicated into every lane.
template <__m128d (*f) (__m128d)>
void mapSse2 (const double* x, double* y, int count)
{
    int i = 0;
    for (; i + 2 <= count; i += 2)
        _mm_storeu_pd (y + i, f (_mm_loadu_pd (x + i)));
    if (i < count)
        y[i] = _mm_cvtsd_f64 (f (_mm_set1_pd (x[i])));
}

template <__m256d (*f) (__m256d)>
__attribute__ ((target ("avx2,fma")))
void mapAvx2 (const double* x, double* y, int count)
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
        _mm256_storeu_pd (y + i, f (_mm256_loadu_pd (x + i)));
    for (; i < count; ++i)
        y[i] = _mm256_cvtsd_f64 (f (_mm256_set1_pd (x[i])));
}

template <__m512d (*f) (__m512d)>
ORVEL_AVX512
void mapAvx512 (const double* x, double* y, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm512_storeu_pd (y + i, f (_mm512_loadu_pd (x + i)));
    for (; i < count; ++i)
        y[i] = _mm512_cvtsd_f64 (f (_mm512_set1_pd (x[i])));
}

void logAvx2 (const double* x, double* y, int count) { mapAvx2<_ZGVdN4v_log> (x, y, count); }
void expAvx2 (const double* x, double* y, int count) { mapAvx2<_ZGVdN4v_exp> (x, y, count); }
void logAvx512 (const double* x, double* y, int count) { mapAvx512<_ZGVeN8v_log> (x, y, count); }
void expAvx512 (const double* x, double* y, int count) { mapAvx512<_ZGVeN8v_exp> (x, y, count); }
void logSse2 (const double* x, double* y, int count) { mapSse2<_ZGVbN2v_log> (x, y, count); }
void expSse2 (const double* x, double* y, int count) { mapSse2<_ZGVbN2v_exp> (x, y, count); }
#else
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

void logAvx2 (const double* x, double* y, int count) { logSse2 (x, y, count); }
void expAvx2 (const double* x, double* y, int count) { expSse2 (x, y, count); }
void logAvx512 (const double* x, double* y, int count) { logSse2 (x, y, count); }
void expAvx512 (const double* x, double* y, int count) { expSse2 (x, y, count); }
#endif

bool hasAvx2() { return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"); }
bool hasAvx512() { return hasAvx2() && __builtin_cpu_supports ("avx512f"); }

// Chosen while the program or the plug-in module loads, so the audio thread never meets the
// guard of a first use. Nothing calls a kernel during static initialisation.
SimdKernelSet chooseKernels()
{
    SimdKernelSet sets[maxSimdKernelSets];
    return sets[getSimdKernelSets (sets) - 1];
}

const SimdKernelSet kernels = chooseKernels();
}

int getSimdKernelSets (SimdKernelSet* sets)
{
    __builtin_cpu_init();
    int count = 0;
    sets[count++] = { "sse2", firRunSse2, logSse2, expSse2 };
    if (hasAvx2())
        sets[count++] = { "avx2", firRunAvx2, logAvx2, expAvx2 };
    if (hasAvx512())
        sets[count++] = { "avx512", firRunAvx512, logAvx512, expAvx512 };
    return count;
}

void firRun (const double* taps, const double* x, int n, int count, double* y) { kernels.fir (taps, x, n, count, y); }
void logRun (const double* x, double* y, int count) { kernels.log (x, y, count); }
void expRun (const double* x, double* y, int count) { kernels.exp (x, y, count); }
