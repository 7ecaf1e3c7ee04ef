#include "DeEsserEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double neverReached = 1000.0;  // inverse-table entry of a gain step a curve never reaches
constexpr double gainStepDb = 0.05;
constexpr int lastStep = DeEsserEngine::inverseTableSize - 1;
constexpr double almostOne = 0.999999999;
constexpr double almostZero = 1e-9;
constexpr double listenDryCancel = 0.992;   // listen 2 keeps 0.008 of the dry signal
constexpr int boxcarRebuildInterval = 65536;

// lo..hi; a value that is not a number gives lo.
double clampNaNSafe (double v, double lo, double hi) { return v > lo ? (v < hi ? v : hi) : lo; }

// Rounded to the nearest integer, halves away from zero, limited to lo..hi (not a number: lo).
int roundClamped (double v, int lo, int hi) { return (int) clampNaNSafe (std::round (v), lo, hi); }

double coefficientForMs (double ms, double sampleRate)
{
    return ms > 0.0 ? std::exp (-1.0 / (ms * 0.001 * sampleRate)) : 0.0;
}

// One-pole smoother with separate coefficients for a rising and a falling target.
double smooth (double value, double target, double attack, double release)
{
    return target + (value - target) * (target > value ? attack : release);
}

double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

void makeNonDecreasing (DeEsserEngine::InverseTable& t)
{
    for (size_t j = 1; j < t.size(); ++j)
        t[j] = std::max (t[j - 1], t[j]);
}

// Ring write at pos and pos + N, so the newest N samples are contiguous.
void writeRing (std::vector<double>& ring, int pos, int n, double value)
{
    ring[(size_t) pos] = value;
    ring[(size_t) (pos + n)] = value;
}

// Sum over j = 0..N-1 of taps[j] x (the sample j steps back), the newest sample at pos + N.
double convolve (const double* taps, const std::vector<double>& ring, int pos, int n)
{
    const double* newest = ring.data() + pos + n;
    double sum = 0.0;
    for (int j = 0; j < n; ++j)
        sum += taps[j] * newest[-j];
    return sum;
}

double advanceBoxcar (std::vector<double>& ring, int32_t& pos, double& sum, double value)
{
    sum += value - ring[(size_t) pos];
    ring[(size_t) pos] = value;
    if (++pos == (int32_t) ring.size())
        pos = 0;
    return sum / (double) ring.size();
}
}

DeEsserEngine::DeEsserEngine (const DeEsserConfig& tuning)
    : config (tuning)
{
    buildInverseCurves();
}

void DeEsserEngine::prepare (double newSampleRate, int channelCount)
{
    sampleRate = newSampleRate;
    numChannels = std::clamp (channelCount, 1, maxChannels);
    firLength = 2 * roundClamped (sampleRate * 35.0 / 48000.0, 4, maxFirLength / 2);
    lookaheadSamples = roundClamped (config.lookaheadMs * 0.001 * sampleRate, 2, 1 << 24);
    boxcarLength1 = lookaheadSamples / 2 + 1;
    boxcarLength2 = lookaheadSamples - lookaheadSamples / 2 + 1;
    oversamplingAvailable = sampleRate >= 40000.0 && sampleRate <= 60000.0;

    const auto n = (size_t) firLength, l = (size_t) lookaheadSamples;
    for (auto& channel : channels)
    {
        channel = EngineChannel();
        channel.inputRing.assign (2 * n, 0.0);
        channel.referenceRing.assign (2 * n, 0.0);
        channel.dryDelay.assign (l + 1, 0.0);
        channel.splitDelay.assign (l + 1, 0.0);
        channel.bandDelay.assign (l + 1, 0.0);
        channel.minValues.assign (l + 2, 0.0);
        channel.boxcar1.assign ((size_t) boxcarLength1, 0.0);
        channel.boxcar2.assign ((size_t) boxcarLength2, 0.0);
        channel.minStamps.assign (l + 2, 0);
    }

    fillCosineTable (firCosines.data(), firLength);
    designFilters();
    updateTimeConstants();
    resetChannels();
}

