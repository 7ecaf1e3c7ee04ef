/*
 * Computes a de-esser one sample at a time from plain formulas, so that its results can serve as
 * expected values in tests. The constructor inverts the gain curves; prepare sizes the rings from
 * the sample rate and then calls design for the FIR taps and retime for the smoothing and
 * reference filters, which setSettings repeats when their settings change. process needs prepare
 * first. For each sample it turns the band and reference levels into an excess, looks up a gain,
 * smooths that ahead of the delayed audio, and blends plain and oversampled outputs.
 */
#include "ReferenceModel.h"

#include "EngineMath.h"
#include "HalfbandProduct.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
using deesser::pi;
constexpr double neverReached = 1000.0;
constexpr double gainStepDb = 0.05;
constexpr int lastStep = ReferenceModel::tableSize - 1;
constexpr double almostOne = 0.999999999;
constexpr double almostZero = 1e-9;
constexpr double listenDryCancel = 0.992;
// An output depends on the last 131 gains and the newest interpolated product on the last 66, so
// after that many zeros in a row the result is known to be 0.
constexpr int fullZeroRun = 131;
constexpr int interpolatorZeroRun = 66;
constexpr int productLatency = 65;
constexpr int maxChannels = 8;

double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

// The coefficients are the share of the old distance kept per sample, so 0 jumps straight to the
// target and values near 1 move slowly; attack applies while rising.
double smooth (double value, double target, double attack, double release)
{
    return target + (value - target) * (target > value ? attack : release);
}

// The 4 ms crossfades: one step toward the target, snapping onto it within 1e-4.
double crossfadeStep (double mix, double target, double coefficient)
{
    // The decay alone only approaches the target; landing on it exactly lets process drop the path
    // that has no weight left.
    mix = target + (mix - target) * coefficient;
    return std::abs (mix - target) < 1e-4 ? target : mix;
}

// After ms milliseconds 1/e of the distance remains: 10 ms at 48000 Hz is 480 samples, so
// exp(-1/480) = 0.99792. Zero or negative times give 0, which follows at once.
double coefficientFor (double ms, double sampleRate) { return ms > 0.0 ? std::exp (-1.0 / (ms * 0.001 * sampleRate)) : 0.0; }

// Linear in ln(f) between the points of an ascending table, clamped at both ends.
double lookUpLogFrequency (const std::vector<double>& xs, const std::vector<double>& ys, double f, double fallback)
{
    if (xs.empty())
        return fallback;
    // Written as a negation so that NaN also lands on the first value.
    if (! (f > xs.front()))
        return ys.front();
    if (f >= xs.back())
        return ys.back();
    size_t k = 1;
    while (! (xs[k] > f))
        ++k;
    const double t = (std::log (f) - std::log (xs[k - 1])) / (std::log (xs[k]) - std::log (xs[k - 1]));
    return ys[k - 1] + t * (ys[k] - ys[k - 1]);
}

double shapeAt (const std::vector<double>& shape, double u)
{
    const double last = (double) shape.size() - 1.0;
    if (! (u > 0.0))
        return shape.front();
    if (u >= last)
        return shape.back();
    const double j = std::floor (u);
    const auto i = (size_t) j;
    return shape[i] + (u - j) * (shape[i + 1] - shape[i]);
}

// Sum over j = 0..N-1 of taps[j] x the sample j steps back; the newest is at pos.
double convolve (const std::vector<double>& taps, const std::vector<double>& history, int pos)
{
    const int n = (int) taps.size();
    double sum = 0.0;
    for (int j = 0; j < n; ++j)
        sum += taps[(size_t) j] * history[(size_t) ((pos - j + n) % n)];
    return sum;
}

// pos names the oldest value, so the sum is updated with one subtraction and one addition whatever
// the ring length. Rounding errors build up in sum, which process rebuilds from the ring at
// intervals.
double advanceAverage (std::vector<double>& ring, int& pos, double& sum, double value)
{
    sum += value - ring[(size_t) pos];
    ring[(size_t) pos] = value;
    pos = (pos + 1) % (int) ring.size();
    return sum / (double) ring.size();
}

// Leaves x1, x2, y1 and y2 alone, so a running filter keeps its history when its coefficients
// change.
void copyCoefficients (ReferenceModel::Section& to, const ReferenceModel::Section& from)
{
    to.b0 = from.b0;
    to.b1 = from.b1;
    to.b2 = from.b2;
    to.a1 = from.a1;
    to.a2 = from.a2;
}

