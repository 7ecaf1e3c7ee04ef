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

// Partial sums in lanes i mod 8 (SSE2) or i mod 16 (AVX2), added pairwise at the end.
double horizontalSum (__m128d a, __m128d b, __m128d c, __m128d d)
{
    const __m128d t = _mm_add_pd (_mm_add_pd (a, b), _mm_add_pd (c, d));
    return _mm_cvtsd_f64 (_mm_add_sd (t, _mm_unpackhi_pd (t, t)));
}

double dotSse2 (const double* k, const double* a, int n)
{
    __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        s0 = _mm_add_pd (s0, _mm_mul_pd (_mm_loadu_pd (k + i), _mm_loadu_pd (a + i)));
        s1 = _mm_add_pd (s1, _mm_mul_pd (_mm_loadu_pd (k + i + 2), _mm_loadu_pd (a + i + 2)));
        s2 = _mm_add_pd (s2, _mm_mul_pd (_mm_loadu_pd (k + i + 4), _mm_loadu_pd (a + i + 4)));
        s3 = _mm_add_pd (s3, _mm_mul_pd (_mm_loadu_pd (k + i + 6), _mm_loadu_pd (a + i + 6)));
    }
    for (; i < n; ++i)
        s0 = _mm_add_sd (s0, _mm_mul_sd (_mm_load_sd (k + i), _mm_load_sd (a + i)));
    return horizontalSum (s0, s1, s2, s3);
}

void dotPairSse2 (const double* k, const double* a, const double* b, int n, double& sumA, double& sumB)
{
    __m128d a0 = _mm_setzero_pd(), a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m128d k0 = _mm_loadu_pd (k + i), k1 = _mm_loadu_pd (k + i + 2);
        const __m128d k2 = _mm_loadu_pd (k + i + 4), k3 = _mm_loadu_pd (k + i + 6);
        a0 = _mm_add_pd (a0, _mm_mul_pd (k0, _mm_loadu_pd (a + i)));
        a1 = _mm_add_pd (a1, _mm_mul_pd (k1, _mm_loadu_pd (a + i + 2)));
        a2 = _mm_add_pd (a2, _mm_mul_pd (k2, _mm_loadu_pd (a + i + 4)));
        a3 = _mm_add_pd (a3, _mm_mul_pd (k3, _mm_loadu_pd (a + i + 6)));
        b0 = _mm_add_pd (b0, _mm_mul_pd (k0, _mm_loadu_pd (b + i)));
        b1 = _mm_add_pd (b1, _mm_mul_pd (k1, _mm_loadu_pd (b + i + 2)));
        b2 = _mm_add_pd (b2, _mm_mul_pd (k2, _mm_loadu_pd (b + i + 4)));
        b3 = _mm_add_pd (b3, _mm_mul_pd (k3, _mm_loadu_pd (b + i + 6)));
    }
    for (; i < n; ++i)
    {
        const __m128d ki = _mm_load_sd (k + i);
        a0 = _mm_add_sd (a0, _mm_mul_sd (ki, _mm_load_sd (a + i)));
        b0 = _mm_add_sd (b0, _mm_mul_sd (ki, _mm_load_sd (b + i)));
    }
    sumA = horizontalSum (a0, a1, a2, a3);
    sumB = horizontalSum (b0, b1, b2, b3);
}

__attribute__ ((target ("avx2,fma")))
double horizontalSumAvx2 (__m256d a, __m256d b, __m256d c, __m256d d)
{
    const __m256d t = _mm256_add_pd (_mm256_add_pd (a, b), _mm256_add_pd (c, d));
    const __m128d u = _mm_add_pd (_mm256_castpd256_pd128 (t), _mm256_extractf128_pd (t, 1));
    return _mm_cvtsd_f64 (_mm_add_sd (u, _mm_unpackhi_pd (u, u)));
}

