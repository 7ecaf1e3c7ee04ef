#include "Detector.h"

#include "ChannelLanes.h"

#include <algorithm>
#include <cmath>

#include <immintrin.h>

namespace deesser
{
namespace
{
// One-pole smoother: target + (value - target) x (attack while the target lies above the value,
// else release). Both products are formed and one is picked by a mask, so the recursion waits
// for one subtraction, one multiply and one add, and no branch guesses the direction of audio.
inline __m128d smooth (__m128d value, __m128d target, __m128d attack, __m128d release)
{
    const __m128d d = _mm_sub_pd (value, target);
    const __m128d rising = _mm_cmplt_pd (d, _mm_setzero_pd());
    const __m128d step = _mm_or_pd (_mm_and_pd (rising, _mm_mul_pd (d, attack)), _mm_andnot_pd (rising, _mm_mul_pd (d, release)));
    return _mm_add_pd (target, step);
}

// A reference-path section of each channel, as Biquad::process runs it.
struct SectionLanes
{
    template <int P>
    static SectionLanes of (const Biquad& c0, const Biquad& c1)
    {
        return { lanes<P> (c0.b0, c1.b0), lanes<P> (c0.b1, c1.b1), lanes<P> (c0.b2, c1.b2), lanes<P> (c0.a1, c1.a1),
                 lanes<P> (c0.a2, c1.a2), lanes<P> (c0.z1, c1.z1), lanes<P> (c0.z2, c1.z2) };
    }

    __m128d process (__m128d x)
    {
        const __m128d y = _mm_add_pd (_mm_mul_pd (b0, x), z1);
        z1 = _mm_sub_pd (_mm_add_pd (_mm_mul_pd (b1, x), z2), _mm_mul_pd (a1, y));
        z2 = _mm_sub_pd (_mm_mul_pd (b2, x), _mm_mul_pd (a2, y));
        return y;
    }

    void storeStateTo (Biquad& section, int p) const
    {
        section.z1 = lane (z1, p);
        section.z2 = lane (z2, p);
    }

