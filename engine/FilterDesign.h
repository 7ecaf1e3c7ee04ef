#pragma once

#include "Biquad.h"
#include "DeEsserConfig.h"

#include <cstddef>
#include <vector>

// Filter design routines of the de-esser. Double precision throughout; nothing here allocates,
// so the engine can redesign on the audio thread.

constexpr int maxFirLength = 512;

// Frequency-sampling design of a linear-phase FIR of even length n (2..maxFirLength; any other n
// designs nothing): magnitudes holds n/2 + 1 values at the bin frequencies k x sampleRate / n,
// taps receives n values delaying the zero-phase response by n/2 samples:
//   taps[i] = (M[0] + 2 sum_{j=1}^{n/2-1} M[j] cos(2 pi j d / n) + M[n/2] cos(pi d)) / n, d = i - n/2.
void designLinearPhaseFir (const double* magnitudes, int n, double* taps);

// The same design with a table of the n cosines cos(2 pi m / n), m = 0..n-1, filled by
// fillCosineTable: no cosine is computed per design.
void designLinearPhaseFir (const double* magnitudes, int n, double* taps, const double* cosines);

void fillCosineTable (double* cosines, int n);

// Value of a table of ascending frequencies xs (Hz) with values ys at f, linear in ln(f) and
// clamped at both ends; fallback when the table is empty.
double interpolateLogFrequency (const std::vector<double>& xs, const std::vector<double>& ys,
                                double f, double fallback);

// Corner frequency (Hz) and Q of the band filter for a normalised frequency value; the value is
// clamped to 0..1 (a value that is not a number counts as 0).
struct BandCorner
{
    double cornerHz;
    double q;
};
BandCorner getBandCorner (const DeEsserConfig& config, double value);

// Magnitude of the band shape at f (Hz): a second-order high-pass at the corner with quality q,
// taken to the fourth power.
double bandShape (double f, double cornerHz, double q);

// The frequency (Hz) where the band shape crosses one half, found by geometric bisection
// between 0.5 and 4 times the corner.
double findHalfPowerFrequency (double cornerHz, double q);

// The normalised "Frequency" value as the frequency in Hz shown to the user: the half-power
// point of the band over the shared table. Any thread.
double frequencyForDisplay (double value);

// Entry u (fractional) of a split shape, clamped to its first and last entries.
double sampleSplitShape (const std::vector<double>& shapeDb, double u);

// The two split shapes whose corners bracket a band corner (Hz), the weight of the upper one
// (blended in ln(corner)) and the origin of their grid, ln(Hz), blended with the same weight.
struct SplitShapeBlend
{
    size_t lower, upper;
    double weight;
    double originLn;
};
SplitShapeBlend blendSplitShapes (const DeEsserConfig& config, double cornerHz);

// The band and split filters' magnitudes at the bins k x sampleRate / n, k = 0..n/2, for a
// normalised frequency value: band[k] the band gain times the band shape, split[k] the blended
// split shapes as a factor; both 0 at bin 0.
void bandAndSplitMagnitudes (const DeEsserConfig& config, double frequency, double sampleRate, int n,
                             double* band, double* split);

// The reference filter's magnitudes at the same bins (below 1 Hz, its curve at 1 Hz).
void referenceMagnitudes (const DeEsserConfig& config, double sampleRate, int n, double* magnitudes);

// The peaking equaliser of the Audio EQ Cookbook over a0; the identity section when frequencyHz <= 0.
Biquad makePeakingSection (double sampleRate, double frequencyHz, double gainDb, double q);

// A first-order high-pass by the bilinear transform with prewarping, as a section.
Biquad makeFirstOrderHighPass (double sampleRate, double cornerHz);
