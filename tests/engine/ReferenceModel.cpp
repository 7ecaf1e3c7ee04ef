#include "ReferenceModel.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double neverReached = 1000.0;
constexpr double gainStepDb = 0.05;
constexpr int lastStep = DeEsserEngine::inverseTableSize - 1;
constexpr double almostOne = 0.999999999;
constexpr double almostZero = 1e-9;
constexpr double listenDryCancel = 0.992;
constexpr int fullZeroRun = 131;
constexpr int interpolatorZeroRun = 66;

double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

double smooth (double value, double target, double attack, double release)
{
    return target + (value - target) * (target > value ? attack : release);
}

// The 4 ms crossfades: one step toward the target, snapping onto it within 1e-4.
double crossfadeStep (double mix, double target, double coefficient)
{
    mix = target + (mix - target) * coefficient;
    return std::abs (mix - target) < 1e-4 ? target : mix;
}

void writeRing (std::vector<double>& ring, int pos, int n, double value)
{
    ring[(size_t) pos] = value;
    ring[(size_t) (pos + n)] = value;
}

// Sum over j = 0..N-1 of taps[j] x the sample j steps back; the newest is at pos + N.
double convolve (const double* taps, const std::vector<double>& ring, int pos, int n)
{
    double sum = 0.0;
    for (int j = 0; j < n; ++j)
        sum += taps[j] * ring[(size_t) (pos + n - j)];
    return sum;
}

double advanceBoxcar (std::vector<double>& ring, int32_t& pos, double& sum, double value)
{
    sum += value - ring[(size_t) pos];
    ring[(size_t) pos] = value;
    pos = (pos + 1) % (int32_t) ring.size();
    return sum / (double) ring.size();
}

// The twice-oversampled gain product, one pair at a time.
int wrap (int position) { return position & (HalfbandProduct::ringSize - 1); }

void interpolateProduct (HalfbandProduct& hb, int position, bool always)
{
    const auto p = (size_t) wrap (position);
    if (! always && hb.zeroRun >= interpolatorZeroRun)
    {
        hb.productRing[p] = 0.0;
        return;
    }
    double g = 0.0, s = 0.0;
    for (int k = 0; k < HalfbandProduct::numCoefficients; ++k)
    {
        const auto before = (size_t) wrap (position - k), after = (size_t) wrap (position + 1 + k);
        const double h = HalfbandProduct::coefficients[(size_t) k];
        g += h * (hb.gainRing[before] + hb.gainRing[after]);
        s += h * (hb.signalRing[before] + hb.signalRing[after]);
    }
    hb.productRing[p] = g * s;
}

void pushProduct (HalfbandProduct& hb, double gain, double signal)
{
    const auto i = (size_t) (hb.writeCount & 255u);
    ++hb.writeCount;
    hb.gainRing[i] = gain;
    hb.signalRing[i] = signal;
    hb.zeroRun = gain == 0.0 ? std::min (hb.zeroRun + 1, fullZeroRun) : 0;
    hb.primed = false;
}

double processProduct (HalfbandProduct& hb, double gain, double signal)
{
    const int i = (int) (hb.writeCount & 255u);
    const bool wasPrimed = hb.primed;
    pushProduct (hb, gain, signal);
    if (! wasPrimed)
        for (int q = i - 98; q <= i - 34; ++q)
            interpolateProduct (hb, q, true);
    hb.primed = true;
    interpolateProduct (hb, i - 33, false);
    if (hb.zeroRun == fullZeroRun)
        return 0.0;

    const int c = i - HalfbandProduct::latency;
    double sum = 0.0;
    for (int k = 0; k < HalfbandProduct::numCoefficients; ++k)
        sum += HalfbandProduct::coefficients[(size_t) k]
             * (hb.productRing[(size_t) wrap (c - 1 - k)] + hb.productRing[(size_t) wrap (c + k)]);
    const auto centre = (size_t) wrap (c);
    return 0.5 * (hb.gainRing[centre] * hb.signalRing[centre] + sum);
}
}

DeEsserEngine::InverseTable plainBlendedTable (const DeEsserEngine& e, double reductionDb)
{
    const auto r = (size_t) std::clamp (e.settings.response, 0, 2);
    const auto& a = e.config.reductionAnchorsDb[r];
    const auto& tables = e.inverseTables[r];
    const size_t n = a.size();

    const double g = std::clamp (reductionDb, a.front(), a.back());
    size_t k = 1;
    while (k < n - 1 && ! (a[k] > g))
        ++k;
    const auto& lowTable = tables[k - 1];
    const auto& highTable = tables[k];
    const double w = (g - a[k - 1]) / (a[k] - a[k - 1]);
    const double u = (a[k] - a[k - 1]) * e.config.excessPerReductionDb;
    DeEsserEngine::InverseTable table;
    for (size_t j = 0; j < table.size(); ++j)
    {
        double l = lowTable[j], h = highTable[j];
        if (l >= neverReached && h < neverReached)
            l = h + u;
        else if (h >= neverReached && l < neverReached)
            h = l - u;
        table[j] = l >= neverReached ? neverReached : (1.0 - w) * l + w * h;
    }
    for (size_t j = 1; j < table.size(); ++j)
        table[j] = std::max (table[j - 1], table[j]);
    return table;
}

