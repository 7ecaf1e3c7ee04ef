#include "DeEsserEngine.h"

#include "SimdKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <immintrin.h>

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

// The side chain never measures more than +80 dBFS: the reference path takes the input limited to
// +-sideChainLimit, and the band and reference powers move toward at most its square, so no
// finite input, however large, leaves them out of range or takes seconds to decay. No signal up
// to +60 dBFS reaches either limit: on any waveform the band filter gains at most 1.41 and the
// reference path at most 2.89.
constexpr double sideChainLimit = 1e4;
constexpr double maxSideChainPower = sideChainLimit * sideChainLimit;

// lo..hi; a value that is not a number gives lo.
double clampNaNSafe (double v, double lo, double hi) { return v > lo ? (v < hi ? v : hi) : lo; }

// Rounded to the nearest integer, halves away from zero, limited to lo..hi (not a number: lo).
int roundClamped (double v, int lo, int hi) { return (int) clampNaNSafe (std::round (v), lo, hi); }

double coefficientForMs (double ms, double sampleRate)
{
    return ms > 0.0 ? std::exp (-1.0 / (ms * 0.001 * sampleRate)) : 0.0;
}

// 10^(db / 20) and 10 log10(power) through exp and ln, which cost a fraction of pow and log10
// here and agree with them to a few units in the last place.
constexpr double ln10 = 2.302585092994045684;
constexpr double gainPerDb = ln10 / 20.0;  // 10^(dB / 20) = e^(dB x gainPerDb)
constexpr double dbPerLn = 10.0 / ln10;    // 10 log10 p = ln p x dbPerLn
double dbToGain (double db) { return std::exp (db * gainPerDb); }

// The table that setReductionCurve blends for one reduction, read entry by entry without being
// written, so a gliding reduction can look its gains up without blending all 401 entries for
// every sample.
//
// Both inverse tables are non-decreasing, and so is their blend over each stretch of entries
// that the same tables reach (rounding keeps the order): entries that both reach, then entries
// that only one of them reaches (the other taken to reach them u dB of excess away), then
// entries that neither reaches (1000, the top). The running maximum that makes the blend
// non-decreasing can therefore differ from the blend only from the first entry that not both
// reach, where it is the larger of the blend and the entry before that one.
struct TableBlend
{
    const double* low;
    const double* high;
    double lowWeight, highWeight;  // 1 - w and w
    double spacing;                // u, dB of excess
    int firstOneSided;             // the first entry that not both tables reach, 0..401
    double carry;                  // the entry before it; minus infinity when there is none

    double blended (int j) const
    {
        double l = low[j], h = high[j];
        if (l >= neverReached && h < neverReached)
            l = h + spacing;
        else if (h >= neverReached && l < neverReached)
            h = l - spacing;
        return l >= neverReached ? neverReached : lowWeight * l + highWeight * h;
    }

    double operator[] (int j) const
    {
        const double b = blended (j);
        return j < firstOneSided ? b : std::max (carry, b);
    }
};

// The blend for a reduction (dB) in the profile of the settings in force.
TableBlend blendTables (const DeEsserEngine& e, double reductionDb)
{
    const auto r = (size_t) std::clamp (e.settings.response, 0, 2);
    const auto& a = e.config.reductionAnchorsDb[r];
    const auto& tables = e.inverseTables[r];
    const size_t n = a.size();

    const double g = clampNaNSafe (reductionDb, a.front(), a.back());
    const auto k = (size_t) std::clamp<std::ptrdiff_t> (std::upper_bound (a.begin(), a.end(), g) - a.begin(),
                                                        1, (std::ptrdiff_t) n - 1);
    const double w = (g - a[k - 1]) / (a[k] - a[k - 1]);
    TableBlend b;
    b.low = tables[k - 1].data();
    b.high = tables[k].data();
    b.lowWeight = 1.0 - w;
    b.highWeight = w;
    b.spacing = (a[k] - a[k - 1]) * e.config.excessPerReductionDb;

    // Whether both reach an entry never turns from false to true: bisection.
    int lo = 0, hi = DeEsserEngine::inverseTableSize;
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        if (b.low[mid] < neverReached && b.high[mid] < neverReached)
            lo = mid + 1;
        else
            hi = mid;
    }
    b.firstOneSided = lo;
    b.carry = lo > 0 ? b.blended (lo - 1) : -std::numeric_limits<double>::infinity();
    return b;
}