__attribute__ ((target ("avx2,fma")))
double dotAvx2 (const double* k, const double* a, int n)
{
    __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        s0 = _mm256_fmadd_pd (_mm256_loadu_pd (k + i), _mm256_loadu_pd (a + i), s0);
        s1 = _mm256_fmadd_pd (_mm256_loadu_pd (k + i + 4), _mm256_loadu_pd (a + i + 4), s1);
        s2 = _mm256_fmadd_pd (_mm256_loadu_pd (k + i + 8), _mm256_loadu_pd (a + i + 8), s2);
        s3 = _mm256_fmadd_pd (_mm256_loadu_pd (k + i + 12), _mm256_loadu_pd (a + i + 12), s3);
    }
    __m128d tail = _mm_setzero_pd();
    for (; i < n; ++i)
        tail = _mm_fmadd_sd (_mm_load_sd (k + i), _mm_load_sd (a + i), tail);
    return horizontalSumAvx2 (s0, s1, s2, s3) + _mm_cvtsd_f64 (tail);
}

__attribute__ ((target ("avx2,fma")))
void dotPairAvx2 (const double* k, const double* a, const double* b, int n, double& sumA, double& sumB)
{
    __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        const __m256d k0 = _mm256_loadu_pd (k + i), k1 = _mm256_loadu_pd (k + i + 4);
        const __m256d k2 = _mm256_loadu_pd (k + i + 8), k3 = _mm256_loadu_pd (k + i + 12);
        a0 = _mm256_fmadd_pd (k0, _mm256_loadu_pd (a + i), a0);
        a1 = _mm256_fmadd_pd (k1, _mm256_loadu_pd (a + i + 4), a1);
        a2 = _mm256_fmadd_pd (k2, _mm256_loadu_pd (a + i + 8), a2);
        a3 = _mm256_fmadd_pd (k3, _mm256_loadu_pd (a + i + 12), a3);
        b0 = _mm256_fmadd_pd (k0, _mm256_loadu_pd (b + i), b0);
        b1 = _mm256_fmadd_pd (k1, _mm256_loadu_pd (b + i + 4), b1);
        b2 = _mm256_fmadd_pd (k2, _mm256_loadu_pd (b + i + 8), b2);
        b3 = _mm256_fmadd_pd (k3, _mm256_loadu_pd (b + i + 12), b3);
    }
    __m128d tailA = _mm_setzero_pd(), tailB = tailA;
    for (; i < n; ++i)
    {
        const __m128d ki = _mm_load_sd (k + i);
        tailA = _mm_fmadd_sd (ki, _mm_load_sd (a + i), tailA);
        tailB = _mm_fmadd_sd (ki, _mm_load_sd (b + i), tailB);
    }
    sumA = horizontalSumAvx2 (a0, a1, a2, a3) + _mm_cvtsd_f64 (tailA);
    sumB = horizontalSumAvx2 (b0, b1, b2, b3) + _mm_cvtsd_f64 (tailB);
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

ORVEL_AVX512
double horizontalSumAvx512 (__m512d v)
{
    // Through memory: GCC 12's own lane-extraction intrinsics trip its -Wuninitialized.
    double t[8];
    _mm512_storeu_pd (t, v);
    return ((t[0] + t[4]) + (t[2] + t[6])) + ((t[1] + t[5]) + (t[3] + t[7]));
}

ORVEL_AVX512
double dotAvx512 (const double* k, const double* a, int n)
{
    __m512d s0 = _mm512_setzero_pd(), s1 = s0;
    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        s0 = _mm512_fmadd_pd (_mm512_loadu_pd (k + i), _mm512_loadu_pd (a + i), s0);
        s1 = _mm512_fmadd_pd (_mm512_loadu_pd (k + i + 8), _mm512_loadu_pd (a + i + 8), s1);
    }
    __m128d tail = _mm_setzero_pd();
    for (; i < n; ++i)
        tail = _mm_fmadd_sd (_mm_load_sd (k + i), _mm_load_sd (a + i), tail);
    return horizontalSumAvx512 (_mm512_add_pd (s0, s1)) + _mm_cvtsd_f64 (tail);
}