// A gain curve at an excess (dB): its first gain at and below its first point, linear between
// points, and beyond the last point along the last segment.
double curveGainAt (const GainCurve& curve, double excessDb)
{
    const auto& x = curve.excessDb;
    const auto& y = curve.gainDb;
    if (! (excessDb > x.front()))
        return y.front();
    size_t k = 1;
    // k stops at the last point, so a larger excess extends the final segment. The curve needs at
    // least two points.
    while (k + 1 < x.size() && excessDb > x[k])
        ++k;
    return y[k - 1] + (excessDb - x[k - 1]) * (y[k] - y[k - 1]) / (x[k] - x[k - 1]);
}

// The lowest excess (dB) from the curve's first point on at which the curve is at or below a
// gain, found by bisection on the curve itself; 1000 where it stays above the gain up to 1000 dB.
double excessReaching (const GainCurve& curve, double gainDb)
{
    double lo = curve.excessDb.front(), hi = neverReached;
    if (curveGainAt (curve, lo) <= gainDb)
        return lo;
    if (curveGainAt (curve, hi) > gainDb)
        return neverReached;
    for (;;)
    {
        const double mid = 0.5 * (lo + hi);
        // lo stays above the gain and hi at or below it; when no double lies between them, hi is
        // the answer.
        if (mid <= lo || mid >= hi)
            return hi;
        if (curveGainAt (curve, mid) <= gainDb)
            hi = mid;
        else
            lo = mid;
    }
}

// The excess (dB) at which each 0.05 dB gain step of a curve is reached, 1000 where it never is,
// made non-decreasing.
ReferenceModel::Table invertCurve (const GainCurve& curve)
{
    ReferenceModel::Table t {};
    for (int j = 0; j <= lastStep; ++j)
        t[(size_t) j] = excessReaching (curve, -gainStepDb * j);
    // The binary search in gainForExcess needs entries that do not descend.
    for (int j = 1; j <= lastStep; ++j)
        t[(size_t) j] = std::max (t[(size_t) j - 1], t[(size_t) j]);
    return t;
}

int profileIndex (const EngineSettings& s) { return std::clamp (s.response, 0, 2); }
}

double ReferenceModel::Section::process (double x)
{
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

// Inverse DFT of n / 2 + 1 real magnitudes, shifted so that the taps are symmetric about n / 2;
// the filter therefore delays by n / 2 samples. Inner bins count twice for their mirror images,
// the first and last once. n must be even. With n = 2 and both magnitudes 1 the inner loop is
// empty and the taps are (1 - 1) / 2 = 0 and (1 + 1) / 2 = 1.
std::vector<double> ReferenceModel::designFir (const std::vector<double>& m, int n)
{
    std::vector<double> h ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const int d = i - n / 2;
        double sum = 0.0;
        for (int j = 1; j < n / 2; ++j)
            sum += m[(size_t) j] * std::cos (2.0 * pi * j * d / n);
        h[(size_t) i] = (m[0] + 2.0 * sum + m[(size_t) (n / 2)] * std::cos (pi * d)) / n;
    }
    return h;
}

ReferenceModel::Section ReferenceModel::peakingSection (double sampleRate, double frequencyHz, double gainDb, double q)
{
    Section s;
    if (! (frequencyHz > 0.0))
        return s;
    // The peak gain is the ratio of the two middle terms, a squared, hence 40 and not 20: 6 dB
    // gives a = 1.4125 and a gain of 1.995.
    const double a = std::pow (10.0, gainDb / 40.0);
    const double k = std::tan (pi * frequencyHz / sampleRate);
    // c2 s^2 + c1 s + c0 with s = (1 - z^-1) / (K (1 + z^-1)), times K^2 (1 + z^-1)^2.
    const auto mapped = [k] (double c2, double c1, double c0)
    {
        return std::array<double, 3> { c2 + c1 * k + c0 * k * k, 2.0 * (c0 * k * k - c2), c2 - c1 * k + c0 * k * k };
    };
    const auto numerator = mapped (1.0, a / q, 1.0);
    const auto denominator = mapped (1.0, 1.0 / (a * q), 1.0);
    s.b0 = numerator[0] / denominator[0];
    s.b1 = numerator[1] / denominator[0];
    s.b2 = numerator[2] / denominator[0];
    s.a1 = denominator[1] / denominator[0];
    s.a2 = denominator[2] / denominator[0];
    return s;
}