// Gain (dB) for an excess (dB) from an inverse table of 401 entries (activeTable, or a blend read
// entry by entry), floored at -maxReductionDb. startIndex is where the search starts and
// receives where it ended.
template <typename Table>
inline double lookUpGain (const Table& t, double excessDb, int32_t& startIndex, double maxReductionDb)
{
    double gainDb;
    if (! (excessDb > t[0]))  // also an excess that is not a number
        gainDb = 0.0;
    else if (excessDb >= t[lastStep])
        gainDb = -gainStepDb * lastStep;
    else
    {
        // k = the first index with t[k] > excess, 1..400 because t[0] < excess < t[400]. The
        // excess moves little from one sample to the next, so the walk from the last k is short.
        int k = std::clamp (startIndex, 1, lastStep);
        while (t[k] <= excessDb)
            ++k;
        while (t[k - 1] > excessDb)
            --k;
        startIndex = k;
        const double f = (excessDb - t[k - 1]) / (t[k] - t[k - 1]);
        gainDb = -gainStepDb * ((double) (k - 1) + f);
    }
    return std::max (-maxReductionDb, gainDb);
}

// The lookahead gain of one channel: the minimum of the direct gain over the last L + 1
// samples (a monotonic queue), smoothed by two moving averages held as running sums. Works on
// copies of the channel's counters, which storeTo hands back.
struct LookaheadPath
{
    void load (EngineChannel& ch, int lookahead, double floor)
    {
        minValues = ch.minValues.data();
        minStamps = ch.minStamps.data();
        boxcar1 = ch.boxcar1.data();
        boxcar2 = ch.boxcar2.data();
        l = lookahead;
        queueSize = lookahead + 2;
        len1 = (int) ch.boxcar1.size();
        len2 = (int) ch.boxcar2.size();
        minHead = ch.minHead;
        minCount = ch.minCount;
        boxcar1Pos = ch.boxcar1Pos;
        boxcar2Pos = ch.boxcar2Pos;
        boxcar1Sum = ch.boxcar1Sum;
        boxcar2Sum = ch.boxcar2Sum;
        sampleCounter = ch.sampleCounter;
        floorDb = floor;
    }

    void storeTo (EngineChannel& ch) const
    {
        ch.minHead = minHead;
        ch.minCount = minCount;
        ch.boxcar1Pos = boxcar1Pos;
        ch.boxcar2Pos = boxcar2Pos;
        ch.boxcar1Sum = boxcar1Sum;
        ch.boxcar2Sum = boxcar2Sum;
        ch.sampleCounter = sampleCounter;
    }

