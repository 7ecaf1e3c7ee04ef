/*
 * Measures how far the band level stands above a scaled reference level and writes that excess for
 * the gain lookup that follows. Each run moves through whole-array stages: ring history joined to
 * new input, FIR filters, power smoothing, logarithms, then excess smoothing. DetectorChannel
 * carries rings, section states and smoothers from run to run, while the filters and coefficients
 * in Detector are shared and only read here. A channel needs prepare, then installSections, before
 * its first run.
 */
#include "Detector.h"

#include "SimdKernels.h"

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
inline double smooth (double value, double target, double attack, double release)
{
    // d is negative while the target lies above the value. With value 0, target 1 and attack 0.9,
    // d is -1, the attack product -0.9 is picked and the result is 0.1.
    const __m128d d = _mm_set_sd (value - target);
    const __m128d rising = _mm_cmplt_sd (d, _mm_setzero_pd());
    const __m128d step = _mm_or_pd (_mm_and_pd (rising, _mm_mul_sd (d, _mm_set_sd (attack))),
                                    _mm_andnot_pd (rising, _mm_mul_sd (d, _mm_set_sd (release))));
    return target + _mm_cvtsd_f64 (step);
}

// Inputs (not finite: silence) and the reference-path sections. The FIR inputs are the N - 1
// newest samples of the rings followed by the run's own; the rings then take the run's newest
// samples, at most N of them.
template <int P>
void readInputs (DetectorChannel* const* ch, const double* const* inputs, ChannelRun* runs, int count, int n)
{
    Biquad highPass[P], peak1[P], peak2[P];
    for (int p = 0; p < P; ++p)
    {
        const int pos = ch[p]->ringPos;
        // ringPos is the next slot to write and holds the oldest sample, so the copy starts one
        // past it. With N = 8 and pos = 3 it reads 4 to 10, one unbroken stretch because each
        // sample is stored twice.
        std::copy (ch[p]->inputRing.data() + pos + 1, ch[p]->inputRing.data() + pos + n, runs[p].inputs);
        std::copy (ch[p]->referenceRing.data() + pos + 1, ch[p]->referenceRing.data() + pos + n, runs[p].references);
        highPass[p] = ch[p]->referenceHighPass;
        peak1[p] = ch[p]->referencePeak1;
        peak2[p] = ch[p]->referencePeak2;
    }
    for (int s = 0; s < count; ++s)
        for (int p = 0; p < P; ++p)
        {
            const double in = inputs[p][s];
            const double x = std::isfinite (in) ? in : 0.0;
            runs[p].inputs[n - 1 + s] = x;
            // Only the reference path takes the limited value; the band, split and dry signals use
            // x.
            const double sideChain = std::clamp (x, -sideChainLimit, sideChainLimit);
            runs[p].references[n - 1 + s] = peak2[p].process (peak1[p].process (highPass[p].process (sideChain)));
        }
    for (int p = 0; p < P; ++p)
    {
        double* inputRing = ch[p]->inputRing.data();
        double* referenceRing = ch[p]->referenceRing.data();
        // Of a run longer than N only the last N samples are stored, and pos moves as if all were.
        // With N = 8, pos = 3 and count = 20, writing starts at slot 7 with sample 12 and ends at
        // 7, which is (3 + 20) mod 8.
        const int from = std::max (0, count - n);
        int pos = (ch[p]->ringPos + from) % n;
        for (int s = from; s < count; ++s)
        {
            inputRing[pos] = inputRing[pos + n] = runs[p].inputs[n - 1 + s];
            referenceRing[pos] = referenceRing[pos + n] = runs[p].references[n - 1 + s];
            pos = pos + 1 == n ? 0 : pos + 1;
        }
        ch[p]->ringPos = pos;
        ch[p]->referenceHighPass = highPass[p];
        ch[p]->referencePeak1 = peak1[p];
        ch[p]->referencePeak2 = peak2[p];
        // dry[s] is the input N/2 samples before sample s, in step with the delay of the
        // linear-phase filters. For N = 70 it starts at index 34, 35 before the run's first new
        // sample at 69.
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
        firRun (bandFir.data(), r.inputs, n, count, r.bands);
        // The input ring fills even while the split is off, so this filter has real history once
        // it is switched on.
        if (k.split)
            firRun (splitFir.data(), r.inputs, n, count, r.highs);
        else
            std::fill (r.highs, r.highs + count, 0.0);
        firRun (referenceFir.data(), r.references, n, count, r.refs);
    }

    // Band and reference power, then the logarithms of their levels.
    double bandPower[P], referencePower[P];
    for (int p = 0; p < P; ++p)
    {
        bandPower[p] = ch[p]->bandPower;
        referencePower[p] = ch[p]->referencePower;
    }
    for (int s = 0; s < count; ++s)
        for (int p = 0; p < P; ++p)
        {
            auto& r = runs[p];
            // The cap comes before the smoother: a square that overflows to infinity becomes 1e8,
            // whereas an infinite power would never decay.
            const double band2 = std::min (r.bands[s] * r.bands[s], maxSideChainPower);
            const double ref2 = std::min (r.refs[s] * r.refs[s], maxSideChainPower);
            bandPower[p] = smooth (bandPower[p], band2, bandAttackCoef, bandReleaseCoef);
            referencePower[p] = smooth (referencePower[p], ref2, referenceAttackCoef, referenceReleaseCoef);
            // The floor, at least 1e-30, keeps the logarithm finite in silence.
            r.bandLogs[s] = bandPower[p] + k.bandFloor;
            r.referenceLogs[s] = std::max (0.0, referencePower[p]);
        }
    const __m128d referenceFloor = _mm_set1_pd (k.referenceFloor);
    for (int p = 0; p < P; ++p)
    {
        ch[p]->bandPower = bandPower[p];
        ch[p]->referencePower = referencePower[p];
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
    const double referenceDbPerLn = 2.0 * k.referenceScale * dbPerLn;
    double smoothedExcess[P];
    for (int p = 0; p < P; ++p)
        smoothedExcess[p] = ch[p]->smoothedExcess;
    for (int s = 0; s < count; ++s)
        for (int p = 0; p < P; ++p)
        {
            auto& r = runs[p];
            const double bandLevel = r.bandLogs[s] * dbPerLn;
            // This logarithm is of an amplitude, hence the factor 2 in referenceDbPerLn. Floors
            // aside, band power 0.01 is -20 dB and reference rms 0.1 with scale 0.972 is -19.44
            // dB, an excess of -0.56 dB.
            const double referenceLevel = r.referenceLogs[s] * referenceDbPerLn;
            // Flooring ahead of the smoother limits how far silence pulls it down and how far it
            // must climb afterwards.
            const double excess = std::max (k.excessFloorDb, bandLevel - referenceLevel);
            smoothedExcess[p] = smooth (smoothedExcess[p], excess, excessAttackCoef, excessReleaseCoef);
            r.excess[s] = smoothedExcess[p];
        }
    for (int p = 0; p < P; ++p)
        ch[p]->smoothedExcess = smoothedExcess[p];
}

// The template body is in this source file, so callers elsewhere link to these two instances.
template void Detector::run<1> (DetectorChannel* const*, const double* const*, ChannelRun*, int, int, const BlockConstants&) const;
template void Detector::run<2> (DetectorChannel* const*, const double* const*, ChannelRun*, int, int, const BlockConstants&) const;
} // namespace deesser
