/*
 * Turns the tuning table and a normalised frequency into filter magnitudes, and magnitudes into
 * FIR taps. getBandCorner gives the corner and Q from which bandAndSplitMagnitudes fills its bins,
 * while referenceMagnitudes reads its own curve; both write n/2 + 1 bins, the layout
 * designLinearPhaseFir takes. frequencyForDisplay starts from the same corner calculation, so the
 * two must change together. Nothing is kept between calls, but the design that takes a cosine
 * table needs one filled for the same n.
 */
#include "FilterDesign.h"

#include "EngineMath.h"

#include <algorithm>
#include <array>
#include <cmath>

using deesser::pi;

namespace
{

// 0..1; a value that is not a number counts as 0.
double clampUnit (double v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }
}

void fillCosineTable (double* cosines, int n)
{
    for (int m = 0; m < n; ++m)
        cosines[m] = std::cos (2.0 * pi * m / n);
}

void designLinearPhaseFir (const double* magnitudes, int n, double* taps)
{
    if (n < 2 || n > maxFirLength || n % 2 != 0)
        return;
    std::array<double, maxFirLength> cosines;
    fillCosineTable (cosines.data(), n);
    designLinearPhaseFir (magnitudes, n, taps, cosines.data());
}

void designLinearPhaseFir (const double* magnitudes, int n, double* taps, const double* cosines)
{
    if (n < 2 || n > maxFirLength || n % 2 != 0)
        return;

    // Taps i and n - i share |d| = e and so their value; e = n/2 is tap 0 alone. The cosine of
    // 2 pi j e / n is cosines[j e mod n]. Four partial sums, each stepping its index by 4e mod n,
    // keep the additions and the index steps independent.
    const int half = n / 2;
    for (int e = 0; e <= half; ++e)
    {
        // With n = 16 and e = 5 the indices start at 5, 10, 15 and 4 (20 mod 16) for bins 1 to 4;
        // one step of 4 then takes m0 to 9, which is 25 mod 16, for bin 5.
        const int step = (4 * e) % n;
        int m0 = e % n, m1 = (2 * e) % n, m2 = (3 * e) % n, m3 = step;
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        int j = 1;
        for (; j + 3 < half; j += 4)
        {
            s0 += magnitudes[j] * cosines[m0];
            s1 += magnitudes[j + 1] * cosines[m1];
            s2 += magnitudes[j + 2] * cosines[m2];
            s3 += magnitudes[j + 3] * cosines[m3];
            // Index and step are both below n, so their sum is below 2n and one subtraction does
            // the work of a modulo.
            m0 += step; m0 -= m0 >= n ? n : 0;
            m1 += step; m1 -= m1 >= n ? n : 0;
            m2 += step; m2 -= m2 >= n ? n : 0;
            m3 += step; m3 -= m3 >= n ? n : 0;
        }
        // At most three bins are left; m0 already stands at j e mod n, so it goes on by e alone.
        for (; j < half; ++j)
        {
            s0 += magnitudes[j] * cosines[m0];
            m0 += e; m0 -= m0 >= n ? n : 0;
        }

        const double sum = (s0 + s1) + (s2 + s3);
        const double nyquist = (e % 2 == 0) ? magnitudes[half] : -magnitudes[half];
        // The inner bins count twice, for themselves and for their mirror images above n/2; bins 0
        // and n/2 have none.
        const double value = (magnitudes[0] + 2.0 * sum + nyquist) / n;
        // For e = n/2 the partner index half + e would be n, one past the last tap.
        if (e == half)
            taps[0] = value;
        else
            taps[half + e] = taps[half - e] = value;
    }
}

double interpolateLogFrequency (const std::vector<double>& xs, const std::vector<double>& ys,
                                double f, double fallback)
{
    if (xs.empty())
        return fallback;
    if (xs.size() == 1 || ! (f > xs.front()))  // also a frequency that is not a number
        return ys.front();
    if (f >= xs.back())
        return ys.back();

    // f lies strictly between the end entries here, so leaving both out of the search keeps k in
    // 1..size - 1. With xs 100, 1000, 10000 and f = 1000, k is 2 and t is 0, giving ys[1].
    const auto upper = std::upper_bound (xs.begin() + 1, xs.end() - 1, f);
    const auto k = (size_t) (upper - xs.begin());
    const double t = (std::log (f) - std::log (xs[k - 1])) / (std::log (xs[k]) - std::log (xs[k - 1]));
    return ys[k - 1] + t * (ys[k] - ys[k - 1]);
}

BandCorner getBandCorner (const DeEsserConfig& config, double value)
{
    const double v = clampUnit (value);
    // Equal steps of v multiply the corner by equal factors: limits of 2000 and 8000 Hz would put
    // 0.5 at 4000 Hz.
    const double fc = config.minCornerHz * std::pow (config.maxCornerHz / config.minCornerHz, v);
    const double rise = fc / config.bandQRiseHz;
    return { fc, config.bandQ * std::sqrt (1.0 + rise * rise) };
}

double bandShape (double f, double cornerHz, double q)
{
    const double x = f / cornerHz;
    const double x2 = x * x;
    const double xq = x / q;
    // At the corner x is 1 and m equals q, so the shape there is q^4; far above the corner it
    // tends to 1.
    const double m = x2 / std::sqrt ((1.0 - x2) * (1.0 - x2) + xq * xq);
    const double m2 = m * m;
    return m2 * m2;
}