// The tables depend on the tuning alone, so they are built once; their order must match
// reductionAnchorsDb, which blend indexes in step with them.
ReferenceModel::ReferenceModel (const DeEsserConfig& tuning)
    : config (tuning)
{
    for (size_t r = 0; r < 3; ++r)
        for (const auto& curve : config.gainCurves[r])
            inverseTables[r].push_back (invertCurve (curve));
}

void ReferenceModel::prepare (double rate, int channelCount)
{
    sampleRate = rate;
    numChannels = std::clamp (channelCount, 1, maxChannels);
    // Doubling after rounding keeps the length even, as designFir requires: 48000 Hz gives 70,
    // 44100 Hz gives 2 x 32 = 64, and the limits are 8 and 512.
    firLength = 2 * (int) std::clamp (std::round (rate * 35.0 / 48000.0), 4.0, 256.0);
    lookaheadSamples = std::max (2, (int) std::round (config.lookaheadMs * 0.001 * rate));
    oversamplingAvailable = rate >= 40000.0 && rate <= 60000.0;

    const int n = firLength, l = lookaheadSamples;
    channels.assign ((size_t) numChannels, Channel());
    for (auto& ch : channels)
    {
        ch.inputs.assign ((size_t) n, 0.0);
        ch.references.assign ((size_t) n, 0.0);
        // l + 1 slots, because process writes a sample, steps on and then reads the slot holding
        // the one from l samples ago.
        ch.dryDelay.assign ((size_t) l + 1, 0.0);
        ch.splitDelay.assign ((size_t) l + 1, 0.0);
        ch.bandDelay.assign ((size_t) l + 1, 0.0);
        // One slot more than the l + 1 gains in the window, since the new gain is added before the
        // expired one is removed.
        ch.queueValues.assign ((size_t) l + 2, 0.0);
        ch.queueStamps.assign ((size_t) l + 2, 0);
        // The two lengths make a combined window of l + 1 samples: l = 5 gives 3 and 4, spanning 3
        // + 4 - 1 = 6.
        ch.average1.assign ((size_t) (l / 2 + 1), 0.0);
        ch.average2.assign ((size_t) (l - l / 2 + 1), 0.0);
    }

    std::vector<double> m ((size_t) (n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k)
        m[(size_t) k] = dbToGain (lookUpLogFrequency (config.referenceEqFrequenciesHz, config.referenceEqGainsDb,
                                                      std::max (1.0, k * rate / n), 0.0));
    referenceFir = designFir (m, n);
    design();
    retime();
    primed = false;
}

void ReferenceModel::design()
{
    const int n = firLength;
    const double v = settings.frequency > 0.0 ? std::min (settings.frequency, 1.0) : 0.0;
    // Equal steps of v are equal frequency ratios: corners of 1788.08 and 15293.6 Hz give about
    // 5229 Hz at v = 0.5.
    const double fc = config.minCornerHz * std::pow (config.maxCornerHz / config.minCornerHz, v);
    const double q = config.bandQ * std::sqrt (1.0 + (fc / config.bandQRiseHz) * (fc / config.bandQRiseHz));
    const double bandGain = lookUpLogFrequency (config.bandGainCornersHz, config.bandGains, fc, 0.6);

    const auto& corners = config.splitShapeCornersHz;
    const size_t shapes = corners.size();
    size_t lower = 0, upper = 0;
    double w = 0.0;
    // Outside the corner range lower and upper name the same end shape and w stays 0; inside, w is
    // the position between two neighbours in ln(f).
    if (shapes > 1 && fc > corners.front())
    {
        if (fc >= corners.back())
            lower = upper = shapes - 1;
        else
        {
            upper = 1;
            while (! (corners[upper] > fc))
                ++upper;
            lower = upper - 1;
            w = (std::log (fc) - std::log (corners[lower])) / (std::log (corners[upper]) - std::log (corners[lower]));
        }
    }
    const double originLn = (1.0 - w) * std::log (config.splitShapeOriginsHz[lower])
                          + w * std::log (config.splitShapeOriginsHz[upper]);

    std::vector<double> band ((size_t) (n / 2 + 1), 0.0), split = band;
    // Bin 0 keeps its 0 in both responses, which blocks DC and avoids taking the log of 0.
    for (int k = 1; k <= n / 2; ++k)
    {
        const double f = k * sampleRate / n;
        const double x = f / fc;
        // Second-order high-pass magnitude: at x = 1 it equals q, and the fourth power below makes
        // that q^4 times the band gain.
        const double m = x * x / std::sqrt ((1.0 - x * x) * (1.0 - x * x) + (x / q) * (x / q));
        band[(size_t) k] = bandGain * m * m * m * m;
        const double u = (std::log (f) - originLn - config.splitShapeGridStart) / config.splitShapeGridStep;
        split[(size_t) k] = dbToGain ((1.0 - w) * shapeAt (config.splitShapesDb[lower], u)
                                      + w * shapeAt (config.splitShapesDb[upper], u));
    }
    bandFir = designFir (band, n);
    splitFir = designFir (split, n);
}

void ReferenceModel::retime()
{
    const auto& p = config.profiles[(size_t) profileIndex (settings)];
    const double k = config.speedMultipliers[(size_t) std::clamp (settings.speed, 0, 4)];
    const bool split = settings.split;
    bandAttack = coefficientFor (k * p.bandAttackMs * (split ? config.splitBandAttackScale : 1.0), sampleRate);
    bandRelease = coefficientFor (k * p.bandReleaseMs * (split ? config.splitBandReleaseScale : 1.0), sampleRate);
    referenceAttack = coefficientFor (p.referenceAttackMs, sampleRate);
    referenceRelease = coefficientFor (p.referenceReleaseMs, sampleRate);
    excessAttack = coefficientFor (p.excessAttackMs * (split ? config.splitExcessAttackScale : 1.0), sampleRate);
    excessRelease = coefficientFor (p.excessReleaseMs * (split ? config.splitExcessReleaseScale : 1.0), sampleRate);

    // First-order high-pass by the bilinear transform with prewarping.
    const double kk = std::tan (pi * config.referenceHighPassHz / sampleRate);
    highPass = Section();
    highPass.b0 = 1.0 / (kk + 1.0);
    highPass.b1 = -1.0 / (kk + 1.0);
    highPass.a1 = (kk - 1.0) / (kk + 1.0);
    peak1 = peakingSection (sampleRate, config.referencePeak1Hz, config.referencePeak1GainDb, config.referencePeak1Q);
    peak2 = peakingSection (sampleRate, config.referencePeak2Hz, config.referencePeak2GainDb, config.referencePeak2Q);
    for (auto& ch : channels)
    {
        copyCoefficients (ch.highPass, highPass);
        copyCoefficients (ch.peak1, peak1);
        copyCoefficients (ch.peak2, peak2);
    }
}

void ReferenceModel::setSettings (const EngineSettings& s)
{
    // The negated test makes a NaN frequency count as moved, and design then treats it as 0.
    const bool moved = ! (std::abs (s.frequency - settings.frequency) <= 1e-9);
    const bool retimed = s.speed != settings.speed || s.response != settings.response || s.split != settings.split;
    // Stored between the comparisons and the calls: design and retime read the member, not s.
    settings = s;
    if (moved)
        design();
    if (retimed)
        retime();
}

ReferenceModel::Table ReferenceModel::blend (const std::vector<Table>& tables, const std::vector<double>& a,
                                             double excessPerReductionDb, double reductionDb)
{
    const size_t n = a.size();
    // Reductions outside the anchors use the end tables, and NaN uses the first. Anchors 0, 10 and
    // 20 with a reduction of 15 give k = 2 and w = 0.5.
    const double g = reductionDb > a.front() ? std::min (reductionDb, a.back()) : a.front();
    size_t k = 1;
    while (k < n - 1 && ! (a[k] > g))
        ++k;
    const auto& low = tables[k - 1];
    const auto& high = tables[k];
    const double w = (g - a[k - 1]) / (a[k] - a[k - 1]);
    const double u = (a[k] - a[k - 1]) * excessPerReductionDb;
    Table t {};
    for (size_t j = 0; j < t.size(); ++j)
    {
        double l = low[j], h = high[j];
        // When just one table reaches this step, the other's entry is estimated from it: h + u for
        // the lower anchor, l - u for the higher. If neither does, the step stays unreached.
        if (l >= neverReached && h < neverReached)
            l = h + u;
        else if (h >= neverReached && l < neverReached)
            h = l - u;
        t[j] = l >= neverReached ? neverReached : (1.0 - w) * l + w * h;
    }
    for (size_t j = 1; j < t.size(); ++j)
        t[j] = std::max (t[j - 1], t[j]);
    return t;
}

ReferenceModel::Table ReferenceModel::blendedTable (double reductionDb) const
{
    const auto r = (size_t) profileIndex (settings);
    return blend (inverseTables[r], config.reductionAnchorsDb[r], config.excessPerReductionDb, reductionDb);
}

double ReferenceModel::gainForExcess (const Table& t, double excessDb) const
{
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
        // Here t[lo - 1] <= excess < t[lo], so the divisor is above 0. With lo = 21, neighbours 10
        // and 12 and an excess of 11, f = 0.5 and the gain is -0.05 x 20.5 = -1.025 dB.
        const double f = (excessDb - t[lo - 1]) / (t[lo] - t[lo - 1]);
        gainDb = -gainStepDb * ((double) (lo - 1) + f);
    }
    return std::max (-config.maxReductionDb, gainDb);
}

