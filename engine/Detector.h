#pragma once

#include "Biquad.h"
#include "EngineRun.h"

#include <array>
#include <cstdint>
#include <vector>

// The detector: how far the level of the S band rises above a weighted level of the whole
// signal. The input goes through the band filter (and the split filter while the split is on);
// the reference path takes it through a first-order high-pass, two peaking sections and the
// reference filter. The band and reference powers are smoothed with attack and release, turned
// into levels in dB, and their difference, the excess, is smoothed once more.
namespace deesser
{
// The side chain never measures more than +80 dBFS: the reference path takes the input limited
// to +-sideChainLimit, and the band and reference powers move toward at most its square, so no
// finite input, however large, leaves them out of range or takes seconds to decay. No signal up
// to +60 dBFS reaches either limit: on any waveform the band filter gains at most 1.41 and the
// reference path at most 2.89.
inline constexpr double sideChainLimit = 1e4;
inline constexpr double maxSideChainPower = sideChainLimit * sideChainLimit;

inline constexpr double silentExcessDb = -300.0;  // the smoothed excess after a reset

// One channel's detector state. N is the FIR length.
struct DetectorChannel
{
    std::vector<double> inputRing;      // 2N: raw input, written at ringPos and ringPos + N
    std::vector<double> referenceRing;  // 2N: input after the reference-path sections, likewise
    int32_t ringPos = 0;                // 0..N-1
    Biquad referenceHighPass, referencePeak1, referencePeak2;
    double bandPower = 0.0;             // smoothed band power
    double referencePower = 0.0;        // smoothed reference power
    double smoothedExcess = silentExcessDb;

    void prepare (int firLength);  // sizes the rings and resets
    void reset();                  // zero rings and powers; the sections keep their coefficients, state zero
};

// What the detector applies to every channel: the designed filters, the smoothing coefficients
// and the reference-path sections (coefficient templates).
struct Detector
{
    std::array<double, maxFirLength> bandFir {}, splitFir {}, referenceFir {};  // first N used
    double bandAttackCoef = 0.0, bandReleaseCoef = 0.0;
    double referenceAttackCoef = 0.0, referenceReleaseCoef = 0.0;
    double excessAttackCoef = 0.0, excessReleaseCoef = 0.0;
    Biquad referenceHighPass, referencePeak1, referencePeak2;

    // Copies the templates' coefficients into a channel's sections; their state runs on.
    void installSections (DetectorChannel& channel) const;

    // P (one or two) channels over a run of count samples: inputs[p] to runs[p]'s inputs,
    // references, bands, highs, refs and excess; a sample that is not finite enters as silence.
    template <int P>
    void run (DetectorChannel* const* channels, const double* const* inputs, ChannelRun* runs, int count,
              int firLength, const BlockConstants& k) const;
};
} // namespace deesser