void DeEsserEngine::resetChannels()
{
    for (auto& channel : channels)
    {
        for (auto* buffer : { &channel.inputRing, &channel.referenceRing, &channel.dryDelay,
                              &channel.splitDelay, &channel.bandDelay, &channel.boxcar1, &channel.boxcar2 })
            std::fill (buffer->begin(), buffer->end(), 0.0);
        channel.unityRing.fill (0.0);

        channel.ringPos = channel.delayPos = channel.minHead = channel.minCount = 0;
        channel.boxcar1Pos = channel.boxcar2Pos = 0;
        channel.unityPos = 0;
        channel.boxcar1Sum = channel.boxcar2Sum = 0.0;
        channel.sampleCounter = 0;

        channel.bandPower = channel.referencePower = 0.0;
        channel.smoothedExcess = -300.0;

        channel.directProduct.reset();
        channel.lookaheadProduct.reset();

        channel.referenceHighPass = referenceHighPass;
        channel.referencePeak1 = referencePeak1;
        channel.referencePeak2 = referencePeak2;
    }
    primed = false;
}

void DeEsserEngine::setSettings (const EngineSettings& newSettings)
{
    // A frequency that is not a number counts as moved (it designs for the lowest corner).
    const bool frequencyChanged = ! (std::abs (newSettings.frequency - settings.frequency) <= 1e-9);
    const bool timingChanged = newSettings.speed != settings.speed
                            || newSettings.response != settings.response
                            || newSettings.split != settings.split;
    settings = newSettings;

    if (frequencyChanged)
        designFilters();
    if (timingChanged)
        updateTimeConstants();
    setReductionCurve (primed ? smoothedReduction : settings.reduction);
}

void DeEsserEngine::updateTimeConstants()
{
    const auto& p = config.profiles[(size_t) std::clamp (settings.response, 0, 2)];
    const double k = config.speedMultipliers[(size_t) std::clamp (settings.speed, 0, 4)];
    const bool split = settings.split;

    bandAttackCoef = coefficientForMs (k * p.bandAttackMs * (split ? config.splitBandAttackScale : 1.0), sampleRate);
    bandReleaseCoef = coefficientForMs (k * p.bandReleaseMs * (split ? config.splitBandReleaseScale : 1.0), sampleRate);
    referenceAttackCoef = coefficientForMs (p.referenceAttackMs, sampleRate);
    referenceReleaseCoef = coefficientForMs (p.referenceReleaseMs, sampleRate);
    excessAttackCoef = coefficientForMs (p.excessAttackMs * (split ? config.splitExcessAttackScale : 1.0), sampleRate);
    excessReleaseCoef = coefficientForMs (p.excessReleaseMs * (split ? config.splitExcessReleaseScale : 1.0), sampleRate);

    // First-order high-pass, bilinear transform with prewarping.
    const double kk = std::tan (pi * config.referenceHighPassHz / sampleRate);
    referenceHighPass = Biquad();
    referenceHighPass.b0 = 1.0 / (kk + 1.0);
    referenceHighPass.b1 = -referenceHighPass.b0;
    referenceHighPass.a1 = (kk - 1.0) / (kk + 1.0);
    referencePeak1 = makePeakingBiquad (config.referencePeak1Hz, config.referencePeak1GainDb, config.referencePeak1Q);
    referencePeak2 = makePeakingBiquad (config.referencePeak2Hz, config.referencePeak2GainDb, config.referencePeak2Q);

    for (auto& channel : channels)
    {
        channel.referenceHighPass.copyCoefficients (referenceHighPass);
        channel.referencePeak1.copyCoefficients (referencePeak1);
        channel.referencePeak2.copyCoefficients (referencePeak2);
    }
}

Biquad DeEsserEngine::makePeakingBiquad (double frequencyHz, double gainDb, double q) const
{
    Biquad section;
    if (! (frequencyHz > 0.0))
        return section;

    const double a = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * pi * frequencyHz / sampleRate;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double a0 = 1.0 + alpha / a;
    section.b0 = (1.0 + alpha * a) / a0;
    section.b1 = -2.0 * std::cos (w0) / a0;
    section.b2 = (1.0 - alpha * a) / a0;
    section.a1 = -2.0 * std::cos (w0) / a0;
    section.a2 = (1.0 - alpha / a) / a0;
    return section;
}