// The twice-oversampled gain product, one pair at a time.
namespace
{
// Also right for negative positions: -98 & 255 = 158.
int wrap (int position) { return position & 255; }

// Stores gain times signal at the point halfway between position and position + 1, each
// interpolated from neighbours on both sides. zeroRun counts back from the newest gain, so its
// shortcut holds just for the newest product; rebuilding older ones passes always.
template <typename Product>
void interpolateProduct (Product& p, int position, bool always)
{
    const auto at = (size_t) wrap (position);
    if (! always && p.zeroRun >= interpolatorZeroRun)
    {
        p.products[at] = 0.0;
        return;
    }
    double g = 0.0, s = 0.0;
    for (int k = 0; k < HalfbandProduct::numCoefficients; ++k)
    {
        const auto before = (size_t) wrap (position - k), after = (size_t) wrap (position + 1 + k);
        const double h = HalfbandProduct::coefficients[(size_t) k];
        g += h * (p.gains[before] + p.gains[after]);
        s += h * (p.signals[before] + p.signals[after]);
    }
    p.products[at] = g * s;
}
}

// Records the pair without computing a product. Clearing primed tells the next processProduct that
// recent products are missing and must be rebuilt.
void ReferenceModel::pushProduct (Product& p, double gain, double signal)
{
    const auto i = (size_t) (p.count & 255u);
    ++p.count;
    p.gains[i] = gain;
    p.signals[i] = signal;
    p.zeroRun = gain == 0.0 ? std::min (p.zeroRun + 1, fullZeroRun) : 0;
    p.primed = false;
}