    __m128d b0, b1, b2, a1, a2, z1, z2;
};

// Inputs (not finite: silence) and the reference-path sections. The FIR inputs are the N - 1
// newest samples of the rings followed by the run's own; the rings then take the run's newest
// samples, at most N of them.
template <int P>
void readInputs (DetectorChannel* const* ch, const double* const* inputs, ChannelRun* runs, int count, int n)
{
    for (int p = 0; p < P; ++p)
    {
        const int pos = ch[p]->ringPos;
        std::copy (ch[p]->inputRing.data() + pos + 1, ch[p]->inputRing.data() + pos + n, runs[p].inputs);
        std::copy (ch[p]->referenceRing.data() + pos + 1, ch[p]->referenceRing.data() + pos + n, runs[p].references);
    }
    const auto& c0 = *ch[0];
    const auto& c1 = *ch[P - 1];
    auto highPass = SectionLanes::of<P> (c0.referenceHighPass, c1.referenceHighPass);
    auto peak1 = SectionLanes::of<P> (c0.referencePeak1, c1.referencePeak1);
    auto peak2 = SectionLanes::of<P> (c0.referencePeak2, c1.referencePeak2);
    const __m128d infinity = _mm_set1_pd (HUGE_VAL), sign = _mm_set1_pd (-0.0);
    const __m128d lowest = _mm_set1_pd (-sideChainLimit), highest = _mm_set1_pd (sideChainLimit);
    double* in0 = runs[0].inputs + n - 1;
    double* in1 = runs[P - 1].inputs + n - 1;
    double* ref0 = runs[0].references + n - 1;
    double* ref1 = runs[P - 1].references + n - 1;
    for (int s = 0; s < count; ++s)
    {
        const __m128d in = load<P> (inputs[0], inputs[P - 1], s);
        const __m128d finite = _mm_cmplt_pd (_mm_andnot_pd (sign, in), infinity);  // not a number: false
        const __m128d x = _mm_and_pd (finite, in);
        store<P> (in0, in1, s, x);
        const __m128d sideChain = _mm_min_pd (_mm_max_pd (x, lowest), highest);
        store<P> (ref0, ref1, s, peak2.process (peak1.process (highPass.process (sideChain))));
    }
    for (int p = 0; p < P; ++p)
    {
        double* inputRing = ch[p]->inputRing.data();
        double* referenceRing = ch[p]->referenceRing.data();
        const int from = std::max (0, count - n);
        int pos = (ch[p]->ringPos + from) % n;
        for (int s = from; s < count; ++s)
        {
            inputRing[pos] = inputRing[pos + n] = runs[p].inputs[n - 1 + s];
            referenceRing[pos] = referenceRing[pos + n] = runs[p].references[n - 1 + s];
            pos = pos + 1 == n ? 0 : pos + 1;
        }
        ch[p]->ringPos = pos;
        highPass.storeStateTo (ch[p]->referenceHighPass, p);
        peak1.storeStateTo (ch[p]->referencePeak1, p);
        peak2.storeStateTo (ch[p]->referencePeak2, p);
        runs[p].dry = runs[p].inputs + (n - 1 - n / 2);
    }
}
} // namespace

void DetectorChannel::prepare (int firLength)
{
    inputRing.assign (2 * (size_t) firLength, 0.0);
    referenceRing.assign (2 * (size_t) firLength, 0.0);
    reset();
}

void DetectorChannel::reset()
{
    std::fill (inputRing.begin(), inputRing.end(), 0.0);
    std::fill (referenceRing.begin(), referenceRing.end(), 0.0);
    ringPos = 0;
    bandPower = referencePower = 0.0;
    smoothedExcess = silentExcessDb;
    for (auto* section : { &referenceHighPass, &referencePeak1, &referencePeak2 })
        section->z1 = section->z2 = 0.0;
}

void Detector::foldFilters (int n)
{
    // Input i of a window of n is weighted by tap n - 1 - i; inputs i and n - 2 - i share tap
    // i + 1 = n - 1 - i, input n/2 - 1 takes the centre tap n/2 alone, input n - 1 tap 0.
    const auto fold = [n] (const std::array<double, maxFirLength>& fir, Folded& folded)
    {
        for (int i = 0; i < n / 2; ++i)
            folded.weights[(size_t) i] = fir[(size_t) (n - 1 - i)];
        folded.taps = { folded.weights.data(), n - 1, fir[0] };
    };
    fold (bandFir, band);
    fold (splitFir, split);
    fold (referenceFir, reference);
}

void Detector::installSections (DetectorChannel& channel) const
{
    channel.referenceHighPass.copyCoefficients (referenceHighPass);
    channel.referencePeak1.copyCoefficients (referencePeak1);
    channel.referencePeak2.copyCoefficients (referencePeak2);
}

template <int P>
void Detector::run (DetectorChannel* const* ch, const double* const* inputs, ChannelRun* runs, int count,
                    int n, const BlockConstants& k) const
{
    readInputs<P> (ch, inputs, runs, count, n);

    for (int p = 0; p < P; ++p)
    {
        auto& r = runs[p];
        if (k.split)
            foldedFirRun2 (band.taps, split.taps, r.inputs, count, r.bands, r.highs);
        else
        {
            foldedFirRun (band.taps, r.inputs, count, r.bands);
            std::fill (r.highs, r.highs + count, 0.0);
        }
        foldedFirRun (reference.taps, r.references, count, r.refs);
    }

    // Band and reference power, then the logarithms of their levels.
    auto& r0 = runs[0];
    auto& r1 = runs[P - 1];
    {
        const __m128d bandAttack = _mm_set1_pd (bandAttackCoef), bandRelease = _mm_set1_pd (bandReleaseCoef);
        const __m128d referenceAttack = _mm_set1_pd (referenceAttackCoef), referenceRelease = _mm_set1_pd (referenceReleaseCoef);
        const __m128d maxPower = _mm_set1_pd (maxSideChainPower), bandFloor = _mm_set1_pd (k.bandFloor);
        __m128d bandPower = lanes<P> (ch[0]->bandPower, ch[P - 1]->bandPower);
        __m128d referencePower = lanes<P> (ch[0]->referencePower, ch[P - 1]->referencePower);
        for (int s = 0; s < count; ++s)
        {
            const __m128d b = load<P> (r0.bands, r1.bands, s), r = load<P> (r0.refs, r1.refs, s);
            bandPower = smooth (bandPower, _mm_min_pd (_mm_mul_pd (b, b), maxPower), bandAttack, bandRelease);
            referencePower = smooth (referencePower, _mm_min_pd (_mm_mul_pd (r, r), maxPower), referenceAttack, referenceRelease);
            store<P> (r0.bandLogs, r1.bandLogs, s, _mm_add_pd (bandPower, bandFloor));
            store<P> (r0.referenceLogs, r1.referenceLogs, s, _mm_max_pd (referencePower, _mm_setzero_pd()));
        }
        for (int p = 0; p < P; ++p)
        {
            ch[p]->bandPower = lane (bandPower, p);
            ch[p]->referencePower = lane (referencePower, p);
        }
    }
    const __m128d referenceFloor = _mm_set1_pd (k.referenceFloor);
    for (int p = 0; p < P; ++p)
    {
        double* levels = runs[p].referenceLogs;
        int s = 0;
        for (; s + 2 <= count; s += 2)
            _mm_storeu_pd (levels + s, _mm_add_pd (_mm_sqrt_pd (_mm_loadu_pd (levels + s)), referenceFloor));
        if (s < count)
            levels[s] = std::sqrt (levels[s]) + k.referenceFloor;
        logRun (runs[p].bandLogs, runs[p].bandLogs, count);
        logRun (levels, levels, count);
    }

    // Excess: the band level over the reference level, smoothed.
    const __m128d bandDbPerLn = _mm_set1_pd (dbPerLn), referenceDbPerLn = _mm_set1_pd (2.0 * k.referenceScale * dbPerLn);
    const __m128d excessFloor = _mm_set1_pd (k.excessFloorDb);
    const __m128d attack = _mm_set1_pd (excessAttackCoef), release = _mm_set1_pd (excessReleaseCoef);
    __m128d smoothedExcess = lanes<P> (ch[0]->smoothedExcess, ch[P - 1]->smoothedExcess);
    for (int s = 0; s < count; ++s)
    {
        const __m128d bandLevel = _mm_mul_pd (load<P> (r0.bandLogs, r1.bandLogs, s), bandDbPerLn);
        const __m128d referenceLevel = _mm_mul_pd (load<P> (r0.referenceLogs, r1.referenceLogs, s), referenceDbPerLn);
        const __m128d excess = _mm_max_pd (_mm_sub_pd (bandLevel, referenceLevel), excessFloor);
        smoothedExcess = smooth (smoothedExcess, excess, attack, release);
        store<P> (r0.excess, r1.excess, s, smoothedExcess);
    }
    for (int p = 0; p < P; ++p)
        ch[p]->smoothedExcess = lane (smoothedExcess, p);
}

template void Detector::run<1> (DetectorChannel* const*, const double* const*, ChannelRun*, int, int, const BlockConstants&) const;
template void Detector::run<2> (DetectorChannel* const*, const double* const*, ChannelRun*, int, int, const BlockConstants&) const;
} // namespace deesser
