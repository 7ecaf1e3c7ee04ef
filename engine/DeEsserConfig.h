#pragma once

#include <array>
#include <vector>

// Detector time constants and floors of one "response" choice. Times are in milliseconds; the
// engine turns each into a one-pole coefficient exp(-1 / (ms x 0.001 x sample rate)), or 0
// (no smoothing) when it is 0 or less.
struct ResponseProfile
{
    double bandAttackMs = 10.9;        // band power rising; x speed multiplier, x splitBandAttackScale
    double bandReleaseMs = 9.3;        // band power falling; x speed multiplier, x splitBandReleaseScale
    double referenceAttackMs = 5.0;    // reference power rising; never scaled
    double referenceReleaseMs = 45.0;  // reference power falling; never scaled
    double excessAttackMs = 1.5;       // excess rising; x splitExcessAttackScale
    double excessReleaseMs = 3.2;      // excess falling; x splitExcessReleaseScale
    double referenceFloorDb = -52.8;   // amplitude floor added to the reference rms
    double referenceScale = 0.972;     // factor on the reference level in dB
    double bandFloorDb = -300.0;       // power floor added to the band power (at least -300)
    double excessFloorDb = -1e9;       // lowest excess that enters the excess smoother
};

// Excess (dB) to gain (dB), linear between points. excessDb strictly ascending; gainDb 0 at the
// first point and never rising. At and below the first point the gain is 0 dB; beyond the last
// point the curve continues along its last segment.
struct GainCurve
{
    std::vector<double> excessDb;
    std::vector<double> gainDb;
};

// The tuned constants of the de-esser. Plain copyable data: every engine takes its own copy.
// Frequency tables are interpolated linearly in ln(frequency) and clamped at their ends.
struct DeEsserConfig
{
    // Band filter corner for the normalised frequency v: minCornerHz x (maxCornerHz / minCornerHz)^v.
    double minCornerHz = 1788.1;
    double maxCornerHz = 15293.6;
    // Q of the high-pass section whose fourth power shapes the band: bandQ x sqrt(1 + (corner / bandQRiseHz)^2).
    double bandQ = 0.7604;
    double bandQRiseHz = 33490.0;
    // Linear gain of the band filter at each corner (Hz, ascending).
    std::vector<double> bandGainCornersHz;
    std::vector<double> bandGains;

    // Split filter magnitudes: shape s holds dB values at ln(f / origin) = gridStart + i x gridStep.
    double splitShapeGridStart = -4.0;
    double splitShapeGridStep = 0.02;
    std::vector<double> splitShapeCornersHz;   // corner at which each shape applies unblended
    std::vector<double> splitShapeOriginsHz;   // origin of each shape, blended in ln(origin)
    std::vector<std::vector<double>> splitShapesDb;

    // Reference path: first-order high-pass, two peaking sections (left out while their
    // frequency is 0 or less), then the reference FIR's curve.
    double referenceHighPassHz = 250.0;
    double referencePeak1Hz = 0.0;
    double referencePeak1GainDb = 0.0;
    double referencePeak1Q = 0.7071;
    double referencePeak2Hz = 0.0;
    double referencePeak2GainDb = 0.0;
    double referencePeak2Q = 0.7071;
    std::vector<double> referenceEqFrequenciesHz;
    std::vector<double> referenceEqGainsDb;

    // One per "response" choice: 0 "X", 1 "V", 2 "D".
    std::array<ResponseProfile, 3> profiles {};
    // Per profile: Reduction values (dB, ascending, 0 first, 20 last), one gain curve per value.
    std::array<std::vector<double>, 3> reductionAnchorsDb;
    std::array<std::vector<GainCurve>, 3> gainCurves;

    double maxReductionDb = 19.94;        // applied gain never below -maxReductionDb dB
    double excessPerReductionDb = 1.5;    // excess offset per dB of anchor spacing where only one curve reaches a gain

    // By "speed" choice "+6", "+3", "0", "-3", "-6": factor on bandAttackMs and bandReleaseMs.
    std::array<double, 5> speedMultipliers { 0.408, 0.66, 1.0, 1.192, 1.497 };
    // Factors on the profile times while "split" is on.
    double splitExcessAttackScale = 1.0;
    double splitExcessReleaseScale = 1.0;
    double splitBandAttackScale = 1.0;
    double splitBandReleaseScale = 1.0;

    double lookaheadMs = 3.0;
};

// The shipped table, built from constants alone.
DeEsserConfig makeTunedConfig();

// The one shared table, built on the first call (any thread; concurrent first callers wait for
// the one construction) and never changed afterwards.
const DeEsserConfig& getDeEsserConfig();