void DeEsserEngine::designFilters()
{
    const int n = firLength;
    const double sr = sampleRate;
    const auto band = getBandCorner (config, settings.frequency);
    const double fc = band.cornerHz;
    const double bandGain = interpolateLogFrequency (config.bandGainCornersHz, config.bandGains, fc, 0.6);

    // Blend of the two split shapes whose corners bracket fc, in ln(corner).
    const auto& corners = config.splitShapeCornersHz;
    const size_t numShapes = corners.size();
    size_t lower = 0, upper = 0;
    double w = 0.0;
    if (numShapes > 1 && fc > corners.front())
    {
        if (fc >= corners.back())
            lower = upper = numShapes - 1;
        else
        {
            upper = (size_t) (std::upper_bound (corners.begin() + 1, corners.end() - 1, fc) - corners.begin());
            lower = upper - 1;
            w = (std::log (fc) - std::log (corners[lower])) / (std::log (corners[upper]) - std::log (corners[lower]));
        }
    }
    const double originLn = (1.0 - w) * std::log (config.splitShapeOriginsHz[lower])
                          + w * std::log (config.splitShapeOriginsHz[upper]);
    const auto& shapeA = config.splitShapesDb[lower];
    const auto& shapeB = config.splitShapesDb[upper];

    magnitudeScratch1[0] = 0.0;
    magnitudeScratch2[0] = 0.0;
    for (int k = 1; k <= n / 2; ++k)
    {
        const double fk = k * sr / n;
        magnitudeScratch1[(size_t) k] = bandGain * bandShape (fk, fc, band.q);
        const double u = (std::log (fk) - originLn - config.splitShapeGridStart) / config.splitShapeGridStep;
        const double db = (1.0 - w) * sampleSplitShape (shapeA, u) + w * sampleSplitShape (shapeB, u);
        magnitudeScratch2[(size_t) k] = dbToGain (db);
    }
    designLinearPhaseFir (magnitudeScratch1.data(), n, bandFir.data(), firCosines.data());
    designLinearPhaseFir (magnitudeScratch2.data(), n, splitFir.data(), firCosines.data());

    for (int k = 0; k <= n / 2; ++k)
    {
        const double f = std::max (1.0, k * sr / n);
        magnitudeScratch1[(size_t) k] = dbToGain (interpolateLogFrequency (config.referenceEqFrequenciesHz,
                                                                           config.referenceEqGainsDb, f, 0.0));
    }
    designLinearPhaseFir (magnitudeScratch1.data(), n, referenceFir.data(), firCosines.data());
}

void DeEsserEngine::buildInverseCurves()
{
    for (size_t r = 0; r < 3; ++r)
    {
        auto& tables = inverseTables[r];
        tables.clear();
        for (const auto& curve : config.gainCurves[r])
        {
            const auto& x = curve.excessDb;
            const auto& y = curve.gainDb;
            const size_t n = x.size();
            InverseTable table;
            for (int j = 0; j <= lastStep; ++j)
            {
                const double b = -gainStepDb * j;
                double entry;
                if (b >= y[0])
                    entry = x[0];
                else
                {
                    size_t k = 1;
                    while (k < n && ! (b >= y[k]))
                        ++k;
                    if (k < n)
                        entry = x[k - 1] + (x[k] - x[k - 1]) * (y[k - 1] - b) / (y[k - 1] - y[k]);
                    else
                    {
                        const double s = (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]);
                        entry = s >= -1e-9 ? neverReached : x[n - 1] + (b - y[n - 1]) / s;
                    }
                }
                table[(size_t) j] = std::min (neverReached, entry);
            }
            makeNonDecreasing (table);
            tables.push_back (table);
        }
    }
}

void DeEsserEngine::setReductionCurve (double reductionDb)
{
    const auto r = (size_t) std::clamp (settings.response, 0, 2);
    const auto& a = config.reductionAnchorsDb[r];
    const auto& tables = inverseTables[r];
    const size_t n = a.size();

    const double g = clampNaNSafe (reductionDb, a.front(), a.back());
    const auto k = (size_t) std::clamp<std::ptrdiff_t> (std::upper_bound (a.begin(), a.end(), g) - a.begin(),
                                                        1, (std::ptrdiff_t) n - 1);
    const auto& lowTable = tables[k - 1];
    const auto& highTable = tables[k];
    const double w = (g - a[k - 1]) / (a[k] - a[k - 1]);
    const double u = (a[k] - a[k - 1]) * config.excessPerReductionDb;

    for (size_t j = 0; j < activeTable.size(); ++j)
    {
        double l = lowTable[j], h = highTable[j];
        if (l >= neverReached && h < neverReached)
            l = h + u;
        else if (h >= neverReached && l < neverReached)
            h = l - u;
        activeTable[j] = l >= neverReached ? neverReached : (1.0 - w) * l + w * h;
    }
    makeNonDecreasing (activeTable);
}