double ReferenceModel::processProduct (Product& p, double gain, double signal)
{
    // This and primed are read before pushProduct, which advances count and clears primed.
    const int i = (int) (p.count & 255u);
    const bool wasPrimed = p.primed;
    pushProduct (p, gain, signal);
    // Rebuilds the 65 older products that the sum below reaches; the newest, at i - 33, is
    // computed separately after them.
    if (! wasPrimed)
        for (int q = i - 98; q <= i - 34; ++q)
            interpolateProduct (p, q, true);
    p.primed = true;
    interpolateProduct (p, i - 33, false);
    // Tested after the interpolation, so the product ring stays complete through a zero run.
    if (p.zeroRun == fullZeroRun)
        return 0.0;

    const int c = i - productLatency;
    double sum = 0.0;
    for (int k = 0; k < HalfbandProduct::numCoefficients; ++k)
        sum += HalfbandProduct::coefficients[(size_t) k]
             * (p.products[(size_t) wrap (c - 1 - k)] + p.products[(size_t) wrap (c + k)]);
    const auto centre = (size_t) wrap (c);
    // The base-rate product and the halfway products each contribute half: constant inputs -0.4
    // and 0.75 give 0.5 x (-0.3 - 0.3) = -0.3.
    return 0.5 * (p.gains[centre] * p.signals[centre] + sum);
}

