#pragma once

#include "EngineMath.h"
#include "FilterDesign.h"
#include "GainComputer.h"

// What the stages of the per-sample path share while the engine processes one run: up to maxRun
// samples of one or two channels, stage after stage (detector, gain lookup, lookahead, output).
namespace deesser
{
constexpr int maxRun = 64;

// Values fixed for one process call.
struct BlockConstants
{
    double depthTarget, lookaheadTarget, oversamplingTarget;
    double a10, a4;  // the 10 ms and 4 ms smoothing coefficients
    double referenceFloor, bandFloor, referenceScale, excessFloorDb;
    double floorDb;      // -maxReductionDb: no gain goes below it
    double unityFactor;  // of the oversampled output's unity part: 1, or what listen 2 leaves
    bool split;
    int listen;
};

// The shared smoothers at each sample of a run.
struct SampleMixes
{
    double depth[maxRun], lookahead[maxRun], oversampling[maxRun];
    // While the reduction glides, each sample's gain lookup reads the blend for the sample's
    // smoothed reduction; otherwise the active table.
    bool gliding;
    TableBlend blends[maxRun];

    // The mixes move monotonically within a call, so the ends of a run tell what it needs.
    bool lookaheadIdle (int count) const { return lookahead[0] == 0.0 && lookahead[count - 1] == 0.0; }
    bool anyDirect (int count) const { return lookahead[0] < almostOne || lookahead[count - 1] < almostOne; }
    bool anyAhead (int count) const { return lookahead[0] > almostZero || lookahead[count - 1] > almostZero; }
};

// One channel's signals over a run, as the stages produce them.
struct ChannelRun
{
    // The FIR inputs: N - 1 samples of history, then the run's own; the raw input and the input
    // after the reference-path sections.
    double inputs[maxRun + maxFirLength], references[maxRun + maxFirLength];
    double bands[maxRun], highs[maxRun], refs[maxRun];  // the FIR outputs (highs 0 while split is off)
    double bandLogs[maxRun], referenceLogs[maxRun];
    double excess[maxRun];     // the smoothed excess, dB
    double gains[maxRun];      // the direct gain: dB, then as a factor
    double lookGains[maxRun];  // the lookahead gain: dB, then as a factor
    double dryLs[maxRun], highLs[maxRun], bandLs[maxRun];  // dry, high and band L samples later
    const double* dry = nullptr;  // the input delayed by N/2, aligned with band and high
};
} // namespace deesser
