#pragma once

#include <immintrin.h>

// The channels of a run side by side in the two lanes of one SSE register, for the recursive
// parts of the per-sample path: the same operations per lane as one channel alone, half the
// instructions for two. With one channel (P = 1) the second lane repeats the first and is dropped.
namespace deesser
{
template <int P>
inline __m128d lanes (double channel0, double channel1)
{
    return P == 2 ? _mm_set_pd (channel1, channel0) : _mm_set1_pd (channel0);
}

template <int P, typename Index>
inline __m128d load (const double* channel0, const double* channel1, Index i)
{
    return P == 2 ? _mm_loadh_pd (_mm_load_sd (channel0 + i), channel1 + i) : _mm_load1_pd (channel0 + i);
}

template <int P, typename Index>
inline void store (double* channel0, double* channel1, Index i, __m128d v)
{
    _mm_storel_pd (channel0 + i, v);
    if (P == 2)
        _mm_storeh_pd (channel1 + i, v);
}

inline double lane (__m128d v, int p) { return p == 0 ? _mm_cvtsd_f64 (v) : _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }
} // namespace deesser