    // Takes the direct gain of the next sample and returns its lookahead gain.
    double step (double gDb)
    {
        while (minCount > 0)
        {
            int back = minHead + minCount - 1;
            back -= back >= queueSize ? queueSize : 0;
            if (minValues[back] < gDb)
                break;
            --minCount;
        }
        int tail = minHead + minCount;
        tail -= tail >= queueSize ? queueSize : 0;
        minValues[tail] = gDb;
        minStamps[tail] = sampleCounter;
        ++minCount;
        while (minStamps[minHead] <= sampleCounter - (l + 1))
        {
            minHead = minHead + 1 == queueSize ? 0 : minHead + 1;
            --minCount;
        }
        const double m = minValues[minHead];

        boxcar1Sum += m - boxcar1[boxcar1Pos];
        boxcar1[boxcar1Pos] = m;
        boxcar1Pos = boxcar1Pos + 1 == len1 ? 0 : boxcar1Pos + 1;
        const double m1 = boxcar1Sum / len1;
        boxcar2Sum += m1 - boxcar2[boxcar2Pos];
        boxcar2[boxcar2Pos] = m1;
        boxcar2Pos = boxcar2Pos + 1 == len2 ? 0 : boxcar2Pos + 1;
        ++sampleCounter;
        // Averages of floored gains can round a hair below the floor; keep them on it.
        const double gLookDb = std::max (floorDb, boxcar2Sum / len2);
        if (sampleCounter % boxcarRebuildInterval == 0)
        {
            // Plain sums now and then, so rounding errors of the running sums cannot pile up.
            boxcar1Sum = 0.0;
            for (int i = 0; i < len1; ++i)
                boxcar1Sum += boxcar1[i];
            boxcar2Sum = 0.0;
            for (int i = 0; i < len2; ++i)
                boxcar2Sum += boxcar2[i];
        }
        return gLookDb;
    }

    // The state after the gains in history (a ring indexed by sample number): empty queue and
    // averages, then the last min(sampleCounter, size) gains replayed. A history of 2L + 2 gains
    // covers everything the queue and both averages hold.
    void rebuild (const double* history, int size)
    {
        const int64_t now = sampleCounter;
        const int64_t replay = std::min<int64_t> (now, size);
        minHead = minCount = boxcar1Pos = boxcar2Pos = 0;
        boxcar1Sum = boxcar2Sum = 0.0;
        std::fill (boxcar1, boxcar1 + len1, 0.0);
        std::fill (boxcar2, boxcar2 + len2, 0.0);
        sampleCounter = now - replay;
        int pos = (int) (sampleCounter % size);
        while (sampleCounter < now)
        {
            step (history[pos]);
            pos = pos + 1 == size ? 0 : pos + 1;
        }
    }

    double* minValues = nullptr;
    int64_t* minStamps = nullptr;
    double* boxcar1 = nullptr;
    double* boxcar2 = nullptr;
    int l = 0, queueSize = 0, len1 = 0, len2 = 0;
    int minHead = 0, minCount = 0, boxcar1Pos = 0, boxcar2Pos = 0;
    double boxcar1Sum = 0.0, boxcar2Sum = 0.0;
    int64_t sampleCounter = 0;
    double floorDb = 0.0;
};

// Arrays of one channel for one run: the FIR inputs (N - 1 samples of history, then the run)
// and each stage's results.
struct RunScratch
{
    double inputs[DeEsserEngine::maxRun + maxFirLength], references[DeEsserEngine::maxRun + maxFirLength];
    double bands[DeEsserEngine::maxRun], highs[DeEsserEngine::maxRun], refs[DeEsserEngine::maxRun];
    double bandLogs[DeEsserEngine::maxRun], referenceLogs[DeEsserEngine::maxRun];
    double gains[DeEsserEngine::maxRun], lookGains[DeEsserEngine::maxRun];
    double dryLs[DeEsserEngine::maxRun], highLs[DeEsserEngine::maxRun], bandLs[DeEsserEngine::maxRun];
};

// One-pole smoother: target + (value - target) x (attack while the target lies above the value,
// else release). Both products are formed and one is picked by a mask, so the recursion waits
// for one subtraction, one multiply and one add, and no branch guesses the direction of audio.
inline double smooth (double value, double target, double attack, double release)
{
    const __m128d d = _mm_set_sd (value - target);
    const __m128d rising = _mm_cmplt_sd (d, _mm_setzero_pd());
    const __m128d step = _mm_or_pd (_mm_and_pd (rising, _mm_mul_sd (d, _mm_set_sd (attack))),
                                    _mm_andnot_pd (rising, _mm_mul_sd (d, _mm_set_sd (release))));
    return target + _mm_cvtsd_f64 (step);
}