void ReferenceModel::process (const double* const* inputs, double* const* outputs, int numSamples)
{
    const double w = std::clamp (settings.wet / 10.0, 0.0, 1.0);
    // Scales how much of the gain change is applied: wet 10 gives 1, wet 5 gives 10^-0.125 = 0.75
    // and wet 0 still leaves 0.1.
    const double depthTarget = std::pow (10.0, -(1.0 - w) * (1.0 - w) * (1.0 - w));
    const double lookaheadTarget = settings.lookahead ? 1.0 : 0.0;
    const double oversamplingTarget = settings.oversampling && oversamplingAvailable ? 1.0 : 0.0;
    if (! primed)
    {
        depth = depthTarget;
        smoothedReduction = settings.reduction;
        lookaheadMix = lookaheadTarget;
        oversamplingMix = oversamplingTarget;
        primed = true;
    }
    Table table = blendedTable (smoothedReduction);  // the profile may have changed

    const double a10 = std::exp (-1.0 / (0.01 * sampleRate));
    const double a4 = std::exp (-1.0 / (0.004 * sampleRate));
    const auto& profile = config.profiles[(size_t) profileIndex (settings)];
    const double referenceFloor = std::pow (10.0, profile.referenceFloorDb / 20.0);
    // The limit of -300 dB keeps the floor above 0, so the log of a silent band stays finite.
    const double bandFloor = std::pow (10.0, std::max (-300.0, profile.bandFloorDb) / 10.0);
    const double floorDb = -config.maxReductionDb;
    const double maxPower = sideChainLimit * sideChainLimit;

    const int n = firLength, l = lookaheadSamples;
    const bool split = settings.split;
    const int listen = settings.listen;

    for (int t = 0; t < numSamples; ++t)
    {
        depth = depthTarget + (depth - depthTarget) * a10;
        if (smoothedReduction != settings.reduction)
        {
            smoothedReduction = settings.reduction + (smoothedReduction - settings.reduction) * a10;
            if (std::abs (smoothedReduction - settings.reduction) < 1e-5)
                smoothedReduction = settings.reduction;
            table = blendedTable (smoothedReduction);
        }
        lookaheadMix = crossfadeStep (lookaheadMix, lookaheadTarget, a4);
        oversamplingMix = crossfadeStep (oversamplingMix, oversamplingTarget, a4);
        const double K = lookaheadMix, X = oversamplingMix, D = depth;

        for (int c = 0; c < numChannels; ++c)
        {
            auto& ch = channels[(size_t) c];

            // Filters and detector.
            const double input = inputs[c][t];
            // A NaN or infinity would otherwise stay in the recursive filters.
            const double x = std::isfinite (input) ? input : 0.0;
            ch.inputs[(size_t) ch.pos] = x;
            const double sideChain = std::clamp (x, -sideChainLimit, sideChainLimit);
            ch.references[(size_t) ch.pos] = ch.peak2.process (ch.peak1.process (ch.highPass.process (sideChain)));
            const double band = convolve (bandFir, ch.inputs, ch.pos);
            const double high = split ? convolve (splitFir, ch.inputs, ch.pos) : 0.0;
            // Delayed by n / 2, the delay of the linear-phase filters, so dry lines up with band
            // and high.
            const double dry = ch.inputs[(size_t) ((ch.pos - n / 2 + n) % n)];
            const double ref = convolve (referenceFir, ch.references, ch.pos);
            ch.pos = (ch.pos + 1) % n;

            ch.bandPower = smooth (ch.bandPower, std::min (band * band, maxPower), bandAttack, bandRelease);
            const double bandLevel = 10.0 * std::log10 (ch.bandPower + bandFloor);
            ch.referencePower = smooth (ch.referencePower, std::min (ref * ref, maxPower), referenceAttack, referenceRelease);
            const double referenceLevel = 20.0 * profile.referenceScale
                                        * std::log10 (std::sqrt (std::max (0.0, ch.referencePower)) + referenceFloor);
            const double excess = std::max (profile.excessFloorDb, bandLevel - referenceLevel);
            ch.smoothedExcess = smooth (ch.smoothedExcess, excess, excessAttack, excessRelease);
            const double gDb = gainForExcess (table, ch.smoothedExcess);

            // Lookahead: delay lines, sliding minimum over L + 1 gains, two moving averages.
            ch.dryDelay[(size_t) ch.delayPos] = dry;
            ch.splitDelay[(size_t) ch.delayPos] = high;
            ch.bandDelay[(size_t) ch.delayPos] = band;
            // After the step, delayPos points at the oldest slot, l samples back, which the next
            // sample overwrites.
            ch.delayPos = ch.delayPos == l ? 0 : ch.delayPos + 1;
            const auto readPos = (size_t) ch.delayPos;
            const double dryL = ch.dryDelay[readPos], highL = ch.splitDelay[readPos], bandL = ch.bandDelay[readPos];

            const int queueSize = l + 2;
            // Older gains at or above the new one can no longer be the minimum. Dropping them
            // keeps the queue ascending from its head: -6, -2, -1 followed by -3 leaves -6, -3.
            while (ch.queueCount > 0 && ch.queueValues[(size_t) ((ch.queueHead + ch.queueCount - 1) % queueSize)] >= gDb)
                --ch.queueCount;
            const auto tail = (size_t) ((ch.queueHead + ch.queueCount) % queueSize);
            ch.queueValues[tail] = gDb;
            ch.queueStamps[tail] = ch.counter;
            ++ch.queueCount;
            while (ch.queueStamps[(size_t) ch.queueHead] <= ch.counter - (l + 1))
            {
                ch.queueHead = (ch.queueHead + 1) % queueSize;
                --ch.queueCount;
            }
            const double m = ch.queueValues[(size_t) ch.queueHead];
            // A dip holds the minimum down for l + 1 samples and the averages together span as
            // many, so the smoothed gain has come down to the dip's level by the time that sample
            // leaves the delay line.
            const double m1 = advanceAverage (ch.average1, ch.average1Pos, ch.average1Sum, m);
            advanceAverage (ch.average2, ch.average2Pos, ch.average2Sum, m1);
            ++ch.counter;
            const double gLookDb = std::max (floorDb, ch.average2Sum / (double) ch.average2.size());
            // Rebuilding the sums from the rings removes the rounding error of the running
            // updates.
            if (ch.counter % 65536 == 0)
            {
                ch.average1Sum = 0.0;
                for (const double v : ch.average1)
                    ch.average1Sum += v;
                ch.average2Sum = 0.0;
                for (const double v : ch.average2)
                    ch.average2Sum += v;
            }

            minGainDb = std::min (minGainDb, gDb + (gLookDb - gDb) * K);

            // Plain output: the gain applied at the base rate.
            const auto pathOutput = [&] (double gainDb, double dryIn, double highIn, double bandIn)
            {
                const double G = dbToGain (gainDb);
                // Split mode applies the gain change to the high part only and adds it to the dry
                // signal; otherwise the whole signal is scaled. G = 0.5 with D = 0.1 scales it by
                // 0.95.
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
            if (oversamplingAvailable)
            {
                // Only the gain change goes through the oversampled product: the output is the
                // unity part plus (G - 1) x D x signal. The unity part waits 65 samples to line up
                // with it.
                double unity, h = 0.0, g = 0.0;
                if (listen == 1)
                    unity = bandL * K + (1.0 - K) * band;
                else
                {
                    unity = ((1.0 - K) * dry + K * dryL) * (listen == 2 ? 1.0 - listenDryCancel : 1.0);
                    if (K < almostOne)
                        h = (dbToGain (gDb) - 1.0) * (1.0 - K) * D;
                    if (K > almostZero)
                        g = (dbToGain (gLookDb) - 1.0) * K * D;
                }
                const double s1 = split ? high : dry;
                const double s2 = split ? highL : dryL;
                ch.unity[ch.unityPos % 256] = unity;
                const double delayedUnity = ch.unity[(ch.unityPos - (uint32_t) productLatency) % 256];
                ++ch.unityPos;

                if (X > almostZero)
                {
                    const double y = delayedUnity + processProduct (ch.direct, h, s1) + processProduct (ch.ahead, g, s2);
                    o = X >= almostOne ? y : y * X + o * (1.0 - X);
                }
                else
                {
                    // Keeps the histories current while oversampling is off, so it can fade in
                    // with valid data.
                    pushProduct (ch.direct, h, s1);
                    pushProduct (ch.ahead, g, s2);
                }
            }
            outputs[c][t] = o;
        }
    }
}