double findHalfPowerFrequency (double cornerHz, double q)
{
    // At half the corner m is at most 1/3 and the shape at most 1/81, so lo starts below one half
    // whatever q is.
    double lo = 0.5 * cornerHz, hi = 4.0 * cornerHz;
    for (int i = 0; i < 60; ++i)
    {
        const double mid = std::sqrt (lo * hi);
        if (bandShape (mid, cornerHz, q) < 0.5)
            lo = mid;
        else
            hi = mid;  // also when the comparison cannot be decided
    }
    return std::sqrt (lo * hi);
}

double frequencyForDisplay (double value)
{
    const auto band = getBandCorner (getDeEsserConfig(), value);
    return findHalfPowerFrequency (band.cornerHz, band.q);
}

double sampleSplitShape (const std::vector<double>& shapeDb, double u)
{
    const double last = (double) (shapeDb.size() - 1);
    if (! (u > 0.0))  // also a position that is not a number
        return shapeDb.front();
    if (u >= last)
        return shapeDb.back();
    // u is strictly between 0 and last, so entry j + 1 exists. u = 2.25 takes 3/4 of entry 2 and
    // 1/4 of entry 3.
    const auto j = (size_t) u;
    const double w = u - (double) j;
    return shapeDb[j] + w * (shapeDb[j + 1] - shapeDb[j]);
}

SplitShapeBlend blendSplitShapes (const DeEsserConfig& config, double cornerHz)
{
    const auto& corners = config.splitShapeCornersHz;
    const size_t numShapes = corners.size();
    // Stays as it is for a single shape or a corner at or below the first: shape 0 alone, with no
    // upper weight.
    SplitShapeBlend b { 0, 0, 0.0, 0.0 };
    if (numShapes > 1 && cornerHz > corners.front())
    {
        if (cornerHz >= corners.back())
            b.lower = b.upper = numShapes - 1;
        else
        {
            b.upper = (size_t) (std::upper_bound (corners.begin() + 1, corners.end() - 1, cornerHz) - corners.begin());
            b.lower = b.upper - 1;
            b.weight = (std::log (cornerHz) - std::log (corners[b.lower]))
                     / (std::log (corners[b.upper]) - std::log (corners[b.lower]));
        }
    }
    b.originLn = (1.0 - b.weight) * std::log (config.splitShapeOriginsHz[b.lower])
               + b.weight * std::log (config.splitShapeOriginsHz[b.upper]);
    return b;
}

void bandAndSplitMagnitudes (const DeEsserConfig& config, double frequency, double sampleRate, int n,
                             double* band, double* split)
{
    const auto corner = getBandCorner (config, frequency);
    const double fc = corner.cornerHz;
    const double bandGain = interpolateLogFrequency (config.bandGainCornersHz, config.bandGains, fc, 0.6);
    const auto blend = blendSplitShapes (config, fc);
    const auto& lowerShape = config.splitShapesDb[blend.lower];
    const auto& upperShape = config.splitShapesDb[blend.upper];

    // Bin 0 is set by hand because the loop takes ln(fk), which has no finite value at 0 Hz.
    band[0] = 0.0;
    split[0] = 0.0;
    for (int k = 1; k <= n / 2; ++k)
    {
        const double fk = k * sampleRate / n;
        band[k] = bandGain * bandShape (fk, fc, corner.q);
        const double u = (std::log (fk) - blend.originLn - config.splitShapeGridStart) / config.splitShapeGridStep;
        // The blend is made in dB, before the conversion to a factor: -6 and -12 dB with weight
        // 0.25 give -7.5 dB.
        const double db = (1.0 - blend.weight) * sampleSplitShape (lowerShape, u) + blend.weight * sampleSplitShape (upperShape, u);
        split[k] = deesser::dbToGain (db);
    }
}

void referenceMagnitudes (const DeEsserConfig& config, double sampleRate, int n, double* magnitudes)
{
    for (int k = 0; k <= n / 2; ++k)
    {
        const double f = std::max (1.0, k * sampleRate / n);
        magnitudes[k] = deesser::dbToGain (interpolateLogFrequency (config.referenceEqFrequenciesHz,
                                                                    config.referenceEqGainsDb, f, 0.0));
    }
}

Biquad makePeakingSection (double sampleRate, double frequencyHz, double gainDb, double q)
{
    Biquad section;
    if (! (frequencyHz > 0.0))
        return section;

    // The square root of the linear gain: b0 and b2 scale alpha by it and a0 and a2 divide by it,
    // so the full gain arises at the centre frequency.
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

Biquad makeFirstOrderHighPass (double sampleRate, double cornerHz)
{
    // The corner must stay below half the sample rate, where the tangent diverges. At a quarter of
    // the rate k is 1, giving b0 = 0.5, b1 = -0.5 and a1 = 0.
    const double k = std::tan (pi * cornerHz / sampleRate);
    Biquad section;
    section.b0 = 1.0 / (k + 1.0);
    section.b1 = -section.b0;
    section.a1 = (k - 1.0) / (k + 1.0);
    return section;
}