void makeNonDecreasing (DeEsserEngine::InverseTable& t)
{
    for (size_t j = 1; j < t.size(); ++j)
        t[j] = std::max (t[j - 1], t[j]);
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
        channel.gainHistory.assign (2 * l + 2, 0.0);
    }

    fillCosineTable (firCosines.data(), firLength);
    referenceFirCurrent = false;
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
        channel.gainIndex = 1;
        channel.lookaheadStale = false;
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
    // While the split is off the split band is silent and its delay line is not written; it
    // starts again from the silence it would hold.
    if (newSettings.split && ! settings.split)
        for (auto& channel : channels)
            std::fill (channel.splitDelay.begin(), channel.splitDelay.end(), 0.0);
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

    // The reference filter depends on the sample rate alone.
    if (referenceFirCurrent)
        return;
    referenceFirCurrent = true;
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
    activeTableReduction = reductionDb;
    const TableBlend blend = blendTables (*this, reductionDb);
    for (int j = 0; j < inverseTableSize; ++j)
        activeTable[(size_t) j] = blend[j];
}

double DeEsserEngine::gainForExcess (double excessDb) const
{
    int32_t start = inverseTableSize / 2;
    return lookUpGain (activeTable.data(), excessDb, start, config.maxReductionDb);
}

// Values fixed for one process call.
struct DeEsserEngine::BlockConstants
{
    double depthTarget, lookaheadTarget, oversamplingTarget;
    double a10, a4;
    double referenceFloor, bandFloor, referenceScale, excessFloorDb;
    double unityFactor;
    bool split;
    int listen;
};

// The shared smoothers at each sample of a run.
struct DeEsserEngine::SampleMixes
{
    double depth[maxRun], lookahead[maxRun], oversampling[maxRun];
    // While the reduction glides, each sample's gain lookup reads the blend for the sample's
    // smoothed reduction; otherwise activeTable.
    bool gliding;
    TableBlend blends[maxRun];
};

void DeEsserEngine::process (const double* const* inputs, double* const* outputs, int numSamples)
{
    BlockConstants k;
    const double w = clampNaNSafe (settings.wet / 10.0, 0.0, 1.0);
    const double dryShare = 1.0 - w;
    k.depthTarget = std::pow (10.0, -(dryShare * dryShare * dryShare));
    k.lookaheadTarget = settings.lookahead ? 1.0 : 0.0;
    k.oversamplingTarget = settings.oversampling && oversamplingAvailable ? 1.0 : 0.0;

    if (! primed)
    {
        depth = k.depthTarget;
        smoothedReduction = settings.reduction;
        lookaheadMix = k.lookaheadTarget;
        oversamplingMix = k.oversamplingTarget;
        setReductionCurve (settings.reduction);
        primed = true;
    }

    k.a10 = std::exp (-1.0 / (0.01 * sampleRate));
    k.a4 = std::exp (-1.0 / (0.004 * sampleRate));

    const auto& profile = config.profiles[(size_t) std::clamp (settings.response, 0, 2)];
    k.referenceFloor = std::pow (10.0, profile.referenceFloorDb / 20.0);
    k.bandFloor = std::pow (10.0, std::max (-300.0, profile.bandFloorDb) / 10.0);
    k.referenceScale = profile.referenceScale;
    k.excessFloorDb = profile.excessFloorDb;
    k.split = settings.split;
    k.listen = settings.listen;
    k.unityFactor = k.listen == 2 ? 1.0 - listenDryCancel : 1.0;

    // Channels are independent once the shared smoothers are known, so each channel runs a
    // stretch of samples on its own.
    SampleMixes mixes;
    for (int start = 0; start < numSamples;)
    {
        const int count = std::min (maxRun, numSamples - start);
        mixes.gliding = smoothedReduction != settings.reduction;
        if (depth == k.depthTarget && smoothedReduction == settings.reduction
            && lookaheadMix == k.lookaheadTarget && oversamplingMix == k.oversamplingTarget)
        {
            // Every smoother is on its target and stays there (target + 0 x coefficient).
            std::fill (mixes.depth, mixes.depth + count, depth);
            std::fill (mixes.lookahead, mixes.lookahead + count, lookaheadMix);
            std::fill (mixes.oversampling, mixes.oversampling + count, oversamplingMix);
        }
        else
            for (int i = 0; i < count; ++i)
            {
                advanceSharedSmoothers (k);
                mixes.depth[i] = depth;
                mixes.lookahead[i] = lookaheadMix;
                mixes.oversampling[i] = oversamplingMix;
                if (mixes.gliding)
                    mixes.blends[i] = blendTables (*this, smoothedReduction);
            }
        const double* in[maxChannels];
        double* out[maxChannels];
        for (int c = 0; c < numChannels; ++c)
        {
            in[c] = inputs[c] + start;
            out[c] = outputs[c] + start;
        }
        int c = 0;
        for (; c + 2 <= numChannels; c += 2)
            runChannels<2> (c, in, out, count, mixes, k);
        if (c < numChannels)
            runChannels<1> (c, in, out, count, mixes, k);
        start += count;
        if (mixes.gliding && smoothedReduction == settings.reduction)
            setReductionCurve (smoothedReduction);  // the glide has ended
    }
}