double ReferenceModel::gainForExcess (double excessDb) const
{
    const auto& t = table;
    double gainDb;
    if (! (excessDb > t.front()))
        gainDb = 0.0;
    else if (excessDb >= t.back())
        gainDb = -gainStepDb * lastStep;
    else
    {
        size_t lo = 1, hi = (size_t) lastStep;  // the first index with t[k] > excess lies in lo..hi
        while (lo < hi)
        {
            const size_t mid = (lo + hi) / 2;
            if (t[mid] > excessDb)
                hi = mid;
            else
                lo = mid + 1;
        }
        const double f = (excessDb - t[lo - 1]) / (t[lo] - t[lo - 1]);
        gainDb = -gainStepDb * ((double) (lo - 1) + f);
    }
    return std::max (-engine.config.maxReductionDb, gainDb);
}

void ReferenceModel::process (const double* const* inputs, double* const* outputs, int numSamples)
{
    auto& e = engine;
    const auto& settings = e.settings;
    const double w = std::clamp (settings.wet / 10.0, 0.0, 1.0);
    const double depthTarget = std::pow (10.0, -(1.0 - w) * (1.0 - w) * (1.0 - w));
    const double lookaheadTarget = settings.lookahead ? 1.0 : 0.0;
    const double oversamplingTarget = settings.oversampling && e.oversamplingAvailable ? 1.0 : 0.0;
    if (! e.primed)
    {
        e.depth = depthTarget;
        e.smoothedReduction = settings.reduction;
        e.lookaheadMix = lookaheadTarget;
        e.oversamplingMix = oversamplingTarget;
        e.primed = true;
    }
    table = plainBlendedTable (e, e.smoothedReduction);  // setSettings may have changed the profile

    const double a10 = std::exp (-1.0 / (0.01 * e.sampleRate));
    const double a4 = std::exp (-1.0 / (0.004 * e.sampleRate));
    const auto& profile = e.config.profiles[(size_t) std::clamp (settings.response, 0, 2)];
    const double referenceFloor = std::pow (10.0, profile.referenceFloorDb / 20.0);
    const double bandFloor = std::pow (10.0, std::max (-300.0, profile.bandFloorDb) / 10.0);
    const double floorDb = -e.config.maxReductionDb;

    const int n = e.firLength, l = e.lookaheadSamples, halfN = n / 2;
    const bool split = settings.split;
    const int listen = settings.listen;

    for (int t = 0; t < numSamples; ++t)
    {
        e.depth = depthTarget + (e.depth - depthTarget) * a10;
        if (e.smoothedReduction != settings.reduction)
        {
            e.smoothedReduction = settings.reduction + (e.smoothedReduction - settings.reduction) * a10;
            if (std::abs (e.smoothedReduction - settings.reduction) < 1e-5)
                e.smoothedReduction = settings.reduction;
            table = plainBlendedTable (e, e.smoothedReduction);
        }
        e.lookaheadMix = crossfadeStep (e.lookaheadMix, lookaheadTarget, a4);
        e.oversamplingMix = crossfadeStep (e.oversamplingMix, oversamplingTarget, a4);
        const double K = e.lookaheadMix, X = e.oversamplingMix, D = e.depth;

        for (int c = 0; c < e.numChannels; ++c)
        {
            auto& ch = e.channels[(size_t) c];

            // Filters and detector.
            const double input = inputs[c][t];
            const double x = std::isfinite (input) ? input : 0.0;
            writeRing (ch.inputRing, ch.ringPos, n, x);
            const double r = ch.referencePeak2.process (ch.referencePeak1.process (ch.referenceHighPass.process (x)));
            writeRing (ch.referenceRing, ch.ringPos, n, r);
            const double band = convolve (e.bandFir.data(), ch.inputRing, ch.ringPos, n);
            const double high = split ? convolve (e.splitFir.data(), ch.inputRing, ch.ringPos, n) : 0.0;
            const double dry = ch.inputRing[(size_t) (ch.ringPos + n - halfN)];
            const double ref = convolve (e.referenceFir.data(), ch.referenceRing, ch.ringPos, n);
            ch.ringPos = (ch.ringPos + 1) % n;

            ch.bandPower = smooth (ch.bandPower, band * band, e.bandAttackCoef, e.bandReleaseCoef);
            const double bandLevel = 10.0 * std::log10 (ch.bandPower + bandFloor);
            ch.referencePower = smooth (ch.referencePower, ref * ref, e.referenceAttackCoef, e.referenceReleaseCoef);
            const double referenceLevel = 20.0 * profile.referenceScale
                                        * std::log10 (std::sqrt (std::max (0.0, ch.referencePower)) + referenceFloor);
            const double excess = std::max (profile.excessFloorDb, bandLevel - referenceLevel);
            ch.smoothedExcess = smooth (ch.smoothedExcess, excess, e.excessAttackCoef, e.excessReleaseCoef);
            const double gDb = gainForExcess (ch.smoothedExcess);

            // Lookahead: delay lines, sliding minimum over L + 1 gains, two moving averages.
            ch.dryDelay[(size_t) ch.delayPos] = dry;
            ch.splitDelay[(size_t) ch.delayPos] = high;
            ch.bandDelay[(size_t) ch.delayPos] = band;
            ch.delayPos = ch.delayPos == l ? 0 : ch.delayPos + 1;
            const auto readPos = (size_t) ch.delayPos;
            const double dryL = ch.dryDelay[readPos], highL = ch.splitDelay[readPos], bandL = ch.bandDelay[readPos];

            const int queueSize = l + 2;
            while (ch.minCount > 0 && ch.minValues[(size_t) ((ch.minHead + ch.minCount - 1) % queueSize)] >= gDb)
                --ch.minCount;
            const auto tail = (size_t) ((ch.minHead + ch.minCount) % queueSize);
            ch.minValues[tail] = gDb;
            ch.minStamps[tail] = ch.sampleCounter;
            ++ch.minCount;
            while (ch.minStamps[(size_t) ch.minHead] <= ch.sampleCounter - (l + 1))
            {
                ch.minHead = (ch.minHead + 1) % queueSize;
                --ch.minCount;
            }
            const double m = ch.minValues[(size_t) ch.minHead];
            const double m1 = advanceBoxcar (ch.boxcar1, ch.boxcar1Pos, ch.boxcar1Sum, m);
            advanceBoxcar (ch.boxcar2, ch.boxcar2Pos, ch.boxcar2Sum, m1);
            ++ch.sampleCounter;
            const double gLookDb = std::max (floorDb, ch.boxcar2Sum / (double) ch.boxcar2.size());
            if (ch.sampleCounter % 65536 == 0)
            {
                ch.boxcar1Sum = 0.0;
                for (const double v : ch.boxcar1)
                    ch.boxcar1Sum += v;
                ch.boxcar2Sum = 0.0;
                for (const double v : ch.boxcar2)
                    ch.boxcar2Sum += v;
            }

            e.minGainDb = std::min (e.minGainDb, gDb + (gLookDb - gDb) * K);

            // Plain output: the gain applied at the base rate.
            const auto pathOutput = [&] (double gainDb, double dryIn, double highIn, double bandIn)
            {
                const double G = dbToGain (gainDb);
                double y = split ? (G - 1.0) * D * highIn + dryIn : (1.0 - (1.0 - G) * D) * dryIn;
                if (listen == 1)
                    y = bandIn;
                else if (listen == 2)
                    y -= listenDryCancel * dryIn;
                return y;
            };
            double o = 0.0;
            if (X < almostOne)
            {
                if (K < almostOne)
                    o += pathOutput (gDb, dry, high, band) * (1.0 - K);
                if (K > almostZero)
                    o += pathOutput (gLookDb, dryL, highL, bandL) * K;
            }

            // Oversampled output, fed whenever the rate allows it.
            if (e.oversamplingAvailable)
            {
                double unity, h = 0.0, g = 0.0;
                if (listen == 1)
                    unity = bandL * K + (1.0 - K) * band;
                else
                {
                    unity = ((1.0 - K) * dry + K * dryL) * (listen == 2 ? 0.008 : 1.0);
                    if (K < almostOne)
                        h = (dbToGain (gDb) - 1.0) * (1.0 - K) * D;
                    if (K > almostZero)
                        g = (dbToGain (gLookDb) - 1.0) * K * D;
                }
                const double s1 = split ? high : dry;
                const double s2 = split ? highL : dryL;
                ch.unityRing[ch.unityPos % 256] = unity;
                const double delayedUnity = ch.unityRing[(ch.unityPos - 65) % 256];
                ++ch.unityPos;

                if (X > almostZero)
                {
                    const double y = delayedUnity + processProduct (ch.directProduct, h, s1)
                                   + processProduct (ch.lookaheadProduct, g, s2);
                    o = X >= almostOne ? y : y * X + o * (1.0 - X);
                }
                else
                {
                    pushProduct (ch.directProduct, h, s1);
                    pushProduct (ch.lookaheadProduct, g, s2);
                }
            }
            outputs[c][t] = o;
        }
    }
}