ORVEL_AVX512
void dotPairAvx512 (const double* k, const double* a, const double* b, int n, double& sumA, double& sumB)
{
    __m512d a0 = _mm512_setzero_pd(), a1 = a0, b0 = a0, b1 = a0;
    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        const __m512d k0 = _mm512_loadu_pd (k + i), k1 = _mm512_loadu_pd (k + i + 8);
        a0 = _mm512_fmadd_pd (k0, _mm512_loadu_pd (a + i), a0);
        a1 = _mm512_fmadd_pd (k1, _mm512_loadu_pd (a + i + 8), a1);
        b0 = _mm512_fmadd_pd (k0, _mm512_loadu_pd (b + i), b0);
        b1 = _mm512_fmadd_pd (k1, _mm512_loadu_pd (b + i + 8), b1);
    }
    __m128d tailA = _mm_setzero_pd(), tailB = tailA;
    for (; i < n; ++i)
    {
        const __m128d ki = _mm_load_sd (k + i);
        tailA = _mm_fmadd_sd (ki, _mm_load_sd (a + i), tailA);
        tailB = _mm_fmadd_sd (ki, _mm_load_sd (b + i), tailB);
    }
    sumA = horizontalSumAvx512 (_mm512_add_pd (a0, a1)) + _mm_cvtsd_f64 (tailA);
    sumB = horizontalSumAvx512 (_mm512_add_pd (b0, b1)) + _mm_cvtsd_f64 (tailB);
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

__attribute__ ((target ("avx2,fma")))
void logAvx2 (const double* x, double* y, int count)
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
        _mm256_storeu_pd (y + i, _ZGVdN4v_log (_mm256_loadu_pd (x + i)));
    for (; i < count; ++i)
        y[i] = _mm256_cvtsd_f64 (_ZGVdN4v_log (_mm256_set1_pd (x[i])));
}

__attribute__ ((target ("avx2,fma")))
void expAvx2 (const double* x, double* y, int count)
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
        _mm256_storeu_pd (y + i, _ZGVdN4v_exp (_mm256_loadu_pd (x + i)));
    for (; i < count; ++i)
        y[i] = _mm256_cvtsd_f64 (_ZGVdN4v_exp (_mm256_set1_pd (x[i])));
}

ORVEL_AVX512
void logAvx512 (const double* x, double* y, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm512_storeu_pd (y + i, _ZGVeN8v_log (_mm512_loadu_pd (x + i)));
    for (; i < count; ++i)
        y[i] = _mm512_cvtsd_f64 (_ZGVeN8v_log (_mm512_set1_pd (x[i])));
}

ORVEL_AVX512
void expAvx512 (const double* x, double* y, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm512_storeu_pd (y + i, _ZGVeN8v_exp (_mm512_loadu_pd (x + i)));
    for (; i < count; ++i)
        y[i] = _mm512_cvtsd_f64 (_ZGVeN8v_exp (_mm512_set1_pd (x[i])));
}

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

struct Kernels
{
    decltype (&firRunSse2) fir;
    decltype (&dotSse2) dot;
    decltype (&dotPairSse2) dotPair;
    decltype (&logSse2) log;
    decltype (&expSse2) exp;
};

Kernels selectKernels()
{
    __builtin_cpu_init();  // this runs during static initialisation
    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return { firRunAvx512, dotAvx512, dotPairAvx512, logAvx512, expAvx512 };
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return { firRunAvx2, dotAvx2, dotPairAvx2, logAvx2, expAvx2 };
    return { firRunSse2, dotSse2, dotPairSse2, logSse2, expSse2 };
}

const Kernels kernels = selectKernels();
}

void firRun (const double* taps, const double* x, int n, int count, double* y) { kernels.fir (taps, x, n, count, y); }
double dot (const double* k, const double* a, int n) { return kernels.dot (k, a, n); }
void dotPair (const double* k, const double* a, const double* b, int n, double& sumA, double& sumB)
{
    kernels.dotPair (k, a, b, n, sumA, sumB);
}
void logRun (const double* x, double* y, int count) { kernels.log (x, y, count); }
void expRun (const double* x, double* y, int count) { kernels.exp (x, y, count); }