void DeEsserEngine::advanceSharedSmoothers (const BlockConstants& k)
{
    depth = k.depthTarget + (depth - k.depthTarget) * k.a10;
    if (smoothedReduction != settings.reduction)
    {
        smoothedReduction = settings.reduction + (smoothedReduction - settings.reduction) * k.a10;
        if (std::abs (smoothedReduction - settings.reduction) < 1e-5)
            smoothedReduction = settings.reduction;
    }
    lookaheadMix = k.lookaheadTarget + (lookaheadMix - k.lookaheadTarget) * k.a4;
    if (std::abs (lookaheadMix - k.lookaheadTarget) < 1e-4)
        lookaheadMix = k.lookaheadTarget;
    oversamplingMix = k.oversamplingTarget + (oversamplingMix - k.oversamplingTarget) * k.a4;
    if (std::abs (oversamplingMix - k.oversamplingTarget) < 1e-4)
        oversamplingMix = k.oversamplingTarget;
}

// The per-sample path of P channels (one or two) over a run of up to maxRun samples. The run
// goes through in stages, each over all its samples: the recursive parts step sample by sample,
// with the channels side by side so their recursions overlap; the filters, logarithms and
// exponentials work on whole arrays.
template <int P>
void DeEsserEngine::runChannels (int first, const double* const* inputs, double* const* outputs, int count,
                                 const SampleMixes& mixes, const BlockConstants& k)
{
    const int n = firLength, halfN = n / 2, l = lookaheadSamples;
    const bool split = k.split;
    const int listen = k.listen;
    const double floorDb = -config.maxReductionDb;

    EngineChannel* ch[P];
    RunScratch scratch[P];
    for (int p = 0; p < P; ++p)
        ch[p] = &channels[(size_t) (first + p)];

    // Inputs (not finite: silence) and the reference-path sections. The FIR inputs are the N - 1
    // newest samples of the rings followed by the run's own.
    {
        Biquad highPass[P], peak1[P], peak2[P];
        for (int p = 0; p < P; ++p)
        {
            const int pos = ch[p]->ringPos;
            std::copy (ch[p]->inputRing.data() + pos + 1, ch[p]->inputRing.data() + pos + n, scratch[p].inputs);
            std::copy (ch[p]->referenceRing.data() + pos + 1, ch[p]->referenceRing.data() + pos + n, scratch[p].references);
            highPass[p] = ch[p]->referenceHighPass;
            peak1[p] = ch[p]->referencePeak1;
            peak2[p] = ch[p]->referencePeak2;
        }
        for (int s = 0; s < count; ++s)
            for (int p = 0; p < P; ++p)
            {
                const double in = inputs[first + p][s];
                const double x = std::isfinite (in) ? in : 0.0;
                scratch[p].inputs[n - 1 + s] = x;
                const double sideChain = std::clamp (x, -sideChainLimit, sideChainLimit);
                scratch[p].references[n - 1 + s] = peak2[p].process (peak1[p].process (highPass[p].process (sideChain)));
            }
        for (int p = 0; p < P; ++p)
        {
            // The rings take the run's newest samples, at most N of them.
            double* inputRing = ch[p]->inputRing.data();
            double* referenceRing = ch[p]->referenceRing.data();
            const int from = std::max (0, count - n);
            int pos = (ch[p]->ringPos + from) % n;
            for (int s = from; s < count; ++s)
            {
                inputRing[pos] = inputRing[pos + n] = scratch[p].inputs[n - 1 + s];
                referenceRing[pos] = referenceRing[pos + n] = scratch[p].references[n - 1 + s];
                pos = pos + 1 == n ? 0 : pos + 1;
            }
            ch[p]->ringPos = pos;
            ch[p]->referenceHighPass = highPass[p];
            ch[p]->referencePeak1 = peak1[p];
            ch[p]->referencePeak2 = peak2[p];
        }
    }

    for (auto& sc : scratch)
    {
        firRun (bandFir.data(), sc.inputs, n, count, sc.bands);
        if (split)
            firRun (splitFir.data(), sc.inputs, n, count, sc.highs);
        else
            std::fill (sc.highs, sc.highs + count, 0.0);
        firRun (referenceFir.data(), sc.references, n, count, sc.refs);
    }

    // Band and reference power, then the logarithms of their levels.
    {
        double bandPower[P], referencePower[P];
        for (int p = 0; p < P; ++p)
        {
            bandPower[p] = ch[p]->bandPower;
            referencePower[p] = ch[p]->referencePower;
        }
        for (int s = 0; s < count; ++s)
            for (int p = 0; p < P; ++p)
            {
                auto& sc = scratch[p];
                const double band2 = std::min (sc.bands[s] * sc.bands[s], maxSideChainPower);
                const double ref2 = std::min (sc.refs[s] * sc.refs[s], maxSideChainPower);
                bandPower[p] = smooth (bandPower[p], band2, bandAttackCoef, bandReleaseCoef);
                referencePower[p] = smooth (referencePower[p], ref2, referenceAttackCoef, referenceReleaseCoef);
                sc.bandLogs[s] = bandPower[p] + k.bandFloor;
                sc.referenceLogs[s] = std::max (0.0, referencePower[p]);
            }
        const __m128d referenceFloor = _mm_set1_pd (k.referenceFloor);
        for (int p = 0; p < P; ++p)
        {
            ch[p]->bandPower = bandPower[p];
            ch[p]->referencePower = referencePower[p];
            double* r = scratch[p].referenceLogs;
            int s = 0;
            for (; s + 2 <= count; s += 2)
                _mm_storeu_pd (r + s, _mm_add_pd (_mm_sqrt_pd (_mm_loadu_pd (r + s)), referenceFloor));
            if (s < count)
                r[s] = std::sqrt (r[s]) + k.referenceFloor;
            logRun (scratch[p].bandLogs, scratch[p].bandLogs, count);
            logRun (r, r, count);
        }
    }

    // Excess, direct gain and lookahead gain. While the lookahead is fully off its minimum and
    // averages are not needed; the gains go into a history from which they are rebuilt once the
    // lookahead fades in.
    {
        const bool lookaheadIdle = mixes.lookahead[0] == 0.0 && mixes.lookahead[count - 1] == 0.0;
        const double referenceDbPerLn = 2.0 * k.referenceScale * dbPerLn;
        LookaheadPath look[P];
        double smoothedExcess[P];
        int delayPos[P], gainIndex[P], historyPos[P];
        for (int p = 0; p < P; ++p)
        {
            look[p].load (*ch[p], l, floorDb);
            if (! lookaheadIdle && ch[p]->lookaheadStale)
                look[p].rebuild (ch[p]->gainHistory.data(), (int) ch[p]->gainHistory.size());
            ch[p]->lookaheadStale = lookaheadIdle;
            historyPos[p] = (int) (look[p].sampleCounter % (int64_t) ch[p]->gainHistory.size());
            smoothedExcess[p] = ch[p]->smoothedExcess;
            delayPos[p] = ch[p]->delayPos;
            gainIndex[p] = ch[p]->gainIndex;
        }
        double lowestGainDb = minGainDb;
        for (int s = 0; s < count; ++s)
            for (int p = 0; p < P; ++p)
            {
                auto& sc = scratch[p];
                auto& c = *ch[p];
                const double bandLevel = sc.bandLogs[s] * dbPerLn;
                const double referenceLevel = sc.referenceLogs[s] * referenceDbPerLn;
                const double excess = std::max (k.excessFloorDb, bandLevel - referenceLevel);
                smoothedExcess[p] = smooth (smoothedExcess[p], excess, excessAttackCoef, excessReleaseCoef);
                const double gDb = mixes.gliding
                                 ? lookUpGain (mixes.blends[s], smoothedExcess[p], gainIndex[p], config.maxReductionDb)
                                 : lookUpGain (activeTable.data(), smoothedExcess[p], gainIndex[p], config.maxReductionDb);

                // Delay lines of L samples (the split one only while the split is on).
                int& d = delayPos[p];
                c.dryDelay[(size_t) d] = sc.inputs[n - 1 - halfN + s];
                c.bandDelay[(size_t) d] = sc.bands[s];
                if (split)
                    c.splitDelay[(size_t) d] = sc.highs[s];
                d = d == l ? 0 : d + 1;
                sc.dryLs[s] = c.dryDelay[(size_t) d];
                sc.bandLs[s] = c.bandDelay[(size_t) d];
                sc.highLs[s] = split ? c.splitDelay[(size_t) d] : 0.0;

                c.gainHistory[(size_t) historyPos[p]] = gDb;
                historyPos[p] = historyPos[p] + 1 == (int) c.gainHistory.size() ? 0 : historyPos[p] + 1;
                double gLookDb = gDb;
                if (lookaheadIdle)
                {
                    ++look[p].sampleCounter;
                    lowestGainDb = std::min (lowestGainDb, gDb);
                }
                else
                {
                    gLookDb = look[p].step (gDb);
                    lowestGainDb = std::min (lowestGainDb, gDb + (gLookDb - gDb) * mixes.lookahead[s]);
                }
                sc.gains[s] = gDb * gainPerDb;
                sc.lookGains[s] = gLookDb * gainPerDb;
            }
        for (int p = 0; p < P; ++p)
        {
            look[p].storeTo (*ch[p]);
            ch[p]->smoothedExcess = smoothedExcess[p];
            ch[p]->delayPos = delayPos[p];
            ch[p]->gainIndex = gainIndex[p];
        }
        minGainDb = lowestGainDb;
    }

    // Gains as factors, 10^(dB / 20), for the paths the run uses (the mixes move monotonically
    // within a call, so the ends of the run tell).
    const bool anyDirect = mixes.lookahead[0] < almostOne || mixes.lookahead[count - 1] < almostOne;
    const bool anyAhead = mixes.lookahead[0] > almostZero || mixes.lookahead[count - 1] > almostZero;
    for (auto& sc : scratch)
    {
        if (anyDirect)
            expRun (sc.gains, sc.gains, count);
        if (anyAhead)
            expRun (sc.lookGains, sc.lookGains, count);
    }

    // Plain output (the gain applied at the base rate) and the inputs of the oversampled one.
    double plain[P][maxRun], delayedUnity[P][maxRun];
    double directGain[P][maxRun], directSignal[P][maxRun], aheadGain[P][maxRun], aheadSignal[P][maxRun];
    for (int s = 0; s < count; ++s)
        for (int p = 0; p < P; ++p)
        {
            const auto& sc = scratch[p];
            const double K = mixes.lookahead[s], X = mixes.oversampling[s], D = mixes.depth[s];
            const double dry = sc.inputs[n - 1 - halfN + s], high = sc.highs[s], band = sc.bands[s];
            const double dryL = sc.dryLs[s], highL = sc.highLs[s], bandL = sc.bandLs[s];
            const bool direct = K < almostOne, ahead = K > almostZero;

            double o = 0.0;
            if (X < almostOne)
            {
                const auto pathOutput = [&] (double gain, double dryIn, double highIn, double bandIn)
                {
                    double y = split ? (gain - 1.0) * D * highIn + dryIn : (1.0 - (1.0 - gain) * D) * dryIn;
                    if (listen == 1)
                        y = bandIn;
                    else if (listen == 2)
                        y -= listenDryCancel * dryIn;
                    return y;
                };
                if (direct)
                    o += pathOutput (sc.gains[s], dry, high, band) * (1.0 - K);
                if (ahead)
                    o += pathOutput (sc.lookGains[s], dryL, highL, bandL) * K;
            }
            plain[p][s] = o;

            // The oversampled output is fed whenever the rate allows it, so it can fade in
            // without a gap: the unity part delayed by 65 samples plus the two gain products.
            if (oversamplingAvailable)
            {
                double unity, h = 0.0, g = 0.0;
                if (listen == 1)
                    unity = bandL * K + (1.0 - K) * band;
                else
                {
                    unity = ((1.0 - K) * dry + K * dryL) * k.unityFactor;
                    if (direct)
                        h = (sc.gains[s] - 1.0) * (1.0 - K) * D;
                    if (ahead)
                        g = (sc.lookGains[s] - 1.0) * K * D;
                }
                auto& c = *ch[p];
                c.unityRing[c.unityPos & 255u] = unity;
                delayedUnity[p][s] = c.unityRing[(c.unityPos - (uint32_t) HalfbandProduct::latency) & 255u];
                ++c.unityPos;
                directGain[p][s] = h;
                directSignal[p][s] = split ? high : dry;
                aheadGain[p][s] = g;
                aheadSignal[p][s] = split ? highL : dryL;
            }
        }

    if (! oversamplingAvailable)
    {
        for (int p = 0; p < P; ++p)
            std::copy (plain[p], plain[p] + count, outputs[first + p]);
        return;
    }

    // The products run where the oversampled output is faded in at all: a leading part of the run
    // (the mix moves monotonically, and once it reaches 0 it stays there for the call).
    int faded = 0;
    while (faded < count && mixes.oversampling[faded] > almostZero)
        ++faded;
    for (int p = 0; p < P; ++p)
    {
        auto& c = *ch[p];
        double direct[maxRun], ahead[maxRun];
        if (faded > 0)
        {
            c.directProduct.processRun (directGain[p], directSignal[p], direct, faded);
            c.lookaheadProduct.processRun (aheadGain[p], aheadSignal[p], ahead, faded);
        }
        if (faded < count)
        {
            c.directProduct.pushRun (directGain[p] + faded, directSignal[p] + faded, count - faded);
            c.lookaheadProduct.pushRun (aheadGain[p] + faded, aheadSignal[p] + faded, count - faded);
        }
        double* out = outputs[first + p];
        for (int s = 0; s < count; ++s)
        {
            const double X = mixes.oversampling[s];
            if (s < faded)
            {
                const double y = delayedUnity[p][s] + direct[s] + ahead[s];
                out[s] = X >= almostOne ? y : y * X + plain[p][s] * (1.0 - X);
            }
            else
                out[s] = plain[p][s];
        }
    }
}