double DeEsserEngine::gainForExcess (double excessDb) const
{
    const auto& t = activeTable;
    double gainDb;
    if (! (excessDb > t.front()))  // also an excess that is not a number
        gainDb = 0.0;
    else if (excessDb >= t.back())
        gainDb = -gainStepDb * lastStep;
    else
    {
        // First entry above the excess; 1..400 because t[0] < excess < t[400].
        const auto k = (size_t) (std::upper_bound (t.begin() + 1, t.end() - 1, excessDb) - t.begin());
        const double f = (excessDb - t[k - 1]) / (t[k] - t[k - 1]);
        gainDb = -gainStepDb * ((double) (k - 1) + f);
    }
    return std::max (-config.maxReductionDb, gainDb);
}

void DeEsserEngine::process (const double* const* inputs, double* const* outputs, int numSamples)
{
    const double w = clampNaNSafe (settings.wet / 10.0, 0.0, 1.0);
    const double dryShare = 1.0 - w;
    const double depthTarget = std::pow (10.0, -(dryShare * dryShare * dryShare));
    const double lookaheadTarget = settings.lookahead ? 1.0 : 0.0;
    const double oversamplingTarget = settings.oversampling && oversamplingAvailable ? 1.0 : 0.0;

    if (! primed)
    {
        depth = depthTarget;
        smoothedReduction = settings.reduction;
        lookaheadMix = lookaheadTarget;
        oversamplingMix = oversamplingTarget;
        setReductionCurve (settings.reduction);
        primed = true;
    }

    const double a10 = std::exp (-1.0 / (0.01 * sampleRate));
    const double a4 = std::exp (-1.0 / (0.004 * sampleRate));

    const auto& profile = config.profiles[(size_t) std::clamp (settings.response, 0, 2)];
    const double referenceFloor = std::pow (10.0, profile.referenceFloorDb / 20.0);
    const double bandFloor = std::pow (10.0, std::max (-300.0, profile.bandFloorDb) / 10.0);

    const int n = firLength;
    const int l = lookaheadSamples;
    const int halfN = n / 2;
    const bool split = settings.split;
    const int listen = settings.listen;
    const double unityFactor = listen == 2 ? 1.0 - listenDryCancel : 1.0;

    for (int s = 0; s < numSamples; ++s)
    {
        depth = depthTarget + (depth - depthTarget) * a10;
        if (smoothedReduction != settings.reduction)
        {
            smoothedReduction = settings.reduction + (smoothedReduction - settings.reduction) * a10;
            if (std::abs (smoothedReduction - settings.reduction) < 1e-5)
                smoothedReduction = settings.reduction;
            setReductionCurve (smoothedReduction);
        }
        lookaheadMix = lookaheadTarget + (lookaheadMix - lookaheadTarget) * a4;
        if (std::abs (lookaheadMix - lookaheadTarget) < 1e-4)
            lookaheadMix = lookaheadTarget;
        oversamplingMix = oversamplingTarget + (oversamplingMix - oversamplingTarget) * a4;
        if (std::abs (oversamplingMix - oversamplingTarget) < 1e-4)
            oversamplingMix = oversamplingTarget;

        const double K = lookaheadMix, X = oversamplingMix, D = depth;

        for (int c = 0; c < numChannels; ++c)
        {
            auto& ch = channels[(size_t) c];

            // Filters and detector.
            const double input = inputs[c][s];
            const double x = std::isfinite (input) ? input : 0.0;
            writeRing (ch.inputRing, ch.ringPos, n, x);
            const double r = ch.referencePeak2.process (ch.referencePeak1.process (ch.referenceHighPass.process (x)));
            writeRing (ch.referenceRing, ch.ringPos, n, r);

            const double band = convolve (bandFir.data(), ch.inputRing, ch.ringPos, n);
            const double high = split ? convolve (splitFir.data(), ch.inputRing, ch.ringPos, n) : 0.0;
            const double dry = ch.inputRing[(size_t) (ch.ringPos + n - halfN)];
            const double ref = convolve (referenceFir.data(), ch.referenceRing, ch.ringPos, n);
            ch.ringPos = ch.ringPos + 1 == n ? 0 : ch.ringPos + 1;

            ch.bandPower = smooth (ch.bandPower, band * band, bandAttackCoef, bandReleaseCoef);
            const double bandLevel = 10.0 * std::log10 (ch.bandPower + bandFloor);
            ch.referencePower = smooth (ch.referencePower, ref * ref, referenceAttackCoef, referenceReleaseCoef);
            const double referenceLevel = 20.0 * profile.referenceScale
                                        * std::log10 (std::sqrt (std::max (0.0, ch.referencePower)) + referenceFloor);
            const double excess = std::max (profile.excessFloorDb, bandLevel - referenceLevel);
            ch.smoothedExcess = smooth (ch.smoothedExcess, excess, excessAttackCoef, excessReleaseCoef);
            const double gDb = gainForExcess (ch.smoothedExcess);

            // Lookahead: delay lines, sliding minimum over L + 1 gains, two moving averages.
            const auto writePos = (size_t) ch.delayPos;
            ch.dryDelay[writePos] = dry;
            ch.splitDelay[writePos] = high;
            ch.bandDelay[writePos] = band;
            ch.delayPos = ch.delayPos == l ? 0 : ch.delayPos + 1;
            const auto readPos = (size_t) ch.delayPos;
            const double dryL = ch.dryDelay[readPos], highL = ch.splitDelay[readPos], bandL = ch.bandDelay[readPos];

            const int queueSize = l + 2;
            while (ch.minCount > 0)
            {
                const auto back = (size_t) ((ch.minHead + ch.minCount - 1) % queueSize);
                if (ch.minValues[back] < gDb)
                    break;
                --ch.minCount;
            }
            const auto tail = (size_t) ((ch.minHead + ch.minCount) % queueSize);
            ch.minValues[tail] = gDb;
            ch.minStamps[tail] = ch.sampleCounter;
            ++ch.minCount;
            while (ch.minStamps[(size_t) ch.minHead] <= ch.sampleCounter - (l + 1))
            {
                ch.minHead = ch.minHead + 1 == queueSize ? 0 : ch.minHead + 1;
                --ch.minCount;
            }
            const double m = ch.minValues[(size_t) ch.minHead];

            const double m1 = advanceBoxcar (ch.boxcar1, ch.boxcar1Pos, ch.boxcar1Sum, m);
            advanceBoxcar (ch.boxcar2, ch.boxcar2Pos, ch.boxcar2Sum, m1);
            ++ch.sampleCounter;
            // The averages of floored gains can round a hair below the floor; keep them on it.
            const double gLookDb = std::max (-config.maxReductionDb, ch.boxcar2Sum / boxcarLength2);
            if (ch.sampleCounter % boxcarRebuildInterval == 0)
            {
                ch.boxcar1Sum = 0.0;
                for (const double v : ch.boxcar1)
                    ch.boxcar1Sum += v;
                ch.boxcar2Sum = 0.0;
                for (const double v : ch.boxcar2)
                    ch.boxcar2Sum += v;
            }

            minGainDb = std::min (minGainDb, gDb + (gLookDb - gDb) * K);

            // Plain output: the gain applied at the base rate.
            double o = 0.0;
            if (X < almostOne)
            {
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
                if (K < almostOne)
                    o += pathOutput (gDb, dry, high, band) * (1.0 - K);
                if (K > almostZero)
                    o += pathOutput (gLookDb, dryL, highL, bandL) * K;
            }

            // Oversampled output, fed whenever the rate allows it so it can fade in without a gap.
            if (oversamplingAvailable)
            {
                double unity, h = 0.0, g = 0.0;
                if (listen == 1)
                    unity = bandL * K + (1.0 - K) * band;
                else
                {
                    unity = ((1.0 - K) * dry + K * dryL) * unityFactor;
                    if (K < almostOne)
                        h = (dbToGain (gDb) - 1.0) * (1.0 - K) * D;
                    if (K > almostZero)
                        g = (dbToGain (gLookDb) - 1.0) * K * D;
                }
                const double s1 = split ? high : dry;
                const double s2 = split ? highL : dryL;

                ch.unityRing[ch.unityPos & 255u] = unity;
                const double delayedUnity = ch.unityRing[(ch.unityPos - (uint32_t) HalfbandProduct::latency) & 255u];
                ++ch.unityPos;

                if (X > almostZero)
                {
                    const double y = delayedUnity + ch.directProduct.process (h, s1) + ch.lookaheadProduct.process (g, s2);
                    o = X >= almostOne ? y : y * X + o * (1.0 - X);
                }
                else
                {
                    ch.directProduct.push (h, s1);
                    ch.lookaheadProduct.push (g, s2);
                }
            }

            outputs[c][s] = o;
        }
    }
}
